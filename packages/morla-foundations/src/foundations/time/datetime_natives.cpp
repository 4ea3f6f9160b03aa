// The datetime type's natives.
#include "morla_library/foundations/time/datetime_natives.hpp"

#include <limits>

#include "foundations/numbers/number_casts.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::datetime {

namespace {

using args::Args;
using cast::AcceptedTypes;
using diag::HintedResult;
using diag::SourceResult;
using morla_utils::err;
using native::Context;
using native::Engine;
using numbers_detail::at_call;

// Shared by the function records below as their source_path.
constexpr std::string_view kSource = "foundations/datetime";

using I32Cast = numbers_detail::FnCast<std::int32_t, &cast::i32_from_value>;

// A month is a byte first (its range errors), then 1 to 12.
struct MonthCast {
    using Output = std::uint8_t;
    // The byte cast's own error is passed on unchanged, and the value is read only after that
    // test. 0 and 13 fit a byte and so get the month message instead.
    static HintedResult<std::uint8_t> cast(Value&& v) {
        HintedResult<std::uint8_t> m = cast::bounded_int_from_value(std::move(v));
        if (m.is_err()) return m;
        if (*m < 1 || *m > 12) return err(diag::hinted_from_str("month is invalid"));
        return m;
    }
};

// Serves both the parameter description of today and the type error of OffsetCast, which keeps the
// two in agreement.
AcceptedTypes offset_accepted() {
    return cast::accepted_types_of({&ty::kDurationType, &ty::kIntType, &ty::kAutoType});
}

// `auto` is no offset; an integer counts hours.
struct OffsetCast {
    using Output = std::optional<Duration>;
    // An empty Output means `auto`, not a failure; a wrong type is the error case. The distinction
    // between an omitted argument and `auto` is made one level up, by the optional around Output.
    static HintedResult<Output> cast(Value&& v) {
        switch (v.kind()) {
            case ValueKind::Auto:
                return Output();
            case ValueKind::Duration:
                return Output(v.as_duration());
            case ValueKind::Int: {
                std::int64_t seconds;
                // Hours become seconds with an overflow check, because signed overflow is
                // undefined. An offset of 2 gives 7200 and -3 gives -10800.
                if (__builtin_mul_overflow(v.as_int(), std::int64_t(3600), &seconds)) {
                    return err(diag::hinted_from_str("offset is too large"));
                }
                return Output(Duration{seconds, 0});
            }
            default:
                return err(cast::expected_found_error(offset_accepted(), v));
        }
    }
};

// Symbols are taken by the cast although this list, used for the parameter description and for
// type errors, names only strings and `auto`.
AcceptedTypes pattern_accepted() { return cast::accepted_types_of({&ty::kStrType, &ty::kAutoType}); }

// `auto` is the kind's default pattern; a symbol stands for its text.
struct PatternCast {
    using Output = std::optional<Str>;
    // Strings and symbols both end as an owned Str, so the handler has a single text type to deal
    // with. The string is moved out, which the cast may do because it was handed the value as an
    // rvalue.
    static HintedResult<Output> cast(Value&& v) {
        switch (v.kind()) {
            case ValueKind::Auto:
                return Output();
            case ValueKind::Str:
                return Output(std::move(v.as_str()));
            case ValueKind::Symbol:
                return Output(symbol::symbol_get(v.as_symbol()));
            default:
                return err(cast::expected_found_error(pattern_accepted(), v));
        }
    }
};

// The outer optional says whether the argument was given, the inner one whether it was something
// other than `auto`. Both empty cases become nullopt, so leaving an argument out and passing
// `auto` act alike.
template <class T>
std::optional<T> flatten(std::optional<std::optional<T>> v) {
    if (!v) return std::nullopt;
    return std::move(*v);
}

// Turns a missing part into the `none` value rather than an error, so asking a date for its hour
// is allowed.
Value int_or_none(std::optional<std::int64_t> v) { return v ? Value::from_int(*v) : Value::none(); }

// Brings the differing integer types of the parts to the one 64-bit type that int_or_none takes,
// and keeps an empty optional empty.
template <class T>
std::optional<std::int64_t> widen(std::optional<T> v) {
    if (!v) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

// One accessor: the receiver, nothing else, then the part or none.
template <class F>
SourceResult<Value> accessor(Args& args, F part) {
    // The receiver has to be taken out before finish is called, since finish is there to refuse
    // arguments that nobody took.
    MORLA_TRY_ASSIGN(Datetime self, args::cast_self_arg_datetime(args));
    MORLA_TRY(args.finish());
    return int_or_none(part(self));
}

// ---- parameter lists and results ----

AcceptedTypes int_accepted() { return AcceptedTypes::of_type(ty::kIntType); }
// Describes the receiver in the parameter lists and, through returns_datetime, the result of
// construct and today.
AcceptedTypes datetime_accepted() { return AcceptedTypes::of_type(ty::kDatetimeType); }
// A function rather than a constant because parameter descriptions hold a pointer to something
// that produces the default.
Value default_auto() { return Value::auto_(); }

// The names here must equal the strings that construct passes when it takes its arguments; nothing
// links the two lists. The null pointers mean that no default is described, unlike the offset of
// today.
std::vector<native::ParamInfo> construct_params() {
    return {
        native::param_named("year", int_accepted(), "The year of the datetime.", nullptr,
                            "Datetime::construct::year"),
        native::param_named("month", int_accepted(), "The month of the datetime.", nullptr,
                            "Datetime::construct::month"),
        native::param_named("day", int_accepted(), "The day of the datetime.", nullptr,
                            "Datetime::construct::day"),
        native::param_named("hour", int_accepted(), "The hour of the datetime.", nullptr,
                            "Datetime::construct::hour"),
        native::param_named("minute", int_accepted(), "The minute of the datetime.", nullptr,
                            "Datetime::construct::minute"),
        native::param_named("second", int_accepted(), "The second of the datetime.", nullptr,
                            "Datetime::construct::second"),
    };
}

// The described default agrees with the handler, where flatten treats a missing offset as `auto`.
std::vector<native::ParamInfo> today_params() {
    return {native::param_named(
        "offset", offset_accepted(),
        "An offset to apply to the current UTC date. If set to `auto`, the offset will be "
        "the local offset; an integer is a number of hours.",
        &default_auto, "Datetime::today::offset")};
}

// The receiver comes first in the list, as the handler also takes it before looking for the
// pattern.
std::vector<native::ParamInfo> display_params() {
    native::ParamInfo pattern =
        native::param_positional("pattern", pattern_accepted(), "The format used to display the datetime.",
                                 "Datetime::display::pattern");
    // Adjusted after the call because param_positional is given neither setting here. Together
    // they describe a pattern that may be left out and then counts as `auto`.
    pattern.required = false;
    pattern.default_value = &default_auto;
    return {native::param_self(datetime_accepted(), "Datetime::display::self_"), std::move(pattern)};
}

// Stamps out a function named after the part with a _params suffix. The accessor record macro
// further down builds the same name by pasting, so the part must be spelled identically in both.
#define MORLA_DATETIME_SELF_PARAMS(fn)                                                \
    std::vector<native::ParamInfo> fn##_params() {                                    \
        return {native::param_self(datetime_accepted(), "Datetime::" #fn "::self_")}; \
    }
MORLA_DATETIME_SELF_PARAMS(year)
MORLA_DATETIME_SELF_PARAMS(month)
MORLA_DATETIME_SELF_PARAMS(day)
MORLA_DATETIME_SELF_PARAMS(weekday)
MORLA_DATETIME_SELF_PARAMS(ordinal)
MORLA_DATETIME_SELF_PARAMS(hour)
MORLA_DATETIME_SELF_PARAMS(minute)
MORLA_DATETIME_SELF_PARAMS(second)
#undef MORLA_DATETIME_SELF_PARAMS

AcceptedTypes returns_datetime() { return datetime_accepted(); }
// The `none` half covers a datetime that lacks the part asked for, matching what int_or_none
// produces.
AcceptedTypes returns_int_or_none() { return cast::accepted_types_of({&ty::kIntType, &ty::kNoneType}); }

// ---- handlers ---------------------------------------------------------------

SourceResult<Value> construct(Engine&, const Context&, Args& args) {
    // Arguments are taken one after another, and the first bad one ends the call, so with both a
    // bad year and a bad day the year is reported. An omitted argument is not an error at this
    // stage but an empty optional.
    MORLA_TRY_ASSIGN(std::optional<std::int32_t> y, args::take_named<I32Cast>(args, "year"));
    MORLA_TRY_ASSIGN(std::optional<std::uint8_t> mo, args::take_named<MonthCast>(args, "month"));
    MORLA_TRY_ASSIGN(std::optional<std::uint8_t> d, args::cast_named_arg_uint8(args, "day"));
    MORLA_TRY_ASSIGN(std::optional<std::uint8_t> h, args::cast_named_arg_uint8(args, "hour"));
    MORLA_TRY_ASSIGN(std::optional<std::uint8_t> mi, args::cast_named_arg_uint8(args, "minute"));
    MORLA_TRY_ASSIGN(std::optional<std::uint8_t> s, args::cast_named_arg_uint8(args, "second"));
    MORLA_TRY(args.finish());
    // Which combinations of parts are allowed is decided inside this call, so omitted parts are
    // handed over as empty optionals instead of being filled in.
    auto built = Datetime::construct(y, mo, d, h, mi, s);
    if (built.is_err()) {
        // The error is a plain message with hints. It is rebuilt as a hinted diagnostic, with the
        // hints kept in order, and attached to the span of the whole call because it may concern
        // several arguments at once.
        DatetimeConstructError& e = built.error();
        diag::HintedString hinted(Str(e.message));
        for (const std::string& hint : e.hints) hinted.push_hint(Str(hint));
        return err(diag::error_at_span_list_lib(args.span, std::move(hinted)));
    }
    return Value::from_datetime(*built);
}

SourceResult<Value> today(Engine& engine, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::optional<std::optional<Duration>> offset,
                     args::take_named<OffsetCast>(args, "offset"));
    MORLA_TRY(args.finish());
    // Must stay ahead of the call through the pointer. A missing world is treated as a broken
    // setup of the program, not as a user error, hence the panic instead of a diagnostic.
    if (!engine.world) morla_utils::panic("engine without a world");
    // The date comes from the world, not from a clock read here. An empty offset stands for `auto`
    // and leaves the choice of offset to the world.
    std::optional<Datetime> now = engine.world->today(flatten(std::move(offset)));
    // The world may be unable to supply a date; that is an ordinary error at the call.
    if (!now) return err(at_call(args, "unable to get the current date"));
    return Value::from_datetime(*now);
}

SourceResult<Value> display(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Datetime self, args::cast_self_arg_datetime(args));
    // Taken after the receiver, which would otherwise be the first positional argument and end up
    // in the pattern cast.
    MORLA_TRY_ASSIGN(std::optional<std::optional<Str>> pattern,
                     args::take_first_positional<PatternCast>(args));
    MORLA_TRY(args.finish());
    std::optional<Str> p = flatten(std::move(pattern));
    // The view points into p, a local that lives until the handler returns. An empty optional
    // makes the datetime pick the default pattern for its kind; an empty string given by the user
    // is still passed on as a pattern.
    auto text = self.display(p ? std::optional<std::string_view>(p->view()) : std::nullopt);
    // Both a malformed pattern and a missing part surface as text in this result, and here they
    // gain a position in the source.
    if (text.is_err()) return err(at_call(args, text.error()));
    return Value::from_str(Str(*text));
}

// This and the handlers that follow differ only in the part they read; accessor does the argument
// handling, so a change to the shared behaviour belongs there.
SourceResult<Value> year(Engine&, const Context&, Args& args) {
    return accessor(args, [](const Datetime& d) { return widen(d.year()); });
}
SourceResult<Value> month(Engine&, const Context&, Args& args) {
    return accessor(args, [](const Datetime& d) { return widen(d.month()); });
}
SourceResult<Value> day(Engine&, const Context&, Args& args) {
    return accessor(args, [](const Datetime& d) { return widen(d.day()); });
}
SourceResult<Value> weekday(Engine&, const Context&, Args& args) {
    return accessor(args, [](const Datetime& d) { return widen(d.weekday()); });
}
SourceResult<Value> ordinal(Engine&, const Context&, Args& args) {
    return accessor(args, [](const Datetime& d) { return widen(d.ordinal()); });
}
SourceResult<Value> hour(Engine&, const Context&, Args& args) {
    return accessor(args, [](const Datetime& d) { return widen(d.hour()); });
}
SourceResult<Value> minute(Engine&, const Context&, Args& args) {
    return accessor(args, [](const Datetime& d) { return widen(d.minute()); });
}
SourceResult<Value> second(Engine&, const Context&, Args& args) {
    return accessor(args, [](const Datetime& d) { return widen(d.second()); });
}

}  // namespace

