/*
 * Implements a value that holds a date, a time of day or both, with a kind tag that decides which
 * fields count. Dates are kept as year, day of the year and a leap flag, so month and day are
 * worked out on demand, while weekdays and arithmetic go through a count of days since 1970-01-01.
 * Range checks sit in the small factories, and parsing, construction and arithmetic build their
 * results through them. Text goes through the datetime_format helpers, which turn a pattern into
 * items that are then matched against input or filled from a set of parts.
 */
#include "morla_library/foundations/time/datetime.hpp"

#include <chrono>

#include "foundations/time/datetime_format.hpp"

namespace morla_library::foundations {

namespace {

using morla_utils::err;
namespace dtf = datetime_format;

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Days before each month in a common year.
constexpr std::uint16_t kDaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Century years are leap only when divisible by 400: 2000 is a leap year, 1900 is not.
bool leap_year(std::int32_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// The month must be 1 to 12, because it indexes the table unchecked. For April the result is 120 -
// 90 = 30.
std::uint32_t month_length(std::int32_t y, std::uint32_t m) {
    if (m == 2) return leap_year(y) ? 29 : 28;
    return kDaysBefore[m] - kDaysBefore[m - 1];
}

// Does no checking of its own, so callers pass real dates. Days before 1970 come out negative.
constexpr std::int64_t days_from_civil(std::int32_t y, std::uint32_t m, std::uint32_t d) {
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count();
}

// Days since 1970-01-01 of the first and the last representable day.
constexpr std::int64_t kMinDays = days_from_civil(Datetime::kMinYear, 1, 1);
constexpr std::int64_t kMaxDays = days_from_civil(Datetime::kMaxYear, 12, 31);

// Returns ISO numbers, Monday 1 to Sunday 7. Day 0 gives (0 + 3) % 7 = 3, then 3 + 1 = 4, a
// Thursday.
std::uint8_t weekday_of_days(std::int64_t days) {
    // 1970-01-01 was a Thursday (ISO 4).
    std::int64_t r = (days + 3) % 7;
    // The remainder takes the sign of the dividend, so days before 1970 need lifting into 0 to 6.
    // Day -4 gives -1, then 6, then 7: 1969-12-28 was a Sunday.
    if (r < 0) r += 7;
    return static_cast<std::uint8_t>(r + 1);
}

// The list must not be empty, since the last line reads its back element. The callers here use it
// only when at least one part is missing. For hour and second it gives "the `hour` and `second`
// arguments".
std::string join_missing(const std::vector<std::string_view>& names) {
    auto tick = [](std::string_view n) {
        std::string t(1, '`');
        t.append(n);
        t.push_back('`');
        return t;
    };
    if (names.size() == 1) return "the " + tick(names[0]) + " argument";
    if (names.size() == 2) return "the " + tick(names[0]) + " and " + tick(names[1]) + " arguments";
    std::string out = "the ";
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i) out += ", ";
        out += tick(names[i]);
    }
    return out + ", and " + tick(names.back()) + " arguments";
}

// The patterns are parsed once, on first use, and live until the program ends, so callers may keep
// a pointer to the result.
const dtf::Items& default_items(DatetimeKind kind) {
    static const dtf::Items date = dtf::parse_pattern("[year]-[month]-[day]").value();
    static const dtf::Items time = dtf::parse_pattern("[hour]:[minute]:[second]").value();
    static const dtf::Items both =
        dtf::parse_pattern("[year]-[month]-[day] [hour]:[minute]:[second]").value();
    switch (kind) {
        case DatetimeKind::Date:
            return date;
        case DatetimeKind::Time:
            return time;
        default:
            return both;
    }
}

}  // namespace

std::string_view datetime_kind_name(DatetimeKind kind) noexcept {
    switch (kind) {
        case DatetimeKind::Date:
            return "date";
        case DatetimeKind::Time:
            return "time";
        default:
            return "datetime";
    }
}

std::optional<Datetime> Datetime::from_ymd(std::int32_t year, std::uint32_t month,
                                           std::uint32_t day) noexcept {
    // The month is checked before month_length runs, because that function uses it as a table
    // index.
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
        day > month_length(year, month))
        return std::nullopt;
    Datetime d;
    d.kind_ = DatetimeKind::Date;
    d.year_ = year;
    d.leap_ = leap_year(year);
    // The ordinal counts from 1, and the leap day shifts only dates after February. 2024-03-01
    // gives 59 + 1 + 1 = 61, while 2023-03-01 gives 60.
    d.ordinal_ = static_cast<std::uint16_t>(kDaysBefore[month - 1] + day + (d.leap_ && month > 2 ? 1 : 0));
    return d;
}

