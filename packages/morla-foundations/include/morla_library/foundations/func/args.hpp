#pragma once
// Argument lists and the argument-casting family.
//
// Every call receives one `Args`. Callees take their parameters out of it in
// declaration order with the operations below (each removes what it takes),
// then `finish` rejects what is left. The five taking operations are
// templates over a cast trait, so every parameter type shares one scan, one
// removal and one error placement:
//
//   struct MyCast {
//       using Output = T;
//       static HintedResult<T> cast(Value&& v);                 // required
//       static HintedResult<T> cast(Value&& v, Span value_span); // or this
//       static bool admits(const Value& v) noexcept;             // find_positional
//       static cast::AcceptedTypes input();                      // the message
//   };
//
// Every parameter type of the library has one trait here (a member of the
// family), grouped as callers read them: positional, required and receiver
// parameters; named ones that accept auto; resources, none-accepting and
// per-cell ones; plain named ones; per-side and per-corner ones. Element
// fields name the trait in their declaration; native functions call the
// named instances at the end (`cast_required_arg_uint32`, ...).
//
// A trait whose type comes with a later part of the library has its
// acceptance test and description only (no `Output`, no `cast`): it cannot
// be used to read an argument until its conversion exists.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/arc.hpp"

// The types the members produce, declared here so that this header stays
// light; each member's user includes the type's own header.
namespace morla_syntax::path {
class VirtualPath;
struct RootedPath;
}  // namespace morla_syntax::path

namespace morla_library::foundations::str {
class Regex;
}
namespace morla_library::foundations::selector {
class Selector;
}
namespace morla_library::layout {
enum class OuterHAlignment : std::uint8_t;
enum class OuterVAlignment : std::uint8_t;
}  // namespace morla_library::layout
namespace morla_library::visualize {
enum class ColorSpace : std::uint8_t;
class SpotOrProcessSpace;
struct SpotColorant;
inline namespace color {
struct WeightedColor;
}
}  // namespace morla_library::visualize

namespace morla_library::foundations::path {
// What a path parameter takes: a path value, or a string still to resolve.
using PathOrStr = std::variant<morla_syntax::path::RootedPath, Str>;
}  // namespace morla_library::foundations::path

namespace morla_library::foundations::args {

using diag::Diagnostic;
using diag::DiagnosticList;
using diag::HintedResult;
using diag::HintedString;
using diag::SourceResult;
using diag::StrResult;
using foundations::Value;
using morla_syntax::Span;
using morla_utils::CompactStr;
using morla_utils::CowVec;

// One argument as written at the call site.
struct Arg {
    std::optional<CompactStr> name;  // present for a named argument
    Value value;
    Span value_span;  // the value expression
    Span span;        // the whole argument, name and value

    bool is_named() const noexcept { return name.has_value(); }
    bool is_named(std::string_view n) const noexcept { return name && name->view() == n; }
};

class Args {
public:
    Span span;          // the whole list; errors about the list go here
    CowVec<Arg> items;  // source order, positional and named interleaved

    Args() noexcept = default;
    explicit Args(Span s) noexcept : span(s) {}
    Args(Span s, CowVec<Arg> it) noexcept : span(s), items(std::move(it)) {}

    std::size_t size() const noexcept { return items.size(); }
    bool empty() const noexcept { return items.empty(); }

    // Appends a positional argument (value span and whole span `value_span`).
    void push(Span value_span, Value value);
    // Appends a named argument.
    void push_named(CompactStr name, Span value_span, Value value);

    // The error for a required parameter that was not given: at the named
    // argument of that name when it was passed by name, else at the list.
    Diagnostic missing_argument(std::string_view what) const;
    // Succeeds on an empty list; otherwise reports the first leftover item.
    // Leaves the list empty either way.
    SourceResult<void> finish();
    // Removes the first `n` positional items, named ones stay in place.
    SourceResult<std::vector<Arg>> consume(std::size_t n);
    // The value of the last named item `name` (field access on `arguments`).
    StrResult<Value> field(std::string_view name) const;

    // Moves the whole list out, leaving this one empty with the same span.
    Args take() noexcept { return Args(span, std::move(items)); }

