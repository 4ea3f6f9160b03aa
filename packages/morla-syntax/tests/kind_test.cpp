/*
 * Pins the syntax kinds from two sides: their numeric values at compile time, and their names and
 * classification at run time. The static assertions fix the numbers of selected kinds, and the
 * tests then walk the values from 0 up to kSyntaxKindCount through k(). That walk relies on the
 * kinds being numbered without gaps. The numbers 78 and 97 asserted for Not and As come back as
 * the bounds of the keyword range.
 */
#include "morla_syntax/kind.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using morla_syntax::kSyntaxKindCount;
using morla_syntax::SyntaxKind;
namespace kind = morla_syntax::kind;

SyntaxKind k(int i) { return static_cast<SyntaxKind>(i); }

// The numbers are an interface: the typed tree indexes a table by them.
static_assert(static_cast<int>(SyntaxKind::End) == 0);
static_assert(static_cast<int>(SyntaxKind::Markup) == 5);
static_assert(static_cast<int>(SyntaxKind::MathRoot) == 44);
// Not and As are the first and last keyword; inserting a kind between or before them shifts the
// range that is_keyword is tested against.
static_assert(static_cast<int>(SyntaxKind::Not) == 78);
static_assert(static_cast<int>(SyntaxKind::As) == 97);
static_assert(static_cast<int>(SyntaxKind::Code) == 98);
static_assert(static_cast<int>(SyntaxKind::Str) == 104);
static_assert(static_cast<int>(SyntaxKind::DestructAssignment) == 136);
static_assert(sizeof(SyntaxKind) == 1);

TEST(SyntaxKindTest, HumanNames) {
    const std::pair<SyntaxKind, const char*> cases[] = {
        {SyntaxKind::End, "end of tokens"},
        {SyntaxKind::Error, "syntax error"},
        {SyntaxKind::Parbreak, "paragraph break"},
        {SyntaxKind::Raw, "raw block"},
        {SyntaxKind::MathAlignPoint, "math alignment point"},
        {SyntaxKind::LeftParen, "opening paren"},
        {SyntaxKind::Comma, "comma"},
        {SyntaxKind::LtEq, "less-than or equal operator"},
        {SyntaxKind::HyphEq, "subtract-assign operator"},
        {SyntaxKind::And, "operator `and`"},
        {SyntaxKind::None, "`none`"},
        {SyntaxKind::Auto, "`auto`"},
        {SyntaxKind::Let, "keyword `let`"},
        {SyntaxKind::As, "keyword `as`"},
        {SyntaxKind::Parenthesized, "group"},
        {SyntaxKind::Conditional, "`if` expression"},
        {SyntaxKind::WhileLoop, "while-loop expression"},
        {SyntaxKind::DestructAssignment, "destructuring assignment expression"},
    };
    // The debug name is printed on a mismatch, since it identifies the kind even when its human
    // name is the wrong one.
    for (const auto& [kd, text] : cases) EXPECT_EQ(kind::name(kd), text) << kind::debug_name(kd);
}

TEST(SyntaxKindTest, EveryKindHasDistinctNames) {
    std::set<std::string> names, debug;
    for (int i = 0; i < static_cast<int>(kSyntaxKindCount); ++i) {
        EXPECT_FALSE(kind::name(k(i)).empty()) << i;
        names.insert(std::string(kind::name(k(i))));
        debug.insert(std::string(kind::debug_name(k(i))));
    }
    // A set drops duplicates, so two kinds sharing a name leave it one short of the count.
    EXPECT_EQ(names.size(), kSyntaxKindCount);
    EXPECT_EQ(debug.size(), kSyntaxKindCount);
    EXPECT_EQ(kind::debug_name(SyntaxKind::LineComment), "LineComment");
    EXPECT_EQ(kind::debug_name(SyntaxKind::MathShorthand), "MathShorthand");
    EXPECT_EQ(kind::debug_name(SyntaxKind::DestructAssignment), "DestructAssignment");
}

TEST(SyntaxKindTest, KeywordRangeAndTriviaSet) {
    for (int i = 0; i < static_cast<int>(kSyntaxKindCount); ++i) {
        // Both directions are checked: the 20 numbers from 78 to 97 must be keywords and the rest
        // must not.
        EXPECT_EQ(kind::is_keyword(k(i)), i >= 78 && i <= 97) << i;
        EXPECT_EQ(kind::is_trivia(k(i)), i == 2 || i == 3 || i == 4 || i == 7 || i == 9) << i;
    }
    EXPECT_TRUE(kind::is_keyword(SyntaxKind::None));
    EXPECT_FALSE(kind::is_keyword(SyntaxKind::Bool));
    EXPECT_FALSE(kind::is_keyword(SyntaxKind::Bang));
    EXPECT_FALSE(kind::is_trivia(SyntaxKind::Linebreak));
    EXPECT_FALSE(kind::is_trivia(SyntaxKind::Escape));
}

}  // namespace
