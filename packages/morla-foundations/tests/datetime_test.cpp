/*
 * Pins down a value that holds a date, a time of day or both, where the kind decides which fields
 * exist, which operations work and how the value prints. Small helpers build operands from known
 * good numbers, so the tests can compare whole values. Input expected to fail goes to the
 * library's checked calls directly, and many of the exact error texts are compared. Construction,
 * display and display errors run over tables of cases; the other tests mostly state one
 * expectation per line. No mutable state is shared between tests.
 */
#include "morla_library/foundations/time/datetime.hpp"

#include <gtest/gtest.h>

namespace {

using morla_library::foundations::Datetime;
using morla_library::foundations::DatetimeKind;
using morla_library::foundations::Duration;
using Items = std::vector<std::string>;

// Seconds come first, then nanoseconds. The 64-bit parameter lets the tests pass extremes such as
// INT64_MAX, and a negative difference carries its sign in both parts, as in dur(-3600, -500).
Duration dur(std::int64_t s, std::int32_t ns = 0) { return Duration{s, ns}; }
using O8 = std::optional<std::uint8_t>;
using O32 = std::optional<std::int32_t>;

// Stands for absence throughout: an argument left out of construct, a field that the value's kind
// lacks, or a display call without a pattern.
constexpr auto no = std::nullopt;

// Unwraps the checked result, so callers must pass a date that exists. Dates expected to fail are
// given to from_ymd itself.
Datetime date(int y, unsigned m, unsigned d) { return Datetime::from_ymd(y, m, d).value(); }
Datetime time(unsigned h, unsigned m, unsigned s, unsigned ns = 0) {
    return Datetime::from_hms(h, m, s, ns).value();
}
// Fields run from the largest unit to the smallest, and ns counts nanoseconds, so half a second is
// 500'000'000.
Datetime both(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s, unsigned ns = 0) {
    return Datetime::from_ymd_hms(y, mo, d, h, mi, s, ns).value();
}

// Shows which problem wins when there are several. With only year 2000 and hour 1, both halves are
// incomplete and the time is reported; with 1:02:03 complete, the same year gets the date error.
// Hints name just the fields still absent from the reported half.
TEST(DatetimeConstruct, KindsAndMessages) {
    struct Case {
        O32 year;
        O8 month, day, hour, minute, second;
        const char* message;  // nullptr: success
        Items hints;
    };
    // Year 0 is a leap year here, so its 29 February is accepted, and the years stop at -9999 and
    // 9999. On the clock 23:59:59 passes, while hour 24 and minute 60 fail.
    const Case cases[] = {
        {2024, 2, 29, no, no, no, nullptr, {}},
        {2023, 2, 29, no, no, no, "date is invalid", {}},
        {10000, 1, 1, no, no, no, "date is invalid", {}},
        {-9999, 1, 1, no, no, no, nullptr, {}},
        {0, 2, 29, no, no, no, nullptr, {}},
        {2024, 4, 31, no, no, no, "date is invalid", {}},
        {2024, 1, 0, no, no, no, "date is invalid", {}},
        {no, no, no, 24, 0, 0, "time is invalid", {}},
        {no, no, no, 23, 60, 0, "time is invalid", {}},
        {no, no, no, 23, 59, 59, nullptr, {}},
        {2000,
         no,
         no,
         1,
         2,
         3,
         "date is incomplete",
         {"add the `month` and `day` arguments to get a valid date"}},
        {2000,
         no,
         no,
         1,
         no,
         no,
         "time is incomplete",
         {"add the `minute` and `second` arguments to get a valid time"}},
        {no,
         no,
         no,
         no,
         5,
         no,
         "time is incomplete",
         {"add the `hour` and `second` arguments to get a valid time"}},
        {no,
         3,
         no,
         no,
         no,
         no,
         "date is incomplete",
         {"add the `year` and `day` arguments to get a valid date"}},
        {no, 3, 4, no, no, no, "date is incomplete", {"add the `year` argument to get a valid date"}},
        // A broken time is reported before a broken date.
        {2023, 2, 30, 25, 0, 0, "time is invalid", {}},
        {no,
         no,
         no,
         no,
         no,
         no,
         "at least one of date or time must be fully specified",
         {"add the `hour`, `minute`, and `second` arguments to get a valid time",
          "add the `year`, `month`, and `day` arguments to get a valid date"}},
    };
    for (const auto& c : cases) {
        auto r = Datetime::construct(c.year, c.month, c.day, c.hour, c.minute, c.second);
        // The streamed text is evaluated only when the expectation fails, so r.error() is not
        // touched on a good result.
        if (!c.message) {
            EXPECT_TRUE(r.is_ok()) << r.error().message;
            continue;
        }
        // Must be fatal: the next two expectations read an error that a successful result does not
        // hold.
        ASSERT_TRUE(r.is_err()) << c.message;
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(r.error().hints, c.hints) << c.message;
    }
    EXPECT_EQ(Datetime::construct(2024, 3, 1, no, no, no)->kind(), DatetimeKind::Date);
    EXPECT_EQ(Datetime::construct(no, no, no, 8, 5, 0)->kind(), DatetimeKind::Time);
    auto full = Datetime::construct(2024, 3, 1, 8, 5, 0).value();
    EXPECT_EQ(full.kind(), DatetimeKind::Datetime);
    // Both routes must agree: optional fields through construct and plain numbers through
    // from_ymd_hms give equal values.
    EXPECT_EQ(full, both(2024, 3, 1, 8, 5, 0));
}

// Fields foreign to the kind answer nullopt, weekday and ordinal included. A zero instead would
// make a plain date look like midnight.
TEST(Datetime, Accessors) {
    const Datetime d = date(2024, 12, 31);
    EXPECT_EQ(d.year(), 2024);
    EXPECT_EQ(d.month(), 12);
    EXPECT_EQ(d.day(), 31);
    // Ordinals count from 1, so the last day of a leap year is 366.
    EXPECT_EQ(d.ordinal(), 366);
    EXPECT_EQ(d.hour(), no);
    EXPECT_EQ(d.minute(), no);
    EXPECT_EQ(d.second(), no);
    const Datetime t = time(8, 5, 9);
    EXPECT_EQ(t.year(), no);
    EXPECT_EQ(t.month(), no);
    EXPECT_EQ(t.day(), no);
    EXPECT_EQ(t.weekday(), no);
    EXPECT_EQ(t.ordinal(), no);
    EXPECT_EQ(t.hour(), 8);
    EXPECT_EQ(t.second(), 9);
    // Weekdays run from Monday as 1 to Sunday as 7.
    EXPECT_EQ(date(2024, 1, 1).weekday(), 1);
    EXPECT_EQ(date(2023, 12, 31).weekday(), 7);
    EXPECT_EQ(date(1970, 1, 1).weekday(), 4);
    EXPECT_EQ(date(0, 1, 1).weekday(), 6);  // proleptic: 1 January of year 0 was a Saturday
    // The Gregorian calendar repeats every 400 years, which is 146097 days or exactly 20871 weeks.
    // Adding 25 such cycles moves -9999 to year 1, whose 1 January is a Monday as well.
    EXPECT_EQ(date(-9999, 1, 1).weekday(), 1);
    // Month and day come back from the ordinal in leap and common years.
    for (int y : {2023, 2024, 1900, 2000, 0, -1, -4}) {
        // Days 1 and 28 exist in every month, so date() has a valid argument throughout. Day 1 is
        // sensitive to a miscounted leap day, which would push it into the month before.
        for (unsigned m = 1; m <= 12; ++m) {
            for (unsigned day : {1u, 28u}) {
                const Datetime x = date(y, m, day);
                EXPECT_EQ(x.month(), m);
                EXPECT_EQ(x.day(), day);
            }
        }
    }
    // After January and February, 1 March is 31 + 29 + 1 = 61 in a leap year and 31 + 28 + 1 = 60
    // in a common one.
    EXPECT_EQ(date(2024, 3, 1).ordinal(), 61);
    EXPECT_EQ(date(2023, 3, 1).ordinal(), 60);
    // A year divisible by 100 is a leap year only if 400 divides it too: 1900 fails, 2000 passes.
    // Negative years follow the same rule.
    EXPECT_FALSE(Datetime::from_ymd(1900, 2, 29));
    EXPECT_TRUE(Datetime::from_ymd(2000, 2, 29));
    EXPECT_TRUE(Datetime::from_ymd(-4, 2, 29));
}

// Whole days keep a date a date, while a remainder such as one hour turns it into a datetime
// counted from midnight. A bare time stays a time and wraps round the day.
TEST(Datetime, Arithmetic) {
    const Duration day{86400, 0}, hour{3600, 0};
    EXPECT_EQ(date(2024, 3, 1).checked_add(dur(2 * 86400, 0)).value(), date(2024, 3, 3));
    const Datetime plus_hour = date(2024, 3, 1).checked_add(hour).value();
    EXPECT_EQ(plus_hour.kind(), DatetimeKind::Datetime);
    EXPECT_EQ(plus_hour, both(2024, 3, 1, 1, 0, 0));
    EXPECT_EQ(date(2024, 3, 1).checked_sub(day).value(), date(2024, 2, 29));
    EXPECT_EQ(date(2024, 3, 1).checked_sub(hour).value(), both(2024, 2, 29, 23, 0, 0));
    EXPECT_EQ(time(23, 30, 0).checked_add(hour).value(), time(0, 30, 0));
    EXPECT_EQ(time(0, 30, 0).checked_sub(hour).value(), time(23, 30, 0));
    // Whole days drop out for a bare time, leaving INT64_MAX % 86400 = 55807 s, or 15:30:07. From
    // noon that wraps to 03:30:07.999999999. Adding the noon seconds to the full 64-bit count
    // first would overflow.
    EXPECT_EQ(time(12, 0, 0).checked_add(dur(INT64_MAX, 999'999'999)).value(),
              time(12, 0, 0).checked_add(dur(INT64_MAX % 86400, 999'999'999)).value());
    // One nanosecond minus two borrows through the seconds, minutes and hours, then wraps to the
    // end of the day.
    EXPECT_EQ(time(0, 0, 0, 1).checked_sub(dur(0, 2)).value(), time(23, 59, 59, 999'999'999));
    // The two half seconds make a full one, which carries through every field up to the year.
    EXPECT_EQ(both(2024, 12, 31, 23, 59, 59, 500'000'000).checked_add(dur(0, 500'000'000)).value(),
              both(2025, 1, 1, 0, 0, 0));
    // Leaving the years -9999..9999, even by an enormous duration, is an error.
    for (const auto& r : {date(9999, 12, 31).checked_add(day), date(-9999, 1, 1).checked_sub(dur(0, 1)),
                          date(2000, 1, 1).checked_add(dur(INT64_MAX, 999'999'999)),
                          date(2000, 1, 1).checked_sub(dur(INT64_MIN, 0))}) {
        // The extremes must come back as errors, not overflow on the way. INT64_MIN has no
        // positive counterpart in 64 bits, so subtracting it cannot rely on plain negation.
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error(), "resulting value is out of range");
    }
    // One second short of a full day still fits in year 9999, whereas the full day above is
    // refused.
    EXPECT_EQ(date(9999, 12, 31).checked_add(dur(86399, 0)).value(), both(9999, 12, 31, 23, 59, 59));
}