    // ---- building blocks of the casting family ----
    // Index of the first positional item, if any.
    std::optional<std::size_t> first_positional() const noexcept {
        const Arg* it = items.data();
        for (std::size_t i = 0, n = items.size(); i < n; ++i) {
            if (!it[i].name) return i;
        }
        return std::nullopt;
    }
    // Removes item `index` (copying a shared vector first) and moves it out.
    Arg remove_item(std::size_t index);
};

// Inserts a positional argument at item position `index` (<= size): the
// receiver of a method call goes in front with index 0.
void args_push(Args& args, std::size_t index, Span value_span, Value value);
// Positional values equal in order, named arguments equal as dictionaries
// (a repeated name counts with its last value, order does not matter).
bool args_eq(const Args& a, const Args& b);
// The concatenation of two lists (the `+` and join of arguments): the left
// items, then the right ones, moved out when the right list is unshared.
// The result keeps the left list's span.
Args args_join(Args lhs, Args rhs);

// "arguments(1, a: 2)".
CompactStr args_repr(const Args& args);

// Key of `arguments.at`: an index among the positional items or a name.
struct ArgsKey {
    bool is_index = true;
    std::int64_t index = 0;
    CompactStr name;
};
// "no positional argument at index {index} and no default value was
// specified" / "no named argument {name} and no default value was specified".
CompactStr args_no_key_no_default(const ArgsKey& key);

// A converted value kept with the span of the argument's value.
template <class T>
struct Spanned {
    T v;
    Span span;
};

// ---- the generic operations ----------------------------------------------

template <class C>
concept ArgCast = requires {
    typename C::Output;
}
&&(
    requires(Value&& v) {
        { C::cast(std::move(v)) } -> std::same_as<HintedResult<typename C::Output>>;
    } ||
    requires(Value && v, Span s) {
        { C::cast(std::move(v), s) } -> std::same_as<HintedResult<typename C::Output>>;
    });

template <class C>
concept AdmittingArgCast = ArgCast<C> && requires(const Value& v) {
    { C::admits(v) } -> std::convertible_to<bool>;
};

namespace detail {

// One error list at the value's span (out of line: error paths stay cold).
DiagnosticList cast_error_at(Span value_span, HintedString error);
// Places a missing-argument diagnostic into a list.
DiagnosticList missing_argument_list(const Args& args, std::string_view what);

// Calls the trait's conversion, with the value's span when it takes one.
template <class C>
HintedResult<typename C::Output> cast_with(Value&& v, Span s) {
    if constexpr (requires { C::cast(std::move(v), s); }) {
        return C::cast(std::move(v), s);
    } else {
        return C::cast(std::move(v));
    }
}

template <class C>
SourceResult<typename C::Output> convert(Value&& v, Span value_span) {
    HintedResult<typename C::Output> r = cast_with<C>(std::move(v), value_span);
    if (r.is_ok()) return std::move(r).value();
    return morla_utils::err(cast_error_at(value_span, std::move(r).error()));
}

}  // namespace detail

// The first positional argument, if there is one, converted. The item stays
// removed after a failed conversion.
template <ArgCast C>
SourceResult<std::optional<typename C::Output>> take_first_positional(Args& args) {
    std::optional<std::size_t> at = args.first_positional();
    if (!at) return std::optional<typename C::Output>();
    Arg arg = args.remove_item(*at);
    MORLA_TRY_ASSIGN(auto out, detail::convert<C>(std::move(arg.value), arg.value_span));
    return std::optional<typename C::Output>(std::move(out));
}

// A required positional parameter (`what` names it in the errors).
template <ArgCast C>
SourceResult<typename C::Output> expect_positional(Args& args, std::string_view what) {
    std::optional<std::size_t> at = args.first_positional();
    if (!at) return morla_utils::err(detail::missing_argument_list(args, what));
    Arg arg = args.remove_item(*at);
    return detail::convert<C>(std::move(arg.value), arg.value_span);
}

// The first positional argument that C admits, wherever it stands.
template <AdmittingArgCast C>
SourceResult<std::optional<typename C::Output>> find_positional(Args& args) {
    const Arg* it = args.items.data();
    for (std::size_t i = 0, n = args.items.size(); i < n; ++i) {
        if (it[i].name || !C::admits(it[i].value)) continue;
        Arg arg = args.remove_item(i);
        MORLA_TRY_ASSIGN(auto out, detail::convert<C>(std::move(arg.value), arg.value_span));
        return std::optional<typename C::Output>(std::move(out));
    }
    return std::optional<typename C::Output>();
}

// Every named argument `name`, the last one winning. The first failing
// conversion ends the scan; later occurrences stay in the list.
// (GCC's may-be-uninitialized analysis misreads the optional reassigned in
// the loop.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <ArgCast C>
SourceResult<std::optional<typename C::Output>> take_named(Args& args, std::string_view name) {
    std::optional<typename C::Output> found;
    std::size_t i = 0;
    while (true) {
        const Arg* it = args.items.data();
        const std::size_t n = args.items.size();
        while (i < n && !it[i].is_named(name)) ++i;
        if (i == n) return found;
        Arg arg = args.remove_item(i);
        MORLA_TRY_ASSIGN(auto out, detail::convert<C>(std::move(arg.value), arg.value_span));
        found = std::move(out);
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Every positional argument, each converted; all failures are reported.
template <ArgCast C>
SourceResult<std::vector<typename C::Output>> take_all_positional(Args& args) {
    std::vector<typename C::Output> out;
    DiagnosticList errors;
    if (args.items.empty()) return out;
    std::span<Arg> items = args.items.make_mut();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Arg& arg = items[i];
        if (arg.name) {
            if (kept != i) items[kept] = std::move(arg);
            ++kept;
            continue;
        }
        auto r = detail::convert<C>(std::move(arg.value), arg.value_span);
        if (r.is_ok()) {
            if (errors.empty()) out.push_back(std::move(r).value());
        } else {
            for (const Diagnostic& d : r.error()) errors.push_back(d);
        }
    }
    args.items.truncate(kept);
    if (!errors.empty()) return morla_utils::err(std::move(errors));
    return out;
}

// ---- building blocks ------------------------------------------------------

namespace detail {

// The output of a trait, or `Pending` for a trait whose type is not built
// yet (only its acceptance test and description exist).
struct Pending;
template <class C>
struct OutputOf {
    using type = Pending;
};
template <class C>
requires requires { typename C::Output; }
struct OutputOf<C> {
    using type = typename C::Output;
};

// The trait's description; any value for a trait that names none.
template <class C>
cast::AcceptedTypes input_of() {
    if constexpr (requires { C::input(); }) {
        return C::input();
    } else {
        return cast::AcceptedTypes::any();
    }
}

// The trait's description followed by one type; used by the wrappers.
cast::AcceptedTypes accepted_then(cast::AcceptedTypes inner, const ty::TypeRecord& last);

}  // namespace detail

template <class C>
using OutputOf = typename detail::OutputOf<C>::type;

// Any value, as it is.
struct AnyValueCast {
    using Output = Value;
    static HintedResult<Value> cast(Value&& v) { return std::move(v); }
    static bool admits(const Value&) noexcept { return true; }
    static cast::AcceptedTypes input() { return cast::AcceptedTypes::any(); }
};

// A value of exactly one variant, moved out of it.
template <ValueKind K, const ty::TypeRecord& Record, class T, auto Take>
struct KindCast {
    using Output = T;
    static HintedResult<T> cast(Value&& v) {
        if (v.is(K)) return Take(v);
        return morla_utils::err(cast::expected_found_type(Record, v));
    }
    static bool admits(const Value& v) noexcept { return v.is(K); }
    static cast::AcceptedTypes input() { return cast::AcceptedTypes::of_type(Record); }
};

// A value cast of the cast layer (`cast::i64_from_value` …) as a cast trait.
template <class T, HintedResult<T> (*F)(Value)>
struct FnCast {
    using Output = T;
    static HintedResult<T> cast(Value&& v) { return F(std::move(v)); }
};

// Adapts a cast to keep the span of the argument's value.
template <class C>
struct WithSpan {
    using Output = Spanned<OutputOf<C>>;
    static HintedResult<Output> cast(Value&& v, Span s = {}) requires ArgCast<C> {
        HintedResult<typename C::Output> r = detail::cast_with<C>(std::move(v), s);
        if (r.is_err()) return morla_utils::err(std::move(r).error());
        return Output{std::move(r).value(), s};
    }
    static bool admits(const Value& v) noexcept requires requires(const Value& x) { C::admits(x); }
    { return C::admits(v); }
    static cast::AcceptedTypes input() { return detail::input_of<C>(); }
};

// Any value with its span.
using SpannedValueCast = WithSpan<AnyValueCast>;

// auto-or-T: `auto` is the automatic value, what T admits goes to T, and
// anything else fails naming T's description followed by auto.
template <class C>
struct SmartCast {
    using Output = smart::Smart<OutputOf<C>>;
    static HintedResult<Output> cast(Value&& v, Span s = {}) requires ArgCast<C> {
        if (v.is_auto()) return Output::auto_();
        if (!C::admits(v)) return morla_utils::err(cast::expected_found_error(input(), v));
        auto r = detail::cast_with<C>(std::move(v), s);
        if (r.is_err()) return morla_utils::err(std::move(r).error());
        return Output::custom(std::move(r).value());
    }
    static bool admits(const Value& v) noexcept { return v.is_auto() || C::admits(v); }
    static cast::AcceptedTypes input() { return detail::accepted_then(C::input(), ty::kAutoType); }
};

// none-or-T: `none` is the absent value (an empty optional), what T admits
// goes to T, and anything else fails naming T's description followed by none.
template <class C>
struct OptionalCast {
    using Output = std::optional<OutputOf<C>>;
    static HintedResult<Output> cast(Value&& v, Span s = {}) requires ArgCast<C> {
        if (v.is_none()) return Output();
        if (!C::admits(v)) return morla_utils::err(cast::expected_found_error(input(), v));
        auto r = detail::cast_with<C>(std::move(v), s);
        if (r.is_err()) return morla_utils::err(std::move(r).error());
        return Output(std::move(r).value());
    }
    static bool admits(const Value& v) noexcept { return v.is_none() || C::admits(v); }
    static cast::AcceptedTypes input() { return detail::accepted_then(C::input(), ty::kNoneType); }
};

// An enumeration written as a string: only a `str` (never a symbol) whose
// bytes are one of the names; the description lists the names with their
// documentation lines.
template <class E>
struct EnumCast {
    using Output = E;
    static HintedResult<E> cast(Value&& v) { return enums::enum_from_value<E>(std::move(v)); }
    static bool admits(const Value& v) noexcept { return enums::enum_admits<E>(v); }
    static cast::AcceptedTypes input() { return enums::enum_accepted<E>(); }
};

// ==== positional, required and receiver parameters =============================

// ---- plain kinds ----

using BoolCast = KindCast<ValueKind::Bool, ty::kBoolType, bool, [](auto& v) { return v.as_bool(); }>;
using IntCast = KindCast<ValueKind::Int, ty::kIntType, std::int64_t, [](auto& v) { return v.as_int(); }>;
// Any length, also an infinite one (the receiver of the length methods).
using AnyLengthCast =
    KindCast<ValueKind::Length, ty::kLengthType, layout::Length, [](auto& v) { return v.as_length(); }>;
// A length for an element: an infinite one fails with "length must be
// finite" (layout cannot place content at infinity).
struct LengthCast {
    using Output = layout::Length;
    static HintedResult<layout::Length> cast(Value&& v);
    static bool admits(const Value& v) noexcept { return AnyLengthCast::admits(v); }
    static cast::AcceptedTypes input() { return AnyLengthCast::input(); }
};
// The finiteness check of LengthCast and RelCast.
HintedResult<void> check_length_finite(const layout::Length& l);
HintedResult<void> check_rel_finite(const layout::Rel& r);
// Insets and paddings divide by 100% minus the relative parts of opposite
// sides: those must sum to less than 100% ("relative insets of opposite
// sides must sum to less than 100%"). The caller places the error at the
// element.
HintedResult<void> check_opposite_ratios(layout::Ratio a, layout::Ratio b);
using AngleCast =
    KindCast<ValueKind::Angle, ty::kAngleType, layout::Angle, [](auto& v) { return v.as_angle(); }>;
using RatioCast =
    KindCast<ValueKind::Ratio, ty::kRatioType, layout::Ratio, [](auto& v) { return v.as_ratio(); }>;
using BytesCast =
    KindCast<ValueKind::Bytes, ty::kBytesType, Bytes, [](auto& v) { return std::move(v.as_bytes()); }>;
using ArrayCast =
    KindCast<ValueKind::Array, ty::kArrayType, Array, [](auto& v) { return std::move(v.as_array()); }>;
using DictCast =
    KindCast<ValueKind::Dict, ty::kDictType, Dict, [](auto& v) { return std::move(v.as_dict()); }>;
using ArgsCast =
    KindCast<ValueKind::Args, ty::kArgsType, Args, [](auto& v) { return std::move(v.as_args()); }>;
using DatetimeCast =
    KindCast<ValueKind::Datetime, ty::kDatetimeType, Datetime, [](auto& v) { return v.as_datetime(); }>;
using DurationCast =
    KindCast<ValueKind::Duration, ty::kDurationType, Duration, [](auto& v) { return v.as_duration(); }>;
using LabelCast = KindCast<ValueKind::Label, ty::kLabelType, Label, [](auto& v) { return v.as_label(); }>;
using ColorCast =
    KindCast<ValueKind::Color, ty::kColorType, visualize::Color, [](auto& v) { return v.as_color(); }>;
using StylesCast =
    KindCast<ValueKind::Styles, ty::kStylesType, Styles, [](auto& v) { return std::move(v.as_styles()); }>;

// A string, or a symbol as its text.
struct StrCast {
    using Output = Str;
    static HintedResult<Str> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();
};

// None, a symbol, a string or content, as content.
struct ContentCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();
};

// Any value shown as content (none is empty, numbers and strings become
// text): the lower entries of `binom`.
struct DisplayContentCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static bool admits(const Value&) noexcept { return true; }
    static cast::AcceptedTypes input();  // any
};