std::optional<Datetime> Datetime::from_hms(std::uint32_t hour, std::uint32_t minute, std::uint32_t second,
                                           std::uint32_t nanosecond) noexcept {
    // Second 60 is refused, so a leap second such as 23:59:60 cannot be represented.
    if (hour > 23 || minute > 59 || second > 59 || nanosecond >= kNanosPerSecond) return std::nullopt;
    Datetime d;
    d.kind_ = DatetimeKind::Time;
    d.hour_ = static_cast<std::uint8_t>(hour);
    d.minute_ = static_cast<std::uint8_t>(minute);
    d.second_ = static_cast<std::uint8_t>(second);
    d.nanosecond_ = nanosecond;
    return d;
}

std::optional<Datetime> Datetime::from_ymd_hms(std::int32_t year, std::uint32_t month, std::uint32_t day,
                                               std::uint32_t hour, std::uint32_t minute, std::uint32_t second,
                                               std::uint32_t nanosecond) noexcept {
    auto date = from_ymd(year, month, day);
    auto time = from_hms(hour, minute, second, nanosecond);
    if (!date || !time) return std::nullopt;
    // Starting from the time keeps its clock fields. The kind must then be overwritten, as
    // from_hms set it to Time, or the copied date fields would be ignored.
    Datetime d = *time;
    d.kind_ = DatetimeKind::Datetime;
    d.year_ = date->year_;
    d.ordinal_ = date->ordinal_;
    d.leap_ = date->leap_;
    return d;
}

std::optional<Datetime> Datetime::from_days(std::int64_t days) noexcept {
    // The bounds come first because a chrono year holds only a narrow range, and a far-off day
    // count would not survive the conversion below.
    if (days < kMinDays || days > kMaxDays) return std::nullopt;
    using namespace std::chrono;
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    // Going back through from_ymd fills in the ordinal and the leap flag in one place.
    return from_ymd(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                    static_cast<unsigned>(ymd.day()));
}

// Each half must be given whole or left out whole. The time is examined before the date, so when
// both are wrong only the time error is reported.
morla_utils::Result<Datetime, DatetimeConstructError> Datetime::construct(
    std::optional<std::int32_t> year, std::optional<std::uint8_t> month, std::optional<std::uint8_t> day,
    std::optional<std::uint8_t> hour, std::optional<std::uint8_t> minute,
    std::optional<std::uint8_t> second) {
    std::optional<Datetime> time;
    const int time_given = int(hour.has_value()) + int(minute.has_value()) + int(second.has_value());
    if (time_given == 3) {
        time = from_hms(*hour, *minute, *second);
        if (!time) return err(DatetimeConstructError{"time is invalid", {}});
    } else if (time_given > 0) {
        std::vector<std::string_view> missing;
        if (!hour) missing.push_back("hour");
        if (!minute) missing.push_back("minute");
        if (!second) missing.push_back("second");
        return err(DatetimeConstructError{"time is incomplete",
                                          {"add " + join_missing(missing) + " to get a valid time"}});
    }

    std::optional<Datetime> date;
    const int date_given = int(year.has_value()) + int(month.has_value()) + int(day.has_value());
    if (date_given == 3) {
        date = from_ymd(*year, *month, *day);
        if (!date) return err(DatetimeConstructError{"date is invalid", {}});
    } else if (date_given > 0) {
        std::vector<std::string_view> missing;
        if (!year) missing.push_back("year");
        if (!month) missing.push_back("month");
        if (!day) missing.push_back("day");
        return err(DatetimeConstructError{"date is incomplete",
                                          {"add " + join_missing(missing) + " to get a valid date"}});
    }

    // Both halves passed their own checks above, so the combined call cannot come back empty.
    if (date && time) return *from_ymd_hms(*year, *month, *day, *hour, *minute, *second);
    if (date) return *date;
    if (time) return *time;
    // Reached only when no argument was given, because a partly given half has already returned
    // its own error.
    return err(DatetimeConstructError{"at least one of date or time must be fully specified",
                                      {"add the `hour`, `minute`, and `second` arguments to get a valid time",
                                       "add the `year`, `month`, and `day` arguments to get a valid date"}});
}

