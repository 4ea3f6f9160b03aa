#pragma once
// The clock of one compilation: a fixed instant set by the application, or
// the system clock read once; and today's date in a time zone offset.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_utils/result.hpp"

namespace morla_kit {

// A UTC date-time: days since 1970-01-01, seconds since midnight, nanoseconds.
struct UtcDateTime {
    std::int64_t days = 0;
    std::uint32_t seconds = 0;      // 0..86399
    std::uint32_t nanoseconds = 0;  // 0..999,999,999
    friend bool operator==(const UtcDateTime&, const UtcDateTime&) = default;
};

// What counts as now for one world.
class Now {
public:
    static Now fixed(UtcDateTime instant);
    // Reads the system clock on the first request, then keeps that value.
    static Now system();

    bool is_fixed() const noexcept { return fixed_.has_value(); }
    const UtcDateTime& instant() const;

private:
    struct Cell {
        std::once_flag once;
        UtcDateTime value;
    };
    std::optional<UtcDateTime> fixed_;
    std::unique_ptr<Cell> cell_;
};

// A date (midnight) or a date with a time, taken as UTC; a time alone fails
// with "fixed datetime must specify a date".
morla_utils::Result<UtcDateTime, std::string> fixed_now_from_datetime(
    const morla_library::foundations::Datetime& datetime);

// The system clock's current UTC date-time.
UtcDateTime clock_now_utc();

// Today's date at the offset (no offset: the local zone's for the system
// clock, 0 for a fixed one); nothing for an offset of a day or more or a year
// outside -9999..9999.
std::optional<morla_library::foundations::Datetime> today_from_now(
    const Now& now, std::optional<morla_library::foundations::Duration> offset);

}  // namespace morla_kit
