#pragma once
// Duration: a signed span of time, whole seconds plus nanoseconds. The two
// fields never have opposite signs and |nanoseconds| < 1,000,000,000.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morla_utils/result.hpp"

namespace morla_library::foundations {

struct Duration {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;

    // Builds a normalised duration from fields that may have opposite signs
    // (|nanoseconds| below 2 * 10^9); fails when the seconds overflow.
    static std::optional<Duration> normalized(std::int64_t seconds, std::int64_t nanoseconds) noexcept;

    // The constructor: seconds + minutes * 60 + hours * 3600 + days * 86400
    // + weeks * 604800, every product and partial sum checked.
    static morla_utils::Result<Duration, std::string> construct(std::int64_t seconds, std::int64_t minutes,
                                                                std::int64_t hours, std::int64_t days,
                                                                std::int64_t weeks);

    bool is_zero() const noexcept { return seconds == 0 && nanoseconds == 0; }

    // The whole duration in the unit, as a float.
    double total_seconds() const noexcept;
    double total_minutes() const noexcept { return total_seconds() / 60.0; }
    double total_hours() const noexcept { return total_seconds() / 3600.0; }
    double total_days() const noexcept { return total_seconds() / 86400.0; }
    double total_weeks() const noexcept { return total_seconds() / 604800.0; }

    // "overflow when adding durations"
    morla_utils::Result<Duration, std::string> checked_add(const Duration& rhs) const;
    // "overflow when subtracting durations"
    morla_utils::Result<Duration, std::string> checked_sub(const Duration& rhs) const;
    // "overflow when negating duration"
    morla_utils::Result<Duration, std::string> checked_neg() const;
    // Scaling by a float, rounded to the nearest nanosecond (ties away from
    // zero); fails for a NaN factor or result and outside the 64-bit range.
    morla_utils::Result<Duration, std::string> checked_mul(double factor) const;
    // The divisor must not be zero (the operator tests it first).
    morla_utils::Result<Duration, std::string> checked_div(double divisor) const;
    // self / rhs as floats of seconds; rhs must not be zero.
    double ratio(const Duration& rhs) const noexcept { return total_seconds() / rhs.total_seconds(); }

    friend bool operator==(const Duration&, const Duration&) = default;
    friend std::strong_ordering operator<=>(const Duration&, const Duration&) = default;
};

// The split into weeks, days, hours, minutes and seconds of the whole
// seconds (nanoseconds ignored); every part carries the duration's sign.
struct DurationParts {
    std::int64_t weeks = 0;
    std::int64_t days = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
};
DurationParts duration_parts(const Duration& d) noexcept;

// The items of the representation, in order, only the non-zero parts:
// "weeks: 1", "days: -2", ... The representation is "duration" followed by
// these items in the shared parenthesised list layout.
std::vector<std::string> duration_repr_items(const Duration& d);

}  // namespace morla_library::foundations
