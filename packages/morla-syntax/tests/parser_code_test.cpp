// Code expressions and statements: tree shapes and error messages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parser_testing.hpp"

namespace {

using namespace parser_testing;

// The first rows fix how operators bind. `*` nests below `+`, minus groups to the left and `=` to
// the right, so `a = b = 1` assigns `b = 1` to `a`. A leading minus binds tighter than `*`, but
// `not` binds looser than `in` and `==`: `not a == b` negates the whole comparison. `x not in y`
// is a single Binary whose operator is made of two leaves, Not and In. An underscore is a pattern
// and not a value, so `_ = 1` is a DestructAssignment.
TEST(ParserCode, TreeShapes) {
    // In code a newline ends a statement, so `{return` followed by `1` on the next line gives a
    // return without a value and a separate Int. A next line that starts with `.y` is the
    // exception and continues the field access. `let f(x) = x` builds a Closure that holds its
    // name, parameters, Eq and body, whereas `let x = 1` keeps Eq directly in the LetBinding. For
    // imports in parentheses, the parentheses belong to ModuleImport, while the commas, a trailing
    // one included, sit inside ImportItems.
    const std::vector<TreeCase> cases = {
        {Mode::Code, "1 + 2 * 3", "(Code (Binary Int Plus (Binary Int Star Int)))"},
        {Mode::Code, "1 - 2 - 3", "(Code (Binary (Binary Int Minus Int) Minus Int))"},
        {Mode::Code, "a = b = 1", "(Code (Binary Ident Eq (Binary Ident Eq Int)))"},
        {Mode::Code, "a += b * -c", "(Code (Binary Ident PlusEq (Binary Ident Star (Unary Minus Ident))))"},
        {Mode::Code, "not x in y", "(Code (Unary Not (Binary Ident In Ident)))"},
        {Mode::Code, "x not in y", "(Code (Binary Ident Not In Ident))"},
        {Mode::Code, "not a == b", "(Code (Unary Not (Binary Ident EqEq Ident)))"},
        {Mode::Code, "-a * b", "(Code (Binary (Unary Minus Ident) Star Ident))"},
        {Mode::Code, "a and b or c and d",
         "(Code (Binary (Binary Ident And Ident) Or (Binary Ident And Ident)))"},
        {Mode::Code, "x => x + 1", "(Code (Closure (Params Ident) Arrow (Binary Ident Plus Int)))"},
        {Mode::Code, "_ = 1", "(Code (DestructAssignment Underscore Eq Int))"},
        {Mode::Code, "_ => 1", "(Code (Closure (Params Underscore) Arrow Int))"},
        {Mode::Code, "f(x).y(z)",
         "(Code (FuncCall (FieldAccess (FuncCall Ident (Args LeftParen Ident RightParen)) Dot Ident) (Args "
         "LeftParen Ident RightParen)))"},
        {Mode::Code, "a.b.c", "(Code (FieldAccess (FieldAccess Ident Dot Ident) Dot Ident))"},
        {Mode::Code, "{x\n.y}",
         "(Code (CodeBlock LeftBrace (Code (FieldAccess Ident Dot Ident)) RightBrace))"},
        {Mode::Code, "{a; b\nc}",
         "(Code (CodeBlock LeftBrace (Code Ident Semicolon Ident Ident) RightBrace))"},
        {Mode::Code, "{f (x)}",
         "(Code (CodeBlock LeftBrace (Code Ident Error (Parenthesized LeftParen Ident RightParen)) "
         "RightBrace))"},
        {Mode::Code, "[*a*]",
         "(Code (ContentBlock LeftBracket (Markup (Strong Star (Markup Text) Star)) RightBracket))"},
        {Mode::Code, "$x$", "(Code (Equation Dollar (Math MathText) Dollar))"},
        {Mode::Code, "none; auto; true; 1; 2.5; 3pt; \"s\"; <l>; `r`",
         "(Code None Semicolon Auto Semicolon Bool Semicolon Int Semicolon Float Semicolon Numeric Semicolon "
         "Str Semicolon Label Semicolon (Raw RawDelim Text RawDelim))"},
        {Mode::Code, "let x", "(Code (LetBinding Let Ident))"},
        {Mode::Code, "let x = 1", "(Code (LetBinding Let Ident Eq Int))"},
        {Mode::Code, "let f(x) = x",
         "(Code (LetBinding Let (Closure Ident (Params LeftParen Ident RightParen) Eq Ident)))"},
        {Mode::Code, "let (a, b) = c",
         "(Code (LetBinding Let (Destructuring LeftParen Ident Comma Ident RightParen) Eq Ident))"},
        {Mode::Code, "let _ = 1", "(Code (LetBinding Let Underscore Eq Int))"},
        {Mode::Code, "set text(red)", "(Code (SetRule Set Ident (Args LeftParen Ident RightParen)))"},
        {Mode::Code, "set text(red) if x",
         "(Code (SetRule Set Ident (Args LeftParen Ident RightParen) If Ident))"},
        {Mode::Code, "set a.b.c(d)",
         "(Code (SetRule Set (FieldAccess (FieldAccess Ident Dot Ident) Dot Ident) (Args LeftParen Ident "
         "RightParen)))"},
        {Mode::Code, "show: it => it", "(Code (ShowRule Show Colon (Closure (Params Ident) Arrow Ident)))"},
        {Mode::Code, "show heading: set text(red)",
         "(Code (ShowRule Show Ident Colon (SetRule Set Ident (Args LeftParen Ident RightParen))))"},
        {Mode::Code, "show \"a\": \"b\"", "(Code (ShowRule Show Str Colon Str))"},
        {Mode::Code, "context text.lang", "(Code (Contextual Context (FieldAccess Ident Dot Ident)))"},
        {Mode::Code, "if a { b } else if c [d] else { e }",
         "(Code (Conditional If Ident (CodeBlock LeftBrace (Code Ident) RightBrace) Else (Conditional If "
         "Ident (ContentBlock LeftBracket (Markup Text) RightBracket) Else (CodeBlock LeftBrace (Code Ident) "
         "RightBrace))))"},
        {Mode::Code, "while x < 3 { x += 1 }",
         "(Code (WhileLoop While (Binary Ident Lt Int) (CodeBlock LeftBrace (Code (Binary Ident PlusEq Int)) "
         "RightBrace)))"},
        {Mode::Code, "for (k, v) in d { }",
         "(Code (ForLoop For (Destructuring LeftParen Ident Comma Ident RightParen) In Ident (CodeBlock "
         "LeftBrace (Code) RightBrace)))"},
        {Mode::Code, "for x in y [#x]",
         "(Code (ForLoop For Ident In Ident (ContentBlock LeftBracket (Markup Hash Ident) RightBracket)))"},
        {Mode::Code, "import \"a\"", "(Code (ModuleImport Import Str))"},
        {Mode::Code, "import \"a\" as b", "(Code (ModuleImport Import Str As Ident))"},
        {Mode::Code, "import \"a\": *", "(Code (ModuleImport Import Str Colon Star))"},
        {Mode::Code, "import \"a\": b, c.d as e",
         "(Code (ModuleImport Import Str Colon (ImportItems (ImportItemPath Ident) Comma (RenamedImportItem "
         "(ImportItemPath Ident Dot Ident) As Ident))))"},
        {Mode::Code, "import \"a\": (\nb,\nc,\n)",
         "(Code (ModuleImport Import Str Colon LeftParen (ImportItems (ImportItemPath Ident) Comma "
         "(ImportItemPath Ident) Comma) RightParen))"},
        {Mode::Code, "include \"a.mrl\"", "(Code (ModuleInclude Include Str))"},
        {Mode::Code, "{break; continue; return; return 1}",
         "(Code (CodeBlock LeftBrace (Code (LoopBreak Break) Semicolon (LoopContinue Continue) Semicolon "
         "(FuncReturn Return) Semicolon (FuncReturn Return Int)) RightBrace))"},
        {Mode::Code, "{return\n1}", "(Code (CodeBlock LeftBrace (Code (FuncReturn Return) Int) RightBrace))"},
        {Mode::Markup, "#x.y", "(Markup Hash (FieldAccess Ident Dot Ident))"},
        {Mode::Markup, "#x. y", "(Markup Hash Ident Text)"},
        {Mode::Markup, "#x.1", "(Markup Hash Ident Text)"},
        {Mode::Markup, "#x + 1", "(Markup Hash Ident Text Text)"},
        {Mode::Markup, "#f (x)", "(Markup Hash Ident Text)"},
        {Mode::Markup, "#(-x)", "(Markup Hash (Parenthesized LeftParen (Unary Minus Ident) RightParen))"},
        {Mode::Markup, "#let x = 1 + 2", "(Markup Hash (LetBinding Let Ident Eq (Binary Int Plus Int)))"},
        {Mode::Markup, "#let x = 1;", "(Markup Hash (LetBinding Let Ident Eq Int) Semicolon)"},
        {Mode::Markup, "#f(x);",
         "(Markup Hash (FuncCall Ident (Args LeftParen Ident RightParen)) Semicolon)"},
        {Mode::Markup, "#f(x) ;", "(Markup Hash (FuncCall Ident (Args LeftParen Ident RightParen)) Text)"},
        {Mode::Markup, "#x;", "(Markup Hash Ident Semicolon)"},
        {Mode::Markup, "#context x.y", "(Markup Hash (Contextual Context (FieldAccess Ident Dot Ident)))"},
        {Mode::Markup, "#if a [b] else [c] d",
         "(Markup Hash (Conditional If Ident (ContentBlock LeftBracket (Markup Text) RightBracket) Else "
         "(ContentBlock LeftBracket (Markup Text) RightBracket)) Text)"},
        {Mode::Markup, "#for x in y [#x]\nz",
         "(Markup Hash (ForLoop For Ident In Ident (ContentBlock LeftBracket (Markup Hash Ident) "
         "RightBracket)) Text)"},
        {Mode::Markup, "#import \"a\": b, c\nnext",
         "(Markup Hash (ModuleImport Import Str Colon (ImportItems (ImportItemPath Ident) Comma "
         "(ImportItemPath Ident))) Text)"},
        {Mode::Markup, "#{1\n2}", "(Markup Hash (CodeBlock LeftBrace (Code Int Int) RightBrace))"},
    };
    // After a hash in markup the expression is kept short. `#x.y` takes the field, but a dot
    // followed by a space or a digit is text, and so are the plus in `#x + 1` and the parentheses
    // in `#f (x)`. Keyword statements are not cut short in this way: `#let x = 1 + 2` takes the
    // full sum. A semicolon ends the embedded code only when it follows directly, so in `#f(x) ;`
    // it becomes Text.
    for (const TreeCase& c : cases) check_tree(c);
}

// A missing part is reported as an empty range right behind the token before it, not at the token
// that came instead: `x not y` wants its `in` at 5, directly after `not`. Since newlines end
// statements, `{a +` with `b` on the next line lacks its right operand at 4. `show heading` is a
// case to remember: its missing colon is marked at 4, behind `show`, and not at the end after the
// selector.
TEST(ParserCode, Errors) {
    // One mistake can give two errors at one offset. In `if x {} else y` the missing block is
    // reported at 12 without using up `y`, which then starts a new statement with no separator
    // before it, also reported at 12. `while x` gives a single error because nothing is left over.
    // The strings in the inner braces are hints, and they depend on the context: `set text` has
    // none, while `set text (fill: red)` explains the space. A keyword used as a name is covered
    // in full, 4 to 6 for `if`, and the message asks for a pattern after `let` but an identifier
    // after `set`.
    const std::vector<ErrorCase> cases = {
        {Mode::Code, "x not y", {{5, 5, "expected keyword `in`", {}}}},
        {Mode::Code, "{f (x)}", {{2, 2, "expected semicolon or line break", {}}}},
        {Mode::Code, "{a +\nb}", {{4, 4, "expected expression", {}}}},
        {Mode::Code, "let f(x) y", {{8, 8, "expected equals sign", {}}}},
        {Mode::Code, "let x = 1 2", {{9, 9, "expected semicolon or line break", {}}}},
        {Mode::Code, "show heading", {{4, 4, "expected colon", {}}}},
        {Mode::Code,
         "for x, y in z {}",
         {{5, 6, "unexpected comma", {"destructuring patterns must be wrapped in parentheses"}}}},
        {Mode::Code, "for x z {}", {{5, 5, "expected keyword `in`", {}}}},
        {Mode::Code, "while x", {{7, 7, "expected block", {}}}},
        {Mode::Code,
         "if x {} else y",
         {{12, 12, "expected block", {}}, {12, 12, "expected semicolon or line break", {}}}},
        {Mode::Code,
         "{ x <lbl> }",
         {{3,
           3,
           "expected semicolon or line break",
           {"labels can only be applied in markup mode",
            "try wrapping your code in a markup block (`[ ]`)"}}}},
        {Mode::Code,
         "let if = 1",
         {{4,
           6,
           "expected pattern, found keyword `if`",
           {"keyword `if` is not allowed as an identifier; try `if_` instead"}}}},
        {Mode::Code,
         "set if",
         {{4,
           6,
           "expected identifier, found keyword `if`",
           {"keyword `if` is not allowed as an identifier; try `if_` instead"}}}},
        {Mode::Code, "set text", {{8, 8, "expected argument list", {}}}},
        {Mode::Code,
         "set text (fill: red)",
         {{8, 8, "expected argument list", {"there may not be any spaces before the argument list"}}}},
        {Mode::Code, "import \"a\": (b", {{12, 13, "unclosed delimiter", {}}}},
        {Mode::Code, "{ a", {{0, 1, "unclosed delimiter", {}}}},
        {Mode::Code, "(a, b", {{0, 1, "unclosed delimiter", {}}}},
        {Mode::Code, "_", {{0, 1, "expected expression, found underscore", {}}}},
        {Mode::Code, "x.", {{2, 2, "expected identifier", {}}}},
        {Mode::Code, "let", {{3, 3, "expected pattern", {}}}},
        {Mode::Code, ")", {{0, 1, "unexpected closing paren", {}}}},
        {Mode::Code, "1 2", {{1, 1, "expected semicolon or line break", {}}}},
        {Mode::Markup,
         "#-x",
         {{1,
           2,
           "unexpected minus",
           {"to use a unary operator here, wrap the entire expression in parentheses"}}}},
        {Mode::Markup, "# x", {{1, 1, "expected expression", {}}}},
        {Mode::Markup, "#", {{1, 1, "expected expression", {}}}},
        {Mode::Markup, "#let x = 1 more", {{10, 10, "expected semicolon or line break", {}}}},
        {Mode::Markup, "#let = 1", {{4, 4, "expected pattern", {}}}},
        {Mode::Markup, "#{", {{1, 2, "unclosed delimiter", {}}}},
        {Mode::Markup, "#let x = (", {{9, 10, "unclosed delimiter", {}}}},
    };
    // Bracket errors point at a real token, not at an empty range. An unclosed group is reported
    // at its opening bracket, so `#let x = (` gives 9 to 10 although the input ends there, and a
    // stray closing one is reported at itself. In markup, `#-x` is refused at the minus, while the
    // tree shapes show that `#(-x)` parses. `#` at the end of input and `# x` give the same error
    // at 1, because an expression has to start directly behind the hash.
    for (const ErrorCase& c : cases) check_errors(c);
}

}  // namespace
