// The clock: fixed or system instants and today's date at an offset.
#include "morla_kit/clock.hpp"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace morla_kit {

namespace {

using morla_library::foundations::Datetime;

// Integer division that rounds towards minus infinity, where plain `/` rounds towards zero:
// floor_div(-1, 86400) is -1, not 0. An exact quotient is left alone. `b` must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::optional<Datetime> date_of_days(std::int64_t days) {
    using namespace std::chrono;
    // Within chrono's years (±32767); Datetime then checks its own range.
    if (days < -10'000'000 || days > 10'000'000) return std::nullopt;
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    return Datetime::from_ymd(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
}

// The local zone's offset from UTC at the instant, in seconds.
std::int64_t local_offset(const UtcDateTime& t) {
    const std::time_t when = static_cast<std::time_t>(t.days * 86400 + t.seconds);
    std::tm local{};
    // On failure the offset counts as zero, so the date becomes the UTC one.
    if (localtime_r(&when, &local) == nullptr) return 0;
    return local.tm_gmtoff;
}

}  // namespace

Now Now::fixed(UtcDateTime instant) {
    Now n;
    n.fixed_ = instant;
    return n;
}

Now Now::system() {
    Now n;
    // A once_flag can be neither moved nor copied, so it lives on the heap and the Now around it
    // stays movable.
    n.cell_ = std::make_unique<Cell>();
    return n;
}

const UtcDateTime& Now::instant() const {
    if (fixed_) return *fixed_;
    // Concurrent first callers wait here for the one read, so they agree on the instant even
    // around midnight.
    std::call_once(cell_->once, [this] { cell_->value = clock_now_utc(); });
    return cell_->value;
}

morla_utils::Result<UtcDateTime, std::string> fixed_now_from_datetime(const Datetime& datetime) {
    using namespace std::chrono;
    if (!datetime.has_date()) return morla_utils::err(std::string("fixed datetime must specify a date"));
    const year_month_day ymd{year{*datetime.year()}, month{*datetime.month()}, day{*datetime.day()}};
    // Catches days that a month lacks, such as 30 February.
    if (!ymd.ok()) return morla_utils::err(std::string("provided fixed date is invalid"));
    UtcDateTime out;
    out.days = sys_days{ymd}.time_since_epoch().count();
    // Without a time, seconds stay 0, which is midnight; 01:02:03 gives 3723.
    if (datetime.has_time())
        out.seconds = *datetime.hour() * 3600u + *datetime.minute() * 60u + *datetime.second();
    return out;
}

UtcDateTime clock_now_utc() {
    const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    // Floor division, so that a clock before 1970 still splits correctly.
    const std::int64_t secs = floor_div(ns, 1'000'000'000);
    UtcDateTime out;
    // Never negative, as `secs` was rounded down: ns = -1 gives secs = -1 and 999,999,999 here,
    // then day -1 and second 86399 below.
    out.nanoseconds = static_cast<std::uint32_t>(ns - secs * 1'000'000'000);
    out.days = floor_div(secs, 86400);
    out.seconds = static_cast<std::uint32_t>(secs - out.days * 86400);
    return out;
}

std::optional<Datetime> today_from_now(const Now& now,
                                       std::optional<morla_library::foundations::Duration> offset) {
    const UtcDateTime& t = now.instant();
    std::int64_t shift = 0;
    if (!offset) {
        shift = now.is_fixed() ? 0 : local_offset(t);
    } else {
        const double s = std::trunc(double(offset->seconds) + double(offset->nanoseconds) / 1e9);
        // Checked before the cast, since converting a double that the integer type cannot hold is
        // undefined.
        if (!std::isfinite(s) || s < double(std::numeric_limits<std::int32_t>::min()) ||
            s > double(std::numeric_limits<std::int32_t>::max()))
            return std::nullopt;
        shift = static_cast<std::int64_t>(s);
        if (shift < -86399 || shift > 86399) return std::nullopt;
    }
    // The shift moves the date by a day at most. At 23:00 (82800) an offset of +7200 gives 90000,
    // so the next day; at 01:00 (3600) an offset of -7200 gives -3600, which floors to the day
    // before.
    const std::int64_t days = t.days + floor_div(std::int64_t(t.seconds) + shift, 86400);
    return date_of_days(days);
}

}  // namespace morla_kit