// An integer, with none standing for "not given" (the end of `slice`).
struct IntOrNoneCast {
    using Output = std::optional<std::int64_t>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // integer, none
};

// Integer of at least 1 ("number must be positive").
struct PositiveIntCast {
    using Output = std::int64_t;
    static HintedResult<std::int64_t> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // integer
};

// Integer of at least 0 ("number must be at least zero").
struct NonNegativeIntCast {
    using Output = std::uint64_t;
    static HintedResult<std::uint64_t> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // integer
};

// Integer from 0 to 4294967295.
using U32Cast = FnCast<std::uint32_t, &cast::u32_from_value>;
// Integer from 0 to 255 (`day`, `hour`, `minute`, `second`).
using BoundedIntCast = FnCast<std::uint8_t, &cast::bounded_int_from_value>;
// Integer from 1 to 4294967295 (`level` of a table header).
struct PositiveLevelCast {
    using Output = std::uint32_t;
    static HintedResult<std::uint32_t> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // integer
};

// An integer as a float (the nearest double), or a float.
struct FloatCast {
    using Output = double;
    static HintedResult<double> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // float
};
using F64Cast = FloatCast;
using I64Cast = FnCast<std::int64_t, &cast::i64_from_value>;
using UintCast = NonNegativeIntCast;