TEST(Datetime, Difference) {
    // January and February 2024 make 31 + 29 = 60 days, and 60 * 86400 = 5'184'000 seconds.
    EXPECT_EQ(date(2024, 3, 1).difference(date(2024, 1, 1)).value(), dur(5'184'000, 0));
    EXPECT_EQ(time(1, 0, 0).difference(time(2, 0, 0, 500)).value(), dur(-3600, -500));
    // Seconds and nanoseconds end up with the same sign: 3600 s less 500 ns is stored as 3599 s
    // and 999'999'500 ns, not as 3600 and -500.
    EXPECT_EQ(time(2, 0, 0).difference(time(1, 0, 0, 500)).value(), dur(3599, 999'999'500));
    EXPECT_EQ(both(2024, 1, 2, 0, 0, 0).difference(both(2024, 1, 1, 23, 0, 0, 1)).value(),
              dur(3599, 999'999'999));
    // The widest span between two dates. The product is 631'107'331'200 seconds, too large for a
    // 32-bit int, hence the cast on one factor.
    EXPECT_EQ(date(9999, 12, 31).difference(date(-9999, 1, 1)).value(), dur(7304483 * std::int64_t(86400)));
    // Both operands must be of the same kind. The message names the argument first and the value
    // it is taken from second.
    EXPECT_EQ(time(1, 0, 0).difference(date(2024, 1, 1)).error(), "cannot subtract date from time");
    EXPECT_EQ(both(2024, 1, 1, 0, 0, 0).difference(date(2024, 1, 1)).error(),
              "cannot subtract date from datetime");
}

