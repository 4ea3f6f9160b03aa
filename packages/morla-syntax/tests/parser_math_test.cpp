// Math: attachments, fractions, roots, groups, calls and their arguments.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parser_testing.hpp"

namespace {

using namespace parser_testing;

// Scripts of different kinds share one MathAttach in the order written, while a further script
// goes to the last script's operand. So `x_1_2` makes `1_2` the subscript of `x`, and in `x_a^b_c`
// the `_c` belongs to `b`. Fractions nest to the left instead: `a/b/c` is `(a/b)/c`. A script
// binds tighter than the slash, which puts the whole of `a^b` in the numerator.
TEST(ParserMath, TreeShapes) {
    // Parentheses get MathDelimited on their own, but a Math node with LeftParen and RightParen
    // tokens as a slash, script or root operand; compare `(a)` with `(a+b)/2`. Whitespace decides
    // several rows although the dump leaves it out: `n!` is grouped and `n !` is not, `x '` keeps
    // its primes apart, and `vec (a)` is no call. In arguments, `..xs` is a Spread but `.. xs` is
    // plain text, and `:=` is read as a shorthand, so `a` is no argument name.
    const std::vector<TreeCase> cases = {
        {Mode::Math, "x_1^2", "(Math (MathAttach MathText Underscore MathText Hat MathText))"},
        {Mode::Math, "x^2_1", "(Math (MathAttach MathText Hat MathText Underscore MathText))"},
        {Mode::Math, "x_1_2",
         "(Math (MathAttach MathText Underscore (MathAttach MathText Underscore MathText)))"},
        {Mode::Math, "x^2^3", "(Math (MathAttach MathText Hat (MathAttach MathText Hat MathText)))"},
        {Mode::Math, "x_a^b_c",
         "(Math (MathAttach MathText Underscore MathText Hat (MathAttach MathText Underscore MathText)))"},
        {Mode::Math, "a/b/c", "(Math (MathFrac (MathFrac MathText Slash MathText) Slash MathText))"},
        {Mode::Math, "a^b/c", "(Math (MathFrac (MathAttach MathText Hat MathText) Slash MathText))"},
        {Mode::Math, "(a+b)/2",
         "(Math (MathFrac (Math LeftParen (Math MathText MathText MathText) RightParen) Slash MathText))"},
        {Mode::Math, "x^(n+1)",
         "(Math (MathAttach MathText Hat (Math LeftParen (Math MathText MathText MathText) RightParen)))"},
        {Mode::Math, "(a)", "(Math (MathDelimited MathText (Math MathText) MathText))"},
        {Mode::Math, "x'", "(Math (MathAttach MathText MathPrimes))"},
        {Mode::Math, "x''_1", "(Math (MathAttach MathText MathPrimes Underscore MathText))"},
        {Mode::Math, "x''^2_1", "(Math (MathAttach MathText MathPrimes Hat MathText Underscore MathText))"},
        {Mode::Math, "x '", "(Math MathText MathPrimes)"},
        {Mode::Math, "n!", "(Math (Math MathText MathText))"},
        {Mode::Math, "n !", "(Math MathText MathText)"},
        {Mode::Math, "n!!", "(Math (Math (Math MathText MathText) MathText))"},
        {Mode::Math, "vec(a, b)",
         "(Math (MathCall MathIdent (MathArgs LeftParen MathText Comma MathText RightParen)))"},
        {Mode::Math, "vec(a, b; c, d)",
         "(Math (MathCall MathIdent (MathArgs LeftParen MathText Comma MathText Semicolon MathText Comma "
         "MathText RightParen)))"},
        {Mode::Math, "vec (a)", "(Math MathIdent (MathDelimited MathText (Math MathText) MathText))"},
        {Mode::Math, "f(x)", "(Math (Math MathText (MathDelimited MathText (Math MathText) MathText)))"},
        {Mode::Math, "α(x)", "(Math (Math MathText (MathDelimited MathText (Math MathText) MathText)))"},
        {Mode::Math, "2(x)", "(Math MathText (MathDelimited MathText (Math MathText) MathText))"},
        {Mode::Math, "[x)", "(Math (MathDelimited MathText (Math MathText) MathText))"},
        {Mode::Math, "(x", "(Math (Math MathText MathText))"},
        {Mode::Math, "x)", "(Math MathText MathText)"},
        {Mode::Math, "[|x|]", "(Math (MathDelimited MathShorthand (Math MathText) MathShorthand))"},
        {Mode::Math, "|x|", "(Math MathText MathText MathText)"},
        {Mode::Math, "{x}", "(Math (MathDelimited MathText (Math MathText) MathText))"},
        {Mode::Math, "√x", "(Math (MathRoot Root MathText))"},
        {Mode::Math, "√(x+1)",
         "(Math (MathRoot Root (Math LeftParen (Math MathText MathText MathText) RightParen)))"},
        {Mode::Math, "∛(x)/2",
         "(Math (MathFrac (MathRoot Root (Math LeftParen (Math MathText) RightParen)) Slash MathText))"},
        {Mode::Math, "a &= b \\\\ c", "(Math MathText MathAlignPoint MathText MathText Escape MathText)"},
        {Mode::Math, "\"text\" x", "(Math Str MathText)"},
        {Mode::Math, "vec(a: 1, b)",
         "(Math (MathCall MathIdent (MathArgs LeftParen (Named Ident Colon MathText) Comma MathText "
         "RightParen)))"},
        {Mode::Math, "vec(a:= 1)",
         "(Math (MathCall MathIdent (MathArgs LeftParen (Math MathText MathShorthand MathText) "
         "RightParen)))"},
        {Mode::Math, "vec(a-b: 1)",
         "(Math (MathCall MathIdent (MathArgs LeftParen (Named Ident Colon MathText) RightParen)))"},
        {Mode::Math, "vec(..xs)",
         "(Math (MathCall MathIdent (MathArgs LeftParen (Spread Dots MathIdent) RightParen)))"},
        {Mode::Math, "vec(.. xs)",
         "(Math (MathCall MathIdent (MathArgs LeftParen (Math MathText MathText MathIdent) RightParen)))"},
        {Mode::Math, "vec(..)",
         "(Math (MathCall MathIdent (MathArgs LeftParen (Math MathText MathText) RightParen)))"},
        {Mode::Math, "vec(a,)", "(Math (MathCall MathIdent (MathArgs LeftParen MathText Comma RightParen)))"},
        {Mode::Math, "vec(,a)",
         "(Math (MathCall MathIdent (MathArgs LeftParen (Math) Comma MathText RightParen)))"},
        {Mode::Math, "vec(a b, c)",
         "(Math (MathCall MathIdent (MathArgs LeftParen (Math MathText MathText) Comma MathText "
         "RightParen)))"},
        {Mode::Math, "vec(a: b c)",
         "(Math (MathCall MathIdent (MathArgs LeftParen (Named Ident Colon (Math MathText MathText)) "
         "RightParen)))"},
        {Mode::Math, "mat(1, 2; 3, 4)",
         "(Math (MathCall MathIdent (MathArgs LeftParen MathText Comma MathText Semicolon MathText Comma "
         "MathText RightParen)))"},
        {Mode::Math, "x.y", "(Math MathText MathText MathText)"},
        {Mode::Math, "ab.cd", "(Math (MathFieldAccess MathIdent Dot MathIdent))"},
        {Mode::Math, "#x^2", "(Math (MathAttach Hash Ident Hat MathText))"},
        {Mode::Math, "#f(x) y", "(Math Hash (FuncCall Ident (Args LeftParen Ident RightParen)) MathText)"},
        {Mode::Math, "a = b, c; d.",
         "(Math MathText MathText MathText MathText MathText MathText MathText MathText)"},
        {Mode::Math, "x_(a)",
         "(Math (MathAttach MathText Underscore (Math LeftParen (Math MathText) RightParen)))"},
        {Mode::Markup, "$x$", "(Markup (Equation Dollar (Math MathText) Dollar))"},
        {Mode::Markup, "$ x $", "(Markup (Equation Dollar (Math MathText) Dollar))"},
        {Mode::Markup, "$a$b", "(Markup (Equation Dollar (Math MathText) Dollar) Text)"},
        {Mode::Markup, "#$x$", "(Markup Hash (Equation Dollar (Math MathText) Dollar))"},
    };
    // The round trip inside check_tree compares the leaf text with the input, so a space that the
    // dump hides still has to be in the tree. Both checks are non-fatal, and a wrong row does not
    // keep later rows from running.
    for (const TreeCase& c : cases) check_tree(c);
}

// Ranges are byte offsets with an exclusive end. A missing piece is an empty range just after what
// precedes it, before any space: in `vec(a: )` the colon is byte 5, so the error sits at 6 to 6,
// not at the parenthesis in byte 7. An unclosed delimiter is reported on its opener, and a
// duplicate argument on the second name, here byte 10.
TEST(ParserMath, Errors) {
    // Each row lists all errors of its text, so a follow-up error fails the row too. In `$vec(a$`
    // the second dollar sign still closes the equation, which leaves the parenthesis at byte 4 as
    // the one error. The empty braces at the end of an entry demand that the error has no hints.
    const std::vector<ErrorCase> cases = {
        {Mode::Markup, "$x", {{0, 1, "unclosed delimiter", {}}}},
        {Mode::Markup, "$vec(a$", {{4, 5, "unclosed delimiter", {}}}},
        {Mode::Math, "vec(a: 1, a: 2)", {{10, 11, "duplicate argument: a", {}}}},
        {Mode::Math, "vec(_: 1)", {{4, 5, "expected identifier, found underscore", {}}}},
        {Mode::Math, "vec(a: )", {{6, 6, "expected expression", {}}}},
        {Mode::Math, "_x", {{0, 1, "unexpected underscore", {}}}},
        {Mode::Math, "^2", {{0, 1, "unexpected hat", {}}}},
        {Mode::Math, "/2", {{0, 1, "unexpected slash", {}}}},
        {Mode::Math, "$", {{0, 1, "unexpected dollar sign", {}}}},
        {Mode::Math, "x_", {{2, 2, "expected expression", {}}}},
        {Mode::Math, "vec(", {{3, 4, "unclosed delimiter", {}}}},
        {Mode::Markup, "$#let x = 1 y$", {{11, 11, "expected semicolon or line break", {}}}},
    };
    // check_errors asserts the number of errors before it indexes the expected list. That fatal
    // assertion leaves just the helper, so the loop goes on with the next row.
    for (const ErrorCase& c : cases) check_errors(c);
}

// Outside a call, a delimiter without a partner falls back to ordinary math content. This is the
// counterpart of `vec(` in the error table, where the parenthesis opens an argument list and has
// to be closed.
TEST(ParserMath, UnbalancedDelimitersAreNotErrors) {
    for (const char* text : {"(x", "x)", "[x)", "{x", "|x", "[|x", "x|]"}) {
        // Just the error flag is tested here. The shapes of `(x`, `x)` and `[x)` are pinned in
        // TreeShapes, where the mismatched pair `[x)` still forms one MathDelimited.
        EXPECT_FALSE(morla_syntax::node::node_erroneous(parse_in(Mode::Math, text))) << text;
    }
}

}  // namespace
