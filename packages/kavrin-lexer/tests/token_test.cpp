/*
 * Tests the lexer alone, without the stream that expands macros and resolves conditionals. A table
 * pins the exact tokens of short inputs, a walk over a mixed input checks that the position moves
 * forward up to the last byte, and a last test compares tokens built by hand.
 */
#include <gtest/gtest.h>

#include "support.hpp"

namespace {

using namespace kavrin_lexer::testing;

// One input and its full token list, trivia included, since `lex` filters nothing out.
struct Case {
    std::string input;
    Strings tokens;
};

TEST(TokenLexer, Table) {
    // A well-formed `\begin{...}` is one token whose text is the bare name, with trailing spaces
    // cut. If the name cannot be read, as with a leading space or a star in the middle, only
    // `\begin` becomes the error token and the rest is lexed as usual. A star joins
    // `\operatorname` but not `\frac`, and one right after `\iftrue` turns that into an ordinary
    // command. Dollars pair up from the left, so `$$$` is `$$` and then `$`.
    const Case cases[] = {
        {"a\\\\b", {"Word(a)", "NewLine(\\\\)", "Word(b)"}},
        {"\\", {"Cmd(\\)"}},
        {"\\ x", {"Cmd(\\)", "Whitespace( )", "Word(x)"}},
        {"x^{2}_i", {"Word(x)", "Caret(^)", "Left{", "Word(2)", "Right}", "Underscore(_)", "Word(i)"}},
        {"\\alpha2", {"Cmd(\\alpha)", "Word(2)"}},
        {"\\@foo", {"Cmd(\\@foo)"}},
        {"\\operatorname*{x}", {"Cmd(\\operatorname*)", "Left{", "Word(x)", "Right}"}},
        {"\\frac*", {"Cmd(\\frac)", "Asterisk(*)"}},
        {"\\begin {matrix }", {"Begin(matrix)"}},
        {"\\begin{ matrix}", {"ErrorBegin(\\begin)", "Left{", "Whitespace( )", "Word(matrix)", "Right}"}},
        {"\\begin{}", {"Begin()"}},
        {"\\begin %c\n{x}", {"Begin(x)"}},
        {"\\begin{a*b}", {"ErrorBegin(\\begin)", "Left{", "Word(a)", "Asterisk(*)", "Word(b)", "Right}"}},
        {"\\begin{align*}\\end{align*}", {"Begin(align*)", "End(align*)"}},
        {"\\end x", {"ErrorEnd(\\end)", "Whitespace( )", "Word(x)"}},
        {"\\begin{x", {"ErrorBegin(\\begin)", "Left{", "Word(x)"}},
        {"\\iftrue\\fi\\@ifstar\\else", {"If(\\iftrue)", "Fi(\\fi)", "If(\\@ifstar)", "Else(\\else)"}},
        {"\\Iftrue\\iftrue*", {"Cmd(\\Iftrue)", "Cmd(\\iftrue)", "Asterisk(*)"}},
        {"\\beginx\\fix\\left(\\right.",
         {"Cmd(\\beginx)", "Cmd(\\fix)", "LeftCmd(\\left)", "Left(", "RightCmd(\\right)", "Word(.)"}},
        {"\\(x\\]", {"BeginMath(\\()", "Word(x)", "EndMath(\\])"}},
        {"$$x$", {"Dollar($$)", "Word(x)", "Dollar($)"}},
        {"$$$", {"Dollar($$)", "Dollar($)"}},
        {"% note\r\nx", {"LineComment(% note)", "LineBreak(\r\n)", "Word(x)"}},
        {"%", {"LineComment(%)"}},
        {"a\xc2\xa0"
         "b\xe3\x80\x80"
         "c",
         {"Word(a)", "Whitespace(\xc2\xa0)", "Word(b)", "Whitespace(\xe3\x80\x80)", "Word(c)"}},
        {"\xce\xb1\xce\xb2", {"Word(\xce\xb1\xce\xb2)"}},
        {"x\xc2\xb2+\xce\xb1", {"Word(x\xc2\xb2+\xce\xb1)"}},
        {"\\\xc3\xa9x", {"Cmd(\\\xc3\xa9)", "Word(x)"}},
        {"\\,\\{\\%\\|\\1", {"Cmd(\\,)", "Cmd(\\{)", "Cmd(\\%)", "Cmd(\\|)", "Cmd(\\1)"}},
        {"a\u2028b", {"Word(a)", "Whitespace(\u2028)", "Word(b)"}},
        {"\r\n\n\r", {"LineBreak(\r\n\n\r)"}},
        {",~/&'\";#*@",
         {"Comma(,)", "Tilde(~)", "Slash(/)", "Ampersand(&)", "Apostrophe(')", "Ditto(\")", "Semicolon(;)",
          "Hash(#)", "Asterisk(*)", "AtSign(@)"}},
        {"", {}},
    };
    // A mismatch prints its input and the loop goes on, so one run shows all failing rows.
    for (const Case& c : cases) EXPECT_EQ(lex(c.input), c.tokens) << c.input;
}

TEST(TokenLexer, TokensCoverTheInputWithoutGaps) {
    const std::string input =
        "\\begin{pmatrix} a & b \\\\ %x\r\n \\end {pmatrix} \\operatorname*{f}\\iftrue\xce\xb1 $$";
    auto commands = kavrin_commands::default_commands();
    kavrin_lexer::TokenLexer lexer(input, commands);
    std::size_t pos = 0;
    // Positions are compared rather than text lengths, because the token for `\begin{pmatrix}`
    // carries only the name. The strict increase also rules out a token that consumes nothing.
    while (lexer.next_token()) {
        EXPECT_GT(lexer.position(), pos);
        pos = lexer.position();
    }
    // Ending exactly at the input's size shows that no tail was left unread.
    EXPECT_EQ(pos, input.size());
}

// These tokens are built without any text, so the brace kind or argument number alone decides
// whether two of the same kind are equal.
TEST(TokenLexer, EqualityIgnoresText) {
    using kavrin_lexer::Token;
    EXPECT_EQ(Token::left(kavrin_lexer::BraceKind::Curly), Token::left(kavrin_lexer::BraceKind::Curly));
    EXPECT_NE(Token::left(kavrin_lexer::BraceKind::Curly), Token::left(kavrin_lexer::BraceKind::Paren));
    EXPECT_NE(Token::macro_arg(1), Token::macro_arg(2));
}

}  // namespace