// Integer or float, kept apart.
using IntOrFloatCast = FnCast<cast::IntOrFloat, &cast::int_or_float_from_value>;
// Integer, float or decimal, kept apart.
using NumCast = FnCast<cast::Num, &cast::number_from_value>;
// Integer, float or angle, kept apart (`sin`, `cos`, `tan`).
using IntFloatOrAngleCast = FnCast<cast::IntFloatOrAngle, &cast::int_float_or_angle_from_value>;
// Integer or float as a 32-bit float; a ratio times 0.4 (`oklab`, `oklch`).
using FloatOrRatioCast = FnCast<float, &cast::chroma_from_value>;

// A function; a symbol as the function it gives; a type as its constructor.
struct FuncCast {
    using Output = Func;
    static HintedResult<Func> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // function
};

// A string (its text) or content (`upper`, `lower`).
using StrOrContentCast = FnCast<cast::StrOrContent, &cast::str_or_content_from_value>;

// A string pattern: a string or a symbol (its text), or a regex.
struct StrPatternCast {
    using Output = std::variant<Str, str::Regex>;  // str::StrPattern
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // string, regex
};
// A string pattern, with none standing for no pattern (`split`, `trim`).
struct StrPatternOrNoneCast {
    using Output = std::optional<std::variant<Str, str::Regex>>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // string, regex, none
};

