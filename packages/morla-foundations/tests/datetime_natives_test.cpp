// The natives of datetime and duration.
#include "morla_library/foundations/time/datetime_natives.hpp"

#include <gtest/gtest.h>

#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/time/duration_natives.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "value_natives_support.hpp"

namespace {

using namespace value_natives_test;
namespace dt = morla_library::foundations::datetime;
namespace du = morla_library::foundations::duration;

// The parts must form a real date, as the optional is dereferenced without a check.
Value date(int y, unsigned m, unsigned d) { return Value::from_datetime(*Datetime::from_ymd(y, m, d)); }
// As with dates, only valid times may be passed.
Value time_of_day(unsigned h, unsigned m, unsigned s) {
    return Value::from_datetime(*Datetime::from_hms(h, m, s));
}
Value dur(std::int64_t s, std::int32_t ns = 0) { return Value::from_duration(Duration{s, ns}); }

TEST(DatetimeNatives, ConstructorBuildsTheThreeKinds) {
    Harness h;
    auto d = h.call(dt::kConstruct, {}, {{"year", I(2024)}, {"month", I(2)}, {"day", I(29)}});
    ASSERT_TRUE(d.is_ok());
    EXPECT_EQ(d->as_datetime().kind(), DatetimeKind::Date);
    // February 29 is day 31 + 29 = 60 of the year.
    EXPECT_EQ(d->as_datetime().ordinal(), 60);

    auto t = h.call(dt::kConstruct, {}, {{"hour", I(23)}, {"minute", I(59)}, {"second", I(59)}});
    ASSERT_TRUE(t.is_ok());
    EXPECT_EQ(t->as_datetime().kind(), DatetimeKind::Time);

    // The last of repeated names wins.
    auto both = h.call(dt::kConstruct, {},
                       {{"year", I(1)},
                        {"month", I(1)},
                        {"day", I(1)},
                        {"hour", I(1)},
                        {"minute", I(2)},
                        {"second", I(3)},
                        {"year", I(-9999)}});
    ASSERT_TRUE(both.is_ok());
    // With all six parts given, the result has both a date and a time.
    EXPECT_EQ(both->as_datetime().kind(), DatetimeKind::Datetime);
    // The earlier year of 1 was replaced by the later item, which also shows that negative years
    // are accepted.
    EXPECT_EQ(both->as_datetime().year(), -9999);
}

TEST(DatetimeNatives, ConstructorArgumentErrorsSitAtTheArgument) {
    struct Case {
        std::vector<Named> named;
        const char* message;
        std::uint64_t item;  // the failing argument
    };
    // The values fail at different stages: 13 and 0 are whole numbers but no months, -1 is refused
    // for its sign, 256 is one more than 8 bits can hold, and 2^31 is one past the largest 32-bit
    // year.
    const Case cases[] = {
        {{{"year", I(2024)}, {"month", I(13)}, {"day", I(1)}}, "month is invalid", 2},
        {{{"month", I(0)}}, "month is invalid", 1},
        {{{"month", I(-1)}}, "number must be at least zero", 1},
        {{{"year", I(2024)}, {"month", I(1)}, {"day", I(256)}}, "number too large", 3},
        {{{"year", I(std::int64_t(1) << 31)}}, "number too large", 1},
        {{{"hour", S("8")}}, "expected integer, found string", 1},
    };
    for (const Case& c : cases) {
        Harness h;
        Failure f = failure(h.call(dt::kConstruct, {}, c.named));
        EXPECT_EQ(f.message, c.message);
        // The item number counts from 1, and the span is that of the value, not of the name or the
        // call.
        EXPECT_EQ(f.span, h.value_span(c.item)) << c.message;
    }
}

TEST(DatetimeNatives, ConstructionErrorsSitAtTheCallWithHints) {
    Harness h;
    // One part of a time is enough to ask for the rest of it; the hint lists only the parts still
    // missing.
    Failure f = failure(h.call(dt::kConstruct, {}, {{"hour", I(8)}}));
    EXPECT_EQ(f.message, "time is incomplete");
    EXPECT_EQ(f.hints,
              std::vector<std::string>{"add the `minute` and `second` arguments to get a valid time"});
    EXPECT_EQ(f.span, h.call_span());

    // An incomplete time is reported before an incomplete date.
    f = failure(h.call(dt::kConstruct, {}, {{"year", I(2000)}, {"hour", I(1)}}));
    EXPECT_EQ(f.message, "time is incomplete");

    // With no parts at all, neither a date nor a time was begun, so the hints offer both.
    f = failure(h.call(dt::kConstruct, {}, {}));
    EXPECT_EQ(f.message, "at least one of date or time must be fully specified");
    EXPECT_EQ(f.hints, (std::vector<std::string>{
                           "add the `hour`, `minute`, and `second` arguments to get a valid time",
                           "add the `year`, `month`, and `day` arguments to get a valid date"}));

    // Each part is fine by itself, but 2023 is not a leap year. No single argument is to blame, so
    // the error sits at the call.
    f = failure(h.call(dt::kConstruct, {}, {{"year", I(2023)}, {"month", I(2)}, {"day", I(29)}}));
    EXPECT_EQ(f.message, "date is invalid");
    EXPECT_EQ(f.span, h.call_span());

    // Left-over arguments are reported by the final check, before building.
    f = failure(h.call(dt::kConstruct, {I(1)}, {}));
    EXPECT_EQ(f.message, "unexpected argument");
    // No date or time part is given either, yet the unknown name is what gets reported.
    f = failure(h.call(dt::kConstruct, {}, {{"nanosecond", I(1)}}));
    EXPECT_EQ(f.message, "unexpected argument: nanosecond");
}

TEST(DatetimeNatives, TodayAsksTheWorldWithTheOffset) {
    Harness h;
    h.world.now = *Datetime::from_ymd(2026, 12, 18);
    auto r = h.call(dt::kToday, {}, {});
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r->as_datetime().year(), 2026);
    ASSERT_TRUE(h.call(dt::kToday, {}, {{"offset", Value::auto_()}}).is_ok());
    // A plain integer counts hours, so -5 reaches the world as -5 * 3600 = -18000 seconds.
    ASSERT_TRUE(h.call(dt::kToday, {}, {{"offset", I(-5)}}).is_ok());
    ASSERT_TRUE(h.call(dt::kToday, {}, {{"offset", dur(90)}}).is_ok());
    ASSERT_EQ(h.world.offsets.size(), 4u);
    // Leaving the offset out and passing auto look the same to the world: both arrive as no
    // offset.
    EXPECT_EQ(h.world.offsets[0], std::nullopt);
    EXPECT_EQ(h.world.offsets[1], std::nullopt);
    EXPECT_EQ(h.world.offsets[2], (Duration{-5 * 3600, 0}));
    // A duration is passed on as it is, without being read as hours.
    EXPECT_EQ(h.world.offsets[3], (Duration{90, 0}));
}

