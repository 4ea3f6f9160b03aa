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
//   };
//
// The named members (`cast_required_arg_uint32`, ...) are thin instances.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/cast.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/foundations/value.hpp"

namespace morla_syntax::path {
class VirtualPath;
struct RootedPath;
}  // namespace morla_syntax::path

namespace morla_library::foundations::int_ {
enum class Endianness : std::uint8_t;
}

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

template <class C>
SourceResult<typename C::Output> convert(Value&& v, Span value_span) {
    HintedResult<typename C::Output> r = [&] {
        if constexpr (requires { C::cast(std::move(v), value_span); }) {
            return C::cast(std::move(v), value_span);
        } else {
            return C::cast(std::move(v));
        }
    }();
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

// ---- shared casts ---------------------------------------------------------

// Any value, as it is.
struct AnyValueCast {
    using Output = Value;
    static HintedResult<Value> cast(Value&& v) { return std::move(v); }
    static bool admits(const Value&) noexcept { return true; }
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

using BoolCast = KindCast<ValueKind::Bool, ty::kBoolType, bool, [](Value& v) { return v.as_bool(); }>;
using IntCast = KindCast<ValueKind::Int, ty::kIntType, std::int64_t, [](Value& v) { return v.as_int(); }>;

// A string, or a symbol as its text.
struct StrCast {
    using Output = Str;
    static HintedResult<Str> cast(Value&& v);
    static cast::AcceptedTypes input();
};

// None, a symbol, a string or content, as content.
struct ContentCast {
    using Output = content::Content;
    static HintedResult<content::Content> cast(Value&& v);
    static cast::AcceptedTypes input();
    static bool admits(const Value& v) noexcept;
};

// A value cast of the cast layer (`cast::i64_from_value` …) as a cast trait.
template <class T, HintedResult<T> (*F)(Value)>
struct FnCast {
    using Output = T;
    static HintedResult<T> cast(Value&& v) { return F(std::move(v)); }
};

using I64Cast = FnCast<std::int64_t, &cast::i64_from_value>;
using U32Cast = FnCast<std::uint32_t, &cast::u32_from_value>;
using UintCast = FnCast<std::uint64_t, &cast::uint_from_value>;
using F64Cast = FnCast<double, &cast::f64_from_value>;
using NumCast = FnCast<cast::Num, &cast::number_from_value>;

// Any value with its span.
struct SpannedValueCast {
    using Output = Spanned<Value>;
    static HintedResult<Output> cast(Value&& v, Span s) { return Output{std::move(v), s}; }
    static bool admits(const Value&) noexcept { return true; }
};

// Adapts a cast to keep the span of the argument's value.
template <ArgCast C>
struct WithSpan {
    using Output = Spanned<typename C::Output>;
    static HintedResult<Output> cast(Value&& v, Span s) {
        HintedResult<typename C::Output> r = [&] {
            if constexpr (requires { C::cast(std::move(v), s); }) {
                return C::cast(std::move(v), s);
            } else {
                return C::cast(std::move(v));
            }
        }();
        if (r.is_err()) return morla_utils::err(std::move(r).error());
        return Output{std::move(r).value(), s};
    }
    static bool admits(const Value& v) noexcept requires AdmittingArgCast<C> { return C::admits(v); }
};

// ---- the members ----------------------------------------------------------
// One per parameter type; each is one instance of the operations above.

// Receivers ("self").
SourceResult<Array> cast_self_arg_array(Args& args);
SourceResult<Args> cast_self_arg_arguments(Args& args);
SourceResult<Dict> cast_self_arg_dictionary(Args& args);
SourceResult<Datetime> cast_self_arg_datetime(Args& args);
SourceResult<Duration> cast_self_arg_duration(Args& args);
SourceResult<visualize::Gradient> cast_self_arg_gradient(Args& args);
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
SourceResult<content::Content> cast_required_arg_content(Args& args, std::string_view name);
// The first positional argument `path`: a path value or a string (path.cpp).
SourceResult<path::PathOrStr> cast_required_arg_path(Args& args);
// The first positional argument `path` of the bundle elements, checked with
// bundle_path_from_value (path.cpp).
SourceResult<morla_syntax::path::VirtualPath> cast_required_arg_path_string(Args& args);

// Optional positional parameters (the caller reports absence).
SourceResult<std::optional<std::int64_t>> cast_positional_arg_integer(Args& args);
// None counts as absent.
SourceResult<std::optional<std::int64_t>> cast_positional_arg_integer_or_none(Args& args);
SourceResult<std::optional<Bytes>> cast_positional_arg_bytes(Args& args);
SourceResult<std::optional<Value>> cast_positional_arg_value(Args& args);
SourceResult<std::optional<content::Content>> cast_positional_arg_content(Args& args);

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
// The named argument `endian`, the last occurrence winning (int.cpp).
SourceResult<std::optional<int_::Endianness>> cast_named_arg_endian(Args& args);

}  // namespace morla_library::foundations::args
