// The markup asset lookups: operator categories and their records, bracket
// characters, italic identifiers and the attribute search.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_assets/html_attributes.hpp"
#include "morla_assets/mathml.hpp"

namespace {

using namespace morla_assets::mathml;
namespace html = morla_assets::html_attributes;

// Encodes one code point as UTF-8 by range, with six payload bits in each continuation byte;
// U+2202 becomes E2 88 82. The input is not checked, so callers must pass valid code points.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Covers the answers given ahead of the range search and the texts that are no operator at all:
// empty, three characters, an unlisted pair, and a character from the block reserved for pairs.
TEST(MathmlOperators, FixedAnswers) {
    struct Case {
        // The case owns its text because utf8 returns a temporary string, which a string_view
        // would outlive.
        std::string text;
        OperatorForm form;
        std::uint8_t category;
    };
    const std::vector<Case> cases = {
        {utf8(0x2202), OperatorForm::Prefix, 13},
        {utf8(0x221A), OperatorForm::Prefix, 13},
        {utf8(0x2145), OperatorForm::Prefix, 13},
        {",", OperatorForm::Infix, 14},
        {";", OperatorForm::Infix, 14},
        {"|", OperatorForm::Infix, 1},
        {utf8(0x223C), OperatorForm::Infix, 1},
        {utf8(0x1EEF0), OperatorForm::Postfix, 10},
        {utf8(0x1EEF1), OperatorForm::Postfix, 10},
        {utf8(0x1EEF1), OperatorForm::Infix, 0},
        {utf8(0x1D400), OperatorForm::Postfix, 0},
        {"", OperatorForm::Infix, 0},
        {"abc", OperatorForm::Infix, 0},
        {utf8(0x0330), OperatorForm::Infix, 0},
        {"ab", OperatorForm::Infix, 0},
        {",", OperatorForm::Prefix, 0},
        // A combining slash keeps the first character.
        {std::string(",").append(utf8(0x0338)), OperatorForm::Infix, 14},
    };
    for (const Case& c : cases) EXPECT_EQ(mathml_operator_category(c.text, c.form), c.category) << c.text;
}

// Passing its own ranges lets this test check the key arithmetic and range ends without depending
// on the generated dictionary.
TEST(MathmlOperators, RangeSearchWithPairsAndMovedBlock) {
    // A small table over the key space: form * 4096 + moved code point.
    const std::array<OperatorRange, 3> ranges = {{
        {static_cast<std::uint16_t>(0 * 4096 + 0x2B), 0, 4},                // infix "+"
        {static_cast<std::uint16_t>(0 * 4096 + 0x0321), 1, 3},              // infix "!=", "&&"
        {static_cast<std::uint16_t>(1 * 4096 + (0x2211 - 0x1C00)), 2, 11},  // prefix U+2211..U+2213
    }};
    EXPECT_EQ(mathml_operator_category_in(ranges, "+", OperatorForm::Infix), 4);
    // The prefix key is 4096 + 43 = 4139. The last range starting before it is the infix pair
    // range, which ends at 0x0322, so the form alone makes the lookup miss.
    EXPECT_EQ(mathml_operator_category_in(ranges, "+", OperatorForm::Prefix), 0);
    EXPECT_EQ(mathml_operator_category_in(ranges, "!=", OperatorForm::Infix), 3);
    // "&&" is index 2 in the pair list, hence 0x0322, reached through the range's run of 1. "**"
    // is next at 0x0323 and falls just outside.
    EXPECT_EQ(mathml_operator_category_in(ranges, "&&", OperatorForm::Infix), 3);
    EXPECT_EQ(mathml_operator_category_in(ranges, "**", OperatorForm::Infix), 0);
    EXPECT_EQ(mathml_operator_category_in(ranges, utf8(0x2211), OperatorForm::Prefix), 11);
    EXPECT_EQ(mathml_operator_category_in(ranges, utf8(0x2213), OperatorForm::Prefix), 11);
    // One past the end of the run: U+2211 plus 2 is U+2213.
    EXPECT_EQ(mathml_operator_category_in(ranges, utf8(0x2214), OperatorForm::Prefix), 0);
    // Outside both blocks.
    EXPECT_EQ(mathml_operator_category_in(ranges, utf8(0x3000), OperatorForm::Prefix), 0);
}

// The generated dictionary: its committed size, sorted ranges of at most
// sixteen keys, and the entries the HTML target relies on.
TEST(MathmlDictionary, CommittedCountsAndOrder) {
    const auto ranges = mathml_operator_ranges();
    // The size and the key total below pin the generated table, so a regenerated dictionary with
    // other contents must update both numbers. A wrong size ends the test here.
    ASSERT_EQ(ranges.size(), 257u);
    std::size_t keys = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // The run counts the code points after the first, so a range with run 0 still holds one
        // key.
        keys += ranges[i].run + 1u;
        EXPECT_GE(ranges[i].category, 2);
        EXPECT_LE(ranges[i].category, 12);
        EXPECT_LE(ranges[i].run, 15);
        // Each range must start after the previous one ends. That gives both the order the binary
        // search relies on and the absence of overlaps.
        if (i > 0) EXPECT_GT(ranges[i].start, ranges[i - 1].start + ranges[i - 1].run);
    }
    EXPECT_EQ(keys, 746u);
}

