// Break opportunities, hyphenation and the two line breakers.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unicode/brkiter.h>
#include <unicode/parseerr.h>

#include "inline/plain_breaks.hpp"
#include "inline/segmenter_data.hpp"
#include "inline/segmenter_rules.hpp"
#include "inline/util.hpp"
#include "inline_test_support.hpp"
#include "morla_hyphen/hyphenate.hpp"

namespace inline_test {
namespace {

namespace il = morla_layout::inline_layout;
using il::Breakpoint;

std::string ops(std::string_view text, bool hyphenate = false, std::string lang = "en") {
    TestEngine te;
    Styled s(10);
    ml::text::text_set_hyphenate_property(s.styles, ml::foundations::smart::Smart<bool>::custom(hyphenate));
    ml::text::text_set_lang_property(s.styles, ml::text::lang::Lang::from_code(lang));
    s.chain = StyleChain(s.styles, nullptr);
    Children c;
    c.text(text, s.chain);
    Prepared p(te, c, s.chain);
    return opportunities(p.p);
}

TEST(InlineBreakOpportunities, EdgeCases) {
    struct Case {
        std::string_view text;
        std::string expected;
    };
    const Case cases[] = {
        {"", "0:M"},
        {"ab cd", "3:N 5:M"},
        {"ab\ncd", "3:M 5:M"},
        {"ab\n", "3:M"},
        {"ab\u2028cd", "5:M 7:M"},
        // Inside a link: before a letter that follows another class, between
        // two other characters, never after an opening bracket.
        {"https://a.b/c", "8:N 10:N 12:N 13:M"},
        {"see www.x//(y)", "4:N 8:N 10:N 11:N 14:M"},
        // A piece of 16 bytes or more may break after any character, the
        // link's last piece too.
        {"https://a/bcdefghijklmnopq/r",
         "8:N 10:N 11:N 12:N 13:N 14:N 15:N 16:N 17:N 18:N 19:N 20:N 21:N 22:N 23:N 24:N 25:N 26:N 27:N 28:M"},
        {"https://a/bcdefghijklmnopq",
         "8:N 10:N 11:N 12:N 13:N 14:N 15:N 16:N 17:N 18:N 19:N 20:N 21:N 22:N 23:N 24:N 25:N 26:M"},
        {"https://a/bcdefghijklmnop", "8:N 10:N 25:M"},
        // Thai breaks like letters without a dictionary.
        {"\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22 x", "22:N 23:M"},
    };
    for (const Case& c : cases) EXPECT_EQ(ops(c.text), c.expected) << c.text;
}

// The segmenters compiled at build time hold the rules the layout would
// compile from ICU's data now (so that they are the ones loaded), and break
// as those rules do.
TEST(InlineBreakOpportunities, CompiledSegmentersMatchTheirRules) {
    namespace rules = il::segmenter_rules;
    const std::span<const std::uint8_t> compiled[] = {il::segmenter_data::root_line_rules(),
                                                      il::segmenter_data::ja_line_rules()};
    const char16_t* samples[] = {
        u"Hello, world! (A test) \u201Cquoted\u201D 12.5% e.g. foo-bar",
        u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A \u0E42\u0E25\u0E01",
        u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002\u300C\u5F15\u7528\u300D\u30FC\u30AB\u30BF\u30AB\u30CA",
        u"a\u00ADb\u2014c\u00A0d\u200Be \U0001F600 f"};
    std::size_t i = 0;
    for (const rules::CompiledLocale& l : rules::kCompiledLocales) {
        SCOPED_TRACE(l.name);
        const auto text = rules::line_rules(icu::Locale(l.locale));
        ASSERT_TRUE(text.has_value());
        UErrorCode err = U_ZERO_ERROR;
        const std::span<const std::uint8_t> bin = compiled[i++];
        icu::RuleBasedBreakIterator loaded(bin.data(), static_cast<std::uint32_t>(bin.size()), err);
        ASSERT_TRUE(U_SUCCESS(err));
        EXPECT_TRUE(loaded.getRules() == *text);
        UParseError pe;
        icu::RuleBasedBreakIterator built(*text, pe, err);
        ASSERT_TRUE(U_SUCCESS(err));
        for (const char16_t* sample : samples) {
            const icu::UnicodeString str(sample);
            const auto walk = [&](icu::BreakIterator& it) {
                it.setText(str);
                std::vector<std::int32_t> out;
                for (std::int32_t b = it.first(); b != icu::BreakIterator::DONE; b = it.next())
                    out.push_back(b);
                return out;
            };
            EXPECT_EQ(walk(loaded), walk(built));
        }
    }
}

// Every plain text of up to five characters over the plain alphabet, then
// `count` random ones of up to 40 from `seed`.
void for_each_plain_text(std::uint32_t seed, int count,
                         const std::function<void(const std::string&)>& check) {
    const std::string alphabet = "aZ09 .,:;-";
    std::string text;
    const std::function<void(std::size_t)> all = [&](std::size_t depth) {
        if (il::is_plain_break_text(text)) check(text);
        if (depth == 0) return;
        for (const char c : alphabet) {
            text.push_back(c);
            all(depth - 1);
            text.pop_back();
        }
    };
    all(5);
    for (int n = 0; n < count; ++n) {
        text.clear();
        seed = seed * 1103515245u + 12345u;
        for (std::uint32_t len = (seed >> 16) % 40; len > 0; --len) {
            seed = seed * 1103515245u + 12345u;
            text.push_back(alphabet[(seed >> 16) % alphabet.size()]);
        }
        if (il::is_plain_break_text(text)) check(text);
    }
}
// The scan over plain text finds exactly the segmenter's boundaries: every
// text of up to five characters over the plain alphabet, and longer ones.
TEST(InlineBreakOpportunities, PlainTextScanMatchesTheSegmenter) {
    const std::span<const std::uint8_t> bin = il::segmenter_data::root_line_rules();
    UErrorCode err = U_ZERO_ERROR;
    icu::RuleBasedBreakIterator icu_it(bin.data(), static_cast<std::uint32_t>(bin.size()), err);
    ASSERT_TRUE(U_SUCCESS(err));
    const auto check = [&](const std::string& text) {
        ASSERT_TRUE(il::is_plain_break_text(text)) << text;
        // UTF-16 offsets equal the bytes of ASCII text; the iterator keeps a
        // reference to the string.
        const icu::UnicodeString u16 = icu::UnicodeString::fromUTF8(text);
        icu_it.setText(u16);
        std::vector<std::size_t> expected, scanned;
        for (std::int32_t b = icu_it.next(); b != icu::BreakIterator::DONE; b = icu_it.next())
            expected.push_back(static_cast<std::size_t>(b));
        for (std::size_t b = 0; b < text.size();) scanned.push_back(b = il::next_plain_break(text, b));
        ASSERT_EQ(scanned, expected) << '"' << text << '"';
    };
    for_each_plain_text(12345, 3000, check);
    for (const char* t : {"1.1. Heading 12", "Heading 499", "  lead and trail  ", "a  b   c", "12:30, 4.5; x",
                          "Chapter 3. The end.", "...", "   "})
        check(t);
    EXPECT_TRUE(il::is_plain_break_text("a-b"));
    EXPECT_FALSE(il::is_plain_break_text("a -b"));
    EXPECT_FALSE(il::is_plain_break_text("a .5"));
    EXPECT_FALSE(il::is_plain_break_text("a\nb"));
    EXPECT_FALSE(il::is_plain_break_text("www/x"));
    EXPECT_FALSE(il::is_plain_break_text("caf\xC3\xA9"));
}

// The word scan over plain text finds exactly the word segmenter's
// boundaries (the hyphenation step splits the text into words with it):
// every text of up to five characters over the plain alphabet, and longer
// ones, from every boundary.
TEST(InlineBreakOpportunities, PlainWordScanMatchesTheWordSegmenter) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> icu_it(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), err));
    ASSERT_TRUE(U_SUCCESS(err));
    const auto check = [&](const std::string& text) {
        const icu::UnicodeString u16 = icu::UnicodeString::fromUTF8(text);
        icu_it->setText(u16);
        std::vector<std::size_t> expected, scanned;
        for (std::int32_t b = icu_it->next(); b != icu::BreakIterator::DONE; b = icu_it->next())
            expected.push_back(static_cast<std::size_t>(b));
        for (std::size_t b = 0; b < text.size();) {
            // The word told of letters alone exactly when it is.
            bool letters = false;
            const std::size_t e = il::next_plain_word_break(text, b, letters);
            const std::string_view word = std::string_view(text).substr(b, e - b);
            ASSERT_EQ(letters, std::all_of(word.begin(), word.end(),
                                           [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }))
                << '"' << text << "\" from " << b;
            scanned.push_back(b = e);
        }
        ASSERT_EQ(scanned, expected) << '"' << text << '"';
        // From any boundary the next is the same as the segmenter's.
        for (std::size_t k = 0; k + 1 < expected.size(); ++k) {
            const std::int32_t from = static_cast<std::int32_t>(expected[k]);
            ASSERT_EQ(il::next_plain_word_break(text, expected[k]),
                      static_cast<std::size_t>(icu_it->following(from)))
                << '"' << text << "\" from " << from;
        }
    };
    for_each_plain_text(54321, 5000, check);
    for (const char* t : {"e.g. this: a.b.c 1.5, 2,000; x1y2 12:30", "Chapter 3. The end.", "a:b:c d.e."})
        check(t);
}

