// The class element.
#include "morla_library/math/class.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::class_::ClassElem)