std::optional<Datetime> Datetime::parse_toml(std::string_view text) {
    // Tried in order, parsed once. The forms with a trailing Z and without it lead to the same
    // value, as no offset is kept.
    static const dtf::Items forms[] = {
        dtf::parse_pattern("[year]-[month]-[day]T[hour]:[minute]:[second]Z").value(),
        dtf::parse_pattern("[year]-[month]-[day]T[hour]:[minute]:[second]").value(),
        dtf::parse_pattern("[year]-[month]-[day]").value(),
        dtf::parse_pattern("[hour]:[minute]:[second]").value(),
    };
    for (const auto& form : forms) {
        auto m = dtf::match(form, text);
        if (!m) continue;
        // The fields that are present tell which form matched. The first match is final: if its
        // numbers make no real date, the result is empty and later forms are not tried.
        if (m->year && m->hour)
            return from_ymd_hms(*m->year, *m->month, *m->day, *m->hour, *m->minute, *m->second);
        if (m->year) return from_ymd(*m->year, *m->month, *m->day);
        return from_hms(*m->hour, *m->minute, *m->second);
    }
    return std::nullopt;
}

// The accessors return empty for a half the kind does not include, so a caller can tell a missing
// hour from midnight.
std::optional<std::int32_t> Datetime::year() const noexcept {
    if (!has_date()) return std::nullopt;
    return year_;
}

std::optional<std::uint8_t> Datetime::month() const noexcept {
    if (!has_date()) return std::nullopt;
    // January and February are the first 59 days (60 in a leap year); the
    // rest counts from March as in a common year.
    const unsigned feb_end = leap_ ? 60 : 59;
    if (ordinal_ <= 31) return 1;
    if (ordinal_ <= feb_end) return 2;
    // Dropping the leap day lets one table serve both kinds of year. For 2024-04-30 the ordinal
    // 121 becomes 120, which is above 90 but not above 120, so the loop stops at month 4.
    const unsigned o = ordinal_ - (leap_ ? 1 : 0);
    std::uint8_t m = 3;
    while (m < 12 && o > kDaysBefore[m]) ++m;
    return m;
}

std::optional<std::uint8_t> Datetime::day() const noexcept {
    auto m = month();
    if (!m) return std::nullopt;
    // Reverses the sum in from_ymd. For 2024-04-30 that is 90 + 1 = 91 days before the month, and
    // 121 - 91 = 30.
    unsigned before = kDaysBefore[*m - 1] + (leap_ && *m > 2 ? 1 : 0);
    return static_cast<std::uint8_t>(ordinal_ - before);
}

std::optional<std::uint8_t> Datetime::weekday() const noexcept {
    if (!has_date()) return std::nullopt;
    return weekday_of_days(days_from_epoch());
}

std::optional<std::uint16_t> Datetime::ordinal() const noexcept {
    if (!has_date()) return std::nullopt;
    return ordinal_;
}

std::optional<std::uint8_t> Datetime::hour() const noexcept {
    if (!has_time()) return std::nullopt;
    return hour_;
}

std::optional<std::uint8_t> Datetime::minute() const noexcept {
    if (!has_time()) return std::nullopt;
    return minute_;
}

std::optional<std::uint8_t> Datetime::second() const noexcept {
    if (!has_time()) return std::nullopt;
    return second_;
}

std::optional<std::uint32_t> Datetime::nanosecond() const noexcept {
    if (!has_time()) return std::nullopt;
    return nanosecond_;
}

// Meaningful only for values with a date, so callers test the kind first. The 1 is taken off
// because ordinals start at 1: 1970-01-01 gives 0 + 1 - 1 = 0.
std::int64_t Datetime::days_from_epoch() const noexcept {
    return days_from_civil(year_, 1, 1) + ordinal_ - 1;
}