TEST(InlineBreakOpportunities, HyphenatesAlphabeticWordsOnly) {
    EXPECT_EQ(ops("hyphenation", true), "2:H2/9 6:H6/5 11:M");
    EXPECT_EQ(ops("hyphenation", false), "11:M");
    // A digit, or a language with a three-letter code, stops it.
    EXPECT_EQ(ops("hyphenation1", true), "12:M");
    EXPECT_EQ(ops("hyphenation", true, "eng"), "11:M");
    // German from a Latin-1 pattern file.
    EXPECT_NE(ops("Silbentrennung", true, "de").find(":H"), std::string::npos);
    // Letters at either end of the ASCII ranges, and a word with a letter
    // beyond ASCII, whose counts are of characters, not bytes.
    EXPECT_EQ(ops("organization", true), "2:H2/10 4:H4/8 6:H6/6 8:H8/4 12:M");
    EXPECT_EQ(ops("ZIGZAGGING", true), ops("zigzagging", true));
    EXPECT_EQ(ops("caract\xC3\xA9ristique", true, "fr"), "2:H2/13 5:H5/10 8:H7/8 11:H10/5 16:M");
}

// The offsets of the hyphen opportunities in a list as `ops` gives it
// ("2:H2/9 6:H6/5 11:M").
std::vector<std::uint32_t> hyphen_offsets(const std::string& list) {
    std::vector<std::uint32_t> out;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t colon = list.find(':', at);
        if (colon == std::string::npos) break;
        if (list[colon + 1] == 'H')
            out.push_back(static_cast<std::uint32_t>(std::stoul(list.substr(at, colon - at))));
        at = list.find(' ', colon);
        if (at == std::string::npos) break;
        ++at;
    }
    return out;
}

// A thread keeps its recent hyphenations: a word hyphenated again, in the
// same or another paragraph, another language or another case, breaks where
// the patterns break it afresh.
TEST(InlineBreakOpportunities, RecentHyphenationsMatchTheFreshOnes) {
    struct Case {
        std::string lang;
        std::string word;
    };
    const Case cases[] = {
        {"en", "hyphenation"},
        {"de", "hyphenation"},
        {"en", "Hyphenation"},
        {"de", "Silbentrennung"},
        {"en", "Silbentrennung"},
        {"en", "antidisestablishmentarianism"},
        {"en", "characteristically"},
        {"fr", "caract\xC3\xA9ristique"},
        {"en", "a"},
    };
    const auto hyphens = [](const std::string& lang, const std::string& text, std::size_t offset) {
        std::vector<std::uint32_t> out;
        std::vector<std::uint32_t> breaks = morla_hyphen::hyphenate(lang, text);
        for (std::uint32_t b : breaks) out.push_back(static_cast<std::uint32_t>(b + offset));
        return out;
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.lang + " " + c.word);
            EXPECT_EQ(hyphen_offsets(ops(c.word, true, c.lang)), hyphens(c.lang, c.word, 0));
            // The same word twice in one paragraph, the second after a space.
            std::vector<std::uint32_t> both = hyphens(c.lang, c.word, 0);
            for (std::uint32_t b : hyphens(c.lang, c.word, c.word.size() + 1)) both.push_back(b);
            EXPECT_EQ(hyphen_offsets(ops(c.word + " " + c.word, true, c.lang)), both);
        }
    }
}