// A path value, or a string or symbol naming one.
struct PathOrStrCast {
    using Output = path::PathOrStr;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // path, string
};
// A string naming a file inside the project ("path must not contain a
// backslash").
struct BundlePathCast {
    using Output = morla_syntax::path::VirtualPath;
    static HintedResult<Output> cast(Value&& v);
    static cast::AcceptedTypes input();  // string
};

// A data source: a path value or a string (a file), or bytes (the data).
struct DataSourceCast {
    using Output = std::variant<Str, morla_syntax::path::RootedPath, Bytes>;  // loading::DataInput
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // path, string, bytes
};
using DataInput = DataSourceCast::Output;

// An array of exactly two relative lengths, x then y.
struct PointCast {
    using Output = layout::Axes<layout::Rel>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // array
};

// An array whose items each become content (`sequence`, `cite-group`).
struct ContentArrayCast {
    using Output = morla_utils::CowVec<Content>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // array
};

// ---- library types, by their type identity ----

struct AlignmentCast {
    using Output = layout::Alignment;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // alignment
};
struct LocationCast {
    using Output = introspection::location::Location;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // location
};

// Selectors: any selector; one that can be located (a label, function,
// type, symbol, location or selector; strings and regexes are admitted and
// then refused as not locatable); one that show rules accept.
struct SelectorCast {
    using Output = selector::Selector;
    static HintedResult<Output> cast(Value&& v);
    static cast::AcceptedTypes input();
};
struct LocatableSelectorCast {
    using Output = selector::Selector;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // label, function, location, selector
};
struct ShowableSelectorCast {
    using Output = selector::Selector;
    static HintedResult<Output> cast(Value&& v);
    static cast::AcceptedTypes input();
};

// ---- children ----

// ---- colours ----

// A colour component from 0% to 100% ("ratio must be between 0% and 100%"),
// as a fraction of one.
struct RatioComponentCast {
    using Output = float;
    static HintedResult<float> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // ratio
};
// A colour component: an integer from 0 to 255 ("number must be between 0
// and 255", divided by 255) or a ratio from 0% to 100%.
struct ColorComponentCast {
    using Output = float;
    static HintedResult<float> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // integer, ratio
};

// ---- positional settable fields (find_positional) ----

// Content or auto (`title`).
using SmartContentCast = SmartCast<ContentCast>;
// Auto or an alignment (`place`; the `align` of cells).
using SmartAlignmentCast = SmartCast<AlignmentCast>;
// Auto, a ratio or a length (`scale`); a relative length with both parts is
// not admitted.
struct ScaleCast {
    using Output = cast::Scale;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // ratio, length
};
using SmartScaleCast = SmartCast<ScaleCast>;
// Auto or a non-negative integer (`enum.item` number, `start` of `enum`,
// cell and line coordinates).
using SmartNonNegativeIntCast = SmartCast<NonNegativeIntCast>;
// None (kept as none, not as empty content) or content.
using OptionalContentCast = OptionalCast<ContentCast>;
// None, or a block's body (content).
struct BlockBodyCast {
    using Output = std::optional<Content>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // content, none
};
// A length, ratio or relative length, as a relative length.
struct RelCast {
    using Output = layout::Rel;
    static HintedResult<layout::Rel> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // relative length
};

// ---- required parameters whose types come later ----

// An alignment that is exactly `left`, `top`, `right` or `bottom` ("cannot
// convert this alignment to a side"; `direction.from`, `direction.to`).
struct SideCast {
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // alignment
};

// ==== named parameters that accept auto ========================================

// Auto or none (`cjk-latin-spacing`).
struct NoneCast {
    using Output = std::monostate;
    static HintedResult<std::monostate> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // none
};
using SmartNoneCast = SmartCast<NoneCast>;
// Auto, none or content (`title`, `supplement` of pages, `header`, `footer`).
using SmartOptionalContentCast = SmartCast<OptionalContentCast>;
// Auto, none or a datetime (`date`).
using SmartOptionalDatetimeCast = SmartCast<OptionalCast<DatetimeCast>>;

// ---- the members of colours, gradients and tilings ----

