#pragma once
// Shared pieces of the operator files: messages, checked integer steps and
// the quantity arithmetic that keeps every part a Scalar.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/ops/ops.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::foundations::ops::detail {

inline std::string_view type_name(const Value& v) noexcept { return value_type(v).long_name; }

// "{head}{type}", e.g. "cannot apply 'not' to integer". Cold.
diag::HintedString unary_mismatch(std::string_view head, const Value& v);
// "{head}{a}{mid}{b}", e.g. "cannot add integer and string". Cold.
diag::HintedString binary_mismatch(std::string_view head, const Value& a, std::string_view mid,
                                   const Value& b);
diag::HintedString too_large();

// A checked decimal step: none is "value is too large".
OpResult decimal_result(std::optional<Decimal> d);
// A checked step of the calendar cores, whose failure is a plain message.
template <class T>
OpResult from_std_result(morla_utils::Result<T, std::string> r, Value (*wrap)(const T&) noexcept) {
    if (r.is_err()) return morla_utils::err(diag::hinted_from_str(r.error()));
    return wrap(r.value());
}

// Checked 64-bit steps (portable: no compiler builtins).
inline std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b) noexcept {
    if ((b > 0 && a > INT64_MAX - b) || (b < 0 && a < INT64_MIN - b)) return std::nullopt;
    return a + b;
}
inline std::optional<std::int64_t> checked_sub(std::int64_t a, std::int64_t b) noexcept {
    if ((b < 0 && a > INT64_MAX + b) || (b > 0 && a < INT64_MIN + b)) return std::nullopt;
    return a - b;
}
inline std::optional<std::int64_t> checked_mul(std::int64_t a, std::int64_t b) noexcept {
    const std::uint64_t ua = a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
    const std::uint64_t ub = b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
    const unsigned __int128 p = static_cast<unsigned __int128>(ua) * ub;
    const bool negative = (a < 0) != (b < 0);
    const unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + (negative ? 1 : 0);
    if (p > limit) return std::nullopt;
    const std::uint64_t m = static_cast<std::uint64_t>(p);
    return negative ? static_cast<std::int64_t>(0 - m) : static_cast<std::int64_t>(m);
}

// Quantities. The operations work on the raw doubles and rebuild the parts,
// so every NaN result lands as 0.0 and a NaN factor is not normalised away
// before it is used.
inline layout::Length length_add(const layout::Length& a, const layout::Length& b) noexcept {
    return {layout::Abs::raw(a.abs.to_raw() + b.abs.to_raw()), layout::Em(a.em.get() + b.em.get())};
}
inline layout::Length length_neg(const layout::Length& a) noexcept {
    return {layout::Abs::raw(-a.abs.to_raw()), layout::Em(-a.em.get())};
}
inline layout::Length length_scale(const layout::Length& a, double f) noexcept {
    return {layout::Abs::raw(a.abs.to_raw() * f), layout::Em(a.em.get() * f)};
}
inline layout::Length length_div(const layout::Length& a, double f) noexcept {
    return {layout::Abs::raw(a.abs.to_raw() / f), layout::Em(a.em.get() / f)};
}
inline layout::Ratio ratio_add(layout::Ratio a, layout::Ratio b) noexcept {
    return layout::Ratio(a.get() + b.get());
}
inline layout::Ratio ratio_neg(layout::Ratio a) noexcept { return layout::Ratio(-a.get()); }
inline layout::Rel rel_add(const layout::Rel& a, const layout::Rel& b) noexcept {
    return {ratio_add(a.rel, b.rel), length_add(a.abs, b.abs)};
}
inline layout::Rel rel_neg(const layout::Rel& a) noexcept { return {ratio_neg(a.rel), length_neg(a.abs)}; }
inline layout::Rel rel_scale(const layout::Rel& a, double f) noexcept {
    return {layout::Ratio(a.rel.get() * f), length_scale(a.abs, f)};
}
inline layout::Rel rel_div(const layout::Rel& a, double f) noexcept {
    return {layout::Ratio(a.rel.get() / f), length_div(a.abs, f)};
}
inline layout::Rel rel_of(const Value& v) noexcept {
    switch (v.kind()) {
        case ValueKind::Length:
            return layout::Rel::from_length(v.as_length());
        case ValueKind::Ratio:
            return layout::Rel::from_ratio(v.as_ratio());
        default:
            return v.as_rel();
    }
}

// "cannot {verb}: the resulting {what} would be too large", with the hint
// "{what}s are limited to {limit}": a result past the library's size limits.
diag::HintedString result_too_large(std::string_view verb, std::string_view what, std::string_view limit);
// The same for an array, with its limit.
diag::HintedString array_too_large(std::string_view verb);

// The joins that `+` and the block join share (strings, symbols, content,
// bytes, arrays, dictionaries, arguments). Consumes the operands and gives
// the result when the pair is one of them; leaves them untouched otherwise.
// A string, array or sequence past the library's size limits is an error.
std::optional<OpResult> join_shared(Value& lhs, Value& rhs);

}  // namespace morla_library::foundations::ops::detail