TEST(DatetimeNatives, TodayFailures) {
    Harness h;
    // The harness world has no date yet, so it is asked and has no answer. The error sits at the
    // call, since no argument caused it.
    Failure f = failure(h.call(dt::kToday, {}, {}));
    EXPECT_EQ(f.message, "unable to get the current date");
    EXPECT_EQ(f.span, h.call_span());

    // From here on the world could answer, so the remaining failures can only come from the
    // offset.
    h.world.now = *Datetime::from_ymd(2026, 1, 1);
    f = failure(h.call(dt::kToday, {}, {{"offset", S("utc")}}));
    EXPECT_EQ(f.message, "expected duration, integer, or auto, found string");
    EXPECT_EQ(f.span, h.value_span(1));

    // Hours whose seconds do not fit in 64 bits: an error, not a wrap.
    f = failure(h.call(dt::kToday, {}, {{"offset", I(std::int64_t(1) << 62)}}));
    EXPECT_EQ(f.message, "offset is too large");
    EXPECT_EQ(f.span, h.value_span(1));
    // Only the first call, whose offset was fine, reached the world.
    EXPECT_EQ(h.world.offsets.size(), 1u);
}

TEST(DatetimeNatives, DisplayPatterns) {
    struct Case {
        Value self;
        std::optional<Value> pattern;
        const char* text;
    };
    // Without a pattern, or with auto, the kind of the value picks the format. In a pattern, a
    // backslash before a bracket prints the bracket, so the last row gives [2024].
    const Case cases[] = {
        {date(2024, 3, 1), std::nullopt, "2024-03-01"},
        {date(2024, 3, 1), Value::auto_(), "2024-03-01"},
        {time_of_day(8, 5, 9), std::nullopt, "08:05:09"},
        {Value::from_datetime(*Datetime::from_ymd_hms(2024, 3, 1, 13, 0, 7)), std::nullopt,
         "2024-03-01 13:00:07"},
        {date(2024, 3, 1), S("[day].[month].[year repr:last_two]"), "01.03.24"},
        {date(2024, 3, 1), S("\\[[year]\\]"), "[2024]"},
    };
    for (const Case& c : cases) {
        Harness h;
        // The receiver goes first; the pattern is added only if the case has one, so that leaving
        // it out is tested apart from auto.
        std::vector<Value> pos{c.self};
        if (c.pattern) pos.push_back(*c.pattern);
        auto r = h.call(dt::kDisplay, pos, {});
        ASSERT_TRUE(r.is_ok()) << failure(r).message;
        EXPECT_EQ(r->as_str().view(), c.text);
    }
}

