// Parser machinery: entry points, trivia, the round trip, error placement,
// mode switches, newline rules and the depth limit.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "parser_testing.hpp"

namespace {

using namespace parser_testing;
using morla_syntax::SyntaxKind;
using morla_syntax::node::node_erroneous;
using morla_syntax::node::node_kind;

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Depth of a tree; recursion is bounded because parsed trees are.
// Iterative: a chain makes a tree as deep as it is long.
std::size_t tree_depth(const SyntaxNode& root) {
    std::size_t deepest = 0;
    std::vector<std::pair<const SyntaxNode*, std::size_t>> stack{{&root, 1}};
    while (!stack.empty()) {
        const auto [n, d] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, d);
        for (const SyntaxNode& c : morla_syntax::node::node_children(*n)) stack.push_back({&c, d + 1});
    }
    return deepest;
}

TEST(ParserCore, RootKindsAndEmptyText) {
    EXPECT_EQ(dump(parse_in(Mode::Markup, "")), "(Markup)");
    EXPECT_EQ(dump(parse_in(Mode::Code, "")), "(Code)");
    EXPECT_EQ(dump(parse_in(Mode::Math, "")), "(Math)");
}

// Malformed UTF-8 once made the lexer loop for ever; now it is refused up
// front as an internal error of the job.
TEST(ParserCore, MalformedUtf8IsAnInternalErrorNotAHang) {
    const std::string bad = "#{\n  for (k,\xE2v) in d { k + v }\n  retur\x9A";
    for (Mode m : {Mode::Markup, Mode::Code, Mode::Math}) {
        EXPECT_THROW((void)parse_in(m, bad), morla_utils::InternalError);
    }
}

TEST(ParserCore, EntryPointsOpenTheirTimingScopes) {
    morla_timing::timing_take_events();
    morla_timing::timing_set_enabled(true);
    parse_in(Mode::Markup, "a");
    parse_in(Mode::Code, "a");
    parse_in(Mode::Math, "a");
    morla_timing::timing_set_enabled(false);
    std::vector<std::string> names;
    for (const auto& e : morla_timing::timing_take_events()) {
        if (e.kind == morla_timing::TimingEventKind::Start) names.emplace_back(e.name_view());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"parse", "parse code", "parse math"}));
}

TEST(ParserCore, TriviaOnlyTexts) {
    EXPECT_EQ(dump(parse_in(Mode::Markup, " // a\n/* b */"), true),
              "(Markup Space LineComment Space BlockComment)");
    EXPECT_EQ(dump(parse_in(Mode::Code, "  /* x */ \n"), true), "(Code Space BlockComment Space)");
    EXPECT_EQ(dump(parse_in(Mode::Math, " "), true), "(Math Space)");
    EXPECT_EQ(dump(parse_in(Mode::Markup, "#!shebang\nx"), true), "(Markup Shebang Space Text)");
}

TEST(ParserCore, ErroneousFlagFollowsErrors) {
    EXPECT_FALSE(node_erroneous(parse_in(Mode::Markup, "= Hi\n*strong* and #f(x)")));
    EXPECT_TRUE(node_erroneous(parse_in(Mode::Markup, "a ] b")));
    EXPECT_TRUE(node_erroneous(parse_in(Mode::Code, "let")));
    EXPECT_TRUE(node_erroneous(parse_in(Mode::Math, "vec(")));
    // A warning is not an error.
    EXPECT_FALSE(node_erroneous(parse_in(Mode::Markup, "**")));
}

TEST(ParserCore, OneErrorPerProblem) {
    // After the missing `in`, the iterable and the block are missing too,
    // but only the first problem is reported.
    auto errs = errors_of(parse_in(Mode::Code, "for x"));
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message, "expected keyword `in`");
    EXPECT_EQ(errs[0].start, 5u);

    // A malformed token stands in for the expected expression.
    errs = errors_of(parse_in(Mode::Code, "let x = 0b"));
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message, "expected a binary number");
    EXPECT_EQ(errs[0].start, 8u);
    EXPECT_EQ(errs[0].end, 10u);
}

TEST(ParserCore, EmptyErrorsAreDroppedBeforeAnUnexpectedToken) {
    // "expected comma" before `?` would be noise next to the unexpected token.
    auto errs = errors_of(parse_in(Mode::Code, "(a ?)"));
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message, "the character `?` is not valid in code");
}

TEST(ParserCore, EmbeddedCodeLeavesTheRestInMarkup) {
    // The space after the expression is markup again, and so is the rest.
    EXPECT_EQ(dump(parse_in(Mode::Markup, "#x - y"), true), "(Markup Hash Ident Space Text Space Text)");
    EXPECT_EQ(dump(parse_in(Mode::Markup, "#x\n- y"), true),
              "(Markup Hash Ident Space (ListItem ListMarker Space (Markup Text)))");
    EXPECT_EQ(dump(parse_in(Mode::Markup, "$x$ *y*"), true),
              "(Markup (Equation Dollar (Math MathText) Dollar) Space (Strong Star (Markup Text) Star))");
}

