/*
 * Feeds short TeX inputs to the token stream and checks the tokens that come out, from an empty
 * input up to hundreds of repeated constructs. Two of the tests go through `read_stream`, which
 * drops trivia, so spaces are missing from their expected lists. The other two drive `peek`,
 * `bump` and `shorten_peeked` on a stream directly.
 */
#include <string>

#include <gtest/gtest.h>

#include "support.hpp"

namespace {

using namespace kavrin_lexer::testing;
using kavrin_lexer::TokenStream;

// Bumping at the end is allowed and leaves the stream at its end.
TEST(TokenStream, EmptyInput) {
    TokenStream stream("", kavrin_commands::default_commands());
    EXPECT_EQ(stream.peek(), nullptr);
    stream.bump();
    EXPECT_EQ(stream.peek(), nullptr);
}

TEST(TokenStream, Conditionals) {
    struct Case {
        std::string input;
        Strings tokens;
    };
    // A true conditional vanishes together with its else branch, while `\iffalse` and `\ifmorla`
    // keep their `If` and `Fi` tokens around the first branch. For `\iffalse a\else b\fi` the live
    // `b` comes after the `Fi`, outside the disabled part; for `\ifmorla` the else branch is
    // dropped.
    const Case cases[] = {
        {"\\iftrue x\\fi", {"Word(x)"}},
        {"\\iftrue x", {"Word(x)"}},
        {"\\iftrue A\\else B\\fi", {"Word(A)"}},
        {"\\iffalse a\\else b\\fi", {"If(\\iffalse)", "Word(a)", "Fi(\\fi)", "Word(b)"}},
        {"\\ifmorla a\\else b\\fi c", {"If(\\ifmorla)", "Word(a)", "Fi(\\fi)", "Word(c)"}},
        {"\\ifx A\\else B\\fi", {"If(\\ifx)", "Word(A)", "Else(\\else)", "Word(B)", "Fi(\\fi)"}},
        {"\\iftrue a\\else b\\ifx c\\else d\\fi e\\fi f", {"Word(a)", "Word(f)"}},
        {"\\else x\\fi", {"Else(\\else)", "Word(x)", "Fi(\\fi)"}},
        {"\\ifmorla a\\else b\\else c\\fi", {"If(\\ifmorla)", "Word(a)", "Word(c)", "Fi(\\fi)"}},
        {"\\iftrue a\\else b\\else c\\fi", {"Word(a)", "Word(c)"}},
        // Definitions in a skipped branch do nothing.
        {"\\iftrue\\else\\newcommand{\\x}{y}\\fi\\x", {"Cmd(\\x)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_stream(c.input), c.tokens) << c.input;
}

TEST(TokenStream, ShortenPeekedTakesWholeCharacters) {
    TokenStream stream("\xce\xb1\xce\xb2x y", kavrin_commands::default_commands());
    // The length is in bytes: each Greek letter takes two, so 2 removes the first letter and
    // leaves three bytes of the word.
    stream.shorten_peeked(2);
    ASSERT_TRUE(stream.peek());
    EXPECT_EQ(stream.peek()->text, "\xce\xb2x");
    // Taking all that is left of the word moves on to the next token instead of leaving an empty
    // one.
    stream.shorten_peeked(3);
    EXPECT_EQ(describe(*stream.peek()), "Whitespace( )");
}

// Every position of a long input behaves alike whether it falls at the start,
// inside or at the end of a batch; read in one piece or token by token.
TEST(TokenStream, BatchesReadLikeSingleTokens) {
    const std::string prefix = "\\newcommand{\\m}{q}";
    for (std::size_t n = 1; n <= 400; n += (n < 180 ? 1 : 7)) {
        for (const char* special : {"\\m", "\\iftrue z\\fi", "\\iffalse z\\fi"}) {
            std::string input = prefix;
            Strings expected;
            for (std::size_t i = 0; i < n; ++i) {
                // The separating space is trivia, so it adds nothing to `expected`; the definition
                // in `prefix` yields no token either.
                input += " ";
                input += special;
                if (std::string(special) == "\\m") {
                    expected.push_back("Word(q)");
                } else if (std::string(special) == "\\iftrue z\\fi") {
                    expected.push_back("Word(z)");
                } else {
                    expected.insert(expected.end(), {"If(\\iffalse)", "Word(z)", "Fi(\\fi)"});
                }
            }
            ASSERT_EQ(read_stream(input), expected) << n << " " << special;
        }
    }
}

}  // namespace