TEST(DatetimeNatives, DisplayErrors) {
    struct Case {
        Value self;
        Value pattern;
        const char* message;
        // True when the pattern value itself has the wrong type, so the error sits at the second
        // item.
        bool at_argument;
    };
    // Indices count from 0 within the pattern. The misspelled name starts at 1, after its bracket.
    // In the first escape case the index is that of the bad character, 3; when the pattern ends
    // after the backslash, it is that of the backslash, 2.
    const Case cases[] = {
        {date(2024, 3, 1), S("[hour]"), "failed to format datetime (insufficient information)", false},
        {date(2024, 3, 1), S("[year"), "missing closing bracket for bracket at index 0", false},
        {date(2024, 3, 1), S("[yaer]"), "invalid component name 'yaer' at index 1", false},
        {date(2024, 3, 1), S("ab\\x"), "expected valid escape sequence at index 3", false},
        {date(2024, 3, 1), S("ab\\"), "expected valid escape sequence at index 2", false},
        {date(2024, 3, 1), I(3), "expected string or auto, found integer", true},
        {I(3), S("[year]"), "expected datetime, found integer", false},
    };
    for (const Case& c : cases) {
        Harness h;
        Failure f = failure(h.call(dt::kDisplay, {c.self, c.pattern}, {}));
        EXPECT_EQ(f.message, c.message);
        // Faults in the text of a pattern show only while formatting and sit at the call. For the
        // row whose receiver is not a datetime only the message is compared.
        if (c.at_argument) {
            EXPECT_EQ(f.span, h.value_span(2)) << c.message;
        } else if (c.self.is(ValueKind::Datetime)) {
            EXPECT_EQ(f.span, h.call_span()) << c.message;
        }
    }
    Harness h;
    // With an empty list the receiver is the first thing missing, and it is named self.
    EXPECT_EQ(failure(h.call(dt::kDisplay, {}, {})).message, "missing argument: self");
}

TEST(DatetimeNatives, Accessors) {
    struct Case {
        const native::NativeFuncRecord* record;
        Value self;
        std::optional<std::int64_t> expected;  // none: `none`
    };
    // A Monday in a leap year. The other date is the Sunday before it, so the weekdays run from 1
    // for Monday to 7 for Sunday.
    const Value jan1 = date(2024, 1, 1);
    const Value dec31 = date(2023, 12, 31);
    const Value t = time_of_day(7, 8, 9);
    // Asking a time for its year, or a date for its hour, gives none and not an error.
    const Case cases[] = {
        {&dt::kYear, jan1, 2024},
        {&dt::kMonth, dec31, 12},
        {&dt::kDay, dec31, 31},
        {&dt::kWeekday, jan1, 1},
        {&dt::kWeekday, dec31, 7},
        {&dt::kOrdinal, dec31, 365},
        {&dt::kYear, t, std::nullopt},
        {&dt::kMonth, t, std::nullopt},
        {&dt::kDay, t, std::nullopt},
        {&dt::kWeekday, t, std::nullopt},
        {&dt::kOrdinal, t, std::nullopt},
        {&dt::kHour, t, 7},
        {&dt::kMinute, t, 8},
        {&dt::kSecond, t, 9},
        {&dt::kHour, jan1, std::nullopt},
        {&dt::kMinute, jan1, std::nullopt},
        {&dt::kSecond, jan1, std::nullopt},
    };
    for (const Case& c : cases) {
        Harness h;
        auto r = h.call(*c.record, {c.self}, {});
        ASSERT_TRUE(r.is_ok()) << c.record->name;
        if (c.expected) {
            // Stops the test before the value is read as an integer if it is of another type.
            ASSERT_TRUE(r->is(ValueKind::Int)) << c.record->name;
            EXPECT_EQ(r->as_int(), *c.expected) << c.record->name;
        } else {
            EXPECT_TRUE(r->is_none()) << c.record->name;
        }
    }
    Harness h;
    // The accessors take nothing but the receiver.
    EXPECT_EQ(failure(h.call(dt::kYear, {jan1, I(1)}, {})).message, "unexpected argument");
}

TEST(DatetimeNatives, ScopeHoldsTodayDisplayAndTheAccessors) {
    Scope s = dt::datetime_scope();
    std::vector<std::string> names;
    for (const auto& e : s.entries()) names.push_back(e.name.to_string());
    // The order is part of the check: moving a definition in the scope fails this test even if the
    // same names are there.
    EXPECT_EQ(names, (std::vector<std::string>{"today", "display", "year", "month", "day", "weekday",
                                               "ordinal", "hour", "minute", "second"}));
    EXPECT_EQ(dt::constructor_record()->qualified_name, "Datetime::construct");
}