TEST(ParserCore, NewlineRules) {
    // HaltUnlessContinuation: `else` and `.` continue a statement.
    EXPECT_EQ(dump(parse_in(Mode::Code, "{x\n.y}")),
              "(Code (CodeBlock LeftBrace (Code (FieldAccess Ident Dot Ident)) RightBrace))");
    EXPECT_EQ(
        dump(parse_in(Mode::Code, "{if a {}\nelse {}}")),
        "(Code (CodeBlock LeftBrace (Code (Conditional If Ident (CodeBlock LeftBrace (Code) RightBrace) Else "
        "(CodeBlock LeftBrace (Code) RightBrace))) RightBrace))");
    EXPECT_EQ(dump(parse_in(Mode::Code, "{a\nb}")),
              "(Code (CodeBlock LeftBrace (Code Ident Ident) RightBrace))");
    // Halt: an embedded expression ends at the line end.
    EXPECT_EQ(
        dump(parse_in(Mode::Markup, "#(1 +\n2) and #f\n(x)")),
        "(Markup Hash (Parenthesized LeftParen (Binary Int Plus Int) RightParen) Text Hash Ident Text)");
}

TEST(ParserCore, RoundTripOnMixedInputs) {
    const std::vector<std::string> inputs = {
        "= Heading <lbl>\n\nSome *strong* and _emph_ text with `raw` and @ref[supp].\n",
        "- item\n  continued\n+ enum\n/ term: desc\n#let f(x, y: 2, ..rest) = x + y\n",
        "#set text(fill: red) if cond\n#show heading: it => [#it.body]\n",
        "$ sum_(i=0)^n i^2 = (n(n+1)(2n+1))/6 $ and $x'_1$ and $vec(a, b; c, d)$",
        "#{\n  let (a, ..b) = (1, 2, 3)\n  for x in b { x }\n  while false [] \n}\n",
        "#import \"@preview/pkg:1.0.0\": a, b as c\n#include \"file.mrl\"",
        "unclosed *strong\n\nand _emph\n#f(\n$x",
        "#let x = 1 junk ] \\u{41} \\u{D800} */ <a @b http://x.y/(a). ```lang\ncode\n```",
        "\r\n\r\n- a\r\n  - b\r\n\t+ c",
        "#(a: 1, \"b\": 2, ..c)#f(..args)[x][y] #x.y.z() #-1 # x #",
        "日本*語*です _x_ ‘quotes’ \"smart\" ---",
    };
    for (const std::string& text : inputs) {
        for (Mode mode : {Mode::Markup, Mode::Code, Mode::Math}) {
            EXPECT_EQ(leaf_text(parse_in(mode, text)), text) << text;
        }
    }
}

struct DeepCase {
    Mode mode;
    std::string text;
};

// Generated inputs nested far beyond the limit, one per kind of nesting.
std::vector<DeepCase> deep_cases(std::size_t n) {
    return {
        {Mode::Code, repeat("(", n) + repeat(")", n)},
        {Mode::Code, repeat("{", n) + repeat("}", n)},
        {Mode::Code, repeat("[#", n)},
        {Mode::Code, repeat("-", n) + "x"},
        {Mode::Code, repeat("not ", n) + "x"},
        {Mode::Code, "a" + repeat(" = a", n)},
        {Mode::Code, repeat("x => ", n) + "x"},
        {Mode::Code, repeat("if a {} else ", n) + "{}"},
        {Mode::Code, "let " + repeat("(", n) + "a" + repeat(")", n) + " = 1"},
        {Mode::Code, repeat("(a: ", n) + "1" + repeat(")", n) + " => 1"},
        {Mode::Code, repeat("f(", n)},
        {Mode::Markup, "#" + repeat("[#", n) + repeat("]", n)},
        {Mode::Markup, repeat("- ", n) + "x"},
        {Mode::Markup, repeat("*_", n)},
        {Mode::Markup, repeat("#{", n)},
        {Mode::Markup, repeat("@a[", n)},
        {Mode::Markup, repeat("#[$#[", n)},
        {Mode::Math, repeat("(", n) + repeat(")", n)},
        {Mode::Math, repeat("[", n) + "x"},
        {Mode::Math, "x" + repeat("_x", n)},
        {Mode::Math, "x" + repeat("^x", n)},
        {Mode::Math, "x" + repeat("'_1", n)},
        {Mode::Math, repeat("√", n) + "x"},
        {Mode::Math, repeat("f(", n) + repeat(")", n)},
        {Mode::Math, repeat("vec(", n) + repeat(")", n)},
        {Mode::Math, repeat("#(", n)},
    };
}

