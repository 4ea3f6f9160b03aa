// Match filters: where they let no match start, the regex engine finds
// none; what they cannot read they leave alone; they stay within their
// states and answer alike from several threads.
#include "match_filter.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "regex.hpp"

namespace {

using namespace platform_highlight::detail;

std::vector<std::uint32_t> starts_of(const MatchFilter& f, std::string_view text, std::size_t from = 0) {
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(f.starts(text, from, out));
    return out;
}

// The places where the engine finds a match starting.
std::vector<std::uint32_t> engine_starts(const Regex& re, std::string_view text) {
    Searcher s;
    Region r;
    std::vector<std::uint32_t> out;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (s.match_at(re.get(), text, at, r) == SearchOutcome::Found)
            out.push_back(static_cast<std::uint32_t>(at));
    }
    return out;
}

TEST(MatchFilter, LeavesOutNoPlaceWhereAMatchStarts) {
    struct Case {
        std::string_view pattern;
        std::string_view text;
        // Places the filter must leave out (it may leave out more).
        std::vector<std::uint32_t> excluded;
    };
    const Case cases[] = {
        {"abc", "xabcabd abc\n", {0, 4}},
        // Look-arounds and anchors as if they held.
        {"(?<!\\w)if\\b(?!=)", "if ifx=if\n", {}},
        {"^\\s*#\\s*define\\b", "  # define x\n#define\n", {}},
        {"\\Gab|\\Aab$|\\Bab\\z", "ab ab\nab", {}},
        // A look-ahead's text stands where what follows may match nothing.
        {"\\b\\w+(?=\\s*\\()", "f (x) g[y] h(", {6, 7}},
        {"(?=(?=a)\\w(?=\\s*[({]))", "ab( a{ b(", {0, 2, 3, 5, 6, 8}},
        // Atomic groups and possessive quantifiers as plain ones.
        {"(?>a+)b|c*+d|(?:xy)++z", "aab ccd xyxyz abd", {}},
        // Back-references and calls of groups match anything.
        {"(['\"]).*?\\1|(?<q>x)\\k<q>|(?<p>\\(\\g<p>?\\))", "'a' \"b' xx (()) ('", {}},
        // Lazy quantifiers, counted repeats past the copies written out.
        {"a{2}b|c{,2}d|e{3,}f|g{12}h|i{2,3}?j|k{2}?l|m{2}+n", "aab cd eeef ggggggggggggh iij l mmmmn b", {}},
        {"x{3}", "xx yxx xxx", {0, 1, 2}},
        // Unicode: classes take any character past ASCII, characters are
        // matched by their bytes.
        {"\\w+é|[^a-z]ß|\\p{Greek}+|\\x{e9}|\\u00DF|.\\s", "naïvé Éß αβγ é ß \u00a0x", {}},
        {"é", "eé e", {0, 2, 3, 4}},
        // Case-insensitive parts, ASCII letters folding both ways and past
        // ASCII ("K" for the Kelvin sign, "ss" for "ß").
        {"(?i)select\\s+[a-c]+|(?i:k)|(?i)ss", "SELECT AbC Sel x \u212a ß", {}},
        {"a(?i)b|c", "c aC ac", {0}},
        // Extended mode: spaces and comments between the parts.
        {"(?x) a \\  b # note\n [ ]c+ | d {2}", "a b cc dd a  b c", {}},
        {"(?x) a b", "a b ab", {0}},
    };
    for (const Case& c : cases) {
        const Regex re{std::string(c.pattern)};
        ASSERT_NE(re.get(), nullptr) << c.pattern;
        const MatchFilter* f = re.filter();
        ASSERT_NE(f, nullptr) << c.pattern;
        const std::vector<std::uint32_t> may = starts_of(*f, c.text);
        for (std::uint32_t at : engine_starts(re, c.text))
            EXPECT_TRUE(std::binary_search(may.begin(), may.end(), at)) << c.pattern << " at " << at;
        for (std::uint32_t at : c.excluded)
            EXPECT_FALSE(std::binary_search(may.begin(), may.end(), at)) << c.pattern << " at " << at;
        // Asked from a later place, the same places.
        const std::size_t from = c.text.size() / 2;
        std::vector<std::uint32_t> later;
        std::copy_if(may.begin(), may.end(), std::back_inserter(later),
                     [&](std::uint32_t p) { return p >= from; });
        EXPECT_EQ(starts_of(*f, c.text, from), later) << c.pattern;
    }
}

TEST(MatchFilter, NoneForWhatItDoesNotReadOrWhatMayMatchNothing) {
    const std::string_view patterns[] = {
        // Absence, conditions, a moved start, grapheme clusters, line breaks,
        // octal and control forms, options not followed.
        "(?~abc)",
        "(a)(?(1)b|c)",
        "a\\Kb",
        "\\X",
        "\\Ra",
        "\\07",
        "\\cA",
        "(?a)x",
        "(?u:x)",
        // Case-insensitive characters past ASCII, and classes that may
        // match several characters for one.
        "(?i)ß",
        "(?i)[\\w]",
        "(?i)\\p{L}",
        // A quantifier after a comment, an extended brace with spaces.
        "a(?#c)+",
        "(?x)a{ 2}",
        // Matches of nothing.
        "",
        "a*",
        "(?:x|)",
        "\\b",
        "(?!a)",
    };
    for (std::string_view p : patterns) EXPECT_EQ(MatchFilter::of(p), nullptr) << p;
}

TEST(MatchFilter, StopsAtItsStateLimit) {
    // Sixteen places to keep in mind: more sets of them than the limit.
    const auto f = MatchFilter::of("(?:[ab]{8}){2}a");
    ASSERT_NE(f, nullptr);
    std::string text;
    std::uint32_t x = 1;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        text += (x >> 16) & 1 ? 'a' : 'b';
    }
    std::vector<std::uint32_t> out;
    EXPECT_FALSE(f->starts(text, 0, out));
    EXPECT_EQ(f->states(), MatchFilter::kMaxStates);
    EXPECT_FALSE(f->starts(text, 0, out));
}

TEST(MatchFilter, SharedBetweenThreads) {
    const Regex re("(?<!\\w)(?:[A-Z_a-z]\\w*)\\s*(?=\\()");
    const MatchFilter* f = re.filter();
    ASSERT_NE(f, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) {
        std::string t = "x";
        t += std::to_string(i);
        t += " = f_";
        t += std::to_string(i * 31);
        t.append(static_cast<std::size_t>(i % 7), ' ');
        t += "(a, b)\n";
        texts.push_back(std::move(t));
    }
    std::vector<std::vector<std::vector<std::uint32_t>>> seen(4);
    std::vector<std::thread> threads;
    for (auto& out : seen) {
        threads.emplace_back([&] {
            for (const std::string& t : texts) {
                std::vector<std::uint32_t> s;
                f->starts(t, 0, s);
                out.push_back(s);
            }
        });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::vector<std::uint32_t>& may = seen[0][i];
        for (std::uint32_t at : engine_starts(re, texts[i]))
            EXPECT_TRUE(std::binary_search(may.begin(), may.end(), at)) << texts[i];
        for (const auto& s : seen) EXPECT_EQ(s[i], may);
    }
}

}  // namespace
