// Lexer tests: token sequences per mode, errors and hints, raw text, and
// the exported text operations.
#include "morla_syntax/lexer.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_syntax/math_class.hpp"

namespace {

using morla_syntax::Lexer;
using morla_syntax::LexMode;
using morla_syntax::SyntaxKind;
using morla_syntax::SyntaxNode;
namespace lx = morla_syntax::lexer;
namespace nd = morla_syntax::node;
namespace kd = morla_syntax::kind;

// "Kind:text" for each token up to the end.
std::vector<std::string> tokens(std::string_view text, LexMode mode) {
    // The mode stays the same for the whole text, since the lexer does not switch by itself. That
    // is why `#x $y$` in markup gives Text for both `x` and `y`: changing to code or math is up to
    // the caller.
    Lexer lexer(text, mode);
    std::vector<std::string> out;
    for (;;) {
        auto [kind, node] = lexer.next();
        if (kind == SyntaxKind::End) break;
        // The full text is used so that a token with children, such as the MathFieldAccess `ab.c`,
        // prints its whole source.
        out.push_back(std::string(kd::debug_name(kind)) + ":" + nd::node_full_text(node).to_string());
    }
    return out;
}

// The node outlives the temporary lexer. Anything after the first token is ignored.
SyntaxNode first_node(std::string_view text, LexMode mode) { return Lexer(text, mode).next().second; }

// The message and hints of the single error (or warning) on a node.
std::vector<std::string> diagnostics(const SyntaxNode& node, bool warning = false) {
    auto errs = nd::node_errors(node);
    const auto& list = warning ? errs.warnings : errs.errors;
    std::vector<std::string> out;
    // Any other number of diagnostics gives a line with the count, so the comparison fails with a
    // readable message instead of reading a missing element.
    if (list.size() != 1) return {std::to_string(list.size()) + " diagnostics"};
    out.push_back(list[0].message.to_string());
    for (const auto& h : list[0].hints) out.push_back(h.text.to_string());
    return out;
}

// An input and its expected tokens in the "Kind:text" form of tokens(), without the final End.
struct Case {
    const char* input;
    std::vector<std::string> expected;
};

void check_cases(LexMode mode, const std::vector<Case>& cases) {
    // EXPECT rather than ASSERT, so one wrong case does not hide the others.
    for (const Case& c : cases) EXPECT_EQ(tokens(c.input, mode), c.expected) << "input: " << c.input;
}

// --- shared tests and trivia -------------------------------------------------

TEST(LexerTrivia, ShebangOnlyAtStartInEveryMode) {
    // The shebang runs up to the newline but does not include it, whichever mode is set.
    for (LexMode mode : {LexMode::Markup, LexMode::Code, LexMode::Math}) {
        EXPECT_EQ(tokens("#!x y\n", mode).front(), "Shebang:#!x y") << int(mode);
    }
    // Away from the start of the text the same characters are a hash followed by ordinary text.
    EXPECT_EQ(tokens("a #!x", LexMode::Markup),
              (std::vector<std::string>{"Text:a", "Space: ", "Hash:#", "Text:!x"}));
}

TEST(LexerTrivia, Comments) {
    check_cases(LexMode::Markup, {
                                     {"// hi\nx", {"LineComment:// hi", "Space:\n", "Text:x"}},
                                     {"/* a /* b */ c */x", {"BlockComment:/* a /* b */ c */", "Text:x"}},
                                     {"/*/ x", {"BlockComment:/*/ x"}},
                                     {"/* open", {"BlockComment:/* open"}},
                                     {"/**/", {"BlockComment:/**/"}},
                                 });
    check_cases(LexMode::Code, {{"1//x", {"Int:1", "LineComment://x"}}});
}

TEST(LexerTrivia, StrayBlockCommentEnd) {
    // Both characters go into one error token, so the slash is not lexed again as an operator.
    SyntaxNode n = first_node("*/", LexMode::Code);
    EXPECT_EQ(nd::node_kind(n), SyntaxKind::Error);
    EXPECT_EQ(diagnostics(n), (std::vector<std::string>{
                                  "unexpected end of block comment",
                                  "consider escaping the `*` with a backslash or opening the block comment "
                                  "with `/*`"}));
}

TEST(LexerTrivia, WhitespaceAndNewlineFlag) {
    // Two newlines make a Parbreak, and `\r\n` counts as one newline, so it takes `\r\n\r\n` to
    // get there. The line and paragraph separators U+2028 and U+2029 count as newlines too.
    check_cases(LexMode::Markup, {
                                     {"a\n\nb", {"Text:a", "Parbreak:\n\n", "Text:b"}},
                                     {"a\r\n\r\nb", {"Text:a", "Parbreak:\r\n\r\n", "Text:b"}},
                                     {"a\r\nb", {"Text:a", "Space:\r\n", "Text:b"}},
                                     {"a \t\n b", {"Text:a", "Space: \t\n ", "Text:b"}},
                                     {"a\u2028\u2029b", {"Text:a", "Parbreak:\u2028\u2029", "Text:b"}},
                                 });
    // Code has no paragraph breaks: two newlines are still a Space. The no-break space and the
    // ideographic space are whitespace here, whereas in markup a no-break space belongs to the
    // text.
    check_cases(LexMode::Code, {{"a\n\nb", {"Ident:a", "Space:\n\n", "Ident:b"}},
                                {"a\u00A0\u3000b", {"Ident:a", "Space:\u00A0\u3000", "Ident:b"}}});

    // The flag tells whether the token just lexed contained a newline, so it is set after the
    // whitespace and cleared again by the next token.
    Lexer lexer("a \nb c", LexMode::Markup);
    lexer.next();
    EXPECT_FALSE(lexer.newline());
    lexer.next();  // " \n"
    EXPECT_TRUE(lexer.newline());
    lexer.next();  // "b c" is one text
    EXPECT_FALSE(lexer.newline());
    EXPECT_EQ(lexer.next().first, SyntaxKind::End);
    // Asking again at the end is allowed and gives End once more.
    EXPECT_EQ(lexer.next().first, SyntaxKind::End);
}

TEST(LexerCore, CursorJumpAndMode) {
    Lexer lexer("ab #x", LexMode::Markup);
    // Byte 3 is the hash: `a`, `b` and the space come before it.
    lexer.jump(3);
    EXPECT_EQ(lexer.next().first, SyntaxKind::Hash);
    // A new mode takes effect from the next token, so `x` is now an Ident where markup would give
    // Text.
    lexer.set_mode(LexMode::Code);
    EXPECT_EQ(lexer.mode(), LexMode::Code);
    auto [kind, node] = lexer.next();
    EXPECT_EQ(kind, SyntaxKind::Ident);
    EXPECT_EQ(lexer.cursor(), 5u);
    // A copy lexes on independently (the parser peeks this way).
    Lexer copy = lexer;
    // The copy takes the mode along as well as the text: `ab` is an Ident because the original had
    // been set to code.
    copy.jump(0);
    EXPECT_EQ(copy.next().first, SyntaxKind::Ident);
    // The original is still at 5, the end of the text, although its copy went back to 0.
    EXPECT_EQ(lexer.next().first, SyntaxKind::End);

    // Jumps land on character boundaries within the text.
    Lexer wide("\u00e9x", LexMode::Code);
    // The accented letter takes bytes 0 and 1, so offset 1 lies inside it and is moved back to 0.
    wide.jump(1);
    EXPECT_EQ(wide.cursor(), 0u);
    // Past the end the cursor is held at the text size, here 3 bytes.
    wide.jump(99);
    EXPECT_EQ(wide.cursor(), 3u);
}

// A column is the number of characters between the last newline before the offset and the offset
// itself. It starts at 0, and the offset is in bytes.
TEST(LexerCore, Column) {
    EXPECT_EQ(Lexer::column("abc", 2), 2u);
    // The second line starts at byte 3, so offset 5 is column 2.
    EXPECT_EQ(Lexer::column("ab\ncd", 5), 2u);
    EXPECT_EQ(Lexer::column("ab\r\ncd", 4), 0u);
    // Four bytes, but two characters of two bytes each.
    EXPECT_EQ(Lexer::column("\u00e9\u00e9x", 4), 2u);
    // Inside a character: moved back to its start first.
    EXPECT_EQ(Lexer::column("\u00e9\u00e9x", 3), 1u);
    // U+2028 takes three bytes, so the new line starts at byte 4 and offset 6 is column 2.
    EXPECT_EQ(Lexer::column("a\u2028bc", 6), 2u);
    EXPECT_EQ(Lexer::column("a\u0085b", 4), 1u);
    // An offset past the end counts as the end.
    EXPECT_EQ(Lexer::column("abc", 99), 3u);
}

// --- markup ----------------------------------------------------------------

TEST(LexerMarkup, Tokens) {
    // Markers need a space or the end after them: `1. x` and `- x` start with EnumMarker and
    // ListMarker, while `1.x` and `+x` are text, and `-5` is a shorthand followed by text. Inside
    // a word `*` and `_` are text, as in `a*b`, but between Chinese characters `*` is a Star. The
    // number of an enum marker must fit in 64 unsigned bits: 18446744073709551615 does, and one
    // more makes the line plain text. A single space between words stays inside the Text, two
    // spaces split it.
    check_cases(LexMode::Markup,
                {
                    {"a b", {"Text:a b"}},
                    {"a  b", {"Text:a", "Space:  ", "Text:b"}},
                    {"a *b*", {"Text:a", "Space: ", "Star:*", "Text:b", "Star:*"}},
                    {"a*b", {"Text:a", "Text:*b"}},
                    {"a_b_", {"Text:a", "Text:_b", "Underscore:_"}},
                    {"\u4e2d*\u6587", {"Text:\u4e2d", "Star:*", "Text:\u6587"}},
                    {"1. x", {"EnumMarker:1.", "Space: ", "Text:x"}},
                    {"1.x", {"Text:1.x"}},
                    {"12 apples", {"Text:12 apples"}},
                    {"18446744073709551615. x", {"EnumMarker:18446744073709551615.", "Space: ", "Text:x"}},
                    {"18446744073709551616. x", {"Text:18446744073709551616. x"}},
                    {"+ x", {"EnumMarker:+", "Space: ", "Text:x"}},
                    {"+x", {"Text:+x"}},
                    {"-5", {"Shorthand:-", "Text:5"}},
                    {"- x", {"ListMarker:-", "Space: ", "Text:x"}},
                    {"-", {"ListMarker:-"}},
                    {"x-y", {"Text:x-y"}},
                    {"a--b", {"Text:a", "Shorthand:--", "Text:b"}},
                    {"---", {"Shorthand:---"}},
                    {"-?", {"Shorthand:-?"}},
                    {"...", {"Shorthand:..."}},
                    {"a.b..", {"Text:a.b.."}},
                    {"x...", {"Text:x", "Shorthand:..."}},
                    {"/ Term", {"TermMarker:/", "Space: ", "Text:Term"}},
                    {"a/b", {"Text:a/b"}},
                    {"== Title", {"HeadingMarker:==", "Space: ", "Text:Title"}},
                    {"=//", {"HeadingMarker:=", "LineComment://"}},
                    {"==x", {"Text:==x"}},
                    {"~", {"Shorthand:~"}},
                    {"'\"", {"SmartQuote:'", "SmartQuote:\""}},
                    {"#x $y$", {"Hash:#", "Text:x", "Space: ", "Dollar:$", "Text:y", "Dollar:$"}},
                    {"[a]", {"LeftBracket:[", "Text:a", "RightBracket:]"}},
                    {"a: b", {"Text:a", "Colon::", "Space: ", "Text:b"}},
                    {"<a.b:c>", {"Label:<a.b:c>"}},
                    {"< a", {"Text:< a"}},
                    {"a > b", {"Text:a", "Space: ", "Text:> b"}},
                    {"@sec.intro.", {"RefMarker:@sec.intro", "Text:."}},
                    {"@a:b:", {"RefMarker:@a:b", "Colon::"}},
                    {"mail@ x", {"Text:mail@ x"}},
                    {"a@b", {"Text:a", "RefMarker:@b"}},
                    {"hello hat", {"Text:hello hat"}},
                    {"see https://x.org/a_(b). Yes", {"Text:see ", "Link:https://x.org/a_(b)", "Text:. Yes"}},
                    {"http://", {"Link:http://"}},
                    {"http://a)b", {"Link:http://a", "Text:)b"}},
                    {"(http://a(b]c", {"Text:(", "Link:http://a(b", "RightBracket:]", "Text:c"}},
                    {"\u00A0x", {"Text:\u00A0x"}},
                    {"a\u2003b", {"Text:a", "Text:\u2003b"}},
                    {"caf\u00e9 na\u00efve", {"Text:caf\u00e9 na\u00efve"}},
                });
}

TEST(LexerMarkup, Escapes) {
    // A backslash at the end of the text or before whitespace is a Linebreak and leaves the
    // whitespace to the next token. Before another character it escapes that whole character, so
    // the accented letter is taken with both of its bytes. Hex digits may be in either case.
    check_cases(LexMode::Markup, {
                                     {"\\u{1F600}", {"Escape:\\u{1F600}"}},
                                     {"\\u{1f600}x", {"Escape:\\u{1f600}", "Text:x"}},
                                     {"\\#", {"Escape:\\#"}},
                                     {"\\\u00e9", {"Escape:\\\u00e9"}},
                                     {"\\", {"Linebreak:\\"}},
                                     {"a\\ b", {"Text:a", "Linebreak:\\", "Space: ", "Text:b"}},
                                     {"\\\n", {"Linebreak:\\", "Space:\n"}},
                                 });
    struct ErrCase {
        const char* input;
        const char* text;
        const char* message;
    };
    for (const ErrCase& c : std::vector<ErrCase>{
             {"\\u{D800}", "\\u{D800}", "invalid Unicode codepoint: D800"},
             {"\\u{}", "\\u{}", "invalid Unicode codepoint: "},
             {"\\u{110000}", "\\u{110000}", "invalid Unicode codepoint: 110000"},
             {"\\u{12g}", "\\u{12g}", "invalid Unicode codepoint: 12g"},
             {"\\u{FFFFFFFFF}", "\\u{FFFFFFFFF}", "invalid Unicode codepoint: FFFFFFFFF"},
             {"\\u{41", "\\u{41", "unclosed Unicode escape sequence"},
             {"\\u{41 }", "\\u{41", "unclosed Unicode escape sequence"},
         }) {
        SyntaxNode n = first_node(c.input, LexMode::Markup);
        EXPECT_EQ(nd::node_kind(n), SyntaxKind::Error) << c.input;
        EXPECT_EQ(nd::node_text(n), c.text) << c.input;
        // Comparing with a list of one string also checks that no hint is attached.
        EXPECT_EQ(diagnostics(n), std::vector<std::string>{c.message}) << c.input;
    }
}

TEST(LexerMarkup, Errors) {
    SyntaxNode label = first_node("<a", LexMode::Markup);
    EXPECT_EQ(nd::node_text(label), "<a");
    EXPECT_EQ(diagnostics(label), std::vector<std::string>{"unclosed label"});

    // The error ends at the space like a link would, so the text after it is lexed normally.
    EXPECT_EQ(tokens("http://a(b c", LexMode::Markup),
              (std::vector<std::string>{"Error:http://a(b", "Space: ", "Text:c"}));
    EXPECT_EQ(diagnostics(first_node("http://a(b", LexMode::Markup)),
              std::vector<std::string>{
                  "automatic links cannot contain unbalanced brackets, use the `link` function instead"});
}

TEST(LexerText, LinkPrefix) {
    struct P {
        const char* text;
        std::size_t len;
        bool balanced;
    };
    // The length is that of the link at the start of the text. Trailing punctuation is cut off:
    // `x.org/(a).` has 10 bytes and gives 9, and `...` gives 0. A closing bracket that does not
    // fit the last open one ends the link, and the result still counts as balanced, as in `(a]b`.
    // It is unbalanced when the link runs out with a bracket open, as in `x.org/(a`. A space or a
    // character outside ASCII also ends it.
    for (const P& p : std::vector<P>{
             {"x.org/(a).", 9, true},
             {"x.org/(a", 8, false},
             {"x)y", 1, true},
             {"(a]b", 2, true},
             {"a[b(c)]d!?", 8, true},
             {"", 0, true},
             {"...", 0, true},
             {"a b", 1, true},
             {"a\u00e9", 1, true},
         }) {
        auto r = lx::link_prefix(p.text);
        EXPECT_EQ(r.len, p.len) << p.text;
        EXPECT_EQ(r.balanced, p.balanced) << p.text;
    }
}

TEST(LexerText, SplitNewlines) {
    using V = std::vector<std::string_view>;
    // There is one piece more than there are newlines, so a final newline gives an empty last
    // piece and an empty text gives one empty piece.
    EXPECT_EQ(lx::split_newlines("a\r\nb\n"), (V{"a", "b", ""}));
    EXPECT_EQ(lx::split_newlines(""), (V{""}));
    // The first `\r` stands alone and the second belongs to `\r\n`: two newlines, three empty
    // pieces.
    EXPECT_EQ(lx::split_newlines("\r\r\n"), (V{"", "", ""}));
    // The literal is split because a hex escape takes as many hex digits as follow, and `d` would
    // be read as part of `\x0B`. Four different newlines give five pieces.
    EXPECT_EQ(lx::split_newlines("a\u0085b\u2029c\x0B"
                                 "d\x0C"),
              (V{"a", "b", "c", "d", ""}));
    // U+2027 shares its first two UTF-8 bytes with U+2028 and differs in the third, so a check on
    // the leading bytes alone would split here.
    EXPECT_EQ(lx::split_newlines("\u00e9\u2027x"), (V{"\u00e9\u2027x"}));
}

TEST(LexerText, CharacterClasses) {
    EXPECT_TRUE(lx::is_ident("a"));
    EXPECT_TRUE(lx::is_ident("_a-b1"));
    EXPECT_TRUE(lx::is_ident("\u00e9t\u00e9"));
    EXPECT_FALSE(lx::is_ident(""));
    // A hyphen or a digit may continue an identifier but not start one, as `_a-b1` above shows.
    EXPECT_FALSE(lx::is_ident("-a"));
    EXPECT_FALSE(lx::is_ident("1a"));
    EXPECT_FALSE(lx::is_ident("a.b"));
    for (char32_t c : {0x0A, 0x0B, 0x0C, 0x0D, 0x85, 0x2028, 0x2029})
        EXPECT_TRUE(lx::is_newline(c)) << int(c);
    // Whitespace that is not a newline, and U+2027, the direct neighbour of the line separator.
    for (char32_t c : {0x09, 0x20, 0xA0, 0x2027}) EXPECT_FALSE(lx::is_newline(c)) << int(c);
    EXPECT_TRUE(lx::is_id_start(U'_'));
    EXPECT_TRUE(lx::is_id_start(U'\u03b1'));
    EXPECT_FALSE(lx::is_id_start(U'-'));
    EXPECT_FALSE(lx::is_id_start(U'1'));
    EXPECT_TRUE(lx::is_id_continue(U'-'));
    EXPECT_TRUE(lx::is_id_continue(U'\u0301'));
    // Without this `x_1` in math would not split into a base, an underscore and a subscript.
    EXPECT_FALSE(lx::is_math_id_continue(U'_'));
    EXPECT_FALSE(lx::is_math_id_start(U'_'));
    // What counts as space depends on the mode: the no-break space does in code but not in markup,
    // where it has to survive as text.
    EXPECT_TRUE(lx::is_space(U'\u00A0', LexMode::Code));
    EXPECT_FALSE(lx::is_space(U'\u00A0', LexMode::Markup));
    EXPECT_TRUE(lx::is_space(U'\u2028', LexMode::Markup));
}

// --- code --------------------------------------------------------------------

TEST(LexerCode, Tokens) {
    // The longest operator wins, so `...` is Dots and then Dot. The minus sign U+2212 works like
    // the hyphen, also before `=`. Directly after a dot a keyword is a plain Ident, which allows
    // fields such as `x.let`, but after `..` it stays a keyword, as in `1..in`. In strings a
    // backslash takes the next character with it: an escaped quote does not close the string,
    // while a quote after two backslashes does.
    check_cases(
        LexMode::Code,
        {
            {"(a, b)", {"LeftParen:(", "Ident:a", "Comma:,", "Space: ", "Ident:b", "RightParen:)"}},
            {"[]{};:$",
             {"LeftBracket:[", "RightBracket:]", "LeftBrace:{", "RightBrace:}", "Semicolon:;",
              "Colon::", "Dollar:$"}},
            {"+ += - -= \u2212 \u2212= * *= / /=",
             {"Plus:+", "Space: ", "PlusEq:+=", "Space: ", "Minus:-", "Space: ", "HyphEq:-=", "Space: ",
              "Minus:\u2212", "Space: ", "HyphEq:\u2212=", "Space: ", "Star:*",
              "Space: ", "StarEq:*=", "Space: ", "Slash:/", "Space: ", "SlashEq:/="}},
            {"= == => != < <= > >=",
             {"Eq:=", "Space: ", "EqEq:==", "Space: ", "Arrow:=>", "Space: ", "ExclEq:!=", "Space: ", "Lt:<",
              "Space: ", "LtEq:<=", "Space: ", "Gt:>", "Space: ", "GtEq:>="}},
            {"<lbl> <a", {"Label:<lbl>", "Space: ", "Error:<a"}},
            {". .. ...", {"Dot:.", "Space: ", "Dots:..", "Space: ", "Dots:..", "Dot:."}},
            {"let x = none", {"Let:let", "Space: ", "Ident:x", "Space: ", "Eq:=", "Space: ", "None:none"}},
            {"true false auto", {"Bool:true", "Space: ", "Bool:false", "Space: ", "Auto:auto"}},
            {"_ _a a-b", {"Underscore:_", "Space: ", "Ident:_a", "Space: ", "Ident:a-b"}},
            {"x.let", {"Ident:x", "Dot:.", "Ident:let"}},
            {"x.if", {"Ident:x", "Dot:.", "Ident:if"}},
            {"@set", {"Error:@", "Ident:set"}},
            {"1..in", {"Int:1", "Dots:..", "In:in"}},
            {"not and or in as",
             {"Not:not", "Space: ", "And:and", "Space: ", "Or:or", "Space: ", "In:in", "Space: ", "As:as"}},
            {"\u00e9t\u00e9", {"Ident:\u00e9t\u00e9"}},
            {"\"a\\\"b\" x", {"Str:\"a\\\"b\"", "Space: ", "Ident:x"}},
            {"\"a\\\\\" x", {"Str:\"a\\\\\"", "Space: ", "Ident:x"}},
            {"\"a\\\"", {"Error:\"a\\\""}},
        });
}

TEST(LexerCode, Numbers) {
    // `1.` is a Float, but the dot is left alone when another dot or an identifier follows, so
    // `1..3` is a range and `1.x` a field access. The `e` in `1em` belongs to the unit, while in
    // `1e5` it starts an exponent. 9223372036854775807 is the largest signed 64-bit integer; one
    // more becomes a Float instead of an error.
    check_cases(LexMode::Code,
                {
                    {"1pt 2.5em 50% 90deg 1fr 3in 4mm 5cm 6rad",
                     {"Numeric:1pt", "Space: ", "Numeric:2.5em", "Space: ", "Numeric:50%",
                      "Space: ", "Numeric:90deg", "Space: ", "Numeric:1fr", "Space: ", "Numeric:3in",
                      "Space: ", "Numeric:4mm", "Space: ", "Numeric:5cm", "Space: ", "Numeric:6rad"}},
                    {"1e5 .5 1.5e-3 2E+2 1.",
                     {"Float:1e5", "Space: ", "Float:.5", "Space: ", "Float:1.5e-3", "Space: ", "Float:2E+2",
                      "Space: ", "Float:1."}},
                    {"1em", {"Numeric:1em"}},
                    {"9223372036854775807", {"Int:9223372036854775807"}},
                    {"9223372036854775808", {"Float:9223372036854775808"}},
                    {"0xff 0xFF 0o17 0b101",
                     {"Int:0xff", "Space: ", "Int:0xFF", "Space: ", "Int:0o17", "Space: ", "Int:0b101"}},
                    {"1..3", {"Int:1", "Dots:..", "Int:3"}},
                    {"1.x", {"Int:1", "Dot:.", "Ident:x"}},
                    {"1.5.x", {"Float:1.5", "Dot:.", "Ident:x"}},
                    {".5pt", {"Numeric:.5pt"}},
                });
    struct ErrCase {
        const char* input;
        std::vector<std::string> diagnostics;
    };
    // Several problems share one error: `1ex` reports the broken exponent first and adds the
    // suffix as a hint. A good unit on a number with a base gets a decimal suggestion, so `0b10pt`
    // gives `2pt` and `0xff%` gives `255%`; with the unknown unit `px` the hint names the suffix
    // instead. The base prefix must be lower case, which makes `XFF` a suffix of 0. A hexadecimal
    // number above the signed 64-bit range is an error and does not fall back to Float.
    for (const ErrCase& c : std::vector<ErrCase>{
             {"1px", {"invalid number suffix: `px`"}},
             {"1e", {"invalid floating point number: `1e`"}},
             {"1ex", {"invalid floating point number: `1e`", "invalid number suffix: `x`"}},
             {"0XFF", {"invalid number suffix: `XFF`"}},
             {"0b", {"expected a binary number"}},
             {"0o", {"expected an octal number"}},
             {"0x", {"expected a hexadecimal number"}},
             {"0b102", {"invalid binary number: `0b102`"}},
             {"0x10pt", {"invalid hexadecimal number: `0x10pt`"}},
             {"0b10pt", {"binary numbers cannot have a suffix", "try using a decimal number: `2pt`"}},
             {"0xff%", {"hexadecimal numbers cannot have a suffix", "try using a decimal number: `255%`"}},
             {"0o7px", {"octal numbers cannot have a suffix", "invalid number suffix: `px`"}},
             {"0x8000000000000000", {"invalid hexadecimal number: `0x8000000000000000`"}},
         }) {
        auto all = tokens(c.input, LexMode::Code);
        // The whole input must be one Error token, so a bad suffix does not leave an identifier
        // behind for the parser.
        ASSERT_EQ(all, std::vector<std::string>{"Error:" + std::string(c.input)}) << c.input;
        EXPECT_EQ(diagnostics(first_node(c.input, LexMode::Code)), c.diagnostics) << c.input;
    }
}

TEST(LexerCode, InvalidCharacters) {
    struct ErrCase {
        const char* input;
        const char* token;  // text of the error token after the first one
        std::vector<std::string> diagnostics;
    };
    const std::string not_valid = "is not valid in code";
    // `&&`, `||` and `~=` are taken as pairs, so that a single hint can name the right operator; a
    // lone `&` has none to offer. `!` gets two hints, as it may be a negation or a broken `!=`.
    // The pilcrow takes two bytes and must appear whole in the message.
    for (const ErrCase& c : std::vector<ErrCase>{
             {"?", "?", {"the character `?` is not valid in code"}},
             {"\u00b6", "\u00b6", {"the character `\u00b6` is not valid in code"}},
             {"!",
              "!",
              {"the character `!` is not valid in code", "in Morla, `not` is used for negation",
               "or did you mean to write `!=` for not-equal?"}},
             {"#",
              "#",
              {"the character `#` is not valid in code", "you are already in code mode",
               "try removing the `#`"}},
             {"&&", "&&", {"`&&` is not valid in code", "in Morla, `and` is used for logical AND"}},
             {"||", "||", {"`||` is not valid in code", "in Morla, `or` is used for logical OR"}},
             {"~=", "~=", {"`~=` is not valid in code", "in Morla, `!=` is used for not-equal"}},
             {"&", "&", {"the character `&` is not valid in code"}},
         }) {
        Lexer lexer(c.input, LexMode::Code);
        auto [kind, node] = lexer.next();
        EXPECT_EQ(kind, SyntaxKind::Error) << c.input;
        EXPECT_EQ(nd::node_text(node), c.token) << c.input;
        EXPECT_EQ(diagnostics(node), c.diagnostics) << c.input;
    }
    // After a hash the hints point at the hash, whatever the character.
    Lexer lexer("##", LexMode::Markup);
    // The first hash has to be lexed in markup, where it is a valid token; the switch to code
    // follows before the second, as it would for an embedded expression. The lone `#` in the table
    // above has no hash before it and gets different hints.
    EXPECT_EQ(lexer.next().first, SyntaxKind::Hash);
    lexer.set_mode(LexMode::Code);
    auto [kind, node] = lexer.next();
    EXPECT_EQ(kind, SyntaxKind::Error);
    EXPECT_EQ(diagnostics(node),
              (std::vector<std::string>{"the character `#` is not valid in code",
                                        "the preceding hash is causing this to parse in code mode",
                                        "try escaping the preceding hash: `\\#`"}));
}

// --- math --------------------------------------------------------------------

TEST(LexerMath, Tokens) {
    // A MathIdent needs at least two letters; a single one is MathText, one grapheme cluster long.
    // So `ab.c` is a field access, but `a.b` is not, and neither is `ab.1`, since a digit cannot
    // start a field name. Shorthands match the longest form first: `->>` must not end up as `->`
    // and `>`. Square and curly brackets both give the Brace kinds, while parentheses keep their
    // own. Three regional indicators split into a pair, which forms one flag, and a single one.
    check_cases(
        LexMode::Math,
        {
            {"xy", {"MathIdent:xy"}},
            {"x", {"MathText:x"}},
            {"a.b", {"MathText:a", "Dot:.", "MathText:b"}},
            {"ab.1", {"MathIdent:ab", "Dot:.", "MathText:1"}},
            {"ab.c", {"MathFieldAccess:ab.c"}},
            {"12.5", {"MathText:12.5"}},
            {"12.", {"MathText:12", "Dot:."}},
            {"x_1", {"MathText:x", "Underscore:_", "MathText:1"}},
            {"e\u0301", {"MathText:e\u0301"}},
            {"\u0661\u0662", {"MathText:\u0661\u0662"}},
            {"[| |] [ ] { } \u27e8",
             {"LeftBrace:[|", "Space: ", "RightBrace:|]", "Space: ", "LeftBrace:[", "Space: ", "RightBrace:]",
              "Space: ", "LeftBrace:{", "Space: ", "RightBrace:}", "Space: ", "LeftBrace:\u27e8"}},
            {"| <", {"MathText:|", "Space: ", "MathText:<"}},
            {"- -> ->> --> * ~ ~> ~~>",
             {"MathShorthand:-", "Space: ", "MathShorthand:->", "Space: ", "MathShorthand:->>",
              "Space: ", "MathShorthand:-->", "Space: ", "MathShorthand:*", "Space: ", "MathShorthand:~",
              "Space: ", "MathShorthand:~>", "Space: ", "MathShorthand:~~>"}},
            {"<==> <--> <-- <-< <-> <<- <<< <=> <== <~~ <- << <~ <=",
             {"MathShorthand:<==>", "Space: ", "MathShorthand:<-->", "Space: ",
              "MathShorthand:<--",  "Space: ", "MathShorthand:<-<",  "Space: ",
              "MathShorthand:<->",  "Space: ", "MathShorthand:<<-",  "Space: ",
              "MathShorthand:<<<",  "Space: ", "MathShorthand:<=>",  "Space: ",
              "MathShorthand:<==",  "Space: ", "MathShorthand:<~~",  "Space: ",
              "MathShorthand:<-",   "Space: ", "MathShorthand:<<",   "Space: ",
              "MathShorthand:<~",   "Space: ", "MathShorthand:<="}},
            {"==> =: => = := ::= :",
             {"MathShorthand:==>", "Space: ", "MathShorthand:=:", "Space: ", "MathShorthand:=>",
              "Space: ", "MathText:=", "Space: ", "MathShorthand::=", "Space: ", "MathShorthand:::=",
              "Space: ", "MathText::"}},
            {">-> >>> >> >= > |-> |=> || != !",
             {"MathShorthand:>->", "Space: ", "MathShorthand:>>>", "Space: ", "MathShorthand:>>",
              "Space: ", "MathShorthand:>=", "Space: ", "MathText:>", "Space: ", "MathShorthand:|->",
              "Space: ", "MathShorthand:|=>", "Space: ", "MathShorthand:||",
              "Space: ", "MathShorthand:!=", "Space: ", "Bang:!"}},
            {"... .", {"MathShorthand:...", "Space: ", "Dot:."}},
            {"\u221a\u221b\u221c", {"Root:\u221a", "Root:\u221b", "Root:\u221c"}},
            {"(,;)", {"LeftParen:(", "Comma:,", "Semicolon:;", "RightParen:)"}},
            {"#$^_/&", {"Hash:#", "Dollar:$", "Hat:^", "Underscore:_", "Slash:/", "MathAlignPoint:&"}},
            {"f'''", {"MathText:f", "MathPrimes:'''"}},
            {"\"a b\"", {"Str:\"a b\""}},
            {"\\$ \\", {"Escape:\\$", "Space: ", "Linebreak:\\"}},
            {"`", {"MathText:`"}},
            {"\U0001F1E9\U0001F1EA\U0001F1EB", {"MathText:\U0001F1E9\U0001F1EA", "MathText:\U0001F1EB"}},
            {"\U0001F469\u200D\U0001F4BB!", {"MathText:\U0001F469\u200D\U0001F4BB", "Bang:!"}},
            {"a\u00A0b", {"MathText:a", "Space:\u00A0", "MathText:b"}},
        });
}

// Chained accesses nest to the left: `ab.cd.ef` is the field `ef` of the access `ab.cd`. The lexer
// builds this tree itself and returns it as one token.
TEST(LexerMath, FieldAccessNodes) {
    auto [kind, node] = Lexer("ab.cd.ef", LexMode::Math).next();
    ASSERT_EQ(kind, SyntaxKind::MathFieldAccess);
    auto outer = nd::node_children(node);
    // Target, dot and field name; the dot is kept as a child so that the source can be restored.
    ASSERT_EQ(outer.size(), 3u);
    EXPECT_EQ(nd::node_kind(outer[0]), SyntaxKind::MathFieldAccess);
    EXPECT_EQ(nd::node_kind(outer[1]), SyntaxKind::Dot);
    EXPECT_EQ(nd::node_kind(outer[2]), SyntaxKind::MathIdent);
    EXPECT_EQ(nd::node_text(outer[2]), "ef");
    auto inner = nd::node_children(outer[0]);
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(nd::node_text(inner[0]), "ab");
    EXPECT_EQ(nd::node_kind(inner[0]), SyntaxKind::MathIdent);
    EXPECT_EQ(nd::node_text(inner[2]), "cd");
    // The length covers the nested children: 5 bytes for `ab.cd`, 1 for the dot and 2 for `ef`.
    EXPECT_EQ(nd::node_len(node), 8u);

    // Without a dot there is no wrapper, just a leaf.
    auto [k2, n2] = Lexer("xy", LexMode::Math).next();
    EXPECT_EQ(k2, SyntaxKind::MathIdent);
    EXPECT_TRUE(nd::node_children(n2).empty());
}

TEST(LexerMath, StringErrors) {
    // The error includes the opening quote and runs to the end of the text.
    SyntaxNode n = first_node("\"abc", LexMode::Math);
    EXPECT_EQ(diagnostics(n), std::vector<std::string>{"unclosed string"});
    EXPECT_EQ(nd::node_text(n), "\"abc");
}

TEST(MathClass, TableAndDefaults) {
    using morla_syntax::MathClass;
    namespace mc = morla_syntax::math_class;
    EXPECT_EQ(mc::math_class(U'a'), MathClass::Alphabetic);
    EXPECT_EQ(mc::math_class(U'\u03b1'), MathClass::Alphabetic);
    EXPECT_EQ(mc::math_class(U'\U0001D44E'), MathClass::Alphabetic);  // mathematical italic a
    EXPECT_EQ(mc::math_class(U'7'), MathClass::Normal);
    EXPECT_EQ(mc::math_class(U'('), MathClass::Opening);
    EXPECT_EQ(mc::math_class(U']'), MathClass::Closing);
    EXPECT_EQ(mc::math_class(U'|'), MathClass::Fence);
    EXPECT_EQ(mc::math_class(U'='), MathClass::Relation);
    EXPECT_EQ(mc::math_class(U'\u2264'), MathClass::Relation);
    EXPECT_EQ(mc::math_class(U'\u00d7'), MathClass::Binary);
    // Plus and minus are Vary rather than Binary, unlike the multiplication sign above, because
    // they can stand before a single operand as well as between two.
    EXPECT_EQ(mc::math_class(U'+'), MathClass::Vary);
    EXPECT_EQ(mc::math_class(U'\u2212'), MathClass::Vary);
    EXPECT_EQ(mc::math_class(U'\u00ac'), MathClass::Unary);
    EXPECT_EQ(mc::math_class(U'\u2211'), MathClass::Large);
    EXPECT_EQ(mc::math_class(U','), MathClass::Punctuation);
    EXPECT_EQ(mc::math_class(U'\u0301'), MathClass::Diacritic);
    // One of the pieces from which tall brackets are assembled.
    EXPECT_EQ(mc::math_class(U'\u23a1'), MathClass::GlyphPart);
    EXPECT_EQ(mc::math_class(U' '), MathClass::Space);
    EXPECT_EQ(mc::math_class(U'\u27e8'), MathClass::Opening);
    // The dotted and zigzag fences, which the TeX list calls ordinary.
    EXPECT_EQ(mc::math_class(U'\u2999'), MathClass::Fence);
    EXPECT_EQ(mc::math_class(U'\u299a'), MathClass::Fence);
    // The code point right after the two fences is Normal again, so their range must end at
    // U+299A.
    EXPECT_EQ(mc::math_class(U'\u299b'), MathClass::Normal);
    // Characters without a math class give an empty result, which callers have to tell apart from
    // Normal.
    EXPECT_FALSE(mc::math_class(U'\u4e2d').has_value());
    EXPECT_FALSE(mc::math_class(U'"').has_value());
    EXPECT_FALSE(mc::math_class(char32_t(0x10FFFF)).has_value());
    // This value lies far outside Unicode, beyond the last code point tested above it. The lookup
    // must answer with nothing instead of reading past its data.
    EXPECT_FALSE(mc::math_class(char32_t(0xFFFFFFFF)).has_value());

    // These go through default_math_class, which is a separate function from the lookup above and
    // is the one to check when a character needs a class of its own.
    EXPECT_EQ(mc::default_math_class(U'.'), MathClass::Normal);
    EXPECT_EQ(mc::default_math_class(U'/'), MathClass::Normal);
    EXPECT_EQ(mc::default_math_class(U'\u22a5'), MathClass::Normal);
    EXPECT_EQ(mc::default_math_class(U'\u22ee'), MathClass::Normal);
    EXPECT_EQ(mc::default_math_class(U'\u22f1'), MathClass::Normal);
    EXPECT_EQ(mc::default_math_class(U':'), MathClass::Relation);
    EXPECT_EQ(mc::default_math_class(U'\u060c'), MathClass::Punctuation);
    EXPECT_EQ(mc::default_math_class(U'\u214b'), MathClass::Binary);
    EXPECT_EQ(mc::default_math_class(U'\u27c7'), MathClass::Binary);
    EXPECT_EQ(mc::default_math_class(U'\u23b0'), MathClass::Opening);
    EXPECT_EQ(mc::default_math_class(U'\u27c5'), MathClass::Opening);
    EXPECT_EQ(mc::default_math_class(U'\u23b1'), MathClass::Closing);
    EXPECT_EQ(mc::default_math_class(U'\u27c6'), MathClass::Closing);
    // `=` is checked through both functions, and they must agree on Relation.
    EXPECT_EQ(mc::default_math_class(U'='), MathClass::Relation);
}

}  // namespace
