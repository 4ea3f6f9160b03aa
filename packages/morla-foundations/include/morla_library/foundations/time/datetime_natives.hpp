#pragma once
// The `datetime` type's natives: the constructor, `today`, `display` and the
// part accessors. The calendar itself (validity, arithmetic, formatting) is
// the core's (datetime.hpp); these wrap it for the language.
#include "morla_library/foundations/func/native.hpp"

namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::datetime {

using native::NativeFuncRecord;

extern const NativeFuncRecord kConstruct, kToday, kDisplay, kYear, kMonth, kDay, kWeekday, kOrdinal, kHour,
    kMinute, kSecond;

// For the type record: the constructor's record and the type's scope
// (`today`, `display`, then the accessors).
const NativeFuncRecord* constructor_record();
scope::Scope datetime_scope();

}  // namespace morla_library::foundations::datetime
