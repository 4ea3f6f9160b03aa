// The clock: fixed instants, the system clock read once, and today's date
// at an offset.
#include "morla_kit/clock.hpp"

#include <thread>

#include <gtest/gtest.h>

namespace {

using morla_kit::Now;
using morla_library::foundations::Datetime;
using morla_library::foundations::Duration;

// The date must be present: fixed_now_from_datetime gives an error for a time alone, and value()
// is taken here without a check.
Now fixed(const Datetime& d) { return Now::fixed(morla_kit::fixed_now_from_datetime(d).value()); }

TEST(Clock, FixedInstants) {
    auto time_only = morla_kit::fixed_now_from_datetime(*Datetime::from_hms(12, 0, 0));
    ASSERT_TRUE(time_only.is_err());
    EXPECT_EQ(time_only.error(), "fixed datetime must specify a date");
    // The 999 after the seconds does not reach the instant: 12:30:05 gives 45005 seconds of the
    // day and zero nanoseconds.
    const auto noon =
        morla_kit::fixed_now_from_datetime(*Datetime::from_ymd_hms(2024, 3, 10, 12, 30, 5, 999)).value();
    EXPECT_EQ(noon.seconds, 12u * 3600 + 30 * 60 + 5);
    EXPECT_EQ(noon.nanoseconds, 0u);
}

TEST(Clock, TodayAtAnOffset) {
    struct Case {
        const char* what;
        Datetime at;
        std::optional<Duration> offset;
        std::optional<Datetime> want;
    };
    const Datetime noon = *Datetime::from_ymd_hms(2024, 3, 10, 12, 0, 0);
    const Datetime midnight = *Datetime::from_ymd_hms(2024, 3, 10, 0, 0, 0);
    // Noon is second 43200 of its day. Minus 13 hours (46800 s) gives -3600, so the date steps
    // back to the 9th; plus 86399 s gives 129599, still short of two days, so it is the 11th. Were
    // 86399.9 s rounded up instead, it would be the refused whole day.
    const Case cases[] = {
        {"a date alone", *Datetime::from_ymd(2024, 3, 10), std::nullopt, Datetime::from_ymd(2024, 3, 10)},
        {"plus 13 hours", noon, Duration{13 * 3600, 0}, Datetime::from_ymd(2024, 3, 11)},
        {"minus 13 hours", noon, Duration{-13 * 3600, 0}, Datetime::from_ymd(2024, 3, 9)},
        {"minus one second at midnight", midnight, Duration{-1, 0}, Datetime::from_ymd(2024, 3, 9)},
        {"a whole day is refused", noon, Duration{86400, 0}, std::nullopt},
        {"just under a day truncates", noon, Duration{86399, 900'000'000}, Datetime::from_ymd(2024, 3, 11)},
        {"past the 32-bit range", noon, Duration{std::int64_t(1) << 40, 0}, std::nullopt},
        {"into the year 10000", *Datetime::from_ymd_hms(9999, 12, 31, 23, 0, 0), Duration{7200, 0},
         std::nullopt},
        {"leap day minus an hour", *Datetime::from_ymd(2024, 2, 29), Duration{-3600, 0},
         Datetime::from_ymd(2024, 2, 28)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(morla_kit::today_from_now(fixed(c.at), c.offset), c.want) << c.what;
    }
}

TEST(Clock, SystemClockIsReadOncePerWorld) {
    const Now now = Now::system();
    const auto first = now.instant();
    // Long enough for the system clock to move on, so that a second reading would show up as a
    // different instant.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(now.instant(), first);
    EXPECT_EQ(morla_kit::today_from_now(now, Duration{0, 0}), morla_kit::today_from_now(now, Duration{0, 0}));
    EXPECT_TRUE(morla_kit::today_from_now(now, std::nullopt));
    const auto later = morla_kit::clock_now_utc();
    // Not equality, since midnight UTC may pass between the two readings.
    EXPECT_GE(later.days, first.days);
    EXPECT_LT(later.seconds, 86400u);
    EXPECT_GT(later.days, 19000);  // after 2022
}

}  // namespace