// A colour space: a process space's constructor or a spot colorant (`space`
// of gradients and conversions).
struct ColorSpaceCast {
    using Output = visualize::SpotOrProcessSpace;
    static HintedResult<Output> cast(Value&& v);
    static cast::AcceptedTypes input();  // function, spot
};
// The same or auto, which gives no space (`space` of `mix`, `rotate`,
// `negate`).
struct SmartColorSpaceCast {
    using Output = std::optional<visualize::SpotOrProcessSpace>;
    static HintedResult<Output> cast(Value&& v);
};
// A process space only (`color.space` comparisons, `to` of conversions).
struct ProcessColorSpaceCast {
    using Output = visualize::ColorSpace;
    static HintedResult<Output> cast(Value&& v);
};
// A process colour (a spot colour's fallback).
struct ProcessColorCast {
    using Output = visualize::Color;
    static HintedResult<Output> cast(Value&& v);
};
// A spot colorant (`tint`'s receiver).
struct SpotColorantCast {
    using Output = morla_utils::Arc<visualize::SpotColorant>;
    static HintedResult<Output> cast(Value&& v);
};
// A colour, or an array of a colour and its weight (`color.mix`).
struct WeightedColorCast {
    using Output = visualize::WeightedColor;
    static HintedResult<Output> cast(Value&& v);
};
// A float or a ratio as a 32-bit float (the lightness of `oklab`, `oklch`).
struct FloatOrRatioComponentCast {
    using Output = float;
    static HintedResult<float> cast(Value&& v);
};
// An array of exactly two ratios, x then y (`center`, `focal-center`); the
// smart form also takes auto (none).
struct RatioPairCast {
    using Output = layout::Axes<layout::Ratio>;
    static HintedResult<Output> cast(Value&& v);
};
struct SmartRatioPairCast {
    using Output = std::optional<layout::Axes<layout::Ratio>>;
    static HintedResult<Output> cast(Value&& v);
};
// Where to sample a gradient: a ratio, or an angle (conic gradients).
struct GradientPositionCast {
    using Output = std::variant<layout::Ratio, layout::Angle>;
    static HintedResult<Output> cast(Value&& v);
};
// An array of exactly two lengths (`spacing` of tilings); the smart form
// also takes auto (none; `size` of tilings).
struct LengthPairCast {
    using Output = layout::Axes<layout::Length>;
    static HintedResult<Output> cast(Value&& v);
};
struct TilingSizeCast {
    using Output = std::optional<layout::Axes<layout::Length>>;
    static HintedResult<Output> cast(Value&& v);
};

// Auto or a positive integer (`level` of headings).
using SmartPositiveIntCast = SmartCast<PositiveIntCast>;
// Auto or a boolean (`hyphenate`, `quotes`, `bookmarked`, `breakable`).
using SmartBoolCast = SmartCast<BoolCast>;
// Auto or a length (the shared length names).
using SmartLengthCast = SmartCast<LengthCast>;
// Auto or a relative length (`width`, `height`).
using SmartRelCast = SmartCast<RelCast>;
// Auto or a locatable selector (`at` of counter display, `target` of
// bibliographies).
using SmartLocatableSelectorCast = SmartCast<LocatableSelectorCast>;

// The size of `sub` and `super` text: a length.
using TextSizeCast = LengthCast;
using SmartTextSizeCast = SmartCast<TextSizeCast>;

// An angle; a function, type or symbol as a function (`angle` of `cancel`).
struct AngleOrFuncCast {
    using Output = std::variant<layout::Angle, Func>;  // cast::AngleOrFunc
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // angle, function
};
using SmartAngleOrFuncCast = SmartCast<AngleOrFuncCast>;
// A relative length; a function, type or symbol as a function (`indent`
// of outlines).
struct RelOrFuncCast {
    using Output = std::variant<layout::Rel, Func>;  // cast::RelOrFunc
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // relative length, function
};
using SmartRelOrFuncCast = SmartCast<RelOrFuncCast>;

// A writing script code ("expected three or four letter script code (ISO
// 15924 or 'math')").
struct WritingScriptCast {
    using Output = enums::WritingScript;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // string
};
using SmartWritingScriptCast = SmartCast<WritingScriptCast>;

using NumberTypeCast = EnumCast<enums::NumberType>;
using NumberWidthCast = EnumCast<enums::NumberWidth>;
using LinebreaksCast = EnumCast<enums::Linebreaks>;
using ImageScalingCast = EnumCast<enums::ImageScaling>;
using RelativeToCast = EnumCast<enums::RelativeTo>;
using SmartNumberTypeCast = SmartCast<NumberTypeCast>;
using SmartNumberWidthCast = SmartCast<NumberWidthCast>;
using SmartLinebreaksCast = SmartCast<LinebreaksCast>;
using SmartImageScalingCast = SmartCast<ImageScalingCast>;
using SmartRelativeToCast = SmartCast<RelativeToCast>;

// The export format of a document: "pdf", "png", "svg" or "html".
struct ExportFormatCast {
    using Output = enums::ExportFormat;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // "pdf", "png", "svg", "html"
};
using SmartExportFormatCast = SmartCast<ExportFormatCast>;

// Auto, or a colour space: a colour constructor (`rgb`, `luma`, `cmyk`,
// `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, `color.hsv`) or a spot
// colorant. Every value but auto goes to the colour-space conversion, whose
// own message is the error (it names no auto). The conversion comes with the
// gradients; the span is kept with the result.
struct SpaceCast {
    static bool admits(const Value& v) noexcept;
    // The colour-space message: "expected `rgb`, ..., or spot colorant".
    static diag::HintedString space_error(const Value& found);
};

// ==== named parameters: resources, none-accepting and per-cell ===================