// Words shorter than a language's fewest letters around a break are not
// looked up: every word from one byte under that length to two over it,
// of letters beyond ASCII too, breaks where the patterns break it afresh
// (and some word of exactly that length does break).
TEST(InlineBreakOpportunities, WordsAroundTheShortestBrokenLengthBreakAsThePatterns) {
    struct Case {
        std::string lang;
        std::string word;
    };
    const Case cases[] = {
        {"en", "hyphenation"},
        {"en", "table"},
        {"en", "pretty"},
        {"en", "ablest"},
        {"de", "Silbentrennung"},
        {"de", "Bauer"},
        {"fr", "caract\xC3\xA9ristique"},
        {"fr", "\xC3\xA9t\xC3\xA9s"},
        {"is", "akurey"},
        {"hu", "sz\xC3\xB3tag"},
    };
    bool broke_at_shortest = false;
    for (const Case& c : cases) {
        const std::optional<morla_hyphen::Language> lang = morla_hyphen::Language::of(c.lang);
        ASSERT_TRUE(lang.has_value()) << c.lang;
        const std::size_t shortest = lang->left_min() + lang->right_min();
        for (std::size_t n = shortest > 0 ? shortest - 1 : 0; n <= shortest + 2 && n <= c.word.size(); ++n) {
            // Whole characters only.
            if (n < c.word.size() && (static_cast<unsigned char>(c.word[n]) & 0xC0) == 0x80) continue;
            const std::string word = c.word.substr(0, n);
            if (word.empty()) continue;
            SCOPED_TRACE(c.lang + " " + word);
            const std::vector<std::uint32_t> breaks = morla_hyphen::hyphenate(c.lang, word);
            EXPECT_EQ(hyphen_offsets(ops(word + " x", true, c.lang)), breaks);
            if (n == shortest && !breaks.empty()) broke_at_shortest = true;
        }
    }
    EXPECT_TRUE(broke_at_shortest);
}

// In plain text every word of letters alone, as the word segmenter splits
// the text, is hyphenated where the patterns break it, and no other: words
// after spaces, beside separators and hyphen-minuses, of any length.
TEST(InlineBreakOpportunities, PlainTextHyphenatesItsWordsOfLetters) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), err));
    ASSERT_TRUE(U_SUCCESS(err));
    const char* const tokens[] = {
        "hyphenation", "table", "of", "pretty", "a", "co-operate", "well-known",        "e.g.", "x1y", "12,5",
        " ",           "   ",   ",",  ".",      ":", "-",          "Characteristically"};
    std::uint32_t seed = 2024;
    for (int n = 0; n < 400; ++n) {
        std::string text;
        for (int k = 0; k < 12; ++k) {
            seed = seed * 1103515245u + 12345u;
            text += tokens[(seed >> 16) % std::size(tokens)];
        }
        if (!il::is_plain_break_text(text)) continue;
        std::vector<std::uint32_t> want;
        const icu::UnicodeString u16 = icu::UnicodeString::fromUTF8(text);
        words->setText(u16);
        for (std::int32_t a = words->first(), b = words->next(); b != icu::BreakIterator::DONE;
             a = b, b = words->next()) {
            const std::string word = text.substr(a, b - a);
            if (!std::all_of(word.begin(), word.end(),
                             [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }))
                continue;
            for (std::uint32_t at : morla_hyphen::hyphenate("en", word)) want.push_back(a + at);
        }
        EXPECT_EQ(hyphen_offsets(ops(text, true)), want) << '"' << text << '"';
    }
}

TEST(InlineBreakOpportunities, HyphenCountsSaturate) {
    std::string word;
    for (int i = 0; i < 150; ++i) word += "pa";
    const std::string all = ops(word, true, "en");
    EXPECT_EQ(all.find("H256"), std::string::npos);
    EXPECT_NE(all.find("/255"), std::string::npos);
}

TEST(InlineHyphenator, PatternsOfSeveralLanguages) {
    EXPECT_EQ(morla_hyphen::hyphenate("en", "hyphenation"), (std::vector<std::uint32_t>{2, 6}));
    // Hungarian's non-standard points (ssz -> sz-sz) are left out: every
    // break lies inside the word and the word keeps its letters.
    const std::string hu = "asszonnyal";
    for (std::uint32_t b : morla_hyphen::hyphenate("hu", hu)) EXPECT_LT(b, hu.size());
    EXPECT_TRUE(morla_hyphen::Language::of("de").has_value());
    EXPECT_FALSE(morla_hyphen::Language::of("xx").has_value());
}

TEST(InlineSimpleBreaker, FirstFitAndOverfullWords) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text("aaa bbb ccc Supercalifragilisticexpialidocious ddd", s.chain);
    Prepared p(te, c, s.chain);
    const auto lines = il::linebreak_simple(te.engine, p.p, Abs::pt(60));
    ASSERT_GE(lines.size(), 3u);
    // The long word stands alone and overflows.
    bool alone = false;
    for (const auto& l : lines) {
        if (l.width > Abs::pt(60).to_raw()) {
            EXPECT_EQ(l.items.size(), 1u);
            alone = true;
        } else {
            EXPECT_LE(l.width, Abs::pt(60).to_raw() + 0.0001);
        }
    }
    EXPECT_TRUE(alone);
}

// First fit at its plainest: the line to every opportunity is built and
// tried. The simple breaker's shortcuts (estimated widths, paragraphs taken
// as one line) must give the very same lines.
std::vector<il::Line> plain_first_fit(TestEngine& te, const il::Preparation& p, double available) {
    std::vector<il::Line> lines;
    std::size_t start = 0, pending_end = 0;
    std::optional<il::Line> pending;
    const auto fits = [&](const il::Line& l) { return l.width <= available + 0.0001; };
    for (const auto& [end, bp] : il::opportunity_list(p)) {
        const auto build = [&, end = end, bp = bp] {
            return il::build_line(te.engine, p, start, end, bp, lines.empty() ? nullptr : &lines.back());
        };
        il::Line attempt = build();
        if (!fits(attempt) && pending) {
            lines.push_back(std::move(*pending));
            start = pending_end;
            pending.reset();
            attempt = build();
        }
        if (!bp.is_mandatory() && fits(attempt)) {
            pending = std::move(attempt);
            pending_end = end;
            continue;
        }
        lines.push_back(std::move(attempt));
        start = end;
        pending.reset();
    }
    if (pending) lines.push_back(std::move(*pending));
    return lines;
}

