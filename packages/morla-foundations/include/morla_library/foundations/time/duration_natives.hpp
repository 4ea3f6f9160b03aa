#pragma once
// The `duration` type's natives: the constructor and the five conversions to
// a float of one unit. Arithmetic and splitting are the core's (duration.hpp).
#include "morla_library/foundations/func/native.hpp"

namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::duration {

using native::NativeFuncRecord;

extern const NativeFuncRecord kConstruct, kSeconds, kMinutes, kHours, kDays, kWeeks;

// For the type record: the constructor's record and the type's scope (the
// five conversions).
const NativeFuncRecord* constructor_record();
scope::Scope duration_scope();

}  // namespace morla_library::foundations::duration