// ---- records ----------------------------------------------------------------

const NativeFuncRecord kConstruct = {
    .call = &construct,
    .name = "datetime",
    .title = "Construct",
    .docs =
        "Creates a new datetime. A date needs the year, month and day; a time the hour, minute and second; a "
        "datetime all six.",
    .source_path = kSource,
    .qualified_name = "Datetime::construct",
    .params = &construct_params,
    .returns = &returns_datetime,
};
// Reached as a member of the type, since datetime_scope registers it; the constructor record is
// handed out separately by constructor_record.
const NativeFuncRecord kToday = {
    .call = &today,
    .name = "today",
    .title = "Today",
    .docs = "Returns the current date.",
    .source_path = kSource,
    .qualified_name = "Datetime::today",
    .params = &today_params,
    .returns = &returns_datetime,
};
// The default patterns in this text describe behaviour of Datetime::display, so the wording has to
// follow any change made there.
const NativeFuncRecord kDisplay = {
    .call = &display,
    .name = "display",
    .title = "Display",
    .docs =
        "Displays the datetime in a specified format. Without a pattern, a date is shown as "
        "`[year]-[month]-[day]`, a time as `[hour]:[minute]:[second]`, and a datetime as both, separated by "
        "a "
        "space.",
    .source_path = kSource,
    .qualified_name = "Datetime::display",
    .params = &display_params,
    .returns = &native::returns_str,
};