std::string line_text(const il::Line& line) {
    std::string out;
    for (const il::LineItem& li : line.items) out += std::string(il::inline_item_text(li.item())) + "|";
    return out;
}

// Paragraphs for comparing the breakers' shortcuts with their full walks.
constexpr std::string_view kBreakerTexts[] = {
    "",
    "one",
    "a short line",
    "line\nbreak inside",
    "a trailing break\n",
    "carriage\rreturn and\r\nboth",
    "vertical\x0B"
    "tab, form\x0C"
    "feed",
    "next\u0085line, separator\u2028and paragraph\u2029separator",
    "hyphenation of considerably longer words wrapping across several lines of text",
    "Supercalifragilisticexpialidocious",
    // Digits and separators alone end only at their end.
    "473.25",
    "12:30;4,5.000000000000000000000000000000",
    "\u6F22\u5B57\u300C\u6F22\u5B57\u300D\u3002Latin \u6F22\u5B57 words.",
};

// Calls `f(engine, preparation)` on `text` prepared hyphenated at 10pt.
// A hyphenated paragraph of `text` at `size_pt` in `family`; `style` sets
// what else its look has before the chain is made.
template <typename S, typename F>
void with_hyphenated_look(std::string_view text, const il::ParBase& base, double size_pt, const char* family,
                          S&& style, F&& f) {
    TestEngine te;
    Styled s(size_pt, family);
    ml::text::text_set_hyphenate_property(s.styles, ml::foundations::smart::Smart<bool>::custom(true));
    style(s.styles);
    s.chain = StyleChain(s.styles, nullptr);
    Children c;
    c.text(text, s.chain);
    Prepared p(te, c, s.chain, base);
    f(te, p);
}

template <typename F>
void with_hyphenated(std::string_view text, const il::ParBase& base, F&& f) {
    with_hyphenated_look(
        text, base, 10, "source serif 4", [](auto&) {}, f);
}

void expect_same_lines(const std::vector<il::Line>& got, const std::vector<il::Line>& want,
                       std::string_view text, double width_pt) {
    ASSERT_EQ(got.size(), want.size()) << text << " at " << width_pt;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(line_text(got[i]), line_text(want[i])) << text << " at " << width_pt;
        EXPECT_EQ(got[i].width, want[i].width) << text << " at " << width_pt;
        EXPECT_EQ(got[i].justify, want[i].justify) << text;
        EXPECT_EQ(got[i].dash, want[i].dash) << text;
    }
}

TEST(InlineSimpleBreaker, ShortcutsGiveTheLinesOfPlainFirstFit) {
    for (const std::string_view text : kBreakerTexts) {
        for (const double width_pt : {1000.0, 80.0, 1.0, std::numeric_limits<double>::infinity()}) {
            with_hyphenated(text, {}, [&](TestEngine& te, Prepared& p) {
                const auto got = il::linebreak_simple(te.engine, p.p, Abs::pt(width_pt));
                expect_same_lines(got, plain_first_fit(te, p.p, Abs::pt(width_pt).to_raw()), text, width_pt);
            });
        }
    }
}

// A mandatory break at any byte of a longer text ends its line, whatever
// plain text or other characters stand before it: the one-line shortcuts
// look for such breaks eight bytes at a time.
TEST(InlineSimpleBreaker, MandatoryBreaksAtAnyByteEndTheirLines) {
    const std::string_view breaks[] = {"\n", "\r", "\x0B", "\x0C", "\u0085", "\u2028", "\u2029"};
    const std::string_view before[] = {"a", "\xC3\xA9", "~"};
    for (const std::string_view br : breaks) {
        for (const std::string_view lead : before) {
            for (std::size_t k = 0; k < 26; ++k) {
                std::string text;
                while (text.size() < k) text += text.size() % 6 == 5 ? std::string(" ") : std::string(lead);
                text += br;
                text += "tail of the paragraph";
                for (const double width_pt : {std::numeric_limits<double>::infinity(), 1000.0}) {
                    with_hyphenated(text, {}, [&](TestEngine& te, Prepared& p) {
                        const auto got = il::linebreak_simple(te.engine, p.p, Abs::pt(width_pt));
                        EXPECT_EQ(got.size(), 2u) << text;
                        expect_same_lines(got, plain_first_fit(te, p.p, Abs::pt(width_pt).to_raw()), text,
                                          width_pt);
                        if (!std::isfinite(width_pt)) return;
                        const il::CostMetrics m = il::cost_metrics(p.config);
                        expect_same_lines(il::linebreak_optimized(te.engine, p.p, Abs::pt(width_pt), m), got,
                                          text, width_pt);
                    });
                }
            }
        }
    }
}

TEST(InlineOptimizedBreaker, HyphenPenalties) {
    il::InlineConfig config;
    config.font_size = Abs::pt(10);
    config.justify = true;
    const il::CostMetrics m = il::cost_metrics(config);
    EXPECT_EQ(m.hyphen_cost, 135.0);
    il::Line line;  // an empty line costs only its badness and penalty
    line.width = 100;
    const double avail = 100;
    const auto base = il::line_cost(config, m, avail, std::nullopt, line, Breakpoint::normal(), false);
    const auto five = il::line_cost(config, m, avail, std::nullopt, line, Breakpoint::hyphen(5, 8), false);
    const auto two = il::line_cost(config, m, avail, std::nullopt, line, Breakpoint::hyphen(2, 11), false);
    const double b = std::sqrt(base.cost);
    EXPECT_NEAR(std::sqrt(five.cost) - b, 135.0, 1e-9);
    EXPECT_NEAR(std::sqrt(two.cost) - b, 135.0 * 1.45, 1e-9);
    // Two dashed lines in a row pay once more.
    line.dash = il::Dash::Soft;
    const auto twice = il::line_cost(config, m, avail, il::Dash::Soft, line, Breakpoint::hyphen(5, 8), false);
    EXPECT_NEAR(std::sqrt(twice.cost) - b, 270.0, 1e-9);
    // A zero hyphenation cost makes both free.
    config.costs.hyphenation = ml::layout::Ratio(0);
    const il::CostMetrics free = il::cost_metrics(config);
    EXPECT_EQ(il::line_cost(config, free, avail, il::Dash::Soft, line, Breakpoint::hyphen(2, 2), false).cost,
              base.cost);
}

