#include "morla_library/text/smartquote.hpp"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using namespace morla_library::text::smartquote;

// Distinct marks so that every answer names its role.
const QuoteMarks kQuotes{"s(", "s)", "d(", "d)"};

// One straight quote of a paragraph: the character before it, and its kind.
struct Step {
    std::optional<char32_t> before;
    bool is_double;
    std::string_view expected;
};

void run(QuoteTracker& q, std::initializer_list<Step> steps) {
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(q.quote(s.before, kQuotes, s.is_double), s.expected) << "step " << i;
        ++i;
    }
}

constexpr bool D = true;
constexpr bool S = false;

TEST(SmartQuote, PrimesAfterNumbersUnlessClosingTheSameKind) {
    QuoteTracker q;
    run(q, {{U'5', D, kDoublePrime},
            {U'5', S, kPrime},
            {U'\u0663', D, kDoublePrime} /* Arabic-Indic 3 */,
            {U'\u2167', S, kPrime} /* Roman numeral eight */,
            {U'\u00BD', D, kDoublePrime} /* one half */});
    EXPECT_EQ(q.depth(), 0);

    run(q, {{U' ', D, "d("}, {U'5', D, "d)"}});
    EXPECT_EQ(q.depth(), 0);
}

TEST(SmartQuote, ApostrophesAfterLettersUnlessASingleIsOpen) {
    QuoteTracker q;
    run(q, {{U'n', S, kApostrophe}, {U'\u00E9', S, kApostrophe}, {U'\uFFFC', S, kApostrophe}});
    run(q, {{U' ', D, "d("}, {U'x', S, kApostrophe}});  // inside a double quote
    run(q, {{U' ', S, "s("}, {U'x', S, "s)"}});         // a single one is open: it closes
    EXPECT_EQ(q.depth(), 1);
}

TEST(SmartQuote, OpeningRules) {
    struct Case {
        const char* name;
        std::initializer_list<Step> steps;
        std::uint8_t depth;
    };
    const Case cases[] = {
        {"start of the paragraph", {{std::nullopt, D, "d("}}, 1},
        {"letter with nothing open", {{U'a', D, "d("}}, 1},
        {"bracket nests the same kind", {{U' ', D, "d("}, {U'(', D, "d("}}, 2},
        {"other kind nests", {{U' ', D, "d("}, {U'a', S, kApostrophe}, {U' ', S, "s("}}, 2},
        {"no-break space counts as white space", {{U'\u00A0', D, "d("}, {U'\u3000', D, "d("}}, 2},
        {"same kind after a letter closes", {{U' ', D, "d("}, {U'a', D, "d)"}}, 0},
        {"same kind after punctuation closes", {{U' ', S, "s("}, {U'.', S, "s)"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuoteTracker q;
        run(q, c.steps);
        EXPECT_EQ(q.depth(), c.depth);
    }
}

TEST(SmartQuote, NestedSingleInsideDouble) {
    QuoteTracker q;
    run(q, {{U' ', D, "d("}, {U' ', S, "s("}, {U'a', S, "s)"}, {U'a', D, "d)"}});
    EXPECT_EQ(q.depth(), 0);
    // Nothing is left open: the next double quote opens again.
    run(q, {{U'a', D, "d("}});
}

TEST(SmartQuote, RecordsKindsOutermostFirst) {
    QuoteTracker q;
    run(q, {{U' ', D, "d("}, {U' ', S, "s("}, {U'(', S, "s("}});
    ASSERT_EQ(q.depth(), 3);
    EXPECT_TRUE(q.is_double_at(0));
    EXPECT_FALSE(q.is_double_at(1));
    EXPECT_FALSE(q.is_double_at(2));
    run(q, {{U'x', S, "s)"}, {U'x', S, "s)"}, {U' ', D, "d("}});
    ASSERT_EQ(q.depth(), 2);
    EXPECT_TRUE(q.is_double_at(1));  // the bit of the closed single was cleared, then set again
}

// Openings past the recorded depth are returned but not recorded; closings
// are then decided against the deepest recorded quote.
TEST(SmartQuote, OpeningsBeyondTheRecordedDepthAreNotRecorded) {
    QuoteTracker q;
    for (int i = 0; i < QuoteTracker::kMaxDepth; ++i) {
        const bool dbl = i % 2 == 0;
        EXPECT_EQ(q.quote(U' ', kQuotes, dbl), dbl ? "d(" : "s(");
    }
    ASSERT_EQ(q.depth(), QuoteTracker::kMaxDepth);
    EXPECT_FALSE(q.is_double_at(QuoteTracker::kMaxDepth - 1));

    // A 33rd quote opens but leaves the stack alone; a double after a letter
    // then opens again too, since the 32nd open quote is a single one.
    EXPECT_EQ(q.quote(U' ', kQuotes, D), "d(");
    EXPECT_EQ(q.quote(U'x', kQuotes, D), "d(");
    EXPECT_EQ(q.depth(), QuoteTracker::kMaxDepth);

    // A single after a letter closes the 32nd, and the outer ones follow.
    for (int i = QuoteTracker::kMaxDepth - 1; i >= 0; --i) {
        const bool dbl = i % 2 == 0;
        EXPECT_EQ(q.quote(U'x', kQuotes, dbl), dbl ? "d)" : "s)") << i;
    }
    EXPECT_EQ(q.depth(), 0);
}

}  // namespace
