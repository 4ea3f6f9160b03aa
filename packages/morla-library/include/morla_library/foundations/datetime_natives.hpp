#pragma once
// The `datetime` type's natives: the constructor, `today`, `display` and the
// part accessors. The calendar itself (validity, arithmetic, formatting) is
// the core's (datetime.hpp); these wrap it for the language.
#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/native.hpp"

namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::datetime {

using args::Args;
using diag::SourceResult;
using native::Context;
using native::Engine;
using native::NativeFuncRecord;

SourceResult<Value> construct(Engine& engine, const Context& context, Args& args);
SourceResult<Value> today(Engine& engine, const Context& context, Args& args);
SourceResult<Value> display(Engine& engine, const Context& context, Args& args);
SourceResult<Value> year(Engine& engine, const Context& context, Args& args);
SourceResult<Value> month(Engine& engine, const Context& context, Args& args);
SourceResult<Value> day(Engine& engine, const Context& context, Args& args);
SourceResult<Value> weekday(Engine& engine, const Context& context, Args& args);
SourceResult<Value> ordinal(Engine& engine, const Context& context, Args& args);
SourceResult<Value> hour(Engine& engine, const Context& context, Args& args);
SourceResult<Value> minute(Engine& engine, const Context& context, Args& args);
SourceResult<Value> second(Engine& engine, const Context& context, Args& args);

extern const NativeFuncRecord kConstruct, kToday, kDisplay, kYear, kMonth, kDay, kWeekday, kOrdinal, kHour,
    kMinute, kSecond;

// For the type record: the constructor's record and the type's scope
// (`today`, `display`, then the accessors).
const NativeFuncRecord* constructor_record();
scope::Scope datetime_scope();

}  // namespace morla_library::foundations::datetime
