// The typed syntax tree on hand-built trees: casts, structural accessors,
// operators, literal values and import names.
#include "morla_syntax/ast.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"
#include "morla_utils/panic.hpp"
#include "tree_builders.hpp"

namespace {

using namespace morla_syntax;
using namespace morla_syntax::ast;
using K = SyntaxKind;

using namespace tree_builders;
// Takes the literal with its quotes, because the accessor under test has to strip them.
SyntaxNode str_lit(std::string_view quoted) { return leaf(K::Str, quoted); }

// A successful cast must map back to the kind it came from and point at the very node it was
// given. The count then catches an expression kind that no node leads to, which the checks per
// kind cannot notice.
TEST(AstCast, EveryKindMapsToItsNamesakeOrNothing) {
    std::size_t castable = 0;
    for (std::size_t i = 0; i < kSyntaxKindCount; ++i) {
        const auto kind = static_cast<K>(i);
        const SyntaxNode n = leaf(kind, "x");
        auto e = expr_from_node(n);
        if (!e) continue;
        ++castable;
        EXPECT_EQ(expr_syntax_kind(e->kind), kind) << kind::debug_name(kind);
        EXPECT_EQ(e->node, &n);
    }
    // 61 variants, of which `Space` is never produced by the cast.
    EXPECT_EQ(castable, kExprKindCount - 1);
    // The same question from the other side, so that a wrong count can be traced to the variant at
    // fault.
    for (std::size_t i = 0; i < kExprKindCount; ++i) {
        const auto ek = static_cast<ExprKind>(i);
        const bool is_space = ek == ExprKind::Space;
        // The temporary leaf lives until the end of the statement, which is enough because only
        // has_value is read from the result.
        EXPECT_EQ(expr_from_node(leaf(expr_syntax_kind(ek), "")).has_value(), !is_space) << i;
    }
}

// Tokens, trivia and containers that appear next to or inside expressions without being one. The
// leaves are empty, so the kind alone has to decide.
TEST(AstCast, NonExpressions) {
    for (K kind :
         {K::Space, K::Named, K::Keyed, K::Spread, K::Underscore, K::Destructuring, K::Args, K::Params,
          K::Comma, K::Let, K::Hash, K::LineComment, K::Error, K::Code, K::MathArgs, K::ImportItems}) {
        EXPECT_FALSE(expr_from_node(leaf(kind, "")).has_value()) << kind::debug_name(kind);
    }
}

// Two warnings are laid on one node, so a cast that looked through a single layer would fail. The
// two children read back at the end are the stars of the node underneath.
TEST(AstCast, WarningLayersAreTransparent) {
    SyntaxNode n = inner(K::Strong, {leaf(K::Star, "*"), leaf(K::Star, "*")});
    node::node_warn(n, "no text within stars");
    node::node_warn(n, "second layer");
    auto e = expr_from_node(n);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, ExprKind::Strong);
    EXPECT_EQ(node::node_children(e->syntax()).size(), 2u);
}

