/*
 * Checks a duration kept as whole seconds plus nanoseconds: building it from larger units,
 * measuring it, splitting it for display, arithmetic, scaling and order. Operations that can fail
 * return a result, which the tests either unwrap or match against an error. Expected values come
 * from dur, which fills the two fields directly and so bypasses the checked construction under
 * test. In the expected results both fields share a sign or one is zero, so minus half a second is
 * {0, -500'000'000}.
 */
#include "morla_library/foundations/time/duration.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using morla_library::foundations::Duration;
using morla_library::foundations::duration_parts;
using morla_library::foundations::duration_repr_items;
using Items = std::vector<std::string>;

Duration dur(std::int64_t s, std::int32_t ns = 0) { return Duration{s, ns}; }

TEST(Duration, ConstructorTotals) {
    EXPECT_EQ(Duration::construct(0, 0, 0, 0, 0).value(), dur(0, 0));
    // The first three arguments are seconds, minutes and hours: 5 + 30 * 60 + 1 * 3600 = 5405.
    EXPECT_EQ(Duration::construct(5, 30, 1, 0, 0).value(), dur(5 + 1800 + 3600, 0));
    EXPECT_EQ(Duration::construct(-90, 0, 0, 0, 0).value(), dur(-90, 0));
    EXPECT_EQ(Duration::construct(0, 0, 0, 1, 1).value(), dur(86400 + 604800, 0));
    // Every product and partial sum is checked.
    for (auto args : {std::array<std::int64_t, 5>{0, 0, 0, 0, std::int64_t(1) << 60},
                      {INT64_MAX, 1, 0, 0, 0},
                      {0, INT64_MIN, 0, 0, 0},
                      {INT64_MIN, 0, 0, -1, 0}}) {
        // The first and third cases overflow in a product, the second and fourth in a sum:
        // INT64_MAX + 60 and INT64_MIN - 86400.
        auto r = Duration::construct(args[0], args[1], args[2], args[3], args[4]);
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error(), "overflow when constructing duration");
    }
    EXPECT_EQ(Duration::construct(INT64_MAX, 0, 0, 0, 0).value().seconds, INT64_MAX);
}

TEST(Duration, Measures) {
    const Duration d = Duration::construct(0, 30, 1, 0, 0).value();
    EXPECT_EQ(d.total_minutes(), 90.0);
    EXPECT_EQ(d.total_hours(), 1.5);
    EXPECT_EQ(d.total_seconds(), 5400.0);
    EXPECT_EQ(dur(604800, 0).total_weeks(), 1.0);
    EXPECT_EQ(dur(43200, 0).total_days(), 0.5);
    EXPECT_EQ(dur(-1, -500'000'000).total_seconds(), -1.5);
}

TEST(Duration, ReprItemsAndParts) {
    EXPECT_EQ(duration_repr_items(dur(5400, 0)), (Items{"hours: 1", "minutes: 30"}));
    // Division truncates towards zero, so -90 gives -1 minute and a remainder of -30 seconds; both
    // parts keep the sign.
    EXPECT_EQ(duration_repr_items(dur(-90, 0)), (Items{"minutes: -1", "seconds: -30"}));
    EXPECT_EQ(duration_repr_items(dur(8 * 86400, 0)), (Items{"weeks: 1", "days: 1"}));
    EXPECT_EQ(duration_repr_items(dur(0, 0)), Items{});
    // Nanoseconds yield no item, even one short of a full second.
    EXPECT_EQ(duration_repr_items(dur(0, 999'999'999)), Items{});
    // INT64_MIN has no positive counterpart, so the split has to work on the negative number
    // itself.
    auto p = duration_parts(dur(INT64_MIN, 0));
    EXPECT_EQ(p.weeks, INT64_MIN / 604800);
    EXPECT_LE(p.seconds, 0);
}

TEST(Duration, AddSubNeg) {
    struct Case {
        Duration a, b, sum, diff;
    };
    const Case cases[] = {
        {{0, 600'000'000}, {0, 700'000'000}, {1, 300'000'000}, {0, -100'000'000}},
        {{1, 0}, {1, 500'000'000}, {2, 500'000'000}, {0, -500'000'000}},
        {{-1, -500'000'000}, {2, 0}, {0, 500'000'000}, {-3, -500'000'000}},
        {{5, 0}, {-2, -999'999'999}, {2, 1}, {7, 999'999'999}},
    };
    // The first sum carries: 1'300'000'000 ns becomes 1 s and 300'000'000 ns.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.checked_add(c.b).value(), c.sum);
        EXPECT_EQ(c.a.checked_sub(c.b).value(), c.diff);
    }
    EXPECT_EQ(dur(INT64_MAX, 0).checked_add(dur(1, 0)).error(), "overflow when adding durations");
    // The seconds alone fit; the carry from 1'100'000'000 ns causes the overflow.
    EXPECT_EQ(dur(INT64_MAX, 900'000'000).checked_add(dur(0, 200'000'000)).error(),
              "overflow when adding durations");
    EXPECT_EQ(dur(INT64_MIN, 0).checked_sub(dur(1, 0)).error(), "overflow when subtracting durations");
    EXPECT_EQ(dur(INT64_MIN, 0).checked_neg().error(), "overflow when negating duration");
    EXPECT_EQ(dur(3, 5).checked_neg().value(), dur(-3, -5));
}

TEST(Duration, Scaling) {
    EXPECT_EQ(dur(90, 0).checked_div(2.0).value(), dur(45, 0));
    EXPECT_EQ(dur(90, 0).checked_mul(0.5).value(), dur(45, 0));
    EXPECT_EQ(dur(90, 0).ratio(dur(60, 0)), 1.5);
    EXPECT_EQ(dur(1, 0).checked_mul(-0.25).value(), dur(0, -250'000'000));
    // The third of a nanosecond left over is dropped.
    EXPECT_EQ(dur(1, 0).checked_div(3.0).value(), dur(0, 333'333'333));
    // NaN and out-of-range results fail instead of converting.
    EXPECT_TRUE(dur(1, 0).checked_mul(std::nan("")).is_err());
    EXPECT_TRUE(dur(1, 0).checked_mul(std::numeric_limits<double>::infinity()).is_err());
    EXPECT_TRUE(dur(INT64_MAX, 0).checked_mul(2.0).is_err());
    // The factor is 2^63, one more than INT64_MAX. Times -1 it is exactly INT64_MIN, which fits.
    EXPECT_TRUE(dur(1, 0).checked_mul(9223372036854775808.0).is_err());
    EXPECT_TRUE(dur(-1, 0).checked_mul(9223372036854775808.0).is_ok());
}

TEST(Duration, Ordering) {
    EXPECT_LT(dur(1, 0), dur(1, 1));
    // More negative nanoseconds mean an earlier place in the order.
    EXPECT_LT(dur(-1, -5), dur(-1, 0));
    EXPECT_NE(dur(1, 0), dur(1, 1));
}

}  // namespace
