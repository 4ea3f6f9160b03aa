// The attachment, scripts, limits, stretch and primes elements.
#include "morla_library/math/attach.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::attach::AttachElem)
MORLA_DEFINE_ELEMENT(morla_library::math::attach::ScriptsElem)
MORLA_DEFINE_ELEMENT(morla_library::math::attach::LimitsElem)
MORLA_DEFINE_ELEMENT(morla_library::math::attach::StretchElem)
MORLA_DEFINE_ELEMENT(morla_library::math::attach::PrimesElem)
