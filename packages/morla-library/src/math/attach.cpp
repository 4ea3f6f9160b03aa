// The attachment and primes elements.
#include "morla_library/math/attach.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::attach::AttachElem)
MORLA_DEFINE_ELEMENT(morla_library::math::attach::PrimesElem)
