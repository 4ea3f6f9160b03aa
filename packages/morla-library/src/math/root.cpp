// The root element.
#include "morla_library/math/root.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::root::RootElem)
