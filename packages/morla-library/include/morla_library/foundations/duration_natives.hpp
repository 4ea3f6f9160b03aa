#pragma once
// The `duration` type's natives: the constructor and the five conversions to
// a float of one unit. Arithmetic and splitting are the core's (duration.hpp).
#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/native.hpp"

namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::duration {

using args::Args;
using diag::SourceResult;
using native::Context;
using native::Engine;
using native::NativeFuncRecord;

SourceResult<Value> construct(Engine& engine, const Context& context, Args& args);
SourceResult<Value> seconds(Engine& engine, const Context& context, Args& args);
SourceResult<Value> minutes(Engine& engine, const Context& context, Args& args);
SourceResult<Value> hours(Engine& engine, const Context& context, Args& args);
SourceResult<Value> days(Engine& engine, const Context& context, Args& args);
SourceResult<Value> weeks(Engine& engine, const Context& context, Args& args);

extern const NativeFuncRecord kConstruct, kSeconds, kMinutes, kHours, kDays, kWeeks;

// For the type record: the constructor's record and the type's scope (the
// five conversions).
const NativeFuncRecord* constructor_record();
scope::Scope duration_scope();

}  // namespace morla_library::foundations::duration
