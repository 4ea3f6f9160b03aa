// The `repeat` element.
#include "morla_library/layout/repeat.hpp"

MORLA_DEFINE_ELEMENT(morla_library::layout::repeat::RepeatElem)