TEST(DurationNatives, ConstructorSumsTheUnits) {
    Harness h;
    auto r = h.call(du::kConstruct, {}, {{"hours", I(1)}, {"minutes", I(30)}});
    ASSERT_TRUE(r.is_ok());
    // 3600 + 30 * 60 = 5400 seconds.
    EXPECT_EQ(r->as_duration(), (Duration{5400, 0}));

    r = h.call(du::kConstruct, {}, {});
    ASSERT_TRUE(r.is_ok());
    // All units are optional, and none of them gives a duration of zero.
    EXPECT_TRUE(r->as_duration().is_zero());

    // The later seconds item replaces the -1 and is not added to it, and the order of the units
    // does not matter: 604800 + 86400 + 2 = 691202.
    r = h.call(du::kConstruct, {}, {{"seconds", I(-1)}, {"weeks", I(1)}, {"days", I(1)}, {"seconds", I(2)}});
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r->as_duration(), (Duration{604800 + 86400 + 2, 0}));
}

TEST(DurationNatives, ConstructorErrors) {
    Harness h;
    // The count fits in 64 bits, but the seconds it stands for do not. The error belongs to the
    // construction, so it sits at the call and not at the argument.
    Failure f = failure(h.call(du::kConstruct, {}, {{"weeks", I(std::int64_t(1) << 60)}}));
    EXPECT_EQ(f.message, "overflow when constructing duration");
    EXPECT_EQ(f.span, h.call_span());

    f = failure(h.call(du::kConstruct, {}, {{"days", F(1.5)}}));
    EXPECT_EQ(f.message, "expected integer, found float");
    // A value of the wrong type fails while it is read, so here the error does sit at the
    // argument.
    EXPECT_EQ(f.span, h.value_span(1));

    f = failure(h.call(du::kConstruct, {}, {{"years", I(1)}}));
    EXPECT_EQ(f.message, "unexpected argument: years");
}

TEST(DurationNatives, ConversionsGiveTheWholeDurationInTheUnit) {
    struct Case {
        const native::NativeFuncRecord* record;
        Value self;
        double expected;
    };
    // The results are totals, not parts: 5400 seconds are 90 minutes, not the 30 left after a full
    // hour. Fractions, signs and nanoseconds are kept, so -43200 seconds are -0.5 days.
    const Case cases[] = {
        {&du::kSeconds, dur(5400), 5400.0},  {&du::kMinutes, dur(5400), 90.0},
        {&du::kHours, dur(5400), 1.5},       {&du::kDays, dur(-43200), -0.5},
        {&du::kWeeks, dur(604800 * 2), 2.0}, {&du::kSeconds, dur(1, 500'000'000), 1.5},
    };
    for (const Case& c : cases) {
        Harness h;
        auto r = h.call(*c.record, {c.self}, {});
        ASSERT_TRUE(r.is_ok()) << c.record->name;
        EXPECT_DOUBLE_EQ(r->as_float(), c.expected) << c.record->name;
    }
    Harness h;
    EXPECT_EQ(failure(h.call(du::kHours, {I(1)}, {})).message, "expected duration, found integer");
}

TEST(DatetimeNatives, Representations) {
    EXPECT_EQ(repr::value_repr(date(2024, 3, 1)).view(), "datetime(year: 2024, month: 3, day: 1)");
    // The parts of a datetime are written even when they are 0, unlike the units of a duration.
    EXPECT_EQ(repr::value_repr(time_of_day(8, 0, 5)).view(), "datetime(hour: 8, minute: 0, second: 5)");
    // A duration is split from the largest unit down, and units that come out as 0 are left out.
    EXPECT_EQ(repr::value_repr(dur(5400)).view(), "duration(hours: 1, minutes: 30)");
    // Each part carries the sign: -90 seconds are -1 minute and -30 seconds.
    EXPECT_EQ(repr::value_repr(dur(-90)).view(), "duration(minutes: -1, seconds: -30)");
    // The weeks are taken out first: 8 days leave 1 week and 1 day.
    EXPECT_EQ(repr::value_repr(dur(8 * 86400)).view(), "duration(weeks: 1, days: 1)");
    // Seconds are the smallest unit written, so 5 nanoseconds leave nothing to list, although the
    // duration is not zero.
    EXPECT_EQ(repr::value_repr(dur(0, 5)).view(), "duration()");
    // Six long items break onto lines of their own.
    EXPECT_EQ(repr::value_repr(Value::from_datetime(*Datetime::from_ymd_hms(2024, 3, 1, 13, 0, 7))).view(),
              "datetime(\n  year: 2024,\n  month: 3,\n  day: 1,\n  hour: 13,\n  minute: 0,\n  second: 7,\n)");
}

}  // namespace