TEST(Datetime, CompareAndRepr) {
    EXPECT_EQ(date(2024, 1, 1).compare(date(2023, 12, 31)), std::strong_ordering::greater);
    EXPECT_EQ(time(1, 0, 0, 1).compare(time(1, 0, 0)), std::strong_ordering::greater);
    // Different kinds have no order, even when the datetime is midnight of that very date, so the
    // result is nullopt rather than equal.
    EXPECT_EQ(date(2024, 1, 1).compare(both(2024, 1, 1, 0, 0, 0)), std::nullopt);
    EXPECT_NE(date(2024, 1, 1), both(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(date(2024, 3, 9).repr_items(), (Items{"year: 2024", "month: 3", "day: 9"}));
    EXPECT_EQ(time(8, 5, 0).repr_items(), (Items{"hour: 8", "minute: 5", "second: 0"}));
    EXPECT_EQ(date(-44, 3, 15).repr_items()[0], "year: -44");
}

TEST(DatetimeDisplay, Formats) {
    // Prints Sunday-based, Monday-based and ISO weeks side by side. The first two start week 1 at
    // the year's first Sunday or Monday and call earlier days week 00. Sunday 1 January 2023 thus
    // gives 01 and 00, while ISO still counts it as week 52 of 2022.
    constexpr std::string_view kWeeks =
        "[week_number repr:sunday] [week_number repr:monday] [week_number] [year base:iso_week]";
    struct Case {
        Datetime value;
        // Without a pattern, the value's kind picks the default layout.
        std::optional<std::string_view> pattern;
        std::string expected;
    };
    // Without a digits modifier, subsecond drops trailing zeros but keeps at least one digit, so
    // 0.45 s prints 45 and zero prints 0. In 12-hour form, hour 0 is 12 AM and noon is PM. A
    // backslash escapes a bracket or itself, and a lone closing bracket is plain text.
    const Case cases[] = {
        {date(2024, 3, 9), no, "2024-03-09"},
        {time(8, 5, 0), no, "08:05:00"},
        {both(2024, 3, 9, 8, 5, 0), no, "2024-03-09 08:05:00"},
        {date(-44, 3, 15), no, "-0044-03-15"},
        {date(2024, 3, 9), "[day].[month].[year repr:last_two]", "09.03.24"},
        {date(2024, 3, 9), "[month repr:long] [day padding:none], [year]", "March 9, 2024"},
        {date(2024, 3, 9), "[weekday], [month repr:short] [day padding:space]", "Saturday, Mar  9"},
        {date(2024, 3, 9), "[weekday repr:short] [weekday repr:monday] [weekday repr:sunday]", "Sat 6 7"},
        {date(2024, 3, 10), "[weekday repr:monday one_indexed:false] [weekday repr:sunday one_indexed:false]",
         "6 0"},
        {date(7, 1, 2), "[year sign:mandatory] [year padding:space] [year padding:none]", "+0007    7 7"},
        {date(2024, 3, 9), "[ordinal] [week_number] [week_number repr:sunday] [week_number repr:monday]",
         "069 10 09 10"},
        // ISO weeks at the turn of the year.
        {date(2021, 1, 3), "[year base:iso_week]-W[week_number]", "2020-W53"},
        {date(2024, 12, 30), "[year base:iso_week]-W[week_number repr:ISO]", "2025-W01"},
        {date(2026, 12, 31), "[year base:iso_week]-W[week_number repr:iso]", "2026-W53"},
        {date(2023, 1, 1), kWeeks, "01 00 52 2022"},
        {date(2027, 1, 1), kWeeks, "00 00 53 2026"},
        {date(2024, 1, 1), kWeeks, "00 01 01 2024"},
        {date(2024, 12, 30), kWeeks, "52 53 01 2025"},
        {time(0, 7, 0), "[hour repr:12]:[minute] [period]", "12:07 AM"},
        {time(13, 7, 0), "[hour repr:12 padding:none]:[minute] [period case:lower]", "1:07 pm"},
        {time(12, 0, 0), "[period]", "PM"},
        {time(1, 2, 3, 450'000'000), "[second].[subsecond]", "03.45"},
        {time(1, 2, 3, 450'000'000), "[subsecond digits:3] [subsecond digits:1]", "450 4"},
        {time(1, 2, 3), "[subsecond]", "0"},
        {date(2024, 3, 9), "\\[[year]\\] \\\\ ] done", "[2024] \\ ] done"},
        {date(2024, 3, 9), "[  year   padding:zero  ]", "2024"},
        {date(2024, 3, 9), "", ""},
    };
    for (const auto& c : cases) {
        auto r = c.value.display(c.pattern);
        ASSERT_TRUE(r.is_ok()) << c.pattern.value_or("auto") << ": " << r.error();
        EXPECT_EQ(r.value(), c.expected) << c.pattern.value_or("auto");
    }
}

TEST(DatetimeDisplay, Errors) {
    // Indices are zero-based and point at the offending piece: in "[year padding:zeros]" the bad
    // value starts at 14. Modifiers belong to their component, so padding is refused for period. A
    // wrong escape is reported at the character after the backslash, a trailing backslash at its
    // own position.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"[year", "missing closing bracket for bracket at index 0"},
        {"ab [month] [day", "missing closing bracket for bracket at index 11"},
        {"[]", "expected component name at index 0"},
        {"[ ]", "expected component name at index 0"},
        {"x[yeer]", "invalid component name 'yeer' at index 2"},
        {"[year paddin:zero]", "invalid modifier 'paddin' at index 6"},
        {"[year padding:zeros]", "invalid modifier 'zeros' at index 14"},
        {"[period padding:zero]", "invalid modifier 'padding' at index 8"},
        {"[year padding]", "expected ':' after modifier name at index 13"},
        {"[year padding:]", "expected modifier value at index 14"},
        {"[year :zero]", "expected modifier name at index 6"},
        {"[year [month]]", "a nested component is not supported in a component at index 6"},
        {"a\\b", "expected valid escape sequence at index 2"},
        {"ab\\", "expected valid escape sequence at index 2"},
        {"[hour]", "failed to format datetime (insufficient information)"},
        {"[year] [period]", "failed to format datetime (insufficient information)"},
    };
    for (auto [pattern, message] : cases) {
        auto r = date(2024, 3, 9).display(pattern);
        ASSERT_TRUE(r.is_err()) << pattern;
        EXPECT_EQ(r.error(), message) << pattern;
    }
    EXPECT_EQ(time(1, 2, 3).display("[day]").error(), "failed to format datetime (insufficient information)");
}

TEST(Datetime, TomlTexts) {
    // The trailing Z is accepted but leaves no trace in the value, which equals the one read
    // without it.
    EXPECT_EQ(Datetime::parse_toml("2024-01-02"), date(2024, 1, 2));
    EXPECT_EQ(Datetime::parse_toml("2024-01-02T03:04:05"), both(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(Datetime::parse_toml("2024-01-02T03:04:05Z"), both(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(Datetime::parse_toml("03:04:05"), time(3, 4, 5));
    EXPECT_EQ(Datetime::parse_toml("-0044-03-15"), date(-44, 3, 15));
    // Numeric offsets, fractions of a second, a space as separator, unpadded fields and missing
    // seconds are refused along with impossible dates. The answer is nullopt, with no message.
    for (auto bad : {"2024-01-02T03:04:05-07:00", "2024-01-02T03:04:05.5", "2024-13-01", "2023-02-29",
                     "24:00:00", "2024-1-2", "2024-01-02 03:04:05", "", "12345-01-01", "03:04"}) {
        EXPECT_EQ(Datetime::parse_toml(bad), std::nullopt) << bad;
    }
}

}  // namespace
