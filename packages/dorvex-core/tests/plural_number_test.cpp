// Plural forms from the compiled-in rules, the rules reader's checks, and
// the number writers.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "dorvex_core/i18n/number.hpp"
#include "dorvex_core/i18n/plural.hpp"
#include "i18n/plural_rules.hpp"

using namespace dorvex_core::i18n;
using number::format_decimal;
using number::format_integer;

TEST(PluralForm, EnglishAndSpanish) {
    struct Case {
        Lang lang;
        double x;
        PluralForm want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // English takes One only for exactly 1, whatever the sign. Spanish adds Many for whole,
    // non-zero multiples of a million: 3e6 qualifies, but 1.5e6 is 1,500,000 and does not. NaN and
    // infinity fall to Other.
    const Case cases[] = {
        {Lang::En, 1, PluralForm::One},
        {Lang::En, 0, PluralForm::Other},
        {Lang::En, 2, PluralForm::Other},
        {Lang::En, 1.5, PluralForm::Other},
        {Lang::En, 21, PluralForm::Other},
        {Lang::En, -1, PluralForm::One},
        {Lang::En, 1e6, PluralForm::Other},
        {Lang::En, 1.0000001, PluralForm::Other},
        {Lang::Es, 1, PluralForm::One},
        {Lang::Es, 1e6, PluralForm::Many},
        {Lang::Es, 3e6, PluralForm::Many},
        {Lang::Es, 0, PluralForm::Other},
        {Lang::Es, 1e6 + 1, PluralForm::Other},
        {Lang::Es, 1.5e6, PluralForm::Other},
        {Lang::Es, 1.5, PluralForm::Other},
        {Lang::Es, 1e18, PluralForm::Many},
        {Lang::Es, -2e6, PluralForm::Many},
        {Lang::Es, 2, PluralForm::Other},
        {Lang::En, nan, PluralForm::Other},
        {Lang::Es, nan, PluralForm::Other},
        {Lang::Es, std::numeric_limits<double>::infinity(), PluralForm::Other},
        {Lang::Es, 1e21, PluralForm::Other},  // i saturates at 2^64 - 1, not a multiple of a million
    };
    for (const auto& c : cases)
        EXPECT_EQ(plural_form(c.lang, c.x), c.want) << lang_code(c.lang) << " " << c.x;
}

TEST(PluralRules, OperandsComeFromTheShortestPositionalForm) {
    // Here v is the number of digits after the point and i the whole part. Conditions within a
    // rule must all hold, and the first rule that fits wins.
    auto rules = detail::read_plural_rules(R"({"xx": [
        {"form": "one", "if": [["v", "=", 6]]},
        {"form": "many", "if": [["v", "=", 0], ["i", "=", 0]]},
        {"form": "one", "if": []}]})");
    ASSERT_TRUE(rules.is_ok()) << rules.error();
    // Points into the parsed rules, so those must outlive it.
    const auto* xx = &rules->at("xx");
    // In scientific form, 1e-06 would show no decimals and fall into the Many rule; written out as
    // 0.000001 it has six.
    EXPECT_EQ(detail::choose_form(xx, 0.000001), PluralForm::One) << "a millionth shows six digits";
    // Zero fits the last rule too, but the Many rule stands before it.
    EXPECT_EQ(detail::choose_form(xx, 0.0), PluralForm::Many);
    EXPECT_EQ(detail::choose_form(xx, 5.0), PluralForm::One) << "a rule with no conditions always applies";
    EXPECT_EQ(detail::choose_form(nullptr, 1.0), PluralForm::Other) << "a language without rules";
}