// Ties together what carries the same part name: the handler, its _params function and the
// qualified name. The title doubles as the suffix of the constant, so Year yields kYear, which
// datetime_scope refers to.
#define MORLA_DATETIME_ACCESSOR(fn, lang, ttl, doc) \
    const NativeFuncRecord k##ttl = {               \
        .call = &fn,                                \
        .name = lang,                               \
        .title = #ttl,                              \
        .docs = doc,                                \
        .source_path = kSource,                     \
        .qualified_name = "Datetime::" #fn,         \
        .params = &fn##_params,                     \
        .returns = &returns_int_or_none,            \
    };
// Adding a part takes a handler, a line in each of the two macro lists and an entry in
// datetime_scope. Leaving out the handler or the parameter line fails to compile, while a
// forgotten scope entry just leaves the part undefined in the scope.
MORLA_DATETIME_ACCESSOR(year, "year", Year,
                        "The year if it was specified, or `none` for times without a date.")
MORLA_DATETIME_ACCESSOR(month, "month", Month,
                        "The month if it was specified, or `none` for times without a date.")
MORLA_DATETIME_ACCESSOR(day, "day", Day, "The day if it was specified, or `none` for times without a date.")
MORLA_DATETIME_ACCESSOR(
    weekday, "weekday", Weekday,
    "The weekday (Monday is 1, Sunday is 7) if the date was specified, or `none` otherwise.")
MORLA_DATETIME_ACCESSOR(ordinal, "ordinal", Ordinal,
                        "The day of the year (1 to 366) if the date was specified, or `none` otherwise.")
MORLA_DATETIME_ACCESSOR(hour, "hour", Hour,
                        "The hour if it was specified, or `none` for dates without a time.")
MORLA_DATETIME_ACCESSOR(minute, "minute", Minute,
                        "The minute if it was specified, or `none` for dates without a time.")
MORLA_DATETIME_ACCESSOR(second, "second", Second,
                        "The second if it was specified, or `none` for dates without a time.")
#undef MORLA_DATETIME_ACCESSOR

const NativeFuncRecord* constructor_record() { return &kConstruct; }

// Builds a new scope on each call. The records are constants at namespace scope, so references to
// them stay valid for as long as the program runs.
scope::Scope datetime_scope() {
    scope::Scope s;
    for (const NativeFuncRecord* r :
         {&kToday, &kDisplay, &kYear, &kMonth, &kDay, &kWeekday, &kOrdinal, &kHour, &kMinute, &kSecond}) {
        s.define_native(*r);
    }
    return s;
}

}  // namespace morla_library::foundations::datetime