long peak_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Each glyph of a cluster counts the cluster's bytes in the approximate
// pass's totals by byte, and what runs past the run's end is cut back: a
// letter under 2,500 marks must not make bytes times glyphs of them (400
// MB). The lines are still the unbounded search's.
TEST(InlineOptimizedBreaker, ApproximatePassOnStackedMarksTakesMemoryByBytes) {
    TestEngine te;
    Styled s(10);
    std::string words;
    for (int i = 0; i < 60; ++i) words += "some words ";
    std::string text = words + "e";
    for (int i = 0; i < 2500; ++i) text += "\u0301";
    text += " " + words + "end.";
    Children c;
    c.text(text, s.chain);
    il::ParBase base;
    base.justify = true;
    Prepared p(te, c, s.chain, base);
    const il::CostMetrics m = il::cost_metrics(p.config);
    const long before = peak_kib();
    const double bound = il::linebreak_optimized_approximate(te.engine, p.p, Abs::pt(120), m);
    EXPECT_LT(peak_kib() - before, 64L << 10);
    const auto lines = il::linebreak_optimized_bounded(te.engine, p.p, Abs::pt(120), m, bound);
    const auto unbounded = il::linebreak_optimized_bounded(te.engine, p.p, Abs::pt(120), m,
                                                           std::numeric_limits<double>::infinity());
    ASSERT_EQ(lines.size(), unbounded.size());
    ASSERT_GT(lines.size(), 2u);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].width, unbounded[i].width) << i;
}

TEST(InlineOptimizedBreaker, TightBoundRerunsUnbounded) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text(
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore "
        "et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris.",
        s.chain);
    il::ParBase base;
    base.justify = true;
    Prepared p(te, c, s.chain, base);
    const il::CostMetrics m = il::cost_metrics(p.config);
    const double bound = il::linebreak_optimized_approximate(te.engine, p.p, Abs::pt(120), m);
    EXPECT_TRUE(std::isfinite(bound));
    const auto exact = il::linebreak_optimized_bounded(te.engine, p.p, Abs::pt(120), m, bound);
    const auto unbounded = il::linebreak_optimized_bounded(te.engine, p.p, Abs::pt(120), m,
                                                           std::numeric_limits<double>::infinity());
    const auto tight = il::linebreak_optimized_bounded(te.engine, p.p, Abs::pt(120), m, 0.0);
    ASSERT_EQ(exact.size(), unbounded.size());
    ASSERT_EQ(tight.size(), unbounded.size());
    for (std::size_t i = 0; i < tight.size(); ++i) {
        EXPECT_EQ(tight[i].width, unbounded[i].width);
        EXPECT_EQ(exact[i].width, unbounded[i].width);
    }
    // Every line but the last is justified.
    for (std::size_t i = 0; i + 1 < exact.size(); ++i) EXPECT_TRUE(exact[i].justify);
    EXPECT_FALSE(exact.back().justify);
}

// A paragraph that surely fits on one line skips both passes: it is the
// line the unbounded search chooses, justified or not, at widths where it
// fits with room, barely fits or does not fit.
TEST(InlineOptimizedBreaker, OneLineShortcutIsTheSearchsChoice) {
    for (const std::string_view text : kBreakerTexts) {
        for (const bool justify : {false, true}) {
            for (const double width_pt : {1000.0, 160.0, 80.0, 30.0, 1.0}) {
                il::ParBase base;
                base.justify = justify;
                with_hyphenated(text, base, [&](TestEngine& te, Prepared& p) {
                    const il::CostMetrics m = il::cost_metrics(p.config);
                    const Abs width = Abs::pt(width_pt);
                    expect_same_lines(il::linebreak_optimized(te.engine, p.p, width, m),
                                      il::linebreak_optimized_bounded(
                                          te.engine, p.p, width, m, std::numeric_limits<double>::infinity()),
                                      text, width_pt);
                });
            }
        }
    }
}

// The search with its bound, its window of entries and its pruning finds
// the lines of least total cost among all sequences of breaks (of which
// none spans a mandatory break).
TEST(InlineOptimizedBreaker, FindsTheLeastCostOfAllBreaks) {
    const std::string_view prose =
        "When typesetting moved to computers, the same problem returned in a new form. A program can "
        "consider the whole paragraph at once and choose the breaks that make all of its lines about "
        "equally full. It assigns every possible line a cost that grows quickly as its spaces depart "
        "from their natural width, adds a penalty for each hyphen and for a last line holding a single "
        "short word,\nand then searches for the sequence of breaks whose total cost is smallest.";
    for (const double width : {80.0, 119.0, 150.0, 200.0, 306.0}) {
        TestEngine te;
        Styled s(10);
        Children c;
        c.text(prose, s.chain);
        il::ParBase base;
        base.justify = true;
        Prepared p(te, c, s.chain, base);
        const il::CostMetrics m = il::cost_metrics(p.config);
        const double avail = Abs::pt(width).to_raw();
        const auto& all = il::opportunity_list(p.p);

        struct Best {
            double total = std::numeric_limits<double>::infinity();
            std::size_t pred = 0;
            std::optional<il::Line> line;
        };
        // best[k + 1]: the cheapest lines up to opportunity k; best[0] the start.
        std::vector<Best> best(all.size() + 1);
        best[0] = Best{0, 0, il::Line{}};
        const auto end_of = [&](std::size_t j) { return j == 0 ? std::size_t{0} : all[j - 1].first; };
        for (std::size_t k = 0; k < all.size(); ++k) {
            const auto [end, bp] = all[k];
            for (std::size_t j = k + 1; j-- > 0;) {
                if (j < k && all[j].second.is_mandatory()) break;
                if (!std::isfinite(best[j].total)) continue;
                const il::Line& before = *best[j].line;
                il::Line line = il::build_line(te.engine, p.p, end_of(j), end, bp,
                                               before.dash == il::Dash::Hard ? &before : nullptr);
                const il::LineCost lc = il::line_cost(p.config, m, avail, before.dash, line, bp, j == k);
                const double total = best[j].total + lc.cost;
                if (total < best[k + 1].total) best[k + 1] = Best{total, j, std::move(line)};
            }
        }
        std::vector<double> want;
        for (std::size_t k = all.size(); k != 0; k = best[k].pred) want.push_back(best[k].line->width);
        std::reverse(want.begin(), want.end());

        const double bound = il::linebreak_optimized_approximate(te.engine, p.p, Abs::pt(width), m);
        std::vector<double> got;
        for (const il::Line& l : il::linebreak_optimized_bounded(te.engine, p.p, Abs::pt(width), m, bound))
            got.push_back(l.width);
        EXPECT_EQ(got, want) << width;
    }
}

