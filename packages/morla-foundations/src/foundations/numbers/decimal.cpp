/*
 * Implements a decimal number held as a 96-bit coefficient, a sign and a scale that counts
 * fraction digits. Arithmetic works on magnitudes, in 128-bit integers where those suffice and
 * otherwise in a 320-bit helper. Quotients, doubles with a fractional exponent, and sums or
 * products that do not fit directly pass through one shared finishing step, which rounds half to
 * even once and gives nullopt when integer digits would be lost. Methods return new values, and
 * failures such as overflow or a zero divisor come back as an empty optional. The free functions
 * at the end wrap parsing and plain text for callers that deal in strings.
 */
#include "morla_library/foundations/numbers/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace morla_library::foundations {

namespace {

using u128 = unsigned __int128;

// 2^96 - 1 is 79228162514264337593543950335, so every 28-digit coefficient fits but only part of
// the 29-digit ones do.
constexpr u128 kMaxCoefficient = (u128(1) << 96) - 1;
constexpr std::uint32_t kSignBit = 0x80000000u;

// Index 19 holds the largest power of ten below 2^64, which is why digits are scaled and dropped
// in chunks of at most 19.
constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

// 10^k for k <= 38.
u128 pow10_u128(unsigned k) {
    if (k <= 19) return kPow10[k];
    // 10^28, for example, is 10^19 * 10^9. A k above 38 would index past the table.
    return u128(kPow10[19]) * kPow10[k - 19];
}

// A 320-bit unsigned integer, wide enough for every intermediate value:
// aligned sums (< 2^191), products (< 2^192) and quotients at scale 29.
struct Wide {
    static constexpr int kLimbs = 5;
    // Least significant limb first, so w[0] holds bits 0 to 63.
    std::uint64_t w[kLimbs] = {};

    Wide() = default;
    explicit Wide(u128 v) {
        w[0] = static_cast<std::uint64_t>(v);
        w[1] = static_cast<std::uint64_t>(v >> 64);
    }

    bool is_zero() const {
        for (auto x : w)
            if (x != 0) return false;
        return true;
    }
    // Check this before low128(), which ignores the three upper limbs and would silently cut a
    // larger value.
    bool fits96() const { return w[4] == 0 && w[3] == 0 && w[2] == 0 && (w[1] >> 32) == 0; }
    u128 low128() const { return (u128(w[1]) << 64) | w[0]; }