TEST(ParserDepth, DeepInputsGiveADepthErrorNotAStackOverflow) {
    for (const DeepCase& c : deep_cases(3000)) {
        const SyntaxNode root = parse_in(c.mode, c.text);
        EXPECT_EQ(leaf_text(root), c.text) << c.text.substr(0, 24);
        bool found = false;
        for (const FoundError& e : errors_of(root)) found |= e.message == "maximum parsing depth exceeded";
        EXPECT_TRUE(found) << c.text.substr(0, 24);
    }
}

// Generated chains: operators, calls and field accesses one after the other
// are a loop, not nesting, however long.
std::vector<DeepCase> chain_cases(std::size_t n) {
    return {
        {Mode::Code, "1" + repeat(" + 1", n)},
        {Mode::Code, "1" + repeat(" * 2 - 3 == 4 and 5 or 6", n)},
        {Mode::Code, "x" + repeat(" not in y", n)},
        {Mode::Code, "f" + repeat("()", n)},
        {Mode::Code, "a" + repeat(".b", n)},
        {Mode::Code, "a" + repeat(".b(1)[c]", n)},
        {Mode::Code, "a" + repeat("\n  .b()", n)},
        {Mode::Code, "set a" + repeat(".b", n) + "()"},
        {Mode::Code, "let x = 1" + repeat(" + 1", n)},
        {Mode::Code, "(" + repeat("1 + ", n) + "1)"},
        {Mode::Markup, "#f" + repeat("()", n) + " and text"},
        {Mode::Markup, "#a" + repeat(".b", n) + " and text"},
        {Mode::Markup, "#(1" + repeat(" + 1", n) + ")"},
        {Mode::Math, "x" + repeat("/x", n)},
        {Mode::Math, "x" + repeat("!", n)},
        {Mode::Math, "x" + repeat("'", n)},
        {Mode::Math, "x" + repeat(" + x", n)},
    };
}

TEST(ParserDepth, ChainsAreNoNesting) {
    for (const std::size_t n : {std::size_t(300), std::size_t(100000)}) {
        for (const DeepCase& c : chain_cases(n)) {
            const SyntaxNode root = parse_in(c.mode, c.text);
            EXPECT_EQ(morla_syntax::node::node_full_text(root).view(), c.text) << c.text.substr(0, 24);
            EXPECT_FALSE(morla_syntax::node::node_erroneous(root)) << c.text.substr(0, 24);
        }
    }
    // A sum of 300 terms is one tree 300 levels deep.
    EXPECT_GT(tree_depth(parse_in(Mode::Code, "1" + repeat(" + 1", 300))), 300u);
}

// Errors inside a long chain do not end it: the chain goes on after each.
TEST(ParserDepth, ErrorsInsideALongChain) {
    const std::string text = "x." + repeat(" + x.", 100000);
    const SyntaxNode root = parse_in(Mode::Code, text);
    EXPECT_EQ(morla_syntax::node::node_full_text(root).view(), text);
    const auto errors = morla_syntax::node::node_errors(root).errors;
    ASSERT_EQ(errors.size(), 100001u);
    EXPECT_EQ(errors.front().message.view(), "expected identifier");
}

TEST(ParserDepth, NestingUpToTheLimitIsFine) {
    // 256 guarded rules: 255 unary minus and the operand.
    auto root = parse_in(Mode::Code, repeat("-", 255) + "x");
    EXPECT_FALSE(node_erroneous(root));
    // One more and the operand no longer fits: one error covering just it.
    root = parse_in(Mode::Code, repeat("-", 256) + "x");
    auto errs = errors_of(root);
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message, "maximum parsing depth exceeded");
    EXPECT_EQ(errs[0].start, 256u);
    EXPECT_EQ(errs[0].end, 257u);
}

TEST(ParserDepth, SkippedGroupIsTakenWholeAndParsingGoesOn) {
    // Inside 256 parentheses the next `(` is skipped with its whole group;
    // the closers after it still close the outer parentheses.
    const std::string text = repeat("(", 256) + "(a, (b))" + repeat(")", 256) + "\nlet y = 2";
    const SyntaxNode root = parse_in(Mode::Code, text);
    auto errs = errors_of(root);
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message, "maximum parsing depth exceeded");
    EXPECT_EQ(errs[0].start, 256u);
    EXPECT_EQ(errs[0].end, 264u);
    const auto children = morla_syntax::node::node_children(root);
    EXPECT_EQ(node_kind(children.back()), SyntaxKind::LetBinding);
}

TEST(ParserDepth, LongFlatInputsAreNotNested) {
    // Long sequences at one level are not nesting.
    const std::string items =
        "#(" + repeat("1, ", 5000) + ")" + repeat(" word", 5000) + repeat("\n- item", 2000);
    EXPECT_FALSE(node_erroneous(parse_in(Mode::Markup, items)));
    EXPECT_FALSE(node_erroneous(parse_in(Mode::Code, repeat("let x = 1\n", 5000))));
    EXPECT_FALSE(node_erroneous(parse_in(Mode::Math, repeat("x + ", 5000))));
}

}  // namespace