// A string or symbol as a list of one string; an array of strings (an
// item's failure is the member's error) — `author`, `keywords`.
struct StrListCast {
    using Output = std::vector<Str>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // string, array
};

// The theme of raw text: auto, none, or a data source, with the span of
// the value (the file is found relative to it and loaded by the element).
struct ThemeCast {
    using Output = smart::Smart<std::optional<Spanned<DataInput>>>;
    static HintedResult<Output> cast(Value&& v, Span s);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // path, string, bytes, none, auto
};
// The colour profile of an image: auto or a data source, with its span.
struct IccCast {
    using Output = smart::Smart<Spanned<DataInput>>;
    static HintedResult<Output> cast(Value&& v, Span s);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // path, string, bytes, auto
};
// The syntaxes of raw text: one data source or an array of them, with the
// span of the argument (files are found relative to it).
struct SyntaxesCast {
    struct Output {
        std::vector<DataInput> sources;
        Span span;
    };
    static HintedResult<Output> cast(Value&& v, Span s);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // path, string, bytes, array
};

// An array of exactly two ratios (the `center` of radial and conic
// gradients).
struct AxesRatioCast {
    using Output = layout::Axes<layout::Ratio>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // array
};

// None, auto or a string (`group` of bibliographies).
using OptionalSmartStrCast = OptionalCast<SmartCast<StrCast>>;

// None, auto, or an alignment that is purely vertical ("expected `top`,
// `horizon`, or `bottom`, found {alignment}"): the `placement` of figures.
struct PlacementCast {
    using Output = std::optional<smart::Smart<layout::VAlignment>>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // alignment, auto, none
};

// None or an integer of at least 1 (`depth` of outlines, `end` of lines).
struct OptionalPositiveIntCast {
    using Output = std::optional<std::uint64_t>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // integer, none
};

// None or a point (`end` of lines).
using OptionalPointCast = OptionalCast<PointCast>;
// None or a string (`alt`, `mime-type`, `description`, `lang` of raw).
using OptionalStrCast = OptionalCast<StrCast>;

using AttachmentRelationshipCast = EnumCast<enums::AttachmentRelationship>;
using CiteFormCast = EnumCast<enums::CiteForm>;
using PageParityCast = EnumCast<enums::PageParity>;
// The three enumerations that accept none: `relationship`, `form` of
// citations, `to` of page breaks.
using OptionalAttachmentRelationshipCast = OptionalCast<AttachmentRelationshipCast>;
using OptionalCiteFormCast = OptionalCast<CiteFormCast>;
using OptionalPageParityCast = OptionalCast<PageParityCast>;

// A region code ("expected two letter region code (ISO 3166-1 alpha-2)").
struct RegionCast {
    using Output = enums::Region;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // string
};
using OptionalRegionCast = OptionalCast<RegionCast>;

// Content (strings and symbols as text), or a label kept as a label (the
// `attribution` of quotes).
struct ContentOrLabelCast {
    using Output = std::variant<Content, Label>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // content, label
};
using OptionalContentOrLabelCast = OptionalCast<ContentOrLabelCast>;

// ==== named parameters of plain types ==========================================

// A boolean, or an integer as a 32-bit unsigned number (`alternates`).
struct AlternatesCast {
    using Output = std::uint32_t;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // boolean, integer
};

// "big" or "little".
using EndianCast = EnumCast<int_::Endianness>;
// The export target of the `target` element: "paged", "html", "bundle".
using TargetCast = EnumCast<target::Target>;
// The kind of a PDF artifact (twelve names).
using ArtifactKindCast = EnumCast<cast::ArtifactKind>;
using FracStyleCast = EnumCast<enums::FracStyle>;
// A math class: one of its ten input names.
struct MathClassCast {
    using Output = morla_syntax::MathClass;
    static HintedResult<Output> cast(Value&& v) { return enums::math_class_from_value(std::move(v)); }
    static bool admits(const Value& v) noexcept { return enums::math_class_admits(v); }
    static cast::AcceptedTypes input() { return enums::math_class_accepted(); }
};
using RefFormCast = EnumCast<enums::RefForm>;
using PlacementScopeCast = EnumCast<enums::PlacementScope>;
using CurveCloseModeCast = EnumCast<enums::CurveCloseMode>;
using FillRuleCast = EnumCast<enums::FillRule>;

// The text edges: a metric name, or a length.
struct TopEdgeCast {
    using Output = cast::TopEdge;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // the five metrics, length
};
struct BottomEdgeCast {
    using Output = enums::BottomEdge;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // the three metrics, length
};

// An alignment that is purely horizontal ("expected `start`, `left`,
// `center`, `right`, or `end`, found {alignment}").
struct HAlignmentCast {
    using Output = layout::HAlignment;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // alignment
};
// `start`, `left`, `right` or `end` ("expected `start`, `left`, `right`, or
// `end`, found {alignment}"): `position` of vertical lines, `number-margin`.
struct OuterHAlignmentCast {
    using Output = layout::OuterHAlignment;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // alignment
};
// `top` or `bottom` ("expected `top` or `bottom`, found {alignment}"):
// `position` of horizontal lines and captions.
struct OuterVAlignmentCast {
    using Output = layout::OuterVAlignment;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // alignment
};

