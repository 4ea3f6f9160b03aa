/*
 * Checks how NumeralSystem writes numbers in its positional, bijective, additive, repeated,
 * fixed-table and Chinese forms. A factory pairs a symbol table with a number, and display then
 * writes the text to a sink. Most tests go through show, which collects the output in a string;
 * the rest use sinks that refuse writes or are bounded, to check how errors end the writing.
 * Numbers a system cannot write are expected to throw InternalError, whereas a sink that refuses
 * gives an error result.
 */
#include "runeset/numeral.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_utils/panic.hpp"

namespace runeset {
namespace {

using morla_utils::InternalError;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

constexpr std::array<std::string_view, 10> kDecimal = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::array<std::string_view, 10> kEastern = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
constexpr std::array<std::string_view, 2> kBinary = {"0", "1"};
constexpr std::array<std::string_view, 26> kLatin = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                                     "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                                     "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr std::array<std::string_view, 4> kSymbols = {"*", "†", "‡", "§"};
// Ordered from the largest value down, with the subtractive pairs as entries of their own. That
// lets plain greedy subtraction produce IV and CM without a special rule.
constexpr std::array<AdditiveSymbol, 13> kRoman = {{{"M", 1000},
                                                    {"CM", 900},
                                                    {"D", 500},
                                                    {"CD", 400},
                                                    {"C", 100},
                                                    {"XC", 90},
                                                    {"L", 50},
                                                    {"XL", 40},
                                                    {"X", 10},
                                                    {"IX", 9},
                                                    {"V", 5},
                                                    {"IV", 4},
                                                    {"I", 1}}};
constexpr std::array<AdditiveSymbol, 4> kWithZero = {{{"X", 10}, {"V", 5}, {"I", 1}, {"N", 0}}};

// A failed display is recorded as a test failure but does not stop the test, so the comparison
// that follows still prints whatever was written.
std::string show(const NumeralSystem& system) {
    std::string out;
    StringSink sink(out);
    EXPECT_TRUE(system.display(sink).is_ok());
    return out;
}

TEST(NumeralTest, Positional) {
    EXPECT_EQ(show(NumeralSystem::positional(kDecimal, 0)), "0");
    EXPECT_EQ(show(NumeralSystem::positional(kDecimal, 1)), "1");
    EXPECT_EQ(show(NumeralSystem::positional(kDecimal, 9)), "9");
    EXPECT_EQ(show(NumeralSystem::positional(kDecimal, 10)), "10");
    EXPECT_EQ(show(NumeralSystem::positional(kDecimal, 1203)), "1203");
    EXPECT_EQ(show(NumeralSystem::positional(kDecimal, 10'000'000'000'000'000'000ULL)),
              "10000000000000000000");
    EXPECT_EQ(show(NumeralSystem::positional(kDecimal, kMax)), "18446744073709551615");
    EXPECT_EQ(show(NumeralSystem::positional(kBinary, 0)), "0");
    EXPECT_EQ(show(NumeralSystem::positional(kBinary, 5)), "101");
    // The longest case for a 64-bit number: base 2 needs 64 digits, which any fixed digit buffer
    // has to hold.
    EXPECT_EQ(show(NumeralSystem::positional(kBinary, kMax)), std::string(64, '1'));
    EXPECT_EQ(show(NumeralSystem::positional(kEastern, 1203)), "١٢٠٣");
    // The first symbol is the zero digit here, so 676 = 1*26*26 + 0*26 + 0 is "baa". The bijective
    // form of the same alphabet has no zero and counts a as 1.
    EXPECT_EQ(show(NumeralSystem::positional(kLatin, 26 * 26)), "baa");
}

// Reads a bijective numeral back, to check large numbers independently.
std::uint64_t read_bijective(const std::string& s) {
    std::uint64_t n = 0;
    // Each letter counts 1 to 26, so "ba" reads as 2*26 + 1 = 53. Nothing guards against overflow;
    // the numerals passed in stand for values that fit 64 bits.
    for (char c : s) n = n * 26 + static_cast<std::uint64_t>(c - 'a' + 1);
    return n;
}

TEST(NumeralTest, Bijective) {
    EXPECT_EQ(show(NumeralSystem::bijective(kLatin, 1)), "a");
    EXPECT_EQ(show(NumeralSystem::bijective(kLatin, 26)), "z");
    EXPECT_EQ(show(NumeralSystem::bijective(kLatin, 27)), "aa");
    // 52 is 1*26 + 26, hence "az" and not a carry into the next letter. In the same way 702 =
    // 26*26 + 26 gives "zz", and 703 is the first number with three letters.
    EXPECT_EQ(show(NumeralSystem::bijective(kLatin, 52)), "az");
    EXPECT_EQ(show(NumeralSystem::bijective(kLatin, 53)), "ba");
    EXPECT_EQ(show(NumeralSystem::bijective(kLatin, 702)), "zz");
    EXPECT_EQ(show(NumeralSystem::bijective(kLatin, 703)), "aaa");
    EXPECT_EQ(show(NumeralSystem::bijective(kBinary, 1)), "0");
    EXPECT_EQ(show(NumeralSystem::bijective(kBinary, 2)), "1");
    EXPECT_EQ(show(NumeralSystem::bijective(kBinary, 3)), "00");
    EXPECT_EQ(show(NumeralSystem::bijective(kBinary, 6)), "11");
    // 2^64 - 1 is the sum of all 64 powers of two: 64 ones, the first symbol.
    EXPECT_EQ(show(NumeralSystem::bijective(kBinary, kMax)), std::string(64, '0'));
    // In this system the symbol "1" has the value 2, and 63 of them add up to 2*(2^63 - 1) = 2^64
    // - 2, so one less than the maximum is also one symbol shorter.
    EXPECT_EQ(show(NumeralSystem::bijective(kBinary, kMax - 1)), std::string(63, '1'));
    for (std::uint64_t n : std::array<std::uint64_t, 5>{kMax, kMax - 1, std::uint64_t{1} << 63,
                                                        8'031'810'176ULL, 8'353'082'582ULL}) {
        const std::string s = show(NumeralSystem::bijective(kLatin, n));
        EXPECT_EQ(read_bijective(s), n) << s;
    }
}

TEST(NumeralTest, Additive) {
    EXPECT_EQ(show(NumeralSystem::additive(kRoman, 1)), "I");
    EXPECT_EQ(show(NumeralSystem::additive(kRoman, 4)), "IV");
    EXPECT_EQ(show(NumeralSystem::additive(kRoman, 14)), "XIV");
    // Greedy from the top: 1994 takes M (1000), CM (900), XC (90) and IV (4).
    EXPECT_EQ(show(NumeralSystem::additive(kRoman, 1994)), "MCMXCIV");
    EXPECT_EQ(show(NumeralSystem::additive(kRoman, 3999)), "MMMCMXCIX");
    // Nothing is larger than M, so the largest symbol simply repeats and the output grows in
    // proportion to the number.
    EXPECT_EQ(show(NumeralSystem::additive(kRoman, 5000)), "MMMMM");
    // A zero pair gives zero its text and is skipped otherwise.
    EXPECT_EQ(show(NumeralSystem::additive(kWithZero, 0)), "N");
    EXPECT_EQ(show(NumeralSystem::additive(kWithZero, 27)), "XXVII");
}

// The symbol is entry (n - 1) mod 4 and is written (n - 1) / 4 + 1 times. For 6 that is entry 1,
// twice; for 9 it is entry 0, three times.
TEST(NumeralTest, Repeated) {
    EXPECT_EQ(show(NumeralSystem::repeated(kSymbols, 1)), "*");
    EXPECT_EQ(show(NumeralSystem::repeated(kSymbols, 4)), "§");
    EXPECT_EQ(show(NumeralSystem::repeated(kSymbols, 5)), "**");
    EXPECT_EQ(show(NumeralSystem::repeated(kSymbols, 6)), "††");
    EXPECT_EQ(show(NumeralSystem::repeated(kSymbols, 8)), "§§");
    EXPECT_EQ(show(NumeralSystem::repeated(kSymbols, 9)), "***");
    const std::array<std::string_view, 1> star = {"*"};
    EXPECT_EQ(show(NumeralSystem::repeated(star, 3)), "***");
}

TEST(NumeralTest, FixedTables) {
    const std::array<std::string_view, 3> table = {"zero", "one", "two"};
    EXPECT_EQ(show(NumeralSystem::fixed_from_zero(table, 0)), "zero");
    EXPECT_EQ(show(NumeralSystem::fixed_from_zero(table, 2)), "two");
    // Counting from one shifts the index, so 1 picks the first entry although its text is "zero".
    EXPECT_EQ(show(NumeralSystem::fixed_from_one(table, 1)), "zero");
    EXPECT_EQ(show(NumeralSystem::fixed_from_one(table, 3)), "two");
}

// What the callers rule out is a broken invariant, reported as an internal
// error, never undefined behaviour.
TEST(NumeralTest, UnwritableNumbersAreInternalErrors) {
    // A single symbol is too few for the positional and bijective forms, since dividing by a base
    // of 1 does not shrink the number. The repeated form accepts it, as the star case above shows.
    const std::array<std::string_view, 1> one = {"x"};
    const std::array<std::string_view, 3> table = {"zero", "one", "two"};
    std::string out;
    StringSink sink(out);
    EXPECT_THROW((void)NumeralSystem::positional(one, 5).display(sink), InternalError);
    EXPECT_THROW((void)NumeralSystem::positional({}, 0).display(sink), InternalError);
    EXPECT_THROW((void)NumeralSystem::bijective(one, 5).display(sink), InternalError);
    EXPECT_THROW((void)NumeralSystem::bijective(kLatin, 0).display(sink), InternalError);
    EXPECT_THROW((void)NumeralSystem::repeated(kSymbols, 0).display(sink), InternalError);
    EXPECT_THROW((void)NumeralSystem::repeated({}, 3).display(sink), InternalError);
    // Zero needs a pair with the value 0, which kRoman lacks and kWithZero has.
    EXPECT_THROW((void)NumeralSystem::additive(kRoman, 0).display(sink), InternalError);
    EXPECT_THROW((void)NumeralSystem::additive({}, 0).display(sink), InternalError);
    // With three entries the valid numbers are 0 to 2 when counting from zero and 1 to 3 when
    // counting from one; these lines try the numbers just outside.
    EXPECT_THROW((void)NumeralSystem::fixed_from_zero(table, 3).display(sink), InternalError);
    EXPECT_THROW((void)NumeralSystem::fixed_from_one(table, 0).display(sink), InternalError);
    EXPECT_THROW((void)NumeralSystem::fixed_from_one(table, 4).display(sink), InternalError);
    // All the calls share this sink, so the empty string shows that the number is rejected before
    // anything is written.
    EXPECT_EQ(out, "");
}

class FailingSink final : public TextSink {
public:
    explicit FailingSink(int accept) : accept_(accept) {}
    // The counter goes down on refused calls as well, so a value below zero tells how many writes
    // were still tried after the allowance ran out.
    bool write_str(std::string_view) override { return accept_-- > 0; }
    int accept_;
};

TEST(NumeralTest, SinkFailureStopsTheWriting) {
    FailingSink sink(2);
    EXPECT_TRUE(NumeralSystem::positional(kDecimal, 1203).display(sink).is_err());
    // The counter runs 2, 1, 0, -1: two writes accepted, the third refused, and no fourth attempt
    // although 1203 has four digits.
    EXPECT_EQ(sink.accept_, -1);  // one refused write, then no more
    FailingSink none(0);
    EXPECT_TRUE(NumeralSystem::chinese(false, false, 5).display(none).is_err());
    FailingSink enough(4);
    EXPECT_TRUE(NumeralSystem::positional(kDecimal, 1203).display(enough).is_ok());
}

// A huge count in the repeated or additive form ends at the sink's bound
// instead of writing for ever.
TEST(NumeralTest, BoundedSinkEndsHugeRepetitions) {
    std::string out;
    StringSink sink(out, 100);
    EXPECT_TRUE(NumeralSystem::repeated(kSymbols, kMax).display(sink).is_err());
    // The bound is not necessarily met exactly: the symbol for this number takes three bytes in
    // UTF-8, and 100 is not a multiple of three.
    EXPECT_LE(out.size(), 100u);
    out.clear();
    EXPECT_TRUE(NumeralSystem::additive(kRoman, kMax).display(sink).is_err());
    // M is one byte, so the output fills the bound completely before a write is refused. Reusing
    // the sink after the clear relies on its bound following the string's current length, not the
    // total written so far.
    EXPECT_EQ(out, std::string(100, 'M'));
    out.clear();
    // Filling the sink to its exact limit is no error; just a write beyond it is.
    StringSink exact(out, 3);
    EXPECT_TRUE(NumeralSystem::additive(kRoman, 3000).display(exact).is_ok());
    EXPECT_EQ(out, "MMM");
}

TEST(NumeralTest, Chinese) {
    struct Row {
        std::uint64_t n;
        const char* lower;
        const char* upper;
        const char* lower_trad;
        const char* upper_trad;
    };
    // Numbers are read in groups of four digits, and skipped places inside or between groups
    // collapse into a single 零: 1'000'000'010'000 is 一兆零一万. A leading one is dropped before ten at
    // the very start, so 10 is 十, but 110 keeps it as 一百一十. The largest number splits into 1844,
    // 6744, 0737, 0955 and 1615, where the groups that start with a zero get a 零 in front.
    const Row rows[] = {
        {0, "零", "零", "零", "零"},
        {1, "一", "壹", "一", "壹"},
        {2, "二", "贰", "二", "貳"},
        {10, "十", "拾", "十", "拾"},
        {11, "十一", "拾壹", "十一", "拾壹"},
        {20, "二十", "贰拾", "二十", "貳拾"},
        {101, "一百零一", "壹佰零壹", "一百零一", "壹佰零壹"},
        {110, "一百一十", "壹佰壹拾", "一百一十", "壹佰壹拾"},
        {1010, "一千零一十", "壹仟零壹拾", "一千零一十", "壹仟零壹拾"},
        {10000, "一万", "壹万", "一萬", "壹萬"},
        {10010, "一万零一十", "壹万零壹拾", "一萬零一十", "壹萬零壹拾"},
        {100000, "十万", "拾万", "十萬", "拾萬"},
        {10010000, "一千零一万", "壹仟零壹万", "一千零一萬", "壹仟零壹萬"},
        {100000000, "一亿", "壹亿", "一億", "壹億"},
        {100010000, "一亿零一万", "壹亿零壹万", "一億零一萬", "壹億零壹萬"},
        {100100000, "一亿零一十万", "壹亿零壹拾万", "一億零一十萬", "壹億零壹拾萬"},
        {123456789, "一亿二千三百四十五万六千七百八十九", "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖",
         "一億二千三百四十五萬六千七百八十九", "壹億貳仟參佰肆拾伍萬陸仟柒佰捌拾玖"},
        {1'000'000'010'000ULL, "一兆零一万", "壹兆零壹万", "一兆零一萬", "壹兆零壹萬"},
        {10'000'000'000'000'000ULL, "一京", "壹京", "一京", "壹京"},
        {1'000'000'000'000'000'000ULL, "一百京", "壹佰京", "一百京", "壹佰京"},
        {1'000'000'000'000'000'001ULL, "一百京零一", "壹佰京零壹", "一百京零一", "壹佰京零壹"},
        {kMax, "一千八百四十四京六千七百四十四兆零七百三十七亿零九百五十五万一千六百一十五",
         "壹仟捌佰肆拾肆京陆仟柒佰肆拾肆兆零柒佰叁拾柒亿零玖佰伍拾伍万壹仟陆佰壹拾伍",
         "一千八百四十四京六千七百四十四兆零七百三十七億零九百五十五萬一千六百一十五",
         "壹仟捌佰肆拾肆京陸仟柒佰肆拾肆兆零柒佰參拾柒億零玖佰伍拾伍萬壹仟陸佰壹拾伍"},
    };
    for (const Row& r : rows) {
        // The first flag chooses the upper, formal digits and the second the traditional
        // characters, so the four calls cover each combination for the same number.
        EXPECT_EQ(show(NumeralSystem::chinese(false, false, r.n)), r.lower) << r.n;
        EXPECT_EQ(show(NumeralSystem::chinese(true, false, r.n)), r.upper) << r.n;
        EXPECT_EQ(show(NumeralSystem::chinese(false, true, r.n)), r.lower_trad) << r.n;
        EXPECT_EQ(show(NumeralSystem::chinese(true, true, r.n)), r.upper_trad) << r.n;
    }
}

}  // namespace
}  // namespace runeset