TEST(PluralRules, ReaderRefusesBrokenDocuments) {
    // The "$comment" member is skipped and not taken for a language, which is why one entry
    // remains.
    auto good =
        detail::read_plural_rules(R"({"$comment": "x", "en": [], "en": [{"form": "one", "if": []}]})");
    ASSERT_TRUE(good.is_ok());
    EXPECT_EQ(good->size(), 1u);
    EXPECT_EQ(good->at("en").size(), 1u) << "a later member replaces an earlier one";

    // Errors inside a language start with its code. A repeated member within a rule is refused,
    // unlike a repeated language, where the later one replaces the earlier. Each message is
    // compared in full, so rewording one means changing this table.
    const std::pair<const char*, const char*> bad[] = {
        {R"([])", "not a JSON object"},
        {R"({"en": {}})", "en: the rules are not an array"},
        {R"({"en": [{"if": []}]})", "en: a rule lacks `form`"},
        {R"({"en": [{"form": "one"}]})", "en: a rule lacks `if`"},
        {R"({"en": [{"form": "one", "if": [], "form": "many"}]})", "en: a rule repeats `form`"},
        {R"({"en": [{"form": "one", "if": [], "else": 1}]})", "en: a rule has the unknown member `else`"},
        {R"({"es": [{"form": "few", "if": []}]})", "es: unknown form `few`"},
        {R"({"en": [{"form": "one", "if": [["i", "="]]}]})", "en: a condition is not an array of three"},
        {R"({"en": [{"form": "one", "if": [["i", "=", -1]]}]})",
         "en: a condition's number is not a non-negative integer"},
        {R"({"en": [{"form": "one", "if": [["i", "=", 1.5]]}]})",
         "en: a condition's number is not a non-negative integer"},
        {R"({"en": [{"form": "one", "if": [["f", "=", 1]]}]})", "en: unknown condition `f =`"},
        {R"({"en": [{"form": "one", "if": [["i", "<", 1]]}]})", "en: unknown condition `i <`"},
    };
    for (auto [document, error] : bad) {
        auto r = detail::read_plural_rules(document);
        ASSERT_TRUE(r.is_err()) << document;
        EXPECT_EQ(r.error(), error);
    }
    // For text that isn't valid JSON only the failure is pinned, not its wording.
    EXPECT_TRUE(detail::read_plural_rules(R"({"en": [)").is_err());
    // The full unsigned 64-bit range is accepted; reading the number through a double would round
    // this one up to 2^64.
    EXPECT_TRUE(
        detail::read_plural_rules(R"({"en": [{"form": "one", "if": [["i", "=", 18446744073709551615]]}]})")
            .is_ok());
}

TEST(Numbers, FormatInteger) {
    // The last value is 2^64 − 1, which checks the grouping across all twenty digits.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {12, "12"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {1000000, "1,000,000"},
        {1234567, "1,234,567"},
        {18446744073709551615ull, "18,446,744,073,709,551,615"},
    };
    // Both languages group with commas, Spanish included.
    for (auto [value, want] : cases) {
        EXPECT_EQ(format_integer(Lang::En, value), want);
        EXPECT_EQ(format_integer(Lang::Es, value), want);
    }
}

TEST(Numbers, FormatDecimal) {
    struct Case {
        double x;
        unsigned decimals;
        const char* want;
    };
    // The decimals are a maximum: trailing zeros go, so 7.0 prints as "7". Rounding works on the
    // exact binary value, so 7.35, stored just below the half, gives 7.3, while the true half
    // 1234.5 goes to the even 1,234. A result of zero loses its minus sign, as with -0.04.
    const Case cases[] = {
        {12345.67, 1, "12,345.7"},
        {7.0, 1, "7"},
        {7.25, 1, "7.2"},  // 7.25 is exact: half to even
        {7.35, 1, "7.3"},
        {7.75, 1, "7.8"},
        {-1.5, 1, "-1.5"},
        {-0.04, 1, "0"},
        {-0.0, 1, "0"},
        {0.05, 1, "0.1"},  // 0.05 lies just above the half
        {10.0, 1, "10"},
        {7.5, 1, "7.5"},
        {1234.5, 0, "1,234"},
        {1235.5, 0, "1,236"},
        {0.125, 2, "0.12"},
        {1e21, 1, "1,000,000,000,000,000,000,000"},
        {-1234567.891, 2, "-1,234,567.89"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_decimal(Lang::En, c.x, c.decimals), c.want) << c.x;
    EXPECT_EQ(format_decimal(Lang::Es, 12345.67, 1), "12,345.7");
    // A huge number of decimals adds no padding: the result is just "1.5", three characters.
    EXPECT_EQ(format_decimal(Lang::En, 1.5, 65535).size(), 3u);
    // The largest double has 309 digits before the point, which take 102 commas, and no decimals
    // remain to print.
    EXPECT_EQ(format_decimal(Lang::En, std::numeric_limits<double>::max(), 3).size(), 309u + 102u);
    // One above the highest accepted count of decimals, 65535, throws instead of being clamped.
    EXPECT_THROW((void)format_decimal(Lang::En, 1.0, 65536), morla_utils::InternalError);
}