morla_utils::Result<std::string, std::string> Datetime::display(
    std::optional<std::string_view> pattern) const {
    // Declared outside the branch so that a custom pattern's items outlive it; the pointer below
    // may refer to them until format has run.
    dtf::Items parsed;
    const dtf::Items* items = &default_items(kind_);
    if (pattern) {
        auto r = dtf::parse_pattern(*pattern);
        // A bad pattern ends the call here, with the parser's message passed on unchanged.
        if (r.is_err()) return err(std::move(r).error());
        parsed = std::move(r).value();
        items = &parsed;
    }
    dtf::Parts p;
    p.has_date = has_date();
    p.has_time = has_time();
    if (p.has_date) {
        p.year = year_;
        p.month = *month();
        p.day = *day();
        p.ordinal = ordinal_;
        const std::int64_t days = days_from_epoch();
        p.weekday = weekday_of_days(days);
        // ISO week: the week (Monday first) that holds the year's first Thursday is week 1.
        auto weeks_in = [](std::int32_t y) {
            const std::uint8_t jan1 = weekday_of_days(days_from_civil(y, 1, 1));
            // A year has 53 ISO weeks when it starts on a Thursday, or on a Wednesday in a leap
            // year, as 2020 did.
            return (jan1 == 4 || (leap_year(y) && jan1 == 3)) ? 53 : 52;
        };
        // Can yield 0 for early January but not less. 2021-01-01, a Friday, gives (1 - 5 + 10) / 7
        // = 0, so it belongs to the last week of 2020, week 53.
        int week = (ordinal_ - p.weekday + 10) / 7;
        p.iso_year = year_;
        if (week < 1) {
            p.iso_year = year_ - 1;
            week = weeks_in(year_ - 1);
        } else if (week > weeks_in(year_)) {
            // The last days of December can fall in the next ISO year. 2024-12-31, a Tuesday,
            // gives (366 - 2 + 10) / 7 = 53, but 2024 has 52 weeks, so it is week 1 of 2025.
            p.iso_year = year_ + 1;
            week = 1;
        }
        p.iso_week = static_cast<std::uint8_t>(week);
    }
    if (p.has_time) {
        p.hour = hour_;
        p.minute = minute_;
        p.second = second_;
        p.nanosecond = nanosecond_;
    }
    return dtf::format(*items, p);
}

namespace {

// A span of time in whole seconds and non-negative nanoseconds, wide enough
// that no sum of a datetime and a duration overflows.
struct Instant {
    __int128 seconds;
    std::int64_t nanos;  // 0 .. 999,999,999
};

Instant shift(__int128 seconds, std::int64_t nanos, const Duration& d, bool subtract) {
    // The seconds are widened before the sign is flipped, since negating the smallest 64-bit value
    // would overflow.
    __int128 s = seconds + (subtract ? -__int128(d.seconds) : __int128(d.seconds));
    std::int64_t n = nanos + (subtract ? -std::int64_t(d.nanoseconds) : std::int64_t(d.nanoseconds));
    // One carry or borrow is enough as long as both nanosecond parts are below one second in size.
    // Taking 1 ns from 5 s gives -1, which becomes 4 s and 999,999,999 ns.
    if (n < 0) {
        n += kNanosPerSecond;
        --s;
    } else if (n >= kNanosPerSecond) {
        n -= kNanosPerSecond;
        ++s;
    }
    return {s, n};
}

}  // namespace

// Does the work for both checked_add and checked_sub. A time wraps around midnight and cannot
// fail; a date or datetime fails when the result leaves the supported years.
morla_utils::Result<Datetime, std::string> Datetime::move_by(const Duration& d, bool subtract) const {
    if (kind_ == DatetimeKind::Time) {
        // On a 24-hour clock whole days have no effect.
        constexpr std::int64_t kDayNanos = kSecondsPerDay * kNanosPerSecond;
        // Cutting the seconds down to less than a day before multiplying keeps the nanosecond
        // product well inside 64 bits.
        std::int64_t delta = (d.seconds % kSecondsPerDay) * kNanosPerSecond + d.nanoseconds;
        if (subtract) delta = -delta;
        std::int64_t t = (seconds_of_day() * kNanosPerSecond + nanosecond_ + delta) % kDayNanos;
        // Wraps backwards past midnight. 00:10:00 minus one hour is -3000 s, which becomes 83,400
        // s, or 23:10:00.
        if (t < 0) t += kDayNanos;
        const std::int64_t s = t / kNanosPerSecond;
        return *from_hms(static_cast<std::uint32_t>(s / 3600), static_cast<std::uint32_t>(s / 60 % 60),
                         static_cast<std::uint32_t>(s % 60), static_cast<std::uint32_t>(t % kNanosPerSecond));
    }
    const Instant r =
        shift(__int128(days_from_epoch()) * kSecondsPerDay + seconds_of_day(), nanosecond_, d, subtract);
    __int128 q = r.seconds / kSecondsPerDay;
    __int128 rem = r.seconds % kSecondsPerDay;
    // Division rounds toward zero, but the day must be rounded down. One second before 1970 gives
    // q 0 and rem -1, corrected to day -1 and 86,399 s, which is 1969-12-31 23:59:59.
    if (rem < 0) {
        rem += kSecondsPerDay;
        --q;
    }
    const auto out_of_range = [] { return err(std::string("resulting value is out of range")); };
    if (q < kMinDays || q > kMaxDays) return out_of_range();
    auto date = from_days(static_cast<std::int64_t>(q));
    if (!date) return out_of_range();
    const auto sod = static_cast<std::uint32_t>(rem);
    // A date moved by whole days stays a date; any leftover time turns it into a datetime, so
    // 2024-01-01 plus 36 hours is 2024-01-02 12:00:00. A datetime that lands on midnight keeps its
    // kind.
    if (kind_ == DatetimeKind::Date && sod == 0 && r.nanos == 0) return *date;
    Datetime out = *date;
    out.kind_ = DatetimeKind::Datetime;
    out.hour_ = static_cast<std::uint8_t>(sod / 3600);
    out.minute_ = static_cast<std::uint8_t>(sod / 60 % 60);
    out.second_ = static_cast<std::uint8_t>(sod % 60);
    out.nanosecond_ = static_cast<std::uint32_t>(r.nanos);
    return out;
}