// Each kind goes through both casts. In this table whatever is a pattern is also a destructuring
// item, named and spread are items only, and commas and spaces are neither.
TEST(AstCast, PatternsAndDestructuringItems) {
    const struct {
        K kind;
        std::optional<PatternKind> pattern;
        std::optional<DestructuringItemKind> item;
    } cases[] = {
        {K::Underscore, PatternKind::Placeholder, DestructuringItemKind::Pattern},
        {K::Parenthesized, PatternKind::Parenthesized, DestructuringItemKind::Pattern},
        {K::Destructuring, PatternKind::Destructuring, DestructuringItemKind::Pattern},
        {K::Ident, PatternKind::Normal, DestructuringItemKind::Pattern},
        {K::FieldAccess, PatternKind::Normal, DestructuringItemKind::Pattern},
        {K::Named, std::nullopt, DestructuringItemKind::Named},
        {K::Spread, std::nullopt, DestructuringItemKind::Spread},
        {K::Comma, std::nullopt, std::nullopt},
        {K::Space, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const SyntaxNode n = leaf(c.kind, "");
        auto p = pattern_from_node(n);
        // Must be an assertion that stops the test: past it either both optionals hold a value or
        // neither does, so the dereference of c.pattern is valid.
        ASSERT_EQ(p.has_value(), c.pattern.has_value()) << kind::debug_name(c.kind);
        if (p) {
            EXPECT_EQ(p->kind, *c.pattern);
        }
        auto item = destructuring_item_from_node(n);
        ASSERT_EQ(item.has_value(), c.item.has_value()) << kind::debug_name(c.kind);
        if (item) {
            EXPECT_EQ(item->kind, *c.item);
        }
    }
    const SyntaxNode field = leaf(K::FieldAccess, "");
    // Normal covers more than plain names, so the pattern has to hand out the expression with its
    // own kind intact.
    EXPECT_EQ(pattern_from_node(field)->expr().kind, ExprKind::FieldAccess);
}

// The searches have to skip spaces and operators: "a + 1" has five children, of which only the
// first and the last are expressions.
TEST(AstChildren, FirstAndLastExpressionFallBackToNone) {
    const SyntaxNode bin = inner(K::Binary, {ident("a"), sp(), leaf(K::Plus, "+"), sp(), leaf(K::Int, "1")});
    EXPECT_EQ(node::node_text(*first_expr_child(bin).node), "a");
    EXPECT_EQ(last_expr_child(bin).kind, ExprKind::Int);

    const SyntaxNode empty = inner(K::Parenthesized, {leaf(K::LeftParen, "("), leaf(K::RightParen, ")")});
    // Neither parenthesis is an expression, so both searches come up empty and must answer with a
    // None node that has no text and no position.
    for (Expr e : {first_expr_child(empty), last_expr_child(empty)}) {
        EXPECT_EQ(e.kind, ExprKind::None);
        EXPECT_EQ(node::node_kind(*e.node), K::None);
        EXPECT_TRUE(node::node_text(*e.node).empty());
        EXPECT_TRUE(node::node_span(*e.node).is_detached());
    }
    // One shared placeholder, not a fresh node per call.
    EXPECT_EQ(first_expr_child(empty).node, default_expr().node);
}

// Accessors that return a reference need something to return when the child is missing. Comparing
// addresses shows that the shared placeholder itself comes back, not a copy of it.
TEST(AstChildren, PlaceholdersAndKindLookups) {
    const SyntaxNode call = inner(K::FuncCall, {ident("f")});
    const SyntaxNode& args = func_call_args(call);
    EXPECT_EQ(node::node_kind(args), K::Args);
    EXPECT_TRUE(node::node_children(args).empty());
    EXPECT_EQ(&args, &placeholder(K::Args));

    const SyntaxNode call2 = inner(K::FuncCall, {ident("f"), inner(K::Args, {leaf(K::LeftParen, "(")}),
                                                 inner(K::Args, {leaf(K::LeftBracket, "[")})});
    // With two argument lists the last one counts, which is index 2 after the name and the first
    // list.
    EXPECT_EQ(&func_call_args(call2), &node::node_children(call2)[2]);

    const SyntaxNode access = inner(K::FieldAccess, {ident("a"), leaf(K::Dot, "."), ident("b")});
    EXPECT_EQ(node_str(last_ident_child(access)), "b");
    // A node without any identifier child gives an empty text, not a failure.
    EXPECT_EQ(node_str(last_ident_child(leaf(K::Int, "1"))), "");

    const SyntaxNode block = inner(K::CodeBlock, {leaf(K::LeftBrace, "{"), leaf(K::RightBrace, "}")});
    // The two lookups differ on a missing child: one puts a placeholder in its place, the other
    // returns null.
    EXPECT_EQ(node::node_kind(child_or_placeholder(block, K::Code)), K::Code);
    EXPECT_EQ(find_child(block, K::Code), nullptr);
    EXPECT_EQ(find_last_child(block, K::RightBrace), &node::node_children(block)[1]);

    for (K kind : {K::Markup, K::Math, K::MathIdent, K::MathArgs, K::Ident, K::None, K::Code, K::Args,
                   K::Params, K::ImportItemPath}) {
        EXPECT_EQ(node::node_kind(placeholder(kind)), kind);
    }
    // Text has no placeholder, and asking for it is an internal error, not a silent fallback.
    EXPECT_THROW(placeholder(K::Text), morla_utils::InternalError);
}

// Tells the value from the pattern where both may be expressions. In "let x = 1" the name x is an
// expression too, so taking the first one would be wrong, and in "let x" it must not be mistaken
// for a value.
TEST(AstChildren, LetBindingInitialValue) {
    auto let = [](std::vector<SyntaxNode> rest) {
        // Each binding starts with the keyword and a space, so the cases below list only what
        // follows them.
        rest.insert(rest.begin(), {leaf(K::Let, "let"), sp()});
        return inner(K::LetBinding, std::move(rest));
    };
    auto value_text = [](const SyntaxNode& binding) -> std::string {
        auto e = expr_after_pattern(binding);
        // The marker keeps a missing value apart from one with empty text.
        return e ? node::node_full_text(*e->node).to_string() : "<none>";
    };
    const SyntaxNode eq = leaf(K::Eq, "=");
    // let x = 1
    EXPECT_EQ(value_text(let({ident("x"), sp(), eq, sp(), leaf(K::Int, "1")})), "1");
    // let x
    EXPECT_EQ(value_text(let({ident("x")})), "<none>");
    // let f(x) = x: the closure is the value
    const SyntaxNode closure =
        inner(K::Closure,
              {ident("f"), inner(K::Params, {leaf(K::LeftParen, "("), ident("x"), leaf(K::RightParen, ")")}),
               sp(), eq, sp(), ident("x")});
    EXPECT_EQ(value_text(let({closure})), "f(x) = x");
    // let _ = 2
    EXPECT_EQ(value_text(let({leaf(K::Underscore, "_"), sp(), eq, sp(), leaf(K::Int, "2")})), "2");
    // let (a, b) = v
    const SyntaxNode destr = inner(
        K::Destructuring,
        {leaf(K::LeftParen, "("), ident("a"), leaf(K::Comma, ","), ident("b"), leaf(K::RightParen, ")")});
    EXPECT_EQ(value_text(let({destr, sp(), eq, sp(), ident("v")})), "v");
    // let (x) = 3: the parenthesized pattern is itself an expression
    const SyntaxNode paren =
        inner(K::Parenthesized, {leaf(K::LeftParen, "("), ident("x"), leaf(K::RightParen, ")")});
    EXPECT_EQ(value_text(let({paren, sp(), eq, sp(), leaf(K::Int, "3")})), "3");
}

// Each row builds "a op b" from its tokens. A binary node without an operator token falls back to
// Add, the first of two operators wins, and `not` followed by `in` is read as one operator.
TEST(AstOperators, BinaryOperatorFromFirstOperatorToken) {
    const struct {
        std::vector<K> ops;
        BinOp expected;
    } cases[] = {
        {{K::Plus}, BinOp::Add},
        {{K::Minus}, BinOp::Sub},
        {{K::Star}, BinOp::Mul},
        {{K::Slash}, BinOp::Div},
        {{K::And}, BinOp::And},
        {{K::Or}, BinOp::Or},
        {{K::EqEq}, BinOp::Eq},
        {{K::ExclEq}, BinOp::Neq},
        {{K::Lt}, BinOp::Lt},
        {{K::LtEq}, BinOp::Leq},
        {{K::Gt}, BinOp::Gt},
        {{K::GtEq}, BinOp::Geq},
        {{K::Eq}, BinOp::Assign},
        {{K::In}, BinOp::In},
        {{K::Not, K::In}, BinOp::NotIn},
        {{K::PlusEq}, BinOp::AddAssign},
        {{K::HyphEq}, BinOp::SubAssign},
        {{K::StarEq}, BinOp::MulAssign},
        {{K::SlashEq}, BinOp::DivAssign},
        {{}, BinOp::Add},
        {{K::Star, K::Plus}, BinOp::Mul},
    };
    for (const auto& c : cases) {
        std::vector<SyntaxNode> children{ident("a"), sp()};
        for (K op : c.ops) {
            // The text is a dummy, so a lookup by spelling instead of by kind would fail.
            children.push_back(leaf(op, "op"));
            children.push_back(sp());
        }
        children.push_back(ident("b"));
        const SyntaxNode node = inner(K::Binary, std::move(children));
        EXPECT_EQ(binary_op(node), c.expected) << static_cast<int>(c.expected);
        // The one-pass accessor agrees and finds both operands.
        const BinaryParts parts = binary_parts(node);
        EXPECT_EQ(parts.op, c.expected) << static_cast<int>(c.expected);
        EXPECT_EQ(node::node_text(*parts.lhs.node).view(), "a");
        EXPECT_EQ(node::node_text(*parts.rhs.node).view(), "b");
    }
    // A `not` inside the left operand is no part of the operator.
    const SyntaxNode left = inner(K::Unary, {leaf(K::Not, "not"), sp(), ident("a")});
    EXPECT_EQ(binary_op(inner(K::Binary, {left, sp(), leaf(K::In, "in"), sp(), ident("b")})), BinOp::In);
}

// Covers operator lookup on unary nodes, then the ranking the parser needs to nest operands.
TEST(AstOperators, UnaryPrecedenceAndAssociativity) {
    EXPECT_EQ(unary_op(inner(K::Unary, {leaf(K::Minus, "-"), ident("x")})), UnOp::Neg);
    EXPECT_EQ(unary_op(inner(K::Unary, {leaf(K::Not, "not"), sp(), ident("x")})), UnOp::Not);
    // Without an operator token the result falls back to plus.
    EXPECT_EQ(unary_op(inner(K::Unary, {ident("x")})), UnOp::Pos);

    // Only the order of the levels is pinned down, so the numbers may change as long as these
    // relations hold.
    EXPECT_GT(binop_precedence(BinOp::Mul), binop_precedence(BinOp::Add));
    EXPECT_GT(binop_precedence(BinOp::Add), binop_precedence(BinOp::Lt));
    EXPECT_EQ(binop_precedence(BinOp::NotIn), binop_precedence(BinOp::Eq));
    EXPECT_GT(binop_precedence(BinOp::And), binop_precedence(BinOp::Or));
    EXPECT_GT(binop_precedence(BinOp::Or), binop_precedence(BinOp::AddAssign));
    EXPECT_EQ(unop_precedence(UnOp::Not), binop_precedence(BinOp::Eq));   // not a == b is not (a == b)
    EXPECT_GT(unop_precedence(UnOp::Neg), binop_precedence(BinOp::Mul));  // -a * b is (-a) * b
    // Right association reads a = b = c as a = (b = c), while a - b - c has to stay (a - b) - c.
    EXPECT_EQ(binop_assoc(BinOp::Assign), Assoc::Right);
    EXPECT_EQ(binop_assoc(BinOp::DivAssign), Assoc::Right);
    EXPECT_EQ(binop_assoc(BinOp::Sub), Assoc::Left);
    // A lookup by single token cannot see a following `in`, so `not` alone gives nothing.
    EXPECT_EQ(binop_from_token(K::Not), std::nullopt);
    EXPECT_EQ(binop_from_token(K::HyphEq), BinOp::SubAssign);
}

// Joins the bound names with commas, so one comparison checks the names, their order and that none
// is added.
TEST(AstPatterns, BindingsInSourceOrder) {
    auto names = [](const SyntaxNode& n) {
        std::string out;
        // The pattern is dereferenced without a check, so this helper may only be given nodes that
        // are patterns.
        for (const SyntaxNode* id : pattern_bindings(*pattern_from_node(n))) {
            if (!out.empty()) out += ",";
            out += node::node_text(*id).view();
        }
        return out;
    };
    const SyntaxNode c = leaf(K::Comma, ",");
    const SyntaxNode lp = leaf(K::LeftParen, "(");
    const SyntaxNode rp = leaf(K::RightParen, ")");
    const SyntaxNode nested = inner(K::Destructuring, {lp, ident("b"), c, ident("c"), rp});
    // The key only selects a value; what gets bound is the pattern after the colon, here e.
    const SyntaxNode named = inner(K::Named, {ident("key"), leaf(K::Colon, ":"), sp(), ident("e")});
    const SyntaxNode spread = inner(K::Spread, {leaf(K::Dots, ".."), ident("f")});
    const SyntaxNode bare_spread = inner(K::Spread, {leaf(K::Dots, "..")});
    // Spells (a, _, (b, c), key: e, ..f, ..). Nested names must appear at their place, while the
    // underscore and the bare spread add nothing.
    const SyntaxNode all = inner(K::Destructuring, {lp, ident("a"), c, leaf(K::Underscore, "_"), c, nested, c,
                                                    named, c, spread, c, bare_spread, rp});
    EXPECT_EQ(names(all), "a,b,c,e,f");
    EXPECT_EQ(names(ident("x")), "x");
    EXPECT_EQ(names(leaf(K::Underscore, "_")), "");
    EXPECT_EQ(names(inner(K::Parenthesized, {lp, ident("x"), rp})), "x");
    EXPECT_EQ(names(inner(K::Parenthesized, {lp, rp})), "");
    // A field access is an existing place to assign to, so it introduces no name.
    EXPECT_EQ(names(inner(K::FieldAccess, {ident("a"), leaf(K::Dot, "."), ident("b")})), "");
}

// Text that is no valid integer gives 0 and is never cut short: "12a" does not become 12. The
// prefixes choose the base, so "0x1F" is 1 * 16 + 15 = 31 and "0o17" is 8 + 7 = 15. The largest
// 64-bit value passes, and one more gives 0 instead of wrapping.
TEST(AstLiterals, Integers) {
    const struct {
        std::string_view text;
        int64_t value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"0x1F", 31},
        {"0xff", 255},
        {"0b101", 5},
        {"0o17", 15},
        {"0x", 0},
        {"0b2", 0},
        {"12a", 0},
        {"", 0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(int_literal_value(leaf(K::Int, c.text)), c.value) << c.text;
}

TEST(AstLiterals, FloatsBoolsAndNumbersWithUnits) {
    // Text that is no number gives 0, and so does a value too small for a double, such as 1e-400.
    const struct {
        std::string_view text;
        double value;
    } floats[] = {{"1.5", 1.5},
                  {".5", 0.5},
                  {"1.", 1.0},
                  {"1e5", 1e5},
                  {"2.5E-3", 2.5e-3},
                  {"1e-400", 0.0},
                  {"9223372036854775808", 9223372036854775808.0},
                  {"abc", 0.0},
                  {"", 0.0}};
    for (const auto& c : floats) EXPECT_EQ(float_literal_value(leaf(K::Float, c.text)), c.value) << c.text;
    // Too large a value goes the other way and becomes infinity instead of 0.
    EXPECT_EQ(float_literal_value(leaf(K::Float, "1e400")), std::numeric_limits<double>::infinity());

    EXPECT_TRUE(bool_literal_value(leaf(K::Bool, "true")));
    EXPECT_FALSE(bool_literal_value(leaf(K::Bool, "false")));

    // The unit has to be split off without hurting an exponent: "1e2em" is 100 em. An unknown
    // suffix keeps the number and falls back to percent, so "4px" gives 4, and a unit without
    // digits gives 0.
    const struct {
        std::string_view text;
        double value;
        Unit unit;
    } numerics[] = {
        {"12.5pt", 12.5, Unit::Pt}, {"50%", 50, Unit::Percent}, {"1e2em", 100, Unit::Em},
        {"90deg", 90, Unit::Deg},   {"2mm", 2, Unit::Mm},       {"3cm", 3, Unit::Cm},
        {"1in", 1, Unit::In},       {"1.5rad", 1.5, Unit::Rad}, {"2fr", 2, Unit::Fr},
        {".5em", 0.5, Unit::Em},    {"4px", 4, Unit::Percent},  {"pt", 0, Unit::Pt},
    };
    for (const auto& c : numerics) {
        const NumericValue v = numeric_literal_value(leaf(K::Numeric, c.text));
        EXPECT_EQ(v.value, c.value) << c.text;
        EXPECT_EQ(v.unit, c.unit) << c.text;
    }
}

TEST(AstLiterals, StringsDecodeEscapes) {
    // Where the value still has a backslash from an escape that does not decode, the text is kept
    // as written: an unknown letter, a surrogate, a number above 10FFFF, empty braces, nine digits
    // or no braces at all. A missing closing brace is tolerated, so A still comes out.
    const struct {
        std::string_view literal;
        std::string_view value;
    } cases[] = {
        {R"("abc")", "abc"},
        {R"("")", ""},
        {R"("a\nb\tc\rd")", "a\nb\tc\rd"},
        {R"("q\"q\\q")", "q\"q\\q"},
        {R"("\q")", R"(\q)"},
        {R"("\u{1F600}")", "\U0001F600"},
        {R"("\u{41}BC")", "ABC"},
        {R"("\u{41")", "A"},
        {R"("\u{D800}")", R"(\u{D800})"},
        {R"("\u{110000}")", R"(\u{110000})"},
        {R"("\u{}")", R"(\u{})"},
        {R"("\u{000000041}")", R"(\u{000000041})"},
        {R"("\u41")", R"(\u41)"},
        {"\"\\\u00e9x\"", "\\\u00e9x"},
        {"\"\u00e9\"", "\u00e9"},
        {"\"a long string without escapes in it\"", "a long string without escapes in it"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(string_literal_value(str_lit(c.literal)).view(), c.value) << c.literal;
    }
    // Longer than any stack buffer: every escape still decoded.
    std::string literal = "\"", expected;
    // Each round adds 10 bytes that decode to 5 in UTF-8, so with its quotes a literal of 3002
    // bytes must shrink to 1500.
    for (int i = 0; i < 300; ++i) {
        literal += "ab\\n\\u{E9}";
        expected += "ab\n\u00e9";
    }
    literal += "\"";
    EXPECT_EQ(string_literal_value(str_lit(literal)).view(), expected);
}

TEST(AstLiterals, EscapesAndShorthands) {
    const struct {
        std::string_view text;
        char32_t value;
    } escapes[] = {
        {R"(\u{1F600})", U'\U0001F600'}, {R"(\u{})", 0}, {R"(\u{D800})", 0}, {R"(\#)", U'#'}, {R"(\u)", U'u'},
        {"\\\u00e9", U'\u00e9'},         {"\\", 0}};
    for (const auto& c : escapes) EXPECT_EQ(escape_value(leaf(K::Escape, c.text)), c.value) << c.text;
    // An escape node has to start with a backslash, so other text is an internal error and not a
    // zero.
    EXPECT_THROW(escape_value(leaf(K::Escape, "x")), morla_utils::InternalError);

    // Text that is no markup shorthand gives 0, as "->" does here.
    const struct {
        std::string_view text;
        char32_t value;
    } shorthands[] = {{"...", U'\u2026'}, {"~", U'\u00A0'},  {"-", U'\u2212'}, {"--", U'\u2013'},
                      {"---", U'\u2014'}, {"-?", U'\u00AD'}, {"->", 0}};
    for (const auto& c : shorthands)
        EXPECT_EQ(shorthand_value(leaf(K::Shorthand, c.text)), c.value) << c.text;

    // A symbol has to match as a whole: "->>" is known, yet "-->>", which ends in it, gives 0.
    const struct {
        std::string_view text;
        char32_t value;
    } math[] = {{"...", U'\u2026'},
                {"*", U'\u2217'},
                {"::=", U'\u2A74'},
                {"<<<", U'\u22D8'},
                {"<==>", U'\u27FA'},
                {"[|", U'\u27E6'},
                {"||", U'\u2016'},
                {"<~~", U'\u2B33'},
                {"->>", U'\u21A0'},
                {"-->>", 0},
                {"", 0}};
    for (const auto& c : math)
        EXPECT_EQ(math_shorthand_value(leaf(K::MathShorthand, c.text)), c.value) << c.text;
}

TEST(AstLiterals, LabelsReferencesAndMarkers) {
    EXPECT_EQ(label_value(leaf(K::Label, "<intro>")), "intro");
    // All the brackets at both ends are stripped, not just one pair.
    EXPECT_EQ(label_value(leaf(K::Label, "<<x>>")), "x");

    EXPECT_EQ(ref_target(inner(K::Ref, {leaf(K::RefMarker, "@sec.intro")})), "sec.intro");
    // The bracketed part after the marker does not belong to the target.
    EXPECT_EQ(ref_target(inner(
                  K::Ref, {leaf(K::RefMarker, "@a"), inner(K::ContentBlock, {leaf(K::LeftBracket, "[")})})),
              "a");
    EXPECT_EQ(ref_target(inner(K::Ref, {})), "");

    auto item = [](std::string_view marker) {
        return inner(K::EnumItem,
                     {leaf(K::EnumMarker, marker), sp(), inner(K::Markup, {leaf(K::Text, "x")})});
    };
    EXPECT_EQ(enum_item_number(item("3.")), 3u);
    // The largest 64-bit number still counts. One more must give nothing, since wrapping would
    // turn it into 0.
    EXPECT_EQ(enum_item_number(item("18446744073709551615.")), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(enum_item_number(item("18446744073709551616.")), std::nullopt);
    EXPECT_EQ(enum_item_number(item("+")), std::nullopt);
    // A plus sign alone carries no number, but digits after it are read.
    EXPECT_EQ(enum_item_number(item("+7")), 7u);
    EXPECT_EQ(enum_item_number(inner(K::EnumItem, {})), std::nullopt);

    // What counts is the Unicode category, not the ASCII digits, so superscripts and Roman
    // numerals are numbers too. Empty text is treated as a character.
    const struct {
        std::string_view text;
        MathTextKind kind;
    } math[] = {{"12.5", MathTextKind::Number},      {"x", MathTextKind::Character},
                {"\u00B2", MathTextKind::Number},  // superscript two: other number
                {"\u2163", MathTextKind::Number},  // Roman numeral four: letter number
                {"\u0663", MathTextKind::Number},  // Arabic-Indic three: decimal digit
                {"\u03B1", MathTextKind::Character}, {"", MathTextKind::Character}};
    for (const auto& c : math) {
        const SyntaxNode n = leaf(K::MathText, c.text);
        const MathTextValue v = math_text_value(n);
        EXPECT_EQ(v.kind, c.kind) << c.text;
        EXPECT_EQ(v.text, c.text);
    }
}

// Being a block depends on the delimiter and on a line break in the trimmed parts; the trees below
// vary one or the other.
TEST(AstAccessors, RawBlocksAndRoots) {
    const SyntaxNode block =
        inner(K::Raw, {leaf(K::RawDelim, "```"), leaf(K::RawLang, "rs"), leaf(K::RawTrimmed, "\n"),
                       leaf(K::Text, "x"), leaf(K::RawTrimmed, "\n"), leaf(K::RawDelim, "```")});
    ASSERT_NE(raw_lang(block), nullptr);
    EXPECT_EQ(node_str(*raw_lang(block)), "rs");
    EXPECT_TRUE(raw_is_block(block));

    // Same delimiter as above, but the trimmed part is only a space, so the language is kept and
    // the block is not.
    const SyntaxNode one_line =
        inner(K::Raw, {leaf(K::RawDelim, "```"), leaf(K::RawLang, "abc"), leaf(K::RawTrimmed, " "),
                       leaf(K::Text, "x"), leaf(K::RawDelim, "```")});
    EXPECT_EQ(node_str(*raw_lang(one_line)), "abc");
    EXPECT_FALSE(raw_is_block(one_line));

    // The Unicode line separator counts as a line break, and a longer delimiter works like three
    // backticks.
    const SyntaxNode line_sep = inner(K::Raw, {leaf(K::RawDelim, "````"), leaf(K::RawTrimmed, "\u2028"),
                                               leaf(K::Text, "x"), leaf(K::RawDelim, "````")});
    EXPECT_TRUE(raw_is_block(line_sep));
    EXPECT_EQ(raw_lang(line_sep), nullptr);

    // The opposite case: there is a trimmed line break, but a single backtick keeps the text
    // inline.
    const SyntaxNode inline_raw =
        inner(K::Raw, {leaf(K::RawDelim, "`"), leaf(K::Text, "a"), leaf(K::RawTrimmed, "\n"),
                       leaf(K::Text, "b"), leaf(K::RawDelim, "`")});
    EXPECT_EQ(raw_lang(inline_raw), nullptr);
    EXPECT_FALSE(raw_is_block(inline_raw));

    // The index is part of the sign itself: the fourth and cube root characters give 4 and 3,
    // while the plain root sign gives none.
    auto root = [](std::string_view sign) {
        return inner(K::MathRoot, {leaf(K::Root, sign), leaf(K::MathText, "x")});
    };
    EXPECT_EQ(math_root_index(root("\u221C")), 4);
    EXPECT_EQ(math_root_index(root("\u221B")), 3);
    EXPECT_EQ(math_root_index(root("\u221A")), std::nullopt);
    EXPECT_EQ(math_root_index(inner(K::MathRoot, {})), std::nullopt);
}

TEST(AstImports, BareNames) {
    auto import_of = [](SyntaxNode source) {
        return inner(K::ModuleImport, {leaf(K::Import, "import"), sp(), std::move(source)});
    };
    // Folds name and error into one text so that a table row can expect either. The digit is the
    // numeric value of the error, so reordering that enum would break the constants below.
    auto ok = [](const SyntaxNode& import) -> std::string {
        auto r = import_bare_name(import);
        return r.is_ok() ? r->to_string() : "<error " + std::to_string(static_cast<int>(r.error())) + ">";
    };
    const std::string not_static = "<error 0>", invalid_path = "<error 1>", invalid_package = "<error 2>";

    EXPECT_EQ(ok(import_of(ident("util"))), "util");
    EXPECT_EQ(ok(import_of(inner(K::FieldAccess, {ident("a"), leaf(K::Dot, "."), ident("b")}))), "b");
    // A path gives the stem of its last component once dots and trailing slashes are resolved, so
    // "dir/name/." gives "name". The stem must be an identifier, which rules out a space, a
    // leading digit and the dot of ".hidden". Text starting with "@" is read as a package and
    // needs a version.
    const struct {
        std::string_view literal;
        std::string expected;
    } strings[] = {
        {R"("./lib/util.mrl")", "util"},
        {R"("util.tar.mrl")", invalid_path},  // stem util.tar is no identifier
        {R"("lib/my-mod.mrl")", "my-mod"},
        {R"("dir/name/")", "name"},
        {R"("dir/name/.")", "name"},
        {R"("plain")", "plain"},
        {R"("@preview/pkg:1.0.0")", "pkg"},
        {R"("@preview/pkg")", invalid_package},
        {R"("@")", invalid_package},
        {R"("./my lib.mrl")", invalid_path},
        {R"("../")", invalid_path},
        {R"("")", invalid_path},
        {R"(".hidden")", invalid_path},
        {R"("1abc.mrl")", invalid_path},
    };
    for (const auto& c : strings) EXPECT_EQ(ok(import_of(str_lit(c.literal))), c.expected) << c.literal;

    // A call yields its module only when it runs, so no name can be told from the source. An
    // import without any source is answered the same way.
    EXPECT_EQ(ok(import_of(inner(K::FuncCall, {ident("f"), inner(K::Args, {})}))), not_static);
    EXPECT_EQ(ok(inner(K::ModuleImport, {leaf(K::Import, "import")})), not_static);
}

// The same accessors on trees the parser builds.
class AstParsed : public ::testing::Test {
protected:
    // The first expression of a code text.
    Expr code(std::string_view text) {
        // The expression points into the tree, so the tree has to be kept for the rest of the
        // test.
        roots_.push_back(parser::parse_code(text));
        return first_expr_child(roots_.back());
    }
    // The first child of the given kind anywhere below a markup or math root.
    const SyntaxNode& find(SyntaxNode root, K kind) {
        roots_.push_back(std::move(root));
        std::vector<const SyntaxNode*> stack{&roots_.back()};
        while (!stack.empty()) {
            const SyntaxNode* n = stack.back();
            stack.pop_back();
            if (node::node_kind(*n) == kind) return *n;
            const auto children = node::node_children(*n);
            // Pushed in reverse so that the first child is popped first. The search thus runs in
            // document order and finds the earliest match.
            for (std::size_t i = children.size(); i-- > 0;) stack.push_back(&children[i]);
        }
        // This records the failure without leaving the function, which still owes its caller a
        // reference, so a placeholder is returned.
        ADD_FAILURE() << "no " << kind::debug_name(kind);
        return placeholder(K::None);
    }
    std::string text(const Expr& e) { return node::node_full_text(*e.node).to_string(); }

    std::vector<SyntaxNode> roots_;
};

TEST_F(AstParsed, BindingsAndOperators) {
    const Expr fn = code("let f(x) = x + 1");
    ASSERT_EQ(fn.kind, ExprKind::LetBinding);
    // The name and parameters belong to the closure, so the closure as a whole is the value.
    EXPECT_EQ(expr_after_pattern(*fn.node)->kind, ExprKind::Closure);

    const Expr let = code("let x = 2 * 3");
    EXPECT_EQ(text(*expr_after_pattern(*let.node)), "2 * 3");
    EXPECT_FALSE(expr_after_pattern(*code("let y").node).has_value());

    const Expr destr = code("let (a, (b, _), c: d, ..e) = v");
    EXPECT_EQ(text(*expr_after_pattern(*destr.node)), "v");
    std::string bound;
    for (const SyntaxNode& c : node::node_children(*destr.node)) {
        // The value v is an identifier and casts to a pattern as well, so the kind check is needed
        // to keep it out of the result.
        if (auto p = pattern_from_node(c); p && p->kind == PatternKind::Destructuring) {
            for (const SyntaxNode* id : pattern_bindings(*p)) bound += node_str(*id);
        }
    }
    // The key c is missing because only its pattern d is bound, and the underscore binds nothing.
    EXPECT_EQ(bound, "abde");

    EXPECT_EQ(binary_op(*code("x not in y").node), BinOp::NotIn);
    EXPECT_EQ(binary_op(*code("x -= 1").node), BinOp::SubAssign);
    // The product binds tighter, so the sum is the outer node and the product its last operand.
    const Expr sum = code("1 + 2 * 3");
    EXPECT_EQ(binary_op(*sum.node), BinOp::Add);
    EXPECT_EQ(binary_op(*last_expr_child(*sum.node).node), BinOp::Mul);
    EXPECT_EQ(unary_op(*code("-x").node), UnOp::Neg);

    const Expr call = code("f(a, b: 1)[c]");
    ASSERT_EQ(call.kind, ExprKind::FuncCall);
    // The trailing content block belongs to the same argument node as the parentheses.
    EXPECT_EQ(node::node_full_text(func_call_args(*call.node)), "(a, b: 1)[c]");
    // Chained accesses nest to the left, so the outermost node holds c as its own identifier.
    EXPECT_EQ(node_str(last_ident_child(*code("a.b.c").node)), "c");
}

TEST_F(AstParsed, Literals) {
    EXPECT_EQ(int_literal_value(*code("0x1F").node), 31);
    // One above the signed 64-bit maximum, this integer text is readable through the float
    // accessor.
    EXPECT_EQ(float_literal_value(*code("9223372036854775808").node), 9223372036854775808.0);
    const NumericValue pt = numeric_literal_value(*code("12.5pt").node);
    EXPECT_EQ(pt.value, 12.5);
    EXPECT_EQ(pt.unit, Unit::Pt);
    // The known escape is decoded while the unknown one keeps its backslash, just as on the trees
    // built by hand.
    EXPECT_EQ(string_literal_value(*code(R"("a\u{1F600}\q")").node).view(), "a\U0001F600\\q");

    EXPECT_EQ(escape_value(find(parser::parse(R"(\u{41})"), K::Escape)), U'A');
    EXPECT_EQ(shorthand_value(find(parser::parse("a -- b"), K::Shorthand)), U'\u2013');
    EXPECT_EQ(math_shorthand_value(find(parser::parse_math("a <==> b"), K::MathShorthand)), U'\u27FA');
    EXPECT_EQ(label_value(find(parser::parse("a <intro>"), K::Label)), "intro");
    // The inner dot is part of the target, but the one that ends the sentence is not.
    EXPECT_EQ(ref_target(find(parser::parse("see @sec.intro."), K::Ref)), "sec.intro");
    EXPECT_EQ(enum_item_number(find(parser::parse("12. twelve"), K::EnumItem)), 12u);
    EXPECT_EQ(enum_item_number(find(parser::parse("+ plus"), K::EnumItem)), std::nullopt);
    EXPECT_EQ(math_root_index(find(parser::parse_math("\u221Cx"), K::MathRoot)), 4);
    EXPECT_EQ(math_text_value(find(parser::parse_math("12.5"), K::MathText)).kind, MathTextKind::Number);

    const SyntaxNode& block = find(parser::parse("```rs\nfn main() {}\n```"), K::Raw);
    ASSERT_NE(raw_lang(block), nullptr);
    EXPECT_EQ(node_str(*raw_lang(block)), "rs");
    EXPECT_TRUE(raw_is_block(block));
    // Three backticks alone do not make a block when everything is on one line.
    EXPECT_FALSE(raw_is_block(find(parser::parse("```rs x```"), K::Raw)));
    // Between single backticks "rs" is the content and not a language tag.
    EXPECT_EQ(raw_lang(find(parser::parse("`rs`"), K::Raw)), nullptr);
}

TEST_F(AstParsed, ImportNames) {
    auto name = [&](std::string_view source) -> std::string {
        const Expr e = code(source);
        // Checked inside the helper so that a source parsed as something else is reported with its
        // own text.
        EXPECT_EQ(e.kind, ExprKind::ModuleImport) << source;
        auto r = import_bare_name(*e.node);
        return r.is_ok() ? r->to_string() : "error " + std::to_string(static_cast<int>(r.error()));
    };
    EXPECT_EQ(name(R"(import "./lib/util.mrl")"), "util");
    // The imported items after the colon have no influence on the name.
    EXPECT_EQ(name(R"(import "@preview/pkg:1.0.0": a)"), "pkg");
    EXPECT_EQ(name(R"(import "@preview/pkg": a)"), "error 2");
    EXPECT_EQ(name(R"(import "a b.mrl")"), "error 1");
    // Renaming is ignored too: the bare name comes from the source, so the result is b and not c.
    EXPECT_EQ(name("import a.b as c"), "b");
    EXPECT_EQ(name("import std"), "std");
    EXPECT_EQ(name("import f(x)"), "error 0");
}

}  // namespace
