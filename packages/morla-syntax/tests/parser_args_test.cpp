// Parenthesized expressions, collections, closures, patterns and argument
// lists: tree shapes and error messages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parser_testing.hpp"

namespace {

using namespace parser_testing;

// What an opening parenthesis starts is only settled by what comes after the closing one. The same
// text `(x, y)` turns into Params before `=>` and into Destructuring before `=`, while `(1, 2)`
// with neither after it stays an Array. The rows pair such inputs, so a change to one reading
// shows up next to the others. Nested groups follow the outer one: in `((a, b), c) = d` the inner
// pair becomes Destructuring too.
TEST(ParserArgs, TreeShapes) {
    // Without an arrow or equals sign, the content decides: one plain item is Parenthesized, a
    // comma or a spread makes an Array, and a colon makes a Dict, even in `(:)`. The trailing
    // comma matters for assignment as well: `(x) = 1` is an ordinary Binary, but `(x,) = 1`
    // destructures. In calls, content blocks that follow directly are placed inside Args, as in
    // `f(x)[a][b]`. With a space, as in `f(x) [a]`, the call ends and an Error node stands before
    // the separate block.
    const std::vector<TreeCase> cases = {
        {Mode::Code, "()", "(Code (Array LeftParen RightParen))"},
        {Mode::Code, "(:)", "(Code (Dict LeftParen Colon RightParen))"},
        {Mode::Code, "( : )", "(Code (Dict LeftParen Colon RightParen))"},
        {Mode::Code, "(1)", "(Code (Parenthesized LeftParen Int RightParen))"},
        {Mode::Code, "(1,)", "(Code (Array LeftParen Int Comma RightParen))"},
        {Mode::Code, "(..a)", "(Code (Array LeftParen (Spread Dots Ident) RightParen))"},
        {Mode::Code, "(..a, ..b)",
         "(Code (Array LeftParen (Spread Dots Ident) Comma (Spread Dots Ident) RightParen))"},
        {Mode::Code, "(a: 1, b: 2)",
         "(Code (Dict LeftParen (Named Ident Colon Int) Comma (Named Ident Colon Int) RightParen))"},
        {Mode::Code, "(a: 1, \"b c\": 2, ..d)",
         "(Code (Dict LeftParen (Named Ident Colon Int) Comma (Keyed Str Colon Int) Comma (Spread Dots "
         "Ident) RightParen))"},
        {Mode::Code, "(x, y) => x + y",
         "(Code (Closure (Params LeftParen Ident Comma Ident RightParen) Arrow (Binary Ident Plus Ident)))"},
        {Mode::Code, "(x, y) = (1, 2)",
         "(Code (DestructAssignment (Destructuring LeftParen Ident Comma Ident RightParen) Eq (Array "
         "LeftParen Int Comma Int RightParen)))"},
        {Mode::Code, "(x) = 1", "(Code (Binary (Parenthesized LeftParen Ident RightParen) Eq Int))"},
        {Mode::Code, "(x,) = 1",
         "(Code (DestructAssignment (Destructuring LeftParen Ident Comma RightParen) Eq Int))"},
        {Mode::Code, "((a, b), c) = d",
         "(Code (DestructAssignment (Destructuring LeftParen (Destructuring LeftParen Ident Comma Ident "
         "RightParen) Comma Ident RightParen) Eq Ident))"},
        {Mode::Code, "(a.b, c) = d",
         "(Code (DestructAssignment (Destructuring LeftParen (FieldAccess Ident Dot Ident) Comma Ident "
         "RightParen) Eq Ident))"},
        {Mode::Code, "(a: b) = c",
         "(Code (DestructAssignment (Destructuring LeftParen (Named Ident Colon Ident) RightParen) Eq "
         "Ident))"},
        {Mode::Code, "(x, ..y) => 1",
         "(Code (Closure (Params LeftParen Ident Comma (Spread Dots Ident) RightParen) Arrow Int))"},
        {Mode::Code, "(a: 1, b: 2) => a",
         "(Code (Closure (Params LeftParen (Named Ident Colon Int) Comma (Named Ident Colon Int) RightParen) "
         "Arrow Ident))"},
        {Mode::Code, "((a, b), c) => a",
         "(Code (Closure (Params LeftParen (Destructuring LeftParen Ident Comma Ident RightParen) Comma "
         "Ident RightParen) Arrow Ident))"},
        {Mode::Code, "(_, x) => x",
         "(Code (Closure (Params LeftParen Underscore Comma Ident RightParen) Arrow Ident))"},
        {Mode::Code, "{let x = (y) => 1}",
         "(Code (CodeBlock LeftBrace (Code (LetBinding Let Ident Eq (Closure (Params LeftParen Ident "
         "RightParen) Arrow Int))) RightBrace))"},
        {Mode::Code, "(a: (b) => 1) => 2",
         "(Code (Closure (Params LeftParen (Named Ident Colon (Closure (Params LeftParen Ident RightParen) "
         "Arrow Int)) RightParen) Arrow Int))"},
        {Mode::Code, "let (a: b) = v",
         "(Code (LetBinding Let (Destructuring LeftParen (Named Ident Colon Ident) RightParen) Eq Ident))"},
        {Mode::Code, "let (a, (b, c)) = d",
         "(Code (LetBinding Let (Destructuring LeftParen Ident Comma (Destructuring LeftParen Ident Comma "
         "Ident RightParen) RightParen) Eq Ident))"},
        {Mode::Code, "let (_, ..) = d",
         "(Code (LetBinding Let (Destructuring LeftParen Underscore Comma (Spread Dots) RightParen) Eq "
         "Ident))"},
        {Mode::Code, "let (x) = 1",
         "(Code (LetBinding Let (Parenthesized LeftParen Ident RightParen) Eq Int))"},
        {Mode::Code, "let f(x, y: 1, ..z) = x",
         "(Code (LetBinding Let (Closure Ident (Params LeftParen Ident Comma (Named Ident Colon Int) Comma "
         "(Spread Dots Ident) RightParen) Eq Ident)))"},
        {Mode::Code, "f(a, b: 1, ..c)",
         "(Code (FuncCall Ident (Args LeftParen Ident Comma (Named Ident Colon Int) Comma (Spread Dots "
         "Ident) RightParen)))"},
        {Mode::Code, "f(x)[a][b]",
         "(Code (FuncCall Ident (Args LeftParen Ident RightParen (ContentBlock LeftBracket (Markup Text) "
         "RightBracket) (ContentBlock LeftBracket (Markup Text) RightBracket))))"},
        {Mode::Code, "f[a]",
         "(Code (FuncCall Ident (Args (ContentBlock LeftBracket (Markup Text) RightBracket))))"},
        {Mode::Code, "f(x) [a]",
         "(Code (FuncCall Ident (Args LeftParen Ident RightParen)) Error (ContentBlock LeftBracket (Markup "
         "Text) RightBracket))"},
        {Mode::Code, "(\n1,\n2\n)", "(Code (Array LeftParen Int Comma Int RightParen))"},
    };
    // Spaces and newlines do not show up in these dumps, so `(:)` and `( : )` have the same
    // expected shape.
    for (const TreeCase& c : cases) check_tree(c);
}

// Each expected error holds a start, an end that is not included, the message and its hints.
// Offsets count from zero: in `(a: 1, b)` the `b` sits at 7 to 8. Equal start and end mark a spot
// where something is missing, placed right behind the last token and before any space, so `(a b)`
// reports its comma at 2.
TEST(ParserArgs, Errors) {
    const std::vector<ErrorCase> cases = {
        {Mode::Code, "(a: 1, b)", {{7, 8, "expected named or keyed pair, found identifier", {}}}},
        {Mode::Code, "(1, a: 2)", {{4, 8, "expected expression, found named pair", {}}}},
        {Mode::Code, "(a: 1, \"a\": 2)", {{7, 10, "duplicate key: a", {}}}},
        {Mode::Code, "(a: 1, a: 2)", {{7, 8, "duplicate key: a", {}}}},
        {Mode::Code, "(\"a\\u{62}\": 1, \"ab\": 2)", {{15, 19, "duplicate key: ab", {}}}},
        {Mode::Code, "(a, ..b, ..c) = v", {{9, 12, "only one destructuring sink is allowed", {}}}},
        {Mode::Code, "let (a, a) = v", {{8, 9, "duplicate binding: a", {}}}},
        {Mode::Code, "let ((a, b), (b, c)) = v", {{14, 15, "duplicate binding: b", {}}}},
        {Mode::Code, "(x, x) => 1", {{4, 5, "duplicate parameter: x", {}}}},
        {Mode::Code, "(x, (y, x)) => 1", {{8, 9, "duplicate binding: x", {}}}},
        {Mode::Code, "(..a, ..b) => 1", {{6, 9, "only one argument sink is allowed", {}}}},
        {Mode::Code, "(1: 2) => 1", {{1, 2, "expected pattern, found integer", {}}}},
        {Mode::Code, "(a.b: 1) => 1", {{1, 4, "expected pattern, found field access", {}}}},
        {Mode::Code, "f(a: 1, a: 2)", {{8, 9, "duplicate argument: a", {}}}},
        {Mode::Code, "f(1: 2)", {{2, 3, "expected identifier, found integer", {}}}},
        {Mode::Code, "f(a.b: 2)", {{2, 5, "expected identifier, found field access", {}}}},
        {Mode::Code,
         "let (1, 2) = x",
         {{5, 6, "expected pattern, found integer", {}}, {8, 9, "expected pattern, found integer", {}}}},
        {Mode::Code, "let (a.b) = 1", {{5, 8, "expected pattern, found field access", {}}}},
        {Mode::Code,
         "let f(x, if) = 1",
         {{9,
           11,
           "expected pattern, found keyword `if`",
           {"keyword `if` is not allowed as an identifier; try `if_` instead"}}}},
        {Mode::Code, "for (x, x) in y {}", {{8, 9, "duplicate binding: x", {}}}},
        {Mode::Code, "(a b)", {{2, 2, "expected comma", {}}}},
        {Mode::Code, "(a, b", {{0, 1, "unclosed delimiter", {}}}},
        {Mode::Code, "f(a, b", {{1, 2, "unclosed delimiter", {}}}},
        {Mode::Code, "(a, b] ", {{0, 1, "unclosed delimiter", {}}, {5, 6, "unexpected closing bracket", {}}}},
        {Mode::Code, "f(x: if)", {{7, 7, "expected expression", {}}}},
        {Mode::Code, "(a ? b)", {{3, 4, "the character `?` is not valid in code", {}}}},
        {Mode::Code,
         "set text (fill: red)",
         {{8, 8, "expected argument list", {"there may not be any spaces before the argument list"}}}},
        {Mode::Code,
         "set text [x]",
         {{8, 8, "expected argument list", {"there may not be any spaces before the argument list"}},
          {8, 8, "expected semicolon or line break", {}}}},
        {Mode::Code, "(a, b) =>", {{9, 9, "expected expression", {}}}},
        {Mode::Code, "(a, 1) = 2", {}},
    };
    // Rows with an empty list matter too: they guard input that must parse without complaint.
    for (const ErrorCase& c : cases) check_errors(c);
}

TEST(ParserArgs, NestedReparsesStayLinear) {
    // Each level has to go back once it sees `=>`; finished closures are
    // remembered, so nesting does not re-parse the inner levels again and
    // again (without the memo this input takes exponential time).
    std::string text;
    // Two levels would give `(a: (a: 1) => 1) => 1`: each closure is the default value of the
    // parameter around it. If every level were parsed twice, the innermost would be parsed 2 to
    // the power of 60 times, so a broken memo shows as a test that does not finish and not as a
    // failed expectation.
    for (int i = 0; i < 60; ++i) text += "(a: ";
    text += "1";
    // The arrow comes only after the closing parenthesis, so until then each level reads like a
    // dictionary and has to be parsed again as parameters.
    for (int i = 0; i < 60; ++i) text += ") => 1";
    const SyntaxNode root = parse_in(Mode::Code, text);
    // The leaves joined together must give back the input. This catches a remembered closure that
    // is put back twice, or text dropped when the parser goes back.
    EXPECT_EQ(leaf_text(root), text);
    // Needed beside the text comparison, since a tree can keep all of its text and still contain
    // errors.
    EXPECT_FALSE(morla_syntax::node::node_erroneous(root));
}

}  // namespace
