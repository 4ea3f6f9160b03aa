/*
 * Does checked arithmetic on time spans held as whole seconds plus a nanosecond remainder, and
 * splits a span into units for printing. Addition and subtraction work on the integer fields and
 * pass through normalized, which carries between them so that their signs agree. Multiplication
 * and division go through a double count of seconds and back, so they can round. Overflow comes
 * back as an error value, not as a wrapped number.
 */
#include "morla_library/foundations/time/duration.hpp"

#include <cmath>
#include <utility>

namespace morla_library::foundations {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

bool add_overflow(std::int64_t a, std::int64_t b, std::int64_t& out) {
    return __builtin_add_overflow(a, b, &out);
}

}  // namespace

// Applies one carry at most, so the nanoseconds must lie strictly between -2 * 10^9 and 2 * 10^9,
// as a sum or difference of two in-range remainders does. For example, 1 s and -300,000,000 ns
// become 0 s and 700,000,000 ns. The result is empty when the carry overflows the seconds.
std::optional<Duration> Duration::normalized(std::int64_t seconds, std::int64_t nanoseconds) noexcept {
    std::int64_t carry = 0;
    if (nanoseconds >= kNanosPerSecond || (seconds < 0 && nanoseconds > 0)) {
        carry = 1;
        nanoseconds -= kNanosPerSecond;
    } else if (nanoseconds <= -kNanosPerSecond || (seconds > 0 && nanoseconds < 0)) {
        carry = -1;
        nanoseconds += kNanosPerSecond;
    }
    std::int64_t s;
    if (add_overflow(seconds, carry, s)) return std::nullopt;
    return Duration{s, static_cast<std::int32_t>(nanoseconds)};
}

morla_utils::Result<Duration, std::string> Duration::construct(std::int64_t seconds, std::int64_t minutes,
                                                               std::int64_t hours, std::int64_t days,
                                                               std::int64_t weeks) {
    std::int64_t total = seconds;
    const std::pair<std::int64_t, std::int64_t> terms[] = {
        {minutes, 60}, {hours, 3'600}, {days, 86'400}, {weeks, 604'800}};
    // The total is checked after each term, so a large count fails even if a later negative one
    // would bring the sum back into range.
    for (auto [count, unit] : terms) {
        std::int64_t product;
        if (__builtin_mul_overflow(count, unit, &product) || add_overflow(total, product, total))
            return morla_utils::err(std::string("overflow when constructing duration"));
    }
    return Duration{total, 0};
}

double Duration::total_seconds() const noexcept {
    return static_cast<double>(nanoseconds) / 1e9 + static_cast<double>(seconds);
}

morla_utils::Result<Duration, std::string> Duration::checked_add(const Duration& rhs) const {
    std::int64_t s;
    std::optional<Duration> d;
    // An empty d stands for both failures, here or in the carry. 1.7 s plus 0.6 s gives 1 s and
    // 1,300,000,000 ns, which becomes 2 s and 300,000,000 ns.
    if (!add_overflow(seconds, rhs.seconds, s))
        d = normalized(s, std::int64_t(nanoseconds) + rhs.nanoseconds);
    if (!d) return morla_utils::err(std::string("overflow when adding durations"));
    return *d;
}

morla_utils::Result<Duration, std::string> Duration::checked_sub(const Duration& rhs) const {
    std::int64_t s;
    std::optional<Duration> d;
    if (!__builtin_sub_overflow(seconds, rhs.seconds, &s))
        d = normalized(s, std::int64_t(nanoseconds) - rhs.nanoseconds);
    if (!d) return morla_utils::err(std::string("overflow when subtracting durations"));
    return *d;
}

morla_utils::Result<Duration, std::string> Duration::checked_neg() const {
    // INT64_MIN has no positive counterpart in 64 bits.
    if (seconds == INT64_MIN) return morla_utils::err(std::string("overflow when negating duration"));
    return Duration{-seconds, -nanoseconds};
}

namespace {

morla_utils::Result<Duration, std::string> from_seconds_f64(double t) {
    if (std::isnan(t)) return morla_utils::err(std::string("the result is not a valid duration"));
    // Range check before any conversion: 2^63 itself does not fit.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        return morla_utils::err(std::string("value is too large"));
    // Truncation goes toward zero, so the fraction keeps the sign of t: -1.25 splits into -1 s and
    // -250,000,000 ns.
    const double whole = std::trunc(t);
    const std::int64_t s = static_cast<std::int64_t>(whole);
    // t - trunc(t) is exact; only the product with 10^9 rounds.
    std::int64_t ns = static_cast<std::int64_t>(std::round((t - whole) * 1e9));
    // Rounding can yield a full 10^9, as for 0.9999999999, and the carry then turns it into a
    // second.
    auto d = Duration::normalized(s, ns);
    if (!d) return morla_utils::err(std::string("value is too large"));
    return *d;
}

}  // namespace

morla_utils::Result<Duration, std::string> Duration::checked_mul(double factor) const {
    return from_seconds_f64(total_seconds() * factor);
}

// A zero divisor needs no test of its own: it gives an infinity or NaN, and the conversion refuses
// both.
morla_utils::Result<Duration, std::string> Duration::checked_div(double divisor) const {
    return from_seconds_f64(total_seconds() / divisor);
}

// The remainder takes the sign of the dividend, so a negative span has no positive part. 100,000 s
// splits into 1 day, 3 hours, 46 minutes and 40 seconds; nanoseconds are left out.
DurationParts duration_parts(const Duration& d) noexcept {
    const std::int64_t s = d.seconds;
    DurationParts p;
    p.weeks = s / 604'800;
    std::int64_t r = s % 604'800;
    p.days = r / 86'400;
    r %= 86'400;
    p.hours = r / 3'600;
    r %= 3'600;
    p.minutes = r / 60;
    p.seconds = r % 60;
    return p;
}

// Zero parts are skipped, so a span shorter than one second gives an empty list.
std::vector<std::string> duration_repr_items(const Duration& d) {
    const DurationParts p = duration_parts(d);
    std::vector<std::string> items;
    const std::pair<const char*, std::int64_t> parts[] = {{"weeks: ", p.weeks},
                                                          {"days: ", p.days},
                                                          {"hours: ", p.hours},
                                                          {"minutes: ", p.minutes},
                                                          {"seconds: ", p.seconds}};
    for (auto [label, n] : parts) {
        if (n != 0) items.push_back(label + std::to_string(n));
    }
    return items;
}

}  // namespace morla_library::foundations
