// The lines and delimiters under and over math.
#include "morla_library/math/underover.hpp"

// Runs the element-defining macro for five pairs of under and over types, from lines to shells.
// The names are fully qualified because these calls stand outside any namespace, and no other
// logic belongs to the types here.
MORLA_DEFINE_ELEMENT(morla_library::math::underover::UnderlineElem)
MORLA_DEFINE_ELEMENT(morla_library::math::underover::OverlineElem)
MORLA_DEFINE_ELEMENT(morla_library::math::underover::UnderbraceElem)
MORLA_DEFINE_ELEMENT(morla_library::math::underover::OverbraceElem)
MORLA_DEFINE_ELEMENT(morla_library::math::underover::UnderbracketElem)
MORLA_DEFINE_ELEMENT(morla_library::math::underover::OverbracketElem)
MORLA_DEFINE_ELEMENT(morla_library::math::underover::UnderparenElem)
MORLA_DEFINE_ELEMENT(morla_library::math::underover::OverparenElem)
MORLA_DEFINE_ELEMENT(morla_library::math::underover::UndershellElem)
MORLA_DEFINE_ELEMENT(morla_library::math::underover::OvershellElem)
