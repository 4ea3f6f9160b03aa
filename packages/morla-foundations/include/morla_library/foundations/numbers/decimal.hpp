#pragma once
// Decimal: an exact base-10 number of 128 bits: a 96-bit unsigned coefficient,
// a sign and a scale 0..28; its value is coefficient / 10^scale, negated when
// the sign is set. 1.0 and 1.00 are different encodings of one value.
//
// Operations that can fail return no value; the callers choose the message
// ("value is too large", "the result is too large", ...). An inexact result
// (a quotient such as 1/3, a product with more than 28 fractional digits) is
// rounded half to even at the largest scale (at most 28) whose coefficient
// still fits in 96 bits; a result that does not fit even at scale 0 fails.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morla_utils/result.hpp"

namespace morla_library::foundations {

class Decimal {
public:
    static constexpr std::uint32_t kMaxScale = 28;

    // Zero, scale 0.
    constexpr Decimal() noexcept = default;

    // The coefficient must be below 2^96 and the scale at most 28.
    static std::optional<Decimal> from_parts(unsigned __int128 coefficient, bool negative,
                                             std::uint32_t scale) noexcept;
    static Decimal from_i64(std::int64_t value) noexcept;
    static Decimal from_u64(std::uint64_t value) noexcept;
    static Decimal from_bool(bool value) noexcept { return from_i64(value ? 1 : 0); }
    // The exact base-2 value of the float, rounded (half to even) only where it
    // has more digits than a decimal can hold. Fails for infinities, NaN and
    // magnitudes of 2^96 and above. Zeros keep the float's sign.
    static std::optional<Decimal> from_f64(double value) noexcept;
    // Exact parse: an optional "+" or "-", digits with at most one ".", at least
    // one digit. Fails when a significant digit would be lost.
    static std::optional<Decimal> parse(std::string_view text) noexcept;

    static Decimal max_value() noexcept;
    static Decimal min_value() noexcept;

    unsigned __int128 coefficient() const noexcept {
        return (static_cast<unsigned __int128>(hi_) << 64) | lo_;
    }
    std::uint32_t scale() const noexcept { return (flags_ >> 16) & 0xFF; }
    bool is_sign_negative() const noexcept { return (flags_ >> 31) != 0; }
    bool is_zero() const noexcept { return lo_ == 0 && hi_ == 0; }
    // Negative and not zero.
    bool is_negative() const noexcept { return is_sign_negative() && !is_zero(); }
    bool is_positive() const noexcept { return !is_sign_negative() && !is_zero(); }
    // True when the value has no fractional part.
    bool is_integer() const noexcept;

    // The nearest float to the value.
    double to_f64() const noexcept;
    // The value truncated toward zero; fails outside the 64-bit range.
    std::optional<std::int64_t> to_i64() const noexcept;

    // Digits, a "." when the scale is not zero (trailing zeros of the scale
    // kept), an ASCII "-" when the sign is set: "1.50", "-0.001".
    std::string plain_text() const;
    // The plain text with the typographic minus (U+2212), for documents.
    std::string display_text() const;

    Decimal operator-() const noexcept;
    Decimal abs() const noexcept;
    // The same value with trailing fractional zeros removed and a zero's sign
    // cleared: equal values have equal normalised encodings (for hashing).
    Decimal normalized() const noexcept;

    std::optional<Decimal> checked_add(const Decimal& rhs) const noexcept;
    std::optional<Decimal> checked_sub(const Decimal& rhs) const noexcept;
    std::optional<Decimal> checked_mul(const Decimal& rhs) const noexcept;
    std::optional<Decimal> checked_div(const Decimal& rhs) const noexcept;
    // Remainder of the truncated division, with the sign of the dividend.
    // Exact; fails only for a zero divisor.
    std::optional<Decimal> checked_rem(const Decimal& rhs) const noexcept;
    // The exact quotient rounded toward zero / toward negative infinity, scale 0.
    std::optional<Decimal> checked_div_trunc(const Decimal& rhs) const noexcept;
    std::optional<Decimal> checked_div_floor(const Decimal& rhs) const noexcept;
    // Euclidean division: the quotient q such that self = q * rhs + r with
    // 0 <= r < |rhs|, and that remainder.
    std::optional<Decimal> checked_div_euclid(const Decimal& rhs) const noexcept;
    std::optional<Decimal> checked_rem_euclid(const Decimal& rhs) const noexcept;
    // Integer power by binary exponentiation (each product rounded as above);
    // a negative exponent gives 1 divided by the positive power.
    std::optional<Decimal> checked_powi(std::int64_t exponent) const noexcept;

    // Rounding to an integral value of scale 0; the sign is kept (-0.5 truncates to -0).
    Decimal trunc() const noexcept;
    Decimal floor() const noexcept;
    Decimal ceil() const noexcept;
    // self - trunc(self): the fractional part, with the sign of self.
    Decimal fract() const noexcept;
    // Rounds to `digits` decimal places (or, when negative, to a multiple of
    // 10^-digits), ties away from zero. Fewer places than `digits` stay as
    // they are. Fails when the rounded value does not fit.
    std::optional<Decimal> round_to_digits(std::int32_t digits) const noexcept;

    // Comparison and equality by value: 1.0 == 1.00, -0 == 0.
    std::strong_ordering compare(const Decimal& rhs) const noexcept;
    friend bool operator==(const Decimal& a, const Decimal& b) noexcept {
        return a.compare(b) == std::strong_ordering::equal;
    }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept {
        return a.compare(b);
    }

    // The raw encoding: low 64 coefficient bits, high 32 bits, and flags
    // (scale in bits 16..23, sign in bit 31).
    std::uint64_t raw_lo() const noexcept { return lo_; }
    std::uint32_t raw_hi() const noexcept { return hi_; }
    std::uint32_t raw_flags() const noexcept { return flags_; }

private:
    constexpr Decimal(std::uint64_t lo, std::uint32_t hi, std::uint32_t flags) noexcept
        : lo_(lo), hi_(hi), flags_(flags) {}
    static Decimal make(unsigned __int128 coefficient, bool negative, std::uint32_t scale) noexcept;
    std::optional<Decimal> checked_powi_unsigned(std::uint64_t exponent) const noexcept;

    std::uint64_t lo_ = 0;
    std::uint32_t hi_ = 0;
    std::uint32_t flags_ = 0;
};

static_assert(sizeof(Decimal) == 16);

// The constructor's conversion of a text: U+2212 is read as "-", then the text
// is parsed exactly; failure: "invalid decimal: {text}" (the text as given).
morla_utils::Result<Decimal, std::string> decimal_from_text(std::string_view text);

// The language representation: decimal("1.50").
std::string decimal_repr(const Decimal& value);

}  // namespace morla_library::foundations
