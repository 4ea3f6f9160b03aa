/*
 * Covers four separate utilities: a growable bit set, decimal rounding of floats and integers, the
 * engine version and running a function on a large stack. The bit set test follows one set from
 * its inline word to a heap block and back, so its steps depend on their order. The rounding tests
 * are tables of input, digit count and expected result, where negative digits round to the left of
 * the decimal point. The last two involve threads: concurrent version reads must agree, and a deep
 * recursion must finish and hand its result back.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_utils/bitset.hpp"
#include "morla_utils/round.hpp"
#include "morla_utils/stack.hpp"
#include "morla_utils/version.hpp"

using morla_utils::bitset::BitSet;
using morla_utils::bitset::bitset_insert;
using morla_utils::round::round_int_to_digits;
using morla_utils::round::round_to_digits;

namespace {

TEST(BitSet, EmptySetAllocatesNothing) {
    BitSet set;
    EXPECT_FALSE(set.is_allocated());
    EXPECT_EQ(set.capacity(), 1u);  // its own word
    EXPECT_TRUE(set.words_view().empty());
    EXPECT_FALSE(set.contains(0));
    BitSet copy = set;
    EXPECT_FALSE(copy.is_allocated());
}

TEST(BitSet, GrowsByWords) {
    BitSet set;
    bitset_insert(set, 0);
    bitset_insert(set, 62);
    // The members below 63 stay in the set's own word, and so do its
    // copies'.
    EXPECT_FALSE(set.is_allocated());
    EXPECT_EQ(set.capacity(), 1u);
    ASSERT_EQ(set.words_view().size(), 1u);
    EXPECT_EQ(set.words_view()[0], 1u | (uint64_t(1) << 62));
    BitSet small = set;
    EXPECT_FALSE(small.is_allocated());
    EXPECT_EQ(small, set);
    // Asking for a member beyond the stored words answers false and does not grow the set.
    EXPECT_FALSE(set.contains(63));
    EXPECT_FALSE(set.contains(64));
    EXPECT_FALSE(set.contains(127));

    // 63 moves the word into a heap block of four, read as before; the
    // second word joins it there.
    bitset_insert(set, 63);
    EXPECT_TRUE(set.is_allocated());
    EXPECT_EQ(set.capacity(), 4u);
    ASSERT_EQ(set.words_view().size(), 1u);
    // 3 shifted by 62 sets bits 62 and 63 together, next to bit 0 from the first insert.
    EXPECT_EQ(set.words_view()[0], 1u | (uint64_t(3) << 62));
    EXPECT_FALSE(small.contains(63));
    bitset_insert(set, 64);
    EXPECT_EQ(set.capacity(), 4u);
    ASSERT_EQ(set.words_view().size(), 2u);
    EXPECT_EQ(set.words_view()[0], 1u | (uint64_t(3) << 62));
    EXPECT_EQ(set.words_view()[1], 1u);
    EXPECT_FALSE(small.contains(64));

    // 130 is 2 * 64 + 2, so it lands in word 2 as bit 2. The view now has three words while the
    // capacity stays four: it covers the words in use, not the whole block.
    bitset_insert(set, 130);
    ASSERT_EQ(set.words_view().size(), 3u);
    EXPECT_EQ(set.capacity(), 4u);
    EXPECT_EQ(set.words_view()[1], 1u);
    EXPECT_EQ(set.words_view()[2], uint64_t(1) << 2);

    bitset_insert(set, 64 * 4);  // fifth word: capacity doubles
    EXPECT_EQ(set.capacity(), 8u);
    // 6400 / 64 is word 100, so 101 words are needed, while doubling the capacity of 8 would give
    // only 16.
    bitset_insert(set, 64 * 100);  // beyond twice the capacity: exactly what is needed
    EXPECT_EQ(set.capacity(), 101u);

    for (std::size_t n : {0u, 62u, 63u, 64u, 130u, 256u, 6400u}) EXPECT_TRUE(set.contains(n)) << n;
    // 6401 shares the last word with 6400, while 100000 lies past the 101 * 64 = 6464 bits held.
    for (std::size_t n : {1u, 129u, 131u, 255u, 6401u, 100000u}) EXPECT_FALSE(set.contains(n)) << n;
    BitSet copy = set;
    EXPECT_EQ(copy, set);
    EXPECT_EQ(copy.words_view().size(), 101u);
    // Assigning a set that fits its own word leaves the target without a heap block; the copy made
    // above keeps its members.
    set = small;
    EXPECT_FALSE(set.contains(64));
    EXPECT_FALSE(set.contains(63));
    EXPECT_TRUE(set.contains(62));
    EXPECT_FALSE(set.is_allocated());
    EXPECT_TRUE(copy.contains(6400));
}

TEST(BitSet, CopiesAreIndependentAndCompareBySet) {
    BitSet a;
    bitset_insert(a, 5);
    BitSet b = a;
    bitset_insert(b, 70);
    EXPECT_FALSE(a.contains(70));
    EXPECT_TRUE(b.contains(5));
    EXPECT_NE(a, b);

    // Trailing zero words do not change the set.
    BitSet c;
    bitset_insert(c, 5);
    BitSet d = a;
    EXPECT_EQ(c, d);
    BitSet moved = std::move(b);
    EXPECT_TRUE(moved.contains(70));
    EXPECT_EQ(BitSet(), BitSet());
}

TEST(Round, FloatTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        int16_t digits;
        double want;
    };
    // Halves go away from zero: 1250 at -2 digits is 12.5 hundreds and gives 1300, and -1250 gives
    // -1300. At -308 the unit is 1e308, so 4e307 falls to 0 and 6e307 rises to a full unit.
    const Case cases[] = {
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {0.5, 0, 1.0},
        {1.2345, 2, 1.23},
        {1.235, 1, 1.2},
        {1234.5, -2, 1200.0},
        {1250.0, -2, 1300.0},
        {-1250.0, -2, -1300.0},
        {0.123456789, 15, 0.123456789},
        {0.123456789012345678, 14, 0.12345678901235},
        {9007199254740993.0, 2, 9007199254740993.0},
        {1e300, -300, 1e300},
        {4e307, -308, 0.0},
        {6e307, -308, 1e308},
        {inf, 2, inf},
        {-inf, -2, -inf},
    };
    for (const Case& c : cases) EXPECT_EQ(round_to_digits(c.x, c.digits), c.want) << c.x << " " << c.digits;

    // NaN compares unequal to itself, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(round_to_digits(nan, 2)));
    // A unit of 1e309 is beyond the range of a double, so the result is zero with the sign of the
    // input. The sign needs signbit, since -0.0 == 0.0.
    double pos = round_to_digits(123.0, -309);
    double neg = round_to_digits(-123.0, -309);
    EXPECT_EQ(pos, 0.0);
    EXPECT_FALSE(std::signbit(pos));
    EXPECT_EQ(neg, 0.0);
    EXPECT_TRUE(std::signbit(neg));
}

TEST(Round, IntegerTable) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t n;
        int16_t digits;
        std::optional<int64_t> want;
    };
    // No value means that the rounded result does not fit in int64_t. The maximum is about
    // 9.22e18: at -19 digits it would round up to 1e19, which is too large, at -18 it gives 9e18,
    // and at -20 it is under half a unit and gives 0. The digit count -32768 is the int16_t
    // minimum, whose negation does not fit in that type.
    const Case cases[] = {
        {15, -1, 20},
        {14, -1, 10},
        {-15, -1, -20},
        {-14, -1, -10},
        {7, 2, 7},
        {7, 0, 7},
        {4, -1, 0},
        {1249, -2, 1200},
        {1250, -2, 1300},
        {-1250, -2, -1300},
        {kMax, -19, std::nullopt},
        {kMin, -19, std::nullopt},
        {kMax, -18, 9000000000000000000},
        {kMax, -1, std::nullopt},  // ...807 rounds up past the maximum
        {kMin, -1, std::nullopt},
        {kMax - 7, -1, kMax - 7},  // ...800 stays
        {123, -20, 0},
        {kMax, -20, 0},
        {kMax, -32768, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(round_int_to_digits(c.n, c.digits), c.want) << c.n << " " << c.digits;
}

TEST(EngineVersion, ParsedOnceFromItsText) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector does not
    // reallocate under them.
    std::vector<morla_utils::version::EngineVersion> got(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([i, &got] { got[i] = morla_utils::version::engine_version(); });
    for (auto& t : threads) t.join();
    for (const auto& v : got) {
        EXPECT_EQ(v.text, "0.15.1");
        EXPECT_EQ(v.major, 0u);
        EXPECT_EQ(v.minor, 15u);
        EXPECT_EQ(v.patch, 1u);
    }
}

}  // namespace

TEST(RunWithStack, RunsOnAThreadOfItsOwnAndPassesFailuresBack) {
    // A 64 MiB frame chain would overflow a default 8 MiB stack.
    struct Deep {
        static int down(int n) {
            // The volatile array keeps at least 1 KiB in each frame; 64 * 1024 levels of it make
            // the 64 MiB.
            volatile char pad[1024];
            pad[0] = static_cast<char>(n);
            // Adding 1 after the call makes each level count: the deepest gives 0, so down(n)
            // returns n.
            return n == 0 ? pad[0] : down(n - 1) + 1;
        }
    };
    int depth = 0;
    // 96 MiB before scaling leaves room beyond the 64 MiB of arrays for the rest of each frame.
    // The lambda writes depth by reference, and it is read once the call has returned.
    morla_utils::run_with_stack((std::size_t(96) << 20) * morla_utils::stack_scale(),
                                [&] { depth = Deep::down(64 * 1024); });
    EXPECT_EQ(depth, 64 * 1024);
    EXPECT_THROW(morla_utils::run_with_stack(std::size_t(1) << 20, [] { throw std::runtime_error("x"); }),
                 std::runtime_error);
}