morla_utils::Result<Datetime, std::string> Datetime::checked_add(const Duration& d) const {
    return move_by(d, false);
}
morla_utils::Result<Datetime, std::string> Datetime::checked_sub(const Duration& d) const {
    return move_by(d, true);
}

morla_utils::Result<Duration, std::string> Datetime::difference(const Datetime& rhs) const {
    // Only values of the same kind can be subtracted. The message names the right-hand side first,
    // as in "cannot subtract time from date".
    if (kind_ != rhs.kind_)
        return err("cannot subtract " + std::string(datetime_kind_name(rhs.kind_)) + " from " +
                   std::string(datetime_kind_name(kind_)));
    std::int64_t seconds = 0, nanos = 0;
    if (has_date()) seconds = (days_from_epoch() - rhs.days_from_epoch()) * kSecondsPerDay;
    if (has_time()) {
        seconds += seconds_of_day() - rhs.seconds_of_day();
        // May differ in sign from the seconds: 10:00:01 minus 10:00:00.5 gives 1 s and
        // -500,000,000 ns, which normalized has to settle.
        nanos = std::int64_t(nanosecond_) - rhs.nanosecond_;
    }
    // Both parts are far inside the 64-bit range; only the signs need aligning.
    return *Duration::normalized(seconds, nanos);
}

// Values of different kinds have no order, which the empty result expresses.
std::optional<std::strong_ordering> Datetime::compare(const Datetime& rhs) const noexcept {
    if (kind_ != rhs.kind_) return std::nullopt;
    if (has_date()) {
        // The year must be compared first, since ordinals can be set against each other only
        // within one year.
        if (auto c = year_ <=> rhs.year_; c != 0) return c;
        if (auto c = ordinal_ <=> rhs.ordinal_; c != 0) return c;
    }
    if (has_time()) {
        if (auto c = seconds_of_day() <=> rhs.seconds_of_day(); c != 0) return c;
        return nanosecond_ <=> rhs.nanosecond_;
    }
    return std::strong_ordering::equal;
}

// Different kinds compare as unequal, so the date 2024-01-01 is not equal to 2024-01-01 00:00:00.
bool operator==(const Datetime& a, const Datetime& b) noexcept {
    auto c = a.compare(b);
    return c && *c == std::strong_ordering::equal;
}

// The labels follow the parameters of construct, which takes no nanoseconds, so none are listed
// here.
std::vector<std::string> Datetime::repr_items() const {
    std::vector<std::string> items;
    if (has_date()) {
        items.push_back("year: " + std::to_string(year_));
        items.push_back("month: " + std::to_string(*month()));
        items.push_back("day: " + std::to_string(*day()));
    }
    if (has_time()) {
        items.push_back("hour: " + std::to_string(hour_));
        items.push_back("minute: " + std::to_string(minute_));
        items.push_back("second: " + std::to_string(second_));
    }
    return items;
}

}  // namespace morla_library::foundations