    // Multiplies by m; returns true when bits were lost.
    bool mul_small(std::uint64_t m) {
        u128 carry = 0;
        for (auto& x : w) {
            // Cannot overflow: (2^64 - 1)^2 plus a carry below 2^64 stays under 2^128.
            u128 p = u128(x) * m + carry;
            x = static_cast<std::uint64_t>(p);
            carry = p >> 64;
        }
        return carry != 0;
    }
    bool mul_pow10(unsigned k) {
        bool lost = false;
        // Splits the factor into pieces that fit one limb: 10^29 becomes 10^19 and then 10^10. The
        // loss flag is accumulated, so an overflow in an early piece is still reported.
        while (k >= 19) {
            lost |= mul_small(kPow10[19]);
            k -= 19;
        }
        if (k) lost |= mul_small(kPow10[k]);
        return lost;
    }
    bool add(const Wide& o) {
        u128 carry = 0;
        for (int i = 0; i < kLimbs; ++i) {
            u128 s = u128(w[i]) + o.w[i] + carry;
            w[i] = static_cast<std::uint64_t>(s);
            carry = s >> 64;
        }
        return carry != 0;
    }
    bool add_small(std::uint64_t v) {
        Wide o;
        o.w[0] = v;
        return add(o);
    }
    // Requires *this >= o.
    void sub(const Wide& o) {
        std::uint64_t borrow = 0;
        for (int i = 0; i < kLimbs; ++i) {
            std::uint64_t a = w[i], b = o.w[i];
            std::uint64_t d = a - b - borrow;
            // The subtraction above wraps modulo 2^64, so the borrow is derived from the operands.
            // Equal limbs borrow again only if the lower limb already did.
            borrow = (a < b || (a == b && borrow)) ? 1 : 0;
            w[i] = d;
        }
    }
    unsigned bit_length() const {
        // Stops at the highest non-zero limb, since __builtin_clzll is undefined for 0; zero
        // itself has length 0.
        for (int i = kLimbs - 1; i >= 0; --i)
            if (w[i] != 0) return static_cast<unsigned>(64 * i + 64 - __builtin_clzll(w[i]));
        return 0;
    }
    // Divides by d (non-zero); returns the remainder.
    std::uint64_t divmod_small(std::uint64_t d) {
        u128 r = 0;
        int top = kLimbs - 1;
        while (top > 0 && w[top] == 0) --top;
        for (int i = top; i >= 0; --i) {
            // Schoolbook division with 64-bit digits. Because r < d, cur / d is below 2^64 and the
            // cast loses nothing.
            u128 cur = (r << 64) | w[i];
            w[i] = static_cast<std::uint64_t>(cur / d);
            r = cur % d;
        }
        return static_cast<std::uint64_t>(r);
    }
    friend int cmp(const Wide& a, const Wide& b) {
        // The highest differing limb decides, so the scan runs from the top.
        for (int i = kLimbs - 1; i >= 0; --i) {
            if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
        }
        return 0;
    }
};

// Full product from four 64x64-bit partial products: a0*b0 + (a0*b1 + a1*b0) * 2^64 + a1*b1 *
// 2^128. Two 128-bit factors need at most 256 bits, so the carries returned by add can be ignored.
Wide mul_wide(u128 a, u128 b) {
    const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
    const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
    Wide r(u128(a0) * b0);
    Wide m1(u128(a0) * b1), m2(u128(a1) * b0);
    // Shift the middle products by 64 bits.
    for (Wide* m : {&m1, &m2}) {
        // Moves from the top limb down, so that each source limb is read before it is overwritten.
        for (int i = Wide::kLimbs - 1; i > 0; --i) m->w[i] = m->w[i - 1];
        m->w[0] = 0;
        r.add(*m);
    }
    Wide hi(u128(a1) * b1);
    for (int i = Wide::kLimbs - 1; i > 1; --i) hi.w[i] = hi.w[i - 2];
    hi.w[0] = hi.w[1] = 0;
    r.add(hi);
    return r;
}

// Writes the decimal digits of a 128-bit value (at most 39); returns their count.
std::size_t u128_digits(u128 v, char* out) {
    char buf[48];
    std::size_t n = 0;
    // At most two 128-bit divisions; the rest is 64-bit arithmetic.
    while (v > UINT64_MAX) {
        // A full block of 19 digits is emitted even if its upper digits are 0, because v exceeds
        // 10^19 here and higher digits must follow.
        std::uint64_t low = static_cast<std::uint64_t>(v % kPow10[19]);
        v /= kPow10[19];
        for (int k = 0; k < 19; ++k) {
            buf[n++] = static_cast<char>('0' + low % 10);
            low /= 10;
        }
    }
    std::uint64_t rest = static_cast<std::uint64_t>(v);
    // The body runs once even for 0, which therefore yields the single digit "0".
    do {
        buf[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    // Digits were collected lowest first; the output wants the highest first. No terminating null
    // is written.
    for (std::size_t i = 0; i < n; ++i) out[i] = buf[n - 1 - i];
    return n;
}

}  // namespace

// Packs without checking: bits 0 to 95 hold the coefficient, the flags hold the scale from bit 16
// and the sign in bit 31. Callers must ensure the coefficient is below 2^96 and the scale at most
// 28, as excess coefficient bits are cut off by the casts. A negative zero is representable.
Decimal Decimal::make(u128 coefficient, bool negative, std::uint32_t scale) noexcept {
    return Decimal(static_cast<std::uint64_t>(coefficient), static_cast<std::uint32_t>(coefficient >> 64),
                   (scale << 16) | (negative ? kSignBit : 0u));
}

namespace {

// Brings an exact (or, with `sticky`, slightly larger than `coef`) magnitude
// at `scale` into a decimal: trailing zeros are stripped down to `ideal` when
// the value is exact, otherwise digits are dropped until the scale is at most
// 28 and the coefficient fits, rounding half to even once at the end.
struct Finisher {
    // Takes the magnitude as coef / 10^scale, with the sign kept apart so that rounding is
    // symmetric. `sticky` says a non-zero remainder below the last digit has already been
    // discarded. Returns nullopt when the value is too large even with no fraction digits left.
    static std::optional<Decimal> run(Wide coef, std::uint32_t scale, bool sticky, bool negative,
                                      std::uint32_t ideal) {
        if (!sticky) {
            // Strip trailing zeros, up to 19 at a time.
            while (scale > ideal) {
                // Example with ideal 0: 5*10^28 at scale 29 first loses 19 zeros, giving 5*10^9 at
                // scale 10. The next block of 10 leaves remainder 5*10^9, whose nine zeros are
                // stripped as well, ending at 5 with scale 1, which is 0.5.
                const unsigned c = std::min(19u, scale - ideal);
                Wide t = coef;
                std::uint64_t r = t.divmod_small(kPow10[c]);
                if (r == 0) {
                    coef = t;
                    scale -= c;
                    continue;
                }
                // The remainder is non-zero, so it ends in fewer than c zeros, and these are
                // exactly the trailing zeros of coef. The digit loop would not end for r = 0.
                unsigned z = 0;
                while (r % 10 == 0) {
                    r /= 10;
                    ++z;
                }
                if (z) {
                    coef.divmod_small(kPow10[z]);
                    scale -= z;
                }
                break;
            }
            // Exact results that fit leave here unrounded.
            if (scale <= Decimal::kMaxScale && coef.fits96())
                return Decimal::from_parts(coef.low128(), negative, scale);
        }
        // Drop digits: the last one dropped decides the rounding, the others
        // (and the incoming flag) only tell whether anything was below it.
        std::uint64_t round_digit = 0;
        // May run several times, by chunk or by call, so the digit kept from the previous pass
        // moves into sticky when a higher one replaces it. Dropping 3 digits from 12345 leaves 12,
        // with round_digit 3 and sticky set by the 45.
        auto drop = [&](unsigned k) {
            while (k > 0) {
                const unsigned c = std::min(k, 19u);
                const std::uint64_t r = coef.divmod_small(kPow10[c]);
                sticky = sticky || round_digit != 0 || r % kPow10[c - 1] != 0;
                round_digit = r / kPow10[c - 1];
                k -= c;
                scale -= c;
            }
        };
        // Both cuts, to scale 28 and to 96 bits, happen before any rounding. Rounding after each
        // of them could turn a value just under a half into a tie.
        if (scale > Decimal::kMaxScale) drop(scale - Decimal::kMaxScale);
        if (!coef.fits96()) {
            // The fewest digits k with coef < 2^96 * 10^k: start from a
            // lower bound (10^k <= 2^(bits - 97)) and test with products only.
            const unsigned bits = coef.bit_length();
            // 30102/100000 is just under log10(2), so k starts no higher than needed: 120 bits
            // give 23 * 30102 / 100000 = 6, and 10^6 <= 2^23. The loop below then raises k until
            // the limit exceeds coef.
            unsigned k = bits > 97 ? (bits - 97) * 30102u / 100000u : 0;
            Wide limit(u128(1) << 96);
            limit.mul_pow10(k);
            while (cmp(coef, limit) >= 0) {
                ++k;
                limit.mul_small(10);
            }
            // Only fraction digits may be dropped. A coefficient of 2^96 at scale 0 needs k = 1
            // and so is out of range.
            if (k > scale) return std::nullopt;
            drop(k);
        }
        // On an exact half the lowest coefficient bit decides: 4|5 stays 4, while 3|5 becomes 4.
        // If sticky is set, the value lies above the half and goes up regardless.
        const bool up = round_digit > 5 || (round_digit == 5 && (sticky || (coef.w[0] & 1) != 0));
        if (up) {
            coef.add_small(1);
            if (!coef.fits96()) {
                // The coefficient became 2^96; one digit less is a correct rounding.
                if (scale == 0) return std::nullopt;
                // 2^96 ends in the digit 6, so the shortened coefficient goes up by one and again
                // fits easily.
                std::uint64_t d = coef.divmod_small(10);
                --scale;
                if (d >= 5) coef.add_small(1);
            }
        }
        return Decimal::from_parts(coef.low128(), negative, scale);
    }
};

}  // namespace

std::optional<Decimal> Decimal::from_parts(u128 coefficient, bool negative, std::uint32_t scale) noexcept {
    // The checked way to build a value; an excess coefficient or scale is refused, not rounded.
    if (coefficient > kMaxCoefficient || scale > kMaxScale) return std::nullopt;
    return make(coefficient, negative, scale);
}

Decimal Decimal::from_i64(std::int64_t value) noexcept {
    const bool neg = value < 0;
    // Negates in unsigned arithmetic, so that INT64_MIN gives 2^63 without signed overflow.
    const std::uint64_t mag =
        neg ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    return make(mag, neg, 0);
}

Decimal Decimal::from_u64(std::uint64_t value) noexcept { return make(value, false, 0); }

Decimal Decimal::max_value() noexcept { return make(kMaxCoefficient, false, 0); }
Decimal Decimal::min_value() noexcept { return make(kMaxCoefficient, true, 0); }

// Converts the exact binary value, not its shortest decimal text: the double 0.1 becomes
// 0.1000000000000000055511151231. NaN and infinities give nullopt, and the sign of a zero is kept.
std::optional<Decimal> Decimal::from_f64(double value) noexcept {
    if (!std::isfinite(value)) return std::nullopt;
    const bool neg = std::signbit(value);
    if (value == 0.0) return make(0, neg, 0);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int exp_field = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    int exponent;
    if (exp_field == 0) {
        // Subnormals have no implicit leading bit and share the smallest exponent.
        exponent = -1074;
    } else {
        // Restores the implicit bit of a normal double. The offset 1075 is the bias 1023 plus the
        // 52 fraction bits, since the mantissa is treated as an integer.
        mantissa |= std::uint64_t(1) << 52;
        exponent = exp_field - 1075;
    }
    // value = mantissa * 2^exponent exactly.
    if (exponent >= 0) {
        // Bit length of mantissa plus exponent must stay within 96 bits.
        int bit_len = 64 - __builtin_clzll(mantissa);
        if (bit_len + exponent > 96) return std::nullopt;
        return make(u128(mantissa) << exponent, neg, 0);
    }
    // floor(value * 10^29) with a sticky flag for the bits shifted out; the
    // extra digit beyond 28 makes the final rounding exact.
    Wide w(mantissa);
    // At most 53 + 97 bits, so nothing is lost and the result can be ignored.
    w.mul_pow10(29);
    const unsigned shift = static_cast<unsigned>(-exponent);
    bool sticky = false;
    // Everything is shifted out; this also keeps the limb index below in range. A tiny value thus
    // ends as zero with sticky set.
    if (shift >= 64 * Wide::kLimbs) {
        sticky = !w.is_zero();
        w = Wide();
    } else {
        const unsigned limbs = shift / 64, bits_shift = shift % 64;
        // Records whether any 1 bit falls off, first in whole limbs and then in the partial one,
        // before the shift discards them.
        for (unsigned i = 0; i < limbs; ++i) sticky |= w.w[i] != 0;
        if (bits_shift) sticky |= (w.w[limbs] & ((std::uint64_t(1) << bits_shift) - 1)) != 0;
        Wide r;
        constexpr unsigned kLimbs = Wide::kLimbs;
        for (unsigned i = 0; i + limbs < kLimbs; ++i) {
            std::uint64_t lo = w.w[i + limbs] >> bits_shift;
            std::uint64_t hi = 0;
            // The bits_shift test avoids a shift by 64, which is undefined for a 64-bit operand.
            if (bits_shift && i + limbs + 1 < kLimbs) hi = w.w[i + limbs + 1] << (64 - bits_shift);
            r.w[i] = lo | hi;
        }
        w = r;
    }
    auto d = Finisher::run(w, 29, sticky, neg, 0);
    if (!d) return std::nullopt;
    // A float has no scale of its own: keep no trailing zeros.
    u128 c = d->coefficient();
    std::uint32_t s = d->scale();
    // Inexact results come back at a fixed scale with possible zeros at the end, as the finisher
    // strips only exact values.
    while (s > 0 && c % 10 == 0) {
        c /= 10;
        --s;
    }
    return make(c, neg, s);
}

// Accepts an optional sign, digits and an optional point; "5." and ".5" pass, while ".", blanks
// and exponents do not. Input that cannot be held exactly is refused instead of rounded.
std::optional<Decimal> Decimal::parse(std::string_view text) noexcept {
    std::size_t i = 0;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    std::string_view int_part, frac_part;
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    int_part = text.substr(start, i - start);
    if (i < text.size() && text[i] == '.') {
        ++i;
        start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        frac_part = text.substr(start, i - start);
    }
    if (i != text.size() || (int_part.empty() && frac_part.empty())) return std::nullopt;

    // Trailing zeros of the fraction carry no value; they are dropped only
    // where keeping them would not fit.
    std::size_t frac_sig = frac_part.size();
    while (frac_sig > 0 && frac_part[frac_sig - 1] == '0') --frac_sig;
    // Counts only up to the last non-zero fraction digit, so a long run of zeros at the end does
    // not cause a failure.
    if (frac_sig > kMaxScale) return std::nullopt;

    u128 coef = 0;
    auto push = [&coef](char c) {
        constexpr u128 kTenth = kMaxCoefficient / 10;
        const unsigned d = static_cast<unsigned>(c - '0');
        // Tests before multiplying, so coef never passes the maximum: at exactly a tenth of it,
        // the next digit may be at most 5.
        if (coef > kTenth || (coef == kTenth && d > kMaxCoefficient % 10)) return false;
        coef = coef * 10 + d;
        return true;
    };
    for (char c : int_part)
        if (!push(c)) return std::nullopt;
    for (std::size_t k = 0; k < frac_sig; ++k)
        if (!push(frac_part[k])) return std::nullopt;
    std::uint32_t scale = static_cast<std::uint32_t>(frac_sig);
    // Puts back written trailing zeros while they fit, so the scale survives: "1.50" is read as 15
    // at scale 1 and becomes 150 at scale 2.
    while (scale < frac_part.size() && scale < kMaxScale && coef <= kMaxCoefficient / 10) {
        coef *= 10;
        ++scale;
    }
    return make(coef, neg, scale);
}

bool Decimal::is_integer() const noexcept {
    const std::uint32_t s = scale();
    // Tests the value, not the scale: 2.00 counts as an integer.
    return s == 0 || coefficient() % pow10_u128(s) == 0;
}

std::string Decimal::plain_text() const {
    char digits[48];
    const std::size_t n = u128_digits(coefficient(), digits);
    const std::size_t s = scale();
    char out[64];
    std::size_t len = 0;
    if (is_sign_negative()) out[len++] = '-';
    // With no more digits than the scale there is no integer part: coefficient 5 at scale 3 gives
    // "0.005", and a zero at scale 2 gives "0.00".
    if (n <= s) {
        // 0.000ddd
        out[len++] = '0';
        out[len++] = '.';
        for (std::size_t i = n; i < s; ++i) out[len++] = '0';
        std::memcpy(out + len, digits, n);
        len += n;
    } else {
        std::memcpy(out + len, digits, n - s);
        len += n - s;
        if (s > 0) {
            out[len++] = '.';
            std::memcpy(out + len, digits + n - s, s);
            len += s;
        }
    }
    return std::string(out, len);
}

std::string Decimal::display_text() const {
    std::string t = plain_text();
    // Swaps the ASCII hyphen for the typographic minus sign U+2212. parse does not accept that
    // sign, but decimal_from_text does.
    if (!t.empty() && t[0] == '-') t.replace(0, 1, "\u2212");
    return t;
}

double Decimal::to_f64() const noexcept {
    // The plain text read back by a correctly rounding, locale-independent parser.
    const std::string t = plain_text();
    double out = 0.0;
    std::from_chars(t.data(), t.data() + t.size(), out);
    return out;
}

std::optional<std::int64_t> Decimal::to_i64() const noexcept {
    // Discards the fraction, rounding toward zero: -2.9 gives -2.
    const u128 t = coefficient() / pow10_u128(scale());
    if (is_sign_negative()) {
        // The negative side reaches one further, to 2^63, which the unsigned negation below maps
        // to INT64_MIN.
        if (t > (u128(1) << 63)) return std::nullopt;
        return static_cast<std::int64_t>(~static_cast<std::uint64_t>(t) + 1);
    }
    if (t > static_cast<u128>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

// Flips the sign bit of zero too, so negating 0 gives a negative zero.
Decimal Decimal::operator-() const noexcept { return Decimal(lo_, hi_, flags_ ^ kSignBit); }
Decimal Decimal::abs() const noexcept { return Decimal(lo_, hi_, flags_ & ~kSignBit); }

Decimal Decimal::normalized() const noexcept {
    u128 c = coefficient();
    std::uint32_t s = scale();
    // Zeros of whatever sign or scale all map to the one default-constructed value.
    if (c == 0) return Decimal();
    while (s > 0 && c % 10 == 0) {
        c /= 10;
        --s;
    }
    return make(c, is_sign_negative(), s);
}

std::strong_ordering Decimal::compare(const Decimal& rhs) const noexcept {
    // Zero gets sign 0 whatever its sign bit, so -0 and 0.00 compare equal.
    const int sa = is_zero() ? 0 : (is_sign_negative() ? -1 : 1);
    const int sb = rhs.is_zero() ? 0 : (rhs.is_sign_negative() ? -1 : 1);
    if (sa != sb) return sa <=> sb;
    if (sa == 0) return std::strong_ordering::equal;
    const std::uint32_t s = std::max(scale(), rhs.scale());
    // A gap of at most 9 digits keeps both aligned coefficients below 2^96 * 10^9 < 2^126, so 128
    // bits suffice. For negatives the operands are swapped, as the larger magnitude is the smaller
    // number.
    if (s - std::min(scale(), rhs.scale()) <= 9) {
        u128 a = coefficient() * kPow10[s - scale()], b = rhs.coefficient() * kPow10[s - rhs.scale()];
        return sa < 0 ? b <=> a : a <=> b;
    }
    Wide a(coefficient()), b(rhs.coefficient());
    a.mul_pow10(s - scale());
    b.mul_pow10(s - rhs.scale());
    int c = cmp(a, b);
    if (sa < 0) c = -c;
    return c <=> 0;
}

std::optional<Decimal> Decimal::checked_add(const Decimal& rhs) const noexcept {
    // Both operands are brought to the larger scale: 1.5 + 0.25 becomes 150 + 25 at scale 2, which
    // is 1.75.
    const std::uint32_t s = std::max(scale(), rhs.scale());
    {
        // Fast path: both aligned coefficients below 2^127 in 128-bit arithmetic.
        const std::uint32_t d = s - std::min(scale(), rhs.scale());
        u128 a = coefficient(), b = rhs.coefficient();
        // A reference to the operand with the smaller scale, the one that must be multiplied. With
        // equal scales the factor is 1.
        u128& low = scale() < rhs.scale() ? a : b;
        // The second condition allows up to 19 digits if the coefficient is below 2^63, since 2^63
        // * 10^19 < 2^127.
        if (d <= 9 || (d <= 19 && (low >> 63) == 0)) {
            low *= kPow10[d];
            const bool na = is_sign_negative(), nb = rhs.is_sign_negative();
            u128 sum;
            bool neg;
            if (na == nb) {
                sum = a + b;
                neg = na;
            } else if (a >= b) {
                sum = a - b;
                // Opposite signs that cancel give a positive zero; otherwise the larger magnitude
                // supplies the sign.
                neg = a != b && na;
            } else {
                sum = b - a;
                neg = nb;
            }
            if (sum <= kMaxCoefficient) return make(sum, neg, s);
            // Passing s as the ideal scale prevents zero stripping, so digits go only if the sum
            // is too wide.
            return Finisher::run(Wide(sum), s, false, neg, s);
        }
    }
    Wide a(coefficient()), b(rhs.coefficient());
    a.mul_pow10(s - scale());
    b.mul_pow10(s - rhs.scale());
    const bool na = is_sign_negative(), nb = rhs.is_sign_negative();
    bool neg;
    if (na == nb) {
        a.add(b);
        neg = na;
    } else {
        const int c = cmp(a, b);
        if (c >= 0) {
            a.sub(b);
            neg = c > 0 && na;
        } else {
            b.sub(a);
            a = b;
            neg = nb;
        }
    }
    return Finisher::run(a, s, false, neg, s);
}

std::optional<Decimal> Decimal::checked_sub(const Decimal& rhs) const noexcept { return checked_add(-rhs); }

std::optional<Decimal> Decimal::checked_mul(const Decimal& rhs) const noexcept {
    // Scales add up, to 56 at most, so even a small product can need rounding to scale 28. The
    // short path below applies when neither limit is exceeded.
    const std::uint32_t s = scale() + rhs.scale();
    if (hi_ == 0 && rhs.hi_ == 0) {
        const u128 p = u128(lo_) * rhs.lo_;
        if (p <= kMaxCoefficient && s <= kMaxScale)
            return make(p, is_sign_negative() != rhs.is_sign_negative(), s);
    }
    return Finisher::run(mul_wide(coefficient(), rhs.coefficient()), s, false,
                         is_sign_negative() != rhs.is_sign_negative(), s);
}

namespace {

// floor(a * 10^e / b) for b != 0, with `inexact` set when a remainder is
// left; fails when the quotient reaches 2^256 (too large for any use here).
bool scaled_quotient(u128 a, u128 b, unsigned e, Wide& q, bool& inexact) {
    // Long division in steps of up to nine digits. After each step q is floor(a * 10^done / b) and
    // r the remainder below b, so the next num / b is below 10^k and simply fills the digits just
    // appended to q.
    q = Wide(a / b);
    u128 r = a % b;
    while (e > 0) {
        const unsigned k = std::min(e, 9u);
        e -= k;
        const u128 num = r * kPow10[k];  // r < 2^96, so this stays below 2^126
        if (q.mul_small(kPow10[k]) || q.add_small(static_cast<std::uint64_t>(num / b))) return false;
        // Keeping the top limb empty leaves room for the next multiplication.
        if (q.w[4] != 0) return false;
        r = num % b;
    }
    inexact = r != 0;
    return true;
}

}  // namespace

std::optional<Decimal> Decimal::checked_div(const Decimal& rhs) const noexcept {
    if (rhs.is_zero()) return std::nullopt;
    const std::uint32_t s1 = scale(), s2 = rhs.scale();
    const bool neg = is_sign_negative() != rhs.is_sign_negative();
    // The scale an exact quotient is stripped down to: 1.00 / 2 gives 0.50, while 1 / 4 still
    // keeps the two digits it needs, 0.25.
    const std::uint32_t ideal = s1 > s2 ? s1 - s2 : 0;
    // The quotient at scale 29: one digit beyond the largest scale, plus the
    // remainder as a sticky flag, rounds exactly.
    Wide q;
    bool inexact = false;
    // The exponent turns the ratio of coefficients into the quotient at scale 29. It ranges from 1
    // to 57, so the unsigned subtraction cannot wrap.
    if (!scaled_quotient(coefficient(), rhs.coefficient(), 29 - s1 + s2, q, inexact)) return std::nullopt;
    return Finisher::run(q, 29, inexact, neg, ideal);
}

std::optional<Decimal> Decimal::checked_div_trunc(const Decimal& rhs) const noexcept {
    if (rhs.is_zero()) return std::nullopt;
    const std::uint32_t s1 = scale(), s2 = rhs.scale();
    Wide q;
    bool inexact = false;
    if (!scaled_quotient(coefficient(), rhs.coefficient(), 29 - s1 + s2, q, inexact)) return std::nullopt;
    // Two passes, by 10^19 and 10^10, remove all 29 fraction digits. The remainders are ignored,
    // which truncates toward zero.
    for (int i = 0; i < 29; i += 19) q.divmod_small(kPow10[std::min(19, 29 - i)]);
    if (!q.fits96()) return std::nullopt;
    return make(q.low128(), is_sign_negative() != rhs.is_sign_negative(), 0);
}

std::optional<Decimal> Decimal::checked_div_floor(const Decimal& rhs) const noexcept {
    if (rhs.is_zero()) return std::nullopt;
    const std::uint32_t s1 = scale(), s2 = rhs.scale();
    Wide q;
    bool inexact = false;
    if (!scaled_quotient(coefficient(), rhs.coefficient(), 29 - s1 + s2, q, inexact)) return std::nullopt;
    // A fraction can show up in the digits removed here or in the division's own remainder, so
    // both feed the flag.
    for (int i = 0; i < 29; i += 19) inexact |= q.divmod_small(kPow10[std::min(19, 29 - i)]) != 0;
    const bool neg = is_sign_negative() != rhs.is_sign_negative();
    // For a negative quotient, floor means a larger magnitude: -7 / 2 has magnitude 3.5, cut to 3
    // and raised to 4, giving -4.
    if (neg && inexact) q.add_small(1);
    if (!q.fits96()) return std::nullopt;
    return make(q.low128(), neg, 0);
}

std::optional<Decimal> Decimal::checked_rem(const Decimal& rhs) const noexcept {
    if (rhs.is_zero()) return std::nullopt;
    const std::uint32_t s1 = scale(), s2 = rhs.scale();
    const u128 a = coefficient(), b = rhs.coefficient();
    u128 r;
    if (s1 >= s2) {
        // Only the divisor is scaled up; once it exceeds 96 bits it exceeds a.
        Wide bw(b);
        // Example: 5.5 rem 2 compares 55 with 20 at scale 1 and leaves 15, which is 1.5.
        bw.mul_pow10(s1 - s2);
        r = bw.fits96() ? a % bw.low128() : a;
    } else {
        // (a * 10^d) mod b, nine digits at a time.
        r = a % b;
        unsigned d = s2 - s1;
        while (d > 0) {
            const unsigned k = std::min(d, 9u);
            d -= k;
            // Reducing at each step keeps r below b < 2^96, so the product stays under 2^126. For
            // 7 rem 0.4, 7 mod 4 is 3 and 30 mod 4 is 2, giving 0.2.
            r = (r * kPow10[k]) % b;
        }
    }
    // The sign follows the dividend, matching the truncated quotient.
    return make(r, is_sign_negative(), std::max(s1, s2));
}

std::optional<Decimal> Decimal::checked_div_euclid(const Decimal& rhs) const noexcept {
    auto q = checked_div_trunc(rhs);
    auto r = checked_rem(rhs);
    if (!q || !r) return std::nullopt;
    // Moves the quotient one step so that the remainder turns non-negative: -7 / 2 goes from -3 to
    // -4, and -7 / -2 from 3 to 4. The step itself can overflow and give nullopt.
    if (r->is_negative())
        return rhs.is_positive() ? q->checked_sub(from_i64(1)) : q->checked_add(from_i64(1));
    return q;
}

std::optional<Decimal> Decimal::checked_rem_euclid(const Decimal& rhs) const noexcept {
    auto r = checked_rem(rhs);
    if (!r) return std::nullopt;
    // Adding the divisor's magnitude lifts the remainder: -7 by 2 leaves -1, which becomes 1.
    if (r->is_negative()) return r->checked_add(rhs.abs());
    return r;
}

std::optional<Decimal> Decimal::checked_powi(std::int64_t exponent) const noexcept {
    if (exponent < 0) {
        // The unsigned negation also covers INT64_MIN.
        auto p = checked_powi_unsigned(~static_cast<std::uint64_t>(exponent) + 1);
        if (!p) return std::nullopt;
        // The power is computed first and then inverted, so a power that overflows or is zero
        // gives nullopt.
        return from_i64(1).checked_div(*p);
    }
    return checked_powi_unsigned(static_cast<std::uint64_t>(exponent));
}

std::optional<Decimal> Decimal::checked_powi_unsigned(std::uint64_t n) const noexcept {
    // Square and multiply: each set bit of n multiplies in the matching square of the base. An
    // exponent of 0 returns 1 for every base, and intermediate products may round.
    Decimal result = from_i64(1);
    Decimal base = *this;
    while (n > 0) {
        if (n & 1) {
            auto r = result.checked_mul(base);
            if (!r) return std::nullopt;
            result = *r;
        }
        n >>= 1;
        // Leaves before an unneeded squaring, which could overflow: 10^16 fits, but the next
        // square, 10^32, would turn the result into nullopt.
        if (n == 0) break;
        auto b = base.checked_mul(base);
        if (!b) return std::nullopt;
        base = *b;
    }
    return result;
}

Decimal Decimal::trunc() const noexcept {
    // The sign is kept, so -0.5 becomes a negative zero.
    return make(coefficient() / pow10_u128(scale()), is_sign_negative(), 0);
}

Decimal Decimal::floor() const noexcept {
    const u128 p = pow10_u128(scale());
    u128 t = coefficient() / p;
    // Rounds the magnitude up for negatives: -2.5 gives -3. There is room for the increment, as a
    // non-zero fraction implies t is at most a tenth of the maximum.
    if (is_sign_negative() && coefficient() % p != 0) ++t;
    return make(t, is_sign_negative(), 0);
}

Decimal Decimal::ceil() const noexcept {
    const u128 p = pow10_u128(scale());
    u128 t = coefficient() / p;
    // Mirror image of floor: positives with a fraction go up, while negatives are just cut.
    if (!is_sign_negative() && coefficient() % p != 0) ++t;
    return make(t, is_sign_negative(), 0);
}

Decimal Decimal::fract() const noexcept {
    // Sign and scale are kept: -3.25 gives -0.25.
    return make(coefficient() % pow10_u128(scale()), is_sign_negative(), scale());
}

std::optional<Decimal> Decimal::round_to_digits(std::int32_t digits) const noexcept {
    const std::uint32_t s = scale();
    const bool neg = is_sign_negative();
    const u128 c = coefficient();
    if (digits >= 0) {
        // No padding with zeros: asking for more digits than present returns the value unchanged.
        if (static_cast<std::uint32_t>(digits) >= s) return *this;
        const u128 p = pow10_u128(s - static_cast<std::uint32_t>(digits));
        u128 q = c / p;
        // Halves go away from zero here, unlike the half-to-even rounding of arithmetic results:
        // 2.5 to 0 digits is 3, and -2.5 is -3.
        if ((c % p) * 2 >= p) ++q;
        return make(q, neg, static_cast<std::uint32_t>(digits));
    }
    // Round to a multiple of 10^-digits. A coefficient below 2^96 < 10^29
    // rounds to zero once 30 or more digits go.
    const std::int64_t drop = static_cast<std::int64_t>(s) - digits;
    if (drop >= 30) return make(0, neg, 0);
    const u128 p = pow10_u128(static_cast<unsigned>(drop));
    u128 q = c / p;
    if ((c % p) * 2 >= p) ++q;
    if (q == 0) return make(0, neg, 0);
    Wide w(q);
    // Multiplies the dropped places back in: 1250 with digits -2 gives 12, rounded to 13, then
    // 1300. The earlier exit limits -digits to 29; the result can still exceed 96 bits, as when a
    // coefficient near the maximum rounds up to 10^29.
    if (w.mul_pow10(static_cast<unsigned>(-digits)) || !w.fits96()) return std::nullopt;
    return make(w.low128(), neg, 0);
}

morla_utils::Result<Decimal, std::string> decimal_from_text(std::string_view text) {
    constexpr std::string_view kMinus = "\u2212";
    std::optional<Decimal> d;
    if (text.find(kMinus) == std::string_view::npos) {
        d = Decimal::parse(text);
    } else {
        std::string replaced;
        replaced.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            // The sign takes several bytes in UTF-8, so the whole sequence is compared and
            // skipped. It is replaced wherever it occurs; parse then rejects a minus that is not
            // in front.
            if (text.substr(i, kMinus.size()) == kMinus) {
                replaced.push_back('-');
                i += kMinus.size();
            } else {
                replaced.push_back(text[i++]);
            }
        }
        d = Decimal::parse(replaced);
    }
    // The message quotes the text as given, before the replacement.
    if (!d) return morla_utils::err("invalid decimal: " + std::string(text));
    return *d;
}

// Keeps sign and scale, as in decimal("1.50"), and the quoted part reads back through parse to the
// same coefficient and scale.
std::string decimal_repr(const Decimal& value) {
    // The plain text holds only digits, "." and "-", so quoting needs no escapes.
    return "decimal(\"" + value.plain_text() + "\")";
}

}  // namespace morla_library::foundations
