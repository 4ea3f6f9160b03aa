#pragma once
// Datetime: a date of the proleptic Gregorian calendar (astronomical years
// -9999..9999, held as year, day of year and leap flag), a time of day with
// nanoseconds, or both. Copied by value.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morla_library/foundations/time/duration.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::foundations {

enum class DatetimeKind : std::uint8_t { Date, Time, Datetime };

// "date", "time" or "datetime".
std::string_view datetime_kind_name(DatetimeKind kind) noexcept;

// A failure of the constructor: the message and its hints, in order.
struct DatetimeConstructError {
    std::string message;
    std::vector<std::string> hints;
};

class Datetime {
public:
    static constexpr std::int32_t kMinYear = -9999;
    static constexpr std::int32_t kMaxYear = 9999;

    // Each fails when a part is out of range (the day beyond its month, the
    // year outside -9999..9999, hour > 23, minute or second > 59).
    static std::optional<Datetime> from_ymd(std::int32_t year, std::uint32_t month,
                                            std::uint32_t day) noexcept;
    static std::optional<Datetime> from_hms(std::uint32_t hour, std::uint32_t minute, std::uint32_t second,
                                            std::uint32_t nanosecond = 0) noexcept;
    static std::optional<Datetime> from_ymd_hms(std::int32_t year, std::uint32_t month, std::uint32_t day,
                                                std::uint32_t hour, std::uint32_t minute,
                                                std::uint32_t second, std::uint32_t nanosecond = 0) noexcept;

    // The language constructor, after its arguments are cast (the month
    // already checked to lie in 1..12): completeness and validity rules with
    // their messages and hints.
    static morla_utils::Result<Datetime, DatetimeConstructError> construct(
        std::optional<std::int32_t> year, std::optional<std::uint8_t> month, std::optional<std::uint8_t> day,
        std::optional<std::uint8_t> hour, std::optional<std::uint8_t> minute,
        std::optional<std::uint8_t> second);

    // A TOML date-time text in one of the forms, tried in order,
    // [year]-[month]-[day]T[hour]:[minute]:[second]Z,
    // [year]-[month]-[day]T[hour]:[minute]:[second], [year]-[month]-[day] and
    // [hour]:[minute]:[second]; nothing for any other text.
    static std::optional<Datetime> parse_toml(std::string_view text);

    DatetimeKind kind() const noexcept { return kind_; }
    bool has_date() const noexcept { return kind_ != DatetimeKind::Time; }
    bool has_time() const noexcept { return kind_ != DatetimeKind::Date; }

    // Date parts, none for a Time.
    std::optional<std::int32_t> year() const noexcept;
    std::optional<std::uint8_t> month() const noexcept;
    std::optional<std::uint8_t> day() const noexcept;
    // ISO: Monday 1 to Sunday 7.
    std::optional<std::uint8_t> weekday() const noexcept;
    std::optional<std::uint16_t> ordinal() const noexcept;
    // Time parts, none for a Date.
    std::optional<std::uint8_t> hour() const noexcept;
    std::optional<std::uint8_t> minute() const noexcept;
    std::optional<std::uint8_t> second() const noexcept;
    std::optional<std::uint32_t> nanosecond() const noexcept;
    bool is_leap_year() const noexcept { return leap_; }

    // Formats with a format-description pattern; none chooses the kind's
    // default pattern. Errors carry the messages of the pattern reader and
    // the formatter.
    morla_utils::Result<std::string, std::string> display(std::optional<std::string_view> pattern) const;

    // Datetime + duration: a Date stays a Date only when it lands on a
    // midnight; a Time wraps around the clock. "resulting value is out of range".
    morla_utils::Result<Datetime, std::string> checked_add(const Duration& d) const;
    morla_utils::Result<Datetime, std::string> checked_sub(const Duration& d) const;
    // self - rhs; "cannot subtract {rhs kind} from {self kind}" for other kinds.
    morla_utils::Result<Duration, std::string> difference(const Datetime& rhs) const;

    // Ordering within one kind; none for different kinds.
    std::optional<std::strong_ordering> compare(const Datetime& rhs) const noexcept;
    friend bool operator==(const Datetime& a, const Datetime& b) noexcept;

    // The items of the representation, in order: "year: 2024", "month: 3",
    // ..., only the parts the kind has.
    std::vector<std::string> repr_items() const;

private:
    Datetime() = default;
    // Days since 1970-01-01 of the date part.
    std::int64_t days_from_epoch() const noexcept;
    std::int64_t seconds_of_day() const noexcept { return hour_ * 3600 + minute_ * 60 + second_; }
    static std::optional<Datetime> from_days(std::int64_t days) noexcept;
    morla_utils::Result<Datetime, std::string> move_by(const Duration& d, bool subtract) const;

    std::int32_t year_ = 1970;
    std::uint32_t nanosecond_ = 0;
    std::uint16_t ordinal_ = 1;
    bool leap_ = false;
    std::uint8_t hour_ = 0;
    std::uint8_t minute_ = 0;
    std::uint8_t second_ = 0;
    DatetimeKind kind_ = DatetimeKind::Date;
};

static_assert(sizeof(Datetime) <= 16);

}  // namespace morla_library::foundations
