// Highlighting classes: the class of every leaf (and of the classified inner
// nodes) of small examples.
#include "morla_syntax/highlight.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_syntax/linked.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"
#include "tree_builders.hpp"

namespace {

using namespace morla_syntax;
using namespace morla_syntax::highlight;
using K = SyntaxKind;

using namespace tree_builders;

// The tag's numeric value is the index, with no bounds check, so the names must stand in the order
// of the HighlightTag enumerators and there must be one for each. A tag inserted in the enum
// without a name at the same position shifts all later names and makes the expected strings below
// wrong.
std::string_view short_name(HighlightTag tag) {
    static constexpr std::string_view kNames[] = {
        "comment", "punct",  "escape", "strong", "emph", "link", "raw", "label", "ref", "heading", "marker",
        "term",    "mdelim", "mop",    "mparen", "kw",   "op",   "num", "str",   "fn",  "interp",  "error",
    };
    return kNames[static_cast<std::size_t>(tag)];
}

// Leaves in order as "text|class" (or just the text when unclassified),
// trivia left out; classified inner nodes as "Kind:class" in a second list.
struct Classes {
    std::string leaves;
    std::string inner;
};

// Visits the tree depth first and parent before children, so leaves come out in source order and
// an outer classified node is listed before those nested in it.
void walk(const LinkedNode& n, Classes& out) {
    const auto tag = classify_node(n);
    // Both conditions matter: an inner node without children also has an empty child list, but it
    // must be treated as an inner node and not add an empty entry to the leaves.
    const bool is_leaf = node::node_children(n.get()).empty() && node::node_repr(n.get()) != NodeRepr::Inner;
    if (is_leaf) {
        // Returns before the separator is added, so skipped trivia leaves no double space. The
        // single spaces in the expected strings therefore only separate leaves: both "x=1" and "x
        // = 1" would list three leaves in the same way.
        if (n.kind() == K::Space || n.kind() == K::Parbreak) return;
        if (!out.leaves.empty()) out.leaves += ' ';
        out.leaves += node::node_text(n.get()).view();
        if (tag) {
            out.leaves += '|';
            out.leaves += short_name(*tag);
        }
        return;
    }
    // An unclassified inner node adds nothing itself, but its children are still visited.
    if (tag) {
        if (!out.inner.empty()) out.inner += ' ';
        out.inner += kind::debug_name(n.kind());
        out.inner += '|';
        out.inner += short_name(*tag);
    }
    for (const LinkedNode& child : node::linked_node_children(n)) walk(child, out);
}

Classes classes_of(const SyntaxNode& root) {
    Classes out;
    // Classification works on linked nodes because a class can depend on the surroundings and not
    // just on the leaf's kind: the identifier f is "fn" in "#f(x)" but "interp" in "#f (x)".
    walk(node::linked_node_new(root), out);
    return out;
}

TEST(Highlight, ScopeNames) {
    EXPECT_EQ(scope_name(HighlightTag::Comment), "comment.morla");
    EXPECT_EQ(scope_name(HighlightTag::Strong), "markup.bold.morla");
    EXPECT_EQ(scope_name(HighlightTag::MathParenthesis), "punctuation.math.morla");
    EXPECT_EQ(scope_name(HighlightTag::Keyword), "keyword.morla");
    EXPECT_EQ(scope_name(HighlightTag::Interpolated), "meta.interpolation.morla");
    EXPECT_EQ(scope_name(HighlightTag::Error), "invalid.morla");
    // Covers every tag value below the count, including those not spelled out above; the index is
    // printed to identify a tag that fails.
    for (std::size_t i = 0; i < kHighlightTagCount; ++i) {
        EXPECT_TRUE(scope_name(static_cast<HighlightTag>(i)).ends_with(".morla")) << i;
    }
}

// Trees shaped as the parser builds them.
TEST(Highlight, HandBuiltExamples) {
    const SyntaxNode lp = leaf(K::LeftParen, "(");
    const SyntaxNode rp = leaf(K::RightParen, ")");
    // The field what is only a label for failure messages; the tree is written by hand and never
    // derived from it, so the two must be kept in step. These cases test the classifier without
    // running the parser. In "/ Term: text" both the term and its description are Markup nodes,
    // yet inner expects a single "Markup|term", so the description must stay unclassified.
    const struct {
        const char* what;
        SyntaxNode root;
        std::string leaves;
        std::string inner;
    } cases[] = {
        {"#let x = 1",
         inner(K::Markup,
               {leaf(K::Hash, "#"), inner(K::LetBinding, {leaf(K::Let, "let"), sp(), ident("x"), sp(),
                                                          leaf(K::Eq, "="), sp(), leaf(K::Int, "1")})}),
         "#|kw let|kw x =|op 1|num", ""},
        {"#f(x)",
         inner(K::Markup,
               {leaf(K::Hash, "#"), inner(K::FuncCall, {ident("f"), inner(K::Args, {lp, ident("x"), rp})})}),
         "#|fn f|fn (|punct x )|punct", ""},
        {"#f (x)", inner(K::Markup, {leaf(K::Hash, "#"), ident("f"), sp(), leaf(K::Text, "(x)")}),
         "#|interp f|interp (x)", ""},
        {"#show heading: it => it",
         inner(K::Markup,
               {leaf(K::Hash, "#"),
                inner(K::ShowRule, {leaf(K::Show, "show"), sp(), ident("heading"), leaf(K::Colon, ":"), sp(),
                                    inner(K::Closure, {inner(K::Params, {ident("it")}), sp(),
                                                       leaf(K::Arrow, "=>"), sp(), ident("it")})})}),
         "#|kw show|kw heading|fn :|punct it =>|op it", ""},
        {"#show: a.b",
         inner(K::Markup,
               {leaf(K::Hash, "#"),
                inner(K::ShowRule, {leaf(K::Show, "show"), leaf(K::Colon, ":"), sp(),
                                    inner(K::FieldAccess, {ident("a"), leaf(K::Dot, "."), ident("b")})})}),
         "#|kw show|kw :|punct a|fn .|punct b|fn", ""},
        {"#a.b.c",
         inner(K::Markup,
               {leaf(K::Hash, "#"),
                inner(K::FieldAccess, {inner(K::FieldAccess, {ident("a"), leaf(K::Dot, "."), ident("b")}),
                                       leaf(K::Dot, "."), ident("c")})}),
         "#|interp a|interp .|punct b|interp .|punct c|interp", ""},
        {"$a_b$",
         inner(K::Markup,
               {inner(K::Equation,
                      {leaf(K::Dollar, "$"),
                       inner(K::Math, {inner(K::MathAttach, {leaf(K::MathText, "a"), leaf(K::Underscore, "_"),
                                                             leaf(K::MathText, "b")})}),
                       leaf(K::Dollar, "$")})}),
         "$|mdelim a _|mop b $|mdelim", ""},
        {"_a_",
         inner(K::Markup, {inner(K::Emph, {leaf(K::Underscore, "_"), inner(K::Markup, {leaf(K::Text, "a")}),
                                           leaf(K::Underscore, "_")})}),
         "_ a _", "Emph|emph"},
        {"/ Term: text",
         inner(K::Markup,
               {inner(K::TermItem, {leaf(K::TermMarker, "/"), sp(), inner(K::Markup, {leaf(K::Text, "Term")}),
                                    leaf(K::Colon, ":"), sp(), inner(K::Markup, {leaf(K::Text, "text")})})}),
         "/|marker Term :|punct text", "Markup|term"},
        {"*/ x",
         inner(K::Markup,
               {node::node_error("unexpected end of block comment", "*/"), sp(), leaf(K::Text, "x")}),
         "*/|error x", ""},
    };
    for (const auto& c : cases) {
        // The expectations do not stop the test, so one run reports every failing case, each with
        // its label.
        const Classes got = classes_of(c.root);
        EXPECT_EQ(got.leaves, c.leaves) << c.what;
        EXPECT_EQ(got.inner, c.inner) << c.what;
    }
}

// Selects the parser entry point for a case in ParsedExamples.
enum class Mode { Markup, Code, Math };

// Several sources repeat the hand-built cases with the same expected strings, so a failure in this
// test alone points to the tree the parser builds, and a failure in both to the classifier.
TEST(Highlight, ParsedExamples) {
    // Parentheses in math show how much context counts: they are "mparen" in "(a)/b", "punct" in
    // "root(3, x)" and have no class in "f(x)". Markup delimiters such as the asterisks of "*a*"
    // have no class of their own either; the class sits on the enclosing node and appears in inner
    // as "Strong|strong".
    const struct {
        Mode mode;
        std::string_view source;
        std::string leaves;
        std::string inner;
    } cases[] = {
        {Mode::Markup, "#let x = 1", "#|kw let|kw x =|op 1|num", ""},
        {Mode::Markup, "#f(x)", "#|fn f|fn (|punct x )|punct", ""},
        {Mode::Markup, "#f (x)", "#|interp f|interp (x)", ""},
        {Mode::Markup, "#let f(x) = x", "#|kw let|kw f|fn (|punct x )|punct =|op x", ""},
        {Mode::Markup, "#show heading: it => it", "#|kw show|kw heading|fn :|punct it =>|op it", ""},
        {Mode::Markup, "#set text(red) if true", "#|kw set|kw text|fn (|punct red )|punct if|kw true|kw", ""},
        {Mode::Markup, "#a.b.c", "#|interp a|interp .|punct b|interp .|punct c|interp", ""},
        {Mode::Markup, "#x.at(0)", "#|interp x|interp .|punct at|fn (|punct 0|num )|punct", ""},
        {Mode::Markup, "#box[a]", "#|fn box|fn [|punct a ]|punct", ""},
        {Mode::Markup, "#\"s\"", "#|str \"s\"|str", ""},
        {Mode::Markup, "#{ y; 1.5em }", "#|punct {|punct y ;|punct 1.5em|num }|punct", ""},
        {Mode::Markup, "#if x [a] else {b}", "#|kw if|kw x [|punct a ]|punct else|kw {|punct b }|punct", ""},
        {Mode::Markup, "#-x", "# -|error x", ""},
        {Mode::Markup, "$a_b$", "$|mdelim a _|mop b $|mdelim", ""},
        {Mode::Markup, "_a_", "_ a _", "Emph|emph"},
        {Mode::Markup, "*a* // note", "* a * // note|comment", "Strong|strong"},
        {Mode::Markup, "/* c */ a", "/* c */|comment a", ""},
        {Mode::Markup, "/ Term: text", "/|marker Term :|punct text", "Markup|term"},
        {Mode::Markup, "= Title <intro>", "= Title <intro>|label", "Heading|heading"},
        {Mode::Markup, "- a\n+ b\n2. c", "-|marker a +|marker b 2.|marker c", ""},
        {Mode::Markup, "@sec[x] https://x.org", "@sec [|punct x ]|punct https://x.org|link", "Ref|ref"},
        {Mode::Markup, "`r` a\\ b \\# -- ~", "` r ` a \\|escape b \\#|escape --|escape ~|escape", "Raw|raw"},
        {Mode::Markup, "*/ x", "*/|error x", ""},
        {Mode::Markup, "a ] b", "a ]|error b", ""},
        {Mode::Markup, "$x^2 + (a)/b$", "$|mdelim x ^|mop 2 + (|mparen a )|mparen /|mop b $|mdelim", ""},
        {Mode::Markup, "$vec(a, b) & x'$",
         "$|mdelim vec|fn (|punct a ,|punct b )|punct &|mop x '|mop $|mdelim", ""},
        {Mode::Markup, "$#x.y -> z$", "$|mdelim #|interp x|interp .|punct y|interp ->|escape z $|mdelim", ""},
        {Mode::Math, "ab.cd + f(x)", "ab|interp .|punct cd|interp + f ( x )", ""},
        {Mode::Math, "root(3, x) ∛y", "root|fn (|punct 3 ,|punct x )|punct ∛|mop y", ""},
        {Mode::Code, "x += 2 * 3 / 1 - 1", "x +=|op 2|num *|op 3|num /|op 1|num -|op 1|num", ""},
        {Mode::Code, "let (a, ..b) = (x: none, y: auto)",
         "let|kw (|punct a ,|punct ..|op b )|punct =|op (|punct x :|punct none|kw ,|punct y :|punct auto|kw "
         ")|punct",
         ""},
        {Mode::Code, "for x in y { break }", "for|kw x in|kw y {|punct break|kw }|punct", ""},
        {Mode::Code, "a == b and not c", "a ==|op b and|kw not|kw c", ""},
    };
    for (const auto& c : cases) {
        // Code and math sources go straight to their own parsers, so they need no leading hash or
        // dollar signs, which would otherwise appear among the expected leaves.
        const SyntaxNode root = c.mode == Mode::Markup ? parser::parse(c.source)
                                : c.mode == Mode::Code ? parser::parse_code(c.source)
                                                       : parser::parse_math(c.source);
        const Classes got = classes_of(root);
        EXPECT_EQ(got.leaves, c.leaves) << c.source;
        EXPECT_EQ(got.inner, c.inner) << c.source;
    }
}

TEST(Highlight, ErrorMadeFromAnotherTokenIsError) {
    SyntaxNode bracket = leaf(K::RightBracket, "]");
    // Turns the bracket leaf into an error in place while its text stays "]". This has to happen
    // before the leaf is put into the root below, so that the tree receives the converted node.
    // The expected class is then "error", not the "punct" a bracket gets in "#box[a]".
    node::node_unexpected(bracket);
    const SyntaxNode root = inner(K::Markup, {leaf(K::Text, "a"), sp(), bracket});
    EXPECT_EQ(classes_of(root).leaves, "a ]|error");
}

}  // namespace