// The approximate pass at its plainest: running totals by byte, every
// start in the window weighed at every opportunity, then the exact costs of
// the chosen lines summed. The pass's shortcuts (totals kept on entries,
// starts skipped that cannot win) must give the very same bound.
double plain_approximate_bound(TestEngine& te, const il::Preparation& p, Abs width,
                               const il::CostMetrics& m) {
    struct Totals {
        double width = 0, stretch = 0, shrink = 0, justifiables = 0;
    };
    std::vector<Totals> by_byte(p.text.size() + 1);
    Totals run;
    std::size_t filled = 0;
    // Glyphs of one cluster share its bytes, so the sum of their ranges can
    // pass the text's end.
    const auto fill_to = [&](std::size_t to) {
        for (to = std::min(to, p.text.size()); filled < to; ++filled) by_byte[filled + 1] = run;
    };
    for (const il::PreparedItem& it : p.items) {
        if (const auto* t = std::get_if<il::ShapedText>(&it.item)) {
            for (std::size_t i = 0; i < t->kept_len(); ++i) {
                const il::ShapedGlyph& g = t->kept(i);
                const double sz = g.size.to_raw();
                const auto fin = [](double v) { return std::isfinite(v) ? v : 0.0; };
                run.width += g.width_raw();
                run.stretch += fin((g.adjustability.stretch_left + g.adjustability.stretch_right) * sz);
                run.shrink += fin((g.adjustability.shrink_left + g.adjustability.shrink_right) * sz);
                run.justifiables += g.is_justifiable ? 1.0 : 0.0;
                fill_to(filled + (g.range_end - g.range_start));
            }
        } else {
            run.width += il::inline_item_width(it.item);
            fill_to(filled + (it.end - it.start));
        }
        fill_to(it.end);
    }
    fill_to(p.text.size());
    const auto nz = [](double v) { return v != v ? 0.0 : v; };
    struct Entry {
        std::size_t pred = 0;
        double total = 0;
        std::size_t end = 0;
        Breakpoint bp = Breakpoint::mandatory();
        bool starts_at_previous = false;
    };
    std::vector<Entry> table{Entry{}};
    std::size_t active = 0, prev_end = 0;
    const double available = width.to_raw();
    for (const auto& [end, bp] : il::opportunity_list(p)) {
        std::size_t space = end;
        while (space > 0) {
            std::size_t cs = 0;
            if (!il::is_white_space(il::decode_before(p.text, space, &cs))) break;
            space = cs;
        }
        std::optional<Entry> best;
        for (std::size_t i = active; i < table.size(); ++i) {
            const Entry& e = table[i];
            const Totals& a = by_byte[e.end];
            const Totals& b = by_byte[std::max(space, e.end)];
            double w = b.width - a.width;
            if (bp.is_hyphen()) w += m.approx_hyphen_width;
            const double ratio =
                il::adjustment_ratio(*p.config, available, w, b.stretch - a.stretch, b.shrink - a.shrink,
                                     static_cast<std::size_t>(b.justifiables - a.justifiables));
            double badness = 0;
            if (ratio < m.min_approx_ratio)
                badness = 1000001;
            else if (bp.is_mandatory() && ratio >= 0)
                badness = 1;
            else
                badness = nz(100 * std::abs(ratio) * std::abs(ratio) * std::abs(ratio) + 1);
            double penalty = 0;
            if (bp.is_mandatory() && e.end == prev_end) penalty += m.runt_cost;
            if (bp.is_hyphen())
                penalty += m.hyphen_cost *
                           (1 + 0.15 * (std::max(5.0 - bp.before, 0.0) + std::max(5.0 - bp.after, 0.0)));
            if (bp.is_hyphen() && e.bp.is_hyphen()) penalty += m.hyphen_cost;
            const double c = nz(badness + penalty);
            const double cost = nz(c * c) + e.total;
            if (ratio < m.min_ratio && i == active) active = i + 1;
            if (!best || cost <= best->total) best = Entry{i, cost, end, bp, e.end == prev_end};
        }
        if (bp.is_mandatory()) active = table.size();
        if (best) table.push_back(*best);
        prev_end = end;
    }
    std::vector<std::size_t> chosen;
    for (std::size_t i = table.size() - 1; i != 0; i = table[i].pred) chosen.push_back(i);
    std::reverse(chosen.begin(), chosen.end());
    double bound = 0;
    std::vector<il::Line> lines;
    std::size_t start = 0;
    for (std::size_t idx : chosen) {
        const Entry& e = table[idx];
        const il::Line* previous = lines.empty() ? nullptr : &lines.back();
        il::Line line = il::build_line(te.engine, p, start, e.end, e.bp,
                                       previous && previous->dash == il::Dash::Hard ? previous : nullptr);
        const il::LineCost lc =
            il::line_cost(*p.config, m, available, previous ? previous->dash : std::optional<il::Dash>(),
                          line, e.bp, e.starts_at_previous);
        if (lc.ratio < m.min_ratio) return std::numeric_limits<double>::infinity();
        bound += lc.cost;
        lines.push_back(std::move(line));
        start = e.end;
    }
    return bound;
}

