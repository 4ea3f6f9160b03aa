// The duration type's natives.
#include "morla_library/foundations/time/duration_natives.hpp"

#include "foundations/numbers/number_casts.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::duration {

namespace {

using args::Args;
using cast::AcceptedTypes;
using diag::SourceResult;
using morla_utils::err;
using native::Context;
using native::Engine;
using numbers_detail::at_call;

constexpr std::string_view kSource = "foundations/duration";

AcceptedTypes int_accepted() { return AcceptedTypes::of_type(ty::kIntType); }
AcceptedTypes duration_accepted() { return AcceptedTypes::of_type(ty::kDurationType); }
// The parameter records take this as a function pointer. It has to agree with the value_or(0)
// fallbacks in construct, which are what a missing argument really uses.
Value default_zero() { return Value::from_int(0); }

// One conversion: the receiver, nothing else, then the total in the unit.
SourceResult<Value> measure(Args& args, double (Duration::*total)() const noexcept) {
    // A failed cast returns from measure at once with its error, so the total is computed only for
    // a real duration.
    MORLA_TRY_ASSIGN(Duration self, args::cast_self_arg_duration(args));
    // Must come after the receiver has been taken, since whatever is still in args at this point
    // counts as unexpected.
    MORLA_TRY(args.finish());
    return Value::from_float((self.*total)());
}

// Describes the parameters but does not parse them. The names have to match the strings that
// construct looks up, or the description and the behaviour drift apart.
std::vector<native::ParamInfo> construct_params() {
    return {
        native::param_named("seconds", int_accepted(), "The number of seconds.", &default_zero,
                            "Duration::construct::seconds"),
        native::param_named("minutes", int_accepted(), "The number of minutes.", &default_zero,
                            "Duration::construct::minutes"),
        native::param_named("hours", int_accepted(), "The number of hours.", &default_zero,
                            "Duration::construct::hours"),
        native::param_named("days", int_accepted(), "The number of days.", &default_zero,
                            "Duration::construct::days"),
        native::param_named("weeks", int_accepted(), "The number of weeks.", &default_zero,
                            "Duration::construct::weeks"),
    };
}

// Defines fn##_params, so seconds yields seconds_params with the path "Duration::seconds::self_".
// MORLA_DURATION_MEASURE pastes the same name together again, so the suffix has to stay the same
// in both macros.
#define MORLA_DURATION_SELF_PARAMS(fn)                                                \
    std::vector<native::ParamInfo> fn##_params() {                                    \
        return {native::param_self(duration_accepted(), "Duration::" #fn "::self_")}; \
    }
MORLA_DURATION_SELF_PARAMS(seconds)
MORLA_DURATION_SELF_PARAMS(minutes)
MORLA_DURATION_SELF_PARAMS(hours)
MORLA_DURATION_SELF_PARAMS(days)
MORLA_DURATION_SELF_PARAMS(weeks)
#undef MORLA_DURATION_SELF_PARAMS

AcceptedTypes returns_duration() { return duration_accepted(); }

// Takes the five named counts, rejects leftovers, then lets Duration::construct do the checked
// sum.
SourceResult<Value> construct(Engine&, const Context&, Args& args) {
    // The optional is empty when the argument was not given, which is distinct from a failed cast;
    // the latter leaves the function here.
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> s, args::cast_named_arg_integer(args, "seconds"));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> mi, args::cast_named_arg_integer(args, "minutes"));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> h, args::cast_named_arg_integer(args, "hours"));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> d, args::cast_named_arg_integer(args, "days"));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> w, args::cast_named_arg_integer(args, "weeks"));
    MORLA_TRY(args.finish());
    auto built =
        Duration::construct(s.value_or(0), mi.value_or(0), h.value_or(0), d.value_or(0), w.value_or(0));
    // Duration::construct reports overflow as a bare string, so the position of the call is
    // attached here.
    if (built.is_err()) return err(at_call(args, built.error()));
    return Value::from_duration(*built);
}

// This wrapper and the four after it differ only in the member function they hand to measure. They
// exist because a record needs a plain function with the native signature.
SourceResult<Value> seconds(Engine&, const Context&, Args& args) {
    return measure(args, &Duration::total_seconds);
}
SourceResult<Value> minutes(Engine&, const Context&, Args& args) {
    return measure(args, &Duration::total_minutes);
}
SourceResult<Value> hours(Engine&, const Context&, Args& args) {
    return measure(args, &Duration::total_hours);
}
SourceResult<Value> days(Engine&, const Context&, Args& args) { return measure(args, &Duration::total_days); }
SourceResult<Value> weeks(Engine&, const Context&, Args& args) {
    return measure(args, &Duration::total_weeks);
}

}  // namespace

// Users see this function as "duration", while the qualified name keeps the Duration::construct
// path that the parameter paths also start with.
const NativeFuncRecord kConstruct = {
    .call = &construct,
    .name = "duration",
    .title = "Construct",
    .docs = "Creates a new duration. The given seconds, minutes, hours, days and weeks are added up.",
    .source_path = kSource,
    .qualified_name = "Duration::construct",
    .params = &construct_params,
    .returns = &returns_duration,
};

// Builds one record from a function name and a title: seconds and Seconds give kSeconds, which
// calls seconds and uses seconds_params. Both functions must already be declared above the
// expansion.
#define MORLA_DURATION_MEASURE(fn, ttl, doc) \
    const NativeFuncRecord k##ttl = {        \
        .call = &fn,                         \
        .name = #fn,                         \
        .title = #ttl,                       \
        .docs = doc,                         \
        .source_path = kSource,              \
        .qualified_name = "Duration::" #fn,  \
        .params = &fn##_params,              \
        .returns = &native::returns_float,   \
    };
// A new unit needs a line here, a line in the parameter macro list, a wrapper function and an
// entry in duration_scope.
MORLA_DURATION_MEASURE(seconds, Seconds, "The duration expressed in seconds, including the fractional part.")
MORLA_DURATION_MEASURE(minutes, Minutes, "The duration expressed in minutes, including the fractional part.")
MORLA_DURATION_MEASURE(hours, Hours, "The duration expressed in hours, including the fractional part.")
MORLA_DURATION_MEASURE(days, Days, "The duration expressed in days, including the fractional part.")
MORLA_DURATION_MEASURE(weeks, Weeks, "The duration expressed in weeks, including the fractional part.")
#undef MORLA_DURATION_MEASURE

const NativeFuncRecord* constructor_record() { return &kConstruct; }

// Holds the five unit methods only; the constructor is handed out separately by
// constructor_record. The records are namespace-level constants, so they outlive the scope built
// here.
scope::Scope duration_scope() {
    scope::Scope s;
    for (const NativeFuncRecord* r : {&kSeconds, &kMinutes, &kHours, &kDays, &kWeeks}) s.define_native(*r);
    return s;
}

}  // namespace morla_library::foundations::duration