// ---- element-specific parameters ----

// ==== named parameters per side and per corner ===================================

// ==== the named instances ========================================================
// One per parameter that native functions read; each is one of the
// operations above over one trait.

// Receivers ("self").
SourceResult<Array> cast_self_arg_array(Args& args);
SourceResult<Args> cast_self_arg_arguments(Args& args);
SourceResult<Dict> cast_self_arg_dictionary(Args& args);
SourceResult<Datetime> cast_self_arg_datetime(Args& args);
SourceResult<Duration> cast_self_arg_duration(Args& args);
SourceResult<layout::Length> cast_self_arg_length(Args& args);

// Required positional parameters (`name` in the missing-argument errors).
SourceResult<Func> cast_required_arg_function(Args& args, std::string_view name);
SourceResult<std::uint32_t> cast_required_arg_uint32(Args& args, std::string_view name);
SourceResult<double> cast_required_arg_float(Args& args, std::string_view name);
// The parameter `value` as a float, with its span.
SourceResult<Spanned<double>> cast_required_arg_value_float(Args& args);
// Integer or float, kept apart; the first form keeps the value's span.
SourceResult<Spanned<cast::IntOrFloat>> cast_required_arg_number(Args& args, std::string_view name);
SourceResult<cast::IntOrFloat> cast_required_arg_number_2(Args& args, std::string_view name);
// Integer, float or decimal, kept apart; the first form keeps the span.
SourceResult<Spanned<cast::Num>> cast_required_arg_number_or_decimal(Args& args, std::string_view name);
SourceResult<cast::Num> cast_required_arg_number_or_decimal_2(Args& args, std::string_view name);
SourceResult<cast::IntFloatOrAngle> cast_required_arg_angle_or_number(Args& args, std::string_view name);
SourceResult<layout::Angle> cast_required_arg_angle(Args& args, std::string_view name);
// At least 0 ("number must be at least zero").
SourceResult<std::uint64_t> cast_required_arg_nonnegative_integer_2(Args& args, std::string_view name);
// At least 1 ("number must be positive").
SourceResult<std::int64_t> cast_required_arg_positive_integer(Args& args, std::string_view name);
SourceResult<Spanned<Value>> cast_required_arg_value(Args& args, std::string_view name);
SourceResult<Str> cast_required_arg_string(Args& args, std::string_view name);
SourceResult<Content> cast_required_arg_content(Args& args, std::string_view name);
SourceResult<std::variant<Str, str::Regex>> cast_required_arg_pattern(Args& args);
// The first positional argument `path`: a path value or a string (path.cpp).
SourceResult<path::PathOrStr> cast_required_arg_path(Args& args);
// The first positional argument `path` of the bundle elements, checked with
// bundle_path_from_value (path.cpp).
SourceResult<morla_syntax::path::VirtualPath> cast_required_arg_path_string(Args& args);

// Optional positional parameters (the caller reports absence).
SourceResult<std::optional<std::int64_t>> cast_positional_arg_integer(Args& args);
// None counts as absent.
SourceResult<std::optional<std::int64_t>> cast_positional_arg_integer_or_none(Args& args);
SourceResult<std::optional<std::variant<Str, str::Regex>>> cast_positional_arg_string_or_regex_or_none(
    Args& args);
SourceResult<std::optional<Bytes>> cast_positional_arg_bytes(Args& args);
SourceResult<std::optional<Value>> cast_positional_arg_value(Args& args);
SourceResult<std::optional<Content>> cast_positional_arg_content(Args& args);

// Every positional argument.
SourceResult<std::vector<Spanned<Value>>> cast_all_positional_args_spanned_value(Args& args);
SourceResult<std::vector<Bytes>> cast_all_positional_args_bytes(Args& args);

// Named parameters: every occurrence removed, the last one wins.
SourceResult<std::optional<Value>> cast_named_arg_value(Args& args, std::string_view name);
SourceResult<std::optional<bool>> cast_named_arg_boolean(Args& args, std::string_view name);
SourceResult<std::optional<std::int64_t>> cast_named_arg_integer(Args& args, std::string_view name);
SourceResult<std::optional<Func>> cast_named_arg_function(Args& args, std::string_view name);
SourceResult<std::optional<Spanned<double>>> cast_named_arg_float(Args& args, std::string_view name);
SourceResult<std::optional<std::uint64_t>> cast_named_arg_nonnegative_integer(Args& args,
                                                                              std::string_view name);
// The named argument `base`, with its span.
SourceResult<std::optional<Spanned<std::int64_t>>> cast_named_arg_base_integer(Args& args);
SourceResult<std::optional<std::uint8_t>> cast_named_arg_uint8(Args& args, std::string_view name);
SourceResult<std::optional<Str>> cast_named_arg_string(Args& args, std::string_view name);
// The named argument `default` as a string.
SourceResult<std::optional<Str>> cast_named_arg_default_string(Args& args);
// The named argument `endian`, the last occurrence winning.
SourceResult<std::optional<int_::Endianness>> cast_named_arg_endian(Args& args);

}  // namespace morla_library::foundations::args