TEST(InlineOptimizedBreaker, ApproximatePassGivesThePlainPasssBound) {
    std::vector<std::string_view> texts(std::begin(kBreakerTexts), std::end(kBreakerTexts));
    texts.push_back(
        "When typesetting moved to computers, the same problem returned in a new form. A program can "
        "consider the whole paragraph at once and choose the breaks that make all of its lines about "
        "equally full, well-known state-of-the-art hyphenation \u00ADsoft\u00ADhyphens  two  spaces\n"
        "and then searches for the sequence of breaks whose total cost is smallest.");
    // Runs of clusters of several bytes (ligatures, accented letters, CJK),
    // with breaks inside them, and a mark that is a glyph of its own.
    texts.push_back(
        "The office staff of an affluent firm, efficient and difficult, fluffily offered waffles "
        "to officials: caf\u00E9 na\u00EFve \u00C5ngstr\u00F6m unaffiliated effortlessness");
    texts.push_back("\u6F22\u5B57\u300C\u6F22\u5B57\u300D\u3002\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57");
    texts.push_back("q\u0307uaint officers affix suffixes to difficult affidavits in offices afield");
    std::size_t finite = 0;
    for (const std::string_view text : texts) {
        for (const bool justify : {false, true}) {
            for (const double width_pt : {306.0, 150.0, 80.0, 30.0}) {
                il::ParBase base;
                base.justify = justify;
                with_hyphenated(text, base, [&](TestEngine& te, Prepared& p) {
                    const il::CostMetrics m = il::cost_metrics(p.config);
                    const double got =
                        il::linebreak_optimized_approximate(te.engine, p.p, Abs::pt(width_pt), m);
                    EXPECT_EQ(got, plain_approximate_bound(te, p.p, Abs::pt(width_pt), m))
                        << text << " at " << width_pt << (justify ? " justified" : "");
                    finite += std::isfinite(got);
                });
            }
        }
    }
    EXPECT_GT(finite, 20u);
}

// Whatever paragraph the thread broke before (a long one, one of no
// text), the pass gives the bound a fresh pass gives.
TEST(InlineOptimizedBreaker, ApproximatePassAfterALongerParagraphGivesThePlainPasssBound) {
    std::string long_text;
    for (int i = 0; i < 6; ++i)
        long_text +=
            "When typesetting moved to computers, a program could weigh the whole paragraph at once. ";
    std::vector<std::string_view> texts{long_text, "", "Short words, a few of them."};
    for (const std::string_view text : kBreakerTexts) {
        texts.push_back(long_text);
        texts.push_back(text);
    }
    for (const std::string_view text : texts) {
        il::ParBase base;
        base.justify = true;
        with_hyphenated(text, base, [&](TestEngine& te, Prepared& p) {
            const il::CostMetrics m = il::cost_metrics(p.config);
            EXPECT_EQ(il::linebreak_optimized_approximate(te.engine, p.p, Abs::pt(150), m),
                      plain_approximate_bound(te, p.p, Abs::pt(150), m))
                << text;
        });
    }
}

// The pass stops weighing the later starts of an opportunity once a loose
// line's badness alone exceeds the best cost: on awkward text, with glyphs
// narrowed below nothing and with penalties that reward, where that stop
// must not be taken, it still gives the plain pass's bound.
TEST(InlineOptimizedBreaker, ApproximatePassStopsOnlyWhereLaterStartsCannotWin) {
    const std::string_view texts[] = {
        "When typesetting moved to computers, the same problem returned in a new form. A program can "
        "consider the whole paragraph at once and choose the breaks that make all of its lines about "
        "equally full and then searches for the sequence of breaks whose total cost is smallest.",
        "no\u00A0break\u00A0spaces\u00A0everywhere and soft\u00ADhy\u00ADphens "
        "in\u00ADcom\u00ADpre\u00ADhen\u00ADsible "
        "words, hard-hyphen-ated ones\tand\ttabs\nwith a line break and "
        "Pneumonoultramicroscopicsilicovolcanoconiosis",
        "cafe\u0301 na\u0308ive combining marks, \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD right to "
        "left "
        "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 and emoji "
        "\U0001F600\U0001F44D\U0001F3FD in "
        "between \u6F22\u5B57\u300C\u6F22\u5B57\u300D\u3002 with CJK",
    };
    struct Look {
        double tracking_pt;
        double hyphen_cost;  // scales the paragraph's
        double runt_cost;
    };
    const Look looks[] = {{0, 1, 1}, {-6, 1, 1}, {-4, -1, 1}, {-3, -4, 1}, {0, 1, -1}, {0.5, 0, 0}};
    std::size_t finite = 0;
    for (const std::string_view text : texts) {
        for (const Look& look : looks) {
            for (const bool justify : {false, true}) {
                for (const double width_pt : {306.0, 134.0, 105.5, 67.5, 45.0}) {
                    il::ParBase base;
                    base.justify = justify;
                    const auto tracking = [&](auto& styles) {
                        ml::text::text_set_tracking_property(
                            styles, ml::layout::Length::from_abs(Abs::pt(look.tracking_pt)));
                    };
                    with_hyphenated_look(
                        text, base, 10, "source serif 4", tracking, [&](TestEngine& te, Prepared& p) {
                            il::CostMetrics m = il::cost_metrics(p.config);
                            m.hyphen_cost *= look.hyphen_cost;
                            m.runt_cost *= look.runt_cost;
                            const double got =
                                il::linebreak_optimized_approximate(te.engine, p.p, Abs::pt(width_pt), m);
                            EXPECT_EQ(got, plain_approximate_bound(te, p.p, Abs::pt(width_pt), m))
                                << text << " at " << width_pt << (justify ? " justified" : "") << " tracking "
                                << look.tracking_pt << " costs " << look.hyphen_cost << "/" << look.runt_cost;
                            finite += std::isfinite(got);
                        });
                }
            }
        }
    }
    EXPECT_GT(finite, 30u);
}

