// The cancel element.
#include "morla_library/math/cancel.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::cancel::CancelElem)