// Goes through the real dictionary. The same character can differ by form: "+" is category 3 as
// infix with 4/18 em on both sides, but 5 as prefix with no spacing. "&&" also checks that the
// generated keys agree with the order of the pair list.
TEST(MathmlDictionary, KnownOperators) {
    struct Case {
        std::string text;
        OperatorForm form;
        std::uint8_t category;
    };
    const std::array<Case, 10> cases = {{
        {"+", OperatorForm::Infix, 3},
        {"+", OperatorForm::Prefix, 5},
        {"=", OperatorForm::Infix, 0},  // 5/18 both sides: the default
        {"(", OperatorForm::Prefix, 7},
        {")", OperatorForm::Postfix, 8},
        {utf8(0x2211), OperatorForm::Prefix, 11},
        {utf8(0x222B), OperatorForm::Prefix, 9},
        {utf8(0x2192), OperatorForm::Infix, 2},
        {"!", OperatorForm::Postfix, 6},
        {"&&", OperatorForm::Infix, 3},
    }};
    // A scoped enum has no stream output, so the form is printed as a number.
    for (const Case& c : cases)
        EXPECT_EQ(mathml_operator_category(c.text, c.form), c.category) << c.text << " " << int(c.form);
}

TEST(MathmlDictionary, InlineAxis) {
    EXPECT_TRUE(mathml_is_inline_axis(0x2192));  // rightwards arrow
    EXPECT_TRUE(mathml_is_inline_axis(0x23DF));  // bottom curly bracket
    // This one lies beyond the 16-bit table and is answered by a separate check.
    EXPECT_TRUE(mathml_is_inline_axis(0x1EEF0));
    EXPECT_FALSE(mathml_is_inline_axis(0x0028));  // parenthesis: block axis
    EXPECT_FALSE(mathml_is_inline_axis(0x2211));
}

TEST(MathmlOperators, LookupFallsBackOnlyWhenTheFormWasImplicit) {
    // "," has an entry only in infix form.
    EXPECT_EQ(mathml_operator_lookup(",", OperatorForm::Prefix, false), operator_category_record(14));
    // With an explicit form the miss stands, and the default record comes back.
    EXPECT_EQ(mathml_operator_lookup(",", OperatorForm::Prefix, true), operator_category_record(0));
    // U+2202 has its entry as prefix, the last form tried, so this passes through the whole
    // fallback order before reaching category 13.
    const OperatorRecord partial = mathml_operator_lookup(utf8(0x2202), OperatorForm::Infix, false);
    EXPECT_EQ(partial, operator_category_record(13));
    EXPECT_EQ(partial.lspace_18ths, 3);
    EXPECT_EQ(partial.rspace_18ths, 0);
    EXPECT_EQ(partial.form, 1);
    const OperatorRecord none = operator_category_record(0);
    EXPECT_DOUBLE_EQ(none.lspace_em(), 5.0 / 18.0);
    // The default record names no form, so a caller can tell it from an infix entry, whose form is
    // 0.
    EXPECT_EQ(none.form, kFormNone);
    EXPECT_EQ(operator_category_record(11).properties, kSymmetric | kLargeop | kMovablelimits);
    EXPECT_EQ(operator_category_record(8).properties, kStretchy | kSymmetric);
}