// A candidate line measured without building it must weigh exactly what the
// built line weighs, or the breakers would choose other lines.
TEST(InlineOptimizedBreaker, DirectMeasureEqualsBuiltLine) {
    struct Case {
        std::string_view text;
        bool justify;
        const char* lang;
    };
    const Case cases[] = {
        {"Typesetting AVAST waffle offices affluent fjords, To Wo Tr. well-known state-of-the-art "
         "hyphenation \u00ADsoft\u00ADhyphens  two  spaces\nnew line\u2028separated text\u200B here.",
         true, "en"},
        {"Silbentrennung ist schwierig, Donaudampfschifffahrt und Gr\u00F6\u00DFenordnung.", false, "de"},
        {"mi\u0119dzy-narodowy tekst z\u0142o\u017Cony, bardzo d\u0142ugie wyrazy.", true, "pl"},
        {"\u6F22\u5B57\u300C\u6F22\u5B57\u300D\u3002Latin \u6F22\u5B57 words.", true, "zh"},
    };
    for (const Case& k : cases) {
        TestEngine te;
        Styled s(10);
        ml::text::text_set_hyphenate_property(s.styles, ml::foundations::smart::Smart<bool>::custom(true));
        ml::text::text_set_lang_property(s.styles, ml::text::lang::Lang::from_code(k.lang));
        s.chain = StyleChain(s.styles, nullptr);
        Children c;
        c.text(k.text, s.chain);
        il::ParBase base;
        base.justify = k.justify;
        Prepared p(te, c, s.chain, base);
        std::vector<std::size_t> starts{0};
        for (const auto& [at, bp] : il::opportunity_list(p.p)) starts.push_back(at);
        std::size_t direct = 0;
        std::size_t reshaped_differs = 0;
        // The breakers keep one side for each end and measure it from many
        // starts: what it learns from the first must hold for the others,
        // whichever start comes first.
        for (const bool backwards : {false, true}) {
            for (const auto& [end, bp] : il::opportunity_list(p.p)) {
                const il::LineEndSide to = il::line_end_side(te.engine, p.p, end, bp);
                for (std::size_t n = 0; n < starts.size(); ++n) {
                    const std::size_t start = starts[backwards ? starts.size() - 1 - n : n];
                    if (end <= start) continue;
                    const auto m = il::measure_line_direct(te.engine, p.p, il::line_start_side(p.p, start), to,
                                                           std::nullopt);
                    if (!m) continue;
                    const il::LineMeasure built =
                        il::measure_line(il::build_line(te.engine, p.p, start, end, bp, nullptr));
                    const std::string at = std::string(k.text.substr(start, end - start));
                    EXPECT_EQ(m->width, built.width) << at << (backwards ? " backwards" : "");
                    EXPECT_EQ(m->stretch, built.stretch) << at;
                    EXPECT_EQ(m->shrink, built.shrink) << at;
                    EXPECT_EQ(m->justifiables, built.justifiables) << at;
                    // The run's own glyphs up to an unsafe cut, which the
                    // piece shaped again need not match (kerning or a
                    // ligature across the cut).
                    const il::LineStartSide from = il::line_start_side(p.p, start);
                    if (!to.safe && from.safe && to.text && !to.has_hyphen && to.ends.trim == end) {
                        const il::ShapedText& t = *to.text;
                        const std::size_t g0 = t.begin + t.kept_begin;
                        const std::size_t c = t.kept_lower_bound(to.ends.cut);
                        if (c > *from.safe && m->width != t.block->sum(g0 + *from.safe, g0 + c).width)
                            ++reshaped_differs;
                    }
                }
            }
        }
        for (std::size_t start : starts) {
            const il::LineStartSide from = il::line_start_side(p.p, start);
            for (const auto& [end, bp] : il::opportunity_list(p.p)) {
                if (end <= start) continue;
                for (const std::optional<il::Dash> dash :
                     {std::optional<il::Dash>(), std::optional(il::Dash::Soft)}) {
                    const auto m = il::measure_line_direct(te.engine, p.p, from,
                                                           il::line_end_side(te.engine, p.p, end, bp), dash);
                    if (!m) continue;
                    ++direct;
                    const il::LineMeasure built =
                        il::measure_line(il::build_line(te.engine, p.p, start, end, bp, nullptr));
                    const std::string at = std::string(k.text.substr(start, end - start));
                    EXPECT_EQ(m->width, built.width) << at;
                    EXPECT_EQ(m->stretch, built.stretch) << at;
                    EXPECT_EQ(m->shrink, built.shrink) << at;
                    EXPECT_EQ(m->justifiables, built.justifiables) << at;
                    EXPECT_EQ(m->justify, built.justify) << at;
                    EXPECT_EQ(m->dash, built.dash) << at;
                    EXPECT_FALSE(built.has_negative_width_items) << at;
                }
            }
        }
        EXPECT_GT(direct, 0u) << k.text;
        if (k.lang == std::string_view("en")) EXPECT_GT(reshaped_differs, 0u) << k.text;
    }
}

// A word's head before a hyphenation point measures the same in every
// paragraph of its size, font and language, and only there: paragraphs of
// the same words in other sizes and fonts, laid out one after another on
// one thread, each weigh their own lines.
TEST(InlineOptimizedBreaker, DirectMeasureOfRecurringWordHeads) {
    const std::string_view text =
        "Typesetting waffles affluently, efficient officials fjords. Typesetting waffles affluently, "
        "efficient officials fjords.";
    struct Look {
        double size_pt;
        const char* family;
        const char* lang;
    };
    const Look looks[] = {{10, "source serif 4", "en"},
                          {14, "source serif 4", "en"},
                          {10, "source sans 3", "en"},
                          {10, "source serif 4", "de"},
                          {10, "source serif 4", "en"}};
    std::size_t hyphen_ends = 0;
    for (const Look& look : looks) {
        il::ParBase base;
        base.justify = true;
        const auto lang = [&](auto& styles) {
            ml::text::text_set_lang_property(styles, ml::text::lang::Lang::from_code(look.lang));
        };
        with_hyphenated_look(text, base, look.size_pt, look.family, lang, [&](TestEngine& te, Prepared& p) {
            std::vector<std::size_t> starts{0};
            for (const auto& [at, bp] : il::opportunity_list(p.p)) starts.push_back(at);
            for (const auto& [end, bp] : il::opportunity_list(p.p)) {
                const il::LineEndSide to = il::line_end_side(te.engine, p.p, end, bp);
                hyphen_ends += bp.is_hyphen() && !to.safe;
                for (std::size_t start : starts) {
                    if (end <= start) continue;
                    const auto m = il::measure_line_direct(te.engine, p.p, il::line_start_side(p.p, start),
                                                           to, std::nullopt);
                    if (!m) continue;
                    const il::LineMeasure built =
                        il::measure_line(il::build_line(te.engine, p.p, start, end, bp, nullptr));
                    const std::string at = std::string(text.substr(start, end - start)) + " in " +
                                           look.family + " " + std::to_string(look.size_pt) + " " + look.lang;
                    EXPECT_EQ(m->width, built.width) << at;
                    EXPECT_EQ(m->stretch, built.stretch) << at;
                    EXPECT_EQ(m->shrink, built.shrink) << at;
                    EXPECT_EQ(m->justifiables, built.justifiables) << at;
                }
            }
        });
    }
    EXPECT_GT(hyphen_ends, 0u);
}

}  // namespace
}  // namespace inline_test