TEST(MathmlBrackets, PairsSingleCharactersAndRanges) {
    // Takes in both ends of some ranges, such as U+0028 and U+0029, as well as single-character
    // entries and inner members such as U+2309.
    for (char32_t c : {U'(', U')', U'[', U']', U'{', U'|', U'}', char32_t(0x2016), char32_t(0x2309),
                       char32_t(0x27EF), char32_t(0x2980), char32_t(0x2999), char32_t(0x29FD)}) {
        EXPECT_TRUE(mathml_operator_in_range_table(utf8(c))) << static_cast<std::uint32_t>(c);
    }
    // U+2017, U+2981 and U+29FE sit directly beside listed ranges, so a range widened by one would
    // show up here.
    for (char32_t c : {U'<', U'\\', char32_t(0x2017), char32_t(0x2981), char32_t(0x29FE)}) {
        EXPECT_FALSE(mathml_operator_in_range_table(utf8(c))) << static_cast<std::uint32_t>(c);
    }
    EXPECT_TRUE(mathml_operator_in_range_table("||"));   // U+0331
    EXPECT_FALSE(mathml_operator_in_range_table(">="));  // U+0330
    // Two brackets in a row are neither a listed pair nor a single character.
    EXPECT_FALSE(mathml_operator_in_range_table("(("));
    EXPECT_FALSE(mathml_operator_in_range_table(""));
}

TEST(MathmlItalics, SingleLettersAndTheListedSymbols) {
    // Takes the first and last letter of both Greek ranges, then some of the symbols listed one by
    // one.
    for (char32_t c : {U'a', U'Z', char32_t(0x0391), char32_t(0x03A9), char32_t(0x03B1), char32_t(0x03C9),
                       char32_t(0x0131), char32_t(0x0237), char32_t(0x03D5), char32_t(0x03F5),
                       char32_t(0x2202), char32_t(0x2207)}) {
        EXPECT_TRUE(mathml_is_italic_identifier(utf8(c))) << static_cast<std::uint32_t>(c);
    }
    // U+03A2 is the gap inside the capitals, U+03CA follows the last small letter, and U+03D2 and
    // U+2203 stand next to listed symbols.
    for (char32_t c : {U'1', U'_', char32_t(0x03A2), char32_t(0x03CA), char32_t(0x03D2), char32_t(0x2203)}) {
        EXPECT_FALSE(mathml_is_italic_identifier(utf8(c))) << static_cast<std::uint32_t>(c);
    }
    EXPECT_FALSE(mathml_is_italic_identifier("ab"));
    EXPECT_FALSE(mathml_is_italic_identifier(""));
}

TEST(HtmlAttributes, ElementListFirstThenGlobals) {
    // The first three entries are the globals, sorted by name as the binary search requires. The
    // two "type" entries differ in their docs, which shows which of them a lookup picked.
    const std::array<html::HtmlAttribute, 6> table = {{
        {"text", "class", "classes"},
        {"text", "id", "identifier"},
        {"text", "title", "advisory"},
        {"url", "href", "link target"},
        {"text", "type", "button type"},
        {"mime", "type", "link type"},
    }};
    // The indices must be ordered by the names they point at, because the search over them is
    // binary too: 3 is href and 5 is type.
    const std::array<std::uint8_t, 2> anchor = {3, 5};  // href, type (ordered by name)
    const std::array<std::uint8_t, 1> button = {4};
    // The element's list chooses between entries of the same name: the anchor reaches entry 5, and
    // the button below reaches entry 4.
    EXPECT_EQ(html::html_attribute_lookup_in(table, 3, anchor, "type")->docs, "link type");
    EXPECT_EQ(html::html_attribute_lookup_in(table, 3, button, "type")->docs, "button type");
    EXPECT_EQ(html::html_attribute_lookup_in(table, 3, anchor, "href")->docs, "link target");
    // "id" is missing from the anchor's own list, so the second search, over the first three
    // entries, finds it.
    EXPECT_EQ(html::html_attribute_lookup_in(table, 3, anchor, "id")->docs, "identifier");
    EXPECT_EQ(html::html_attribute_lookup_in(table, 3, {}, "title")->docs, "advisory");
    // Element-specific names are not global; prefixes are other names.
    EXPECT_EQ(html::html_attribute_lookup_in(table, 3, button, "href"), nullptr);
    // The lower bound for "i" is "id", so only the equality check after the search rejects it.
    // "titles" sorts after "title" and runs off the end of the globals.
    EXPECT_EQ(html::html_attribute_lookup_in(table, 3, {}, "i"), nullptr);
    EXPECT_EQ(html::html_attribute_lookup_in(table, 3, {}, "titles"), nullptr);
}

}  // namespace
