/*
 * Checks how syntax nodes are built, read, changed, searched for diagnostics and released. A
 * parent's length, node count and error flag are computed from its children when it is built, so
 * the tests finish the children first and wrap them afterwards. Copies share their storage until
 * one of them is changed. Warnings sit as layers around a node, and node_errors gathers errors and
 * warnings from the tree into separate lists. Spans are detached until node_numberize assigns
 * them. The last tests cover very deep trees, partly shared trees and a tree that outlives the
 * thread that made it.
 */
#include "morla_syntax/node.hpp"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "morla_utils/panic.hpp"

#if MORLA_SYNTAX_TREE_HEAP
#include <mimalloc.h>
#endif

namespace {

using namespace morla_syntax;
using namespace morla_syntax::node;
using morla_utils::CompactStr;
using morla_utils::InternalError;

SyntaxNode leaf(SyntaxKind k, const char* text) { return node_leaf(k, text); }

// Expects `f` to stop with an internal error whose message is `msg`.
template <class F>
void expect_panic(F f, const std::string& msg) {
    // A normal return is recorded as a failure, but the test goes on. Exceptions of other types
    // are not caught here and reach the test framework. The message has to match in full, not just
    // in part.
    try {
        f();
        ADD_FAILURE() << "no panic, expected: " << msg;
    } catch (const InternalError& e) {
        EXPECT_EQ(e.message(), msg);
    }
}

TEST(SyntaxNodeTest, ConstructionComputesLengthsCountsAndFlags) {
    SyntaxNode warned = leaf(SyntaxKind::Text, "cd");
    node_warn(warned, "careful");
    SyntaxNode sub = node_inner(SyntaxKind::Strong, {leaf(SyntaxKind::Star, "*"), warned});
    SyntaxNode root =
        node_inner(SyntaxKind::Markup, {leaf(SyntaxKind::Text, "ab"), node_error("bad", "++"), sub});
    // The length is 2 for "ab", 2 for the error's "++", 1 for the star and 2 for "cd". Error text
    // counts like any other text.
    EXPECT_EQ(node_len(root), 7u);
    EXPECT_EQ(node_descendants(root), 6u);  // root, two leaves and the error, sub with two children
    // The warning layer on "cd" is not counted as a node of its own: sub, star and text make
    // three.
    EXPECT_EQ(node_descendants(sub), 3u);
    EXPECT_TRUE(node_erroneous(root));
    // A warning does not make a subtree erroneous. The root is flagged because of its error child.
    EXPECT_FALSE(node_erroneous(sub));
    EXPECT_EQ(node_span(root), span::span_detached());
    EXPECT_EQ(node_kind(node_children(root)[1]), SyntaxKind::Error);
    EXPECT_EQ(node_repr(node_children(root)[1]), NodeRepr::Error);

    // The warning layer reads as the node it wraps.
    EXPECT_EQ(node_kind(warned), SyntaxKind::Text);
    EXPECT_EQ(node_text(warned), "cd");
    EXPECT_EQ(node_len(warned), 2u);
    EXPECT_EQ(node_repr(warned), NodeRepr::Leaf);
    // Child nodes are stored side by side, so a larger node makes each child list larger. A new
    // field that changes the size stops the build here.
    static_assert(sizeof(SyntaxNode) == 32);
}

TEST(SyntaxNodeTest, Texts) {
    SyntaxNode root =
        node_inner(SyntaxKind::Math, {leaf(SyntaxKind::MathIdent, "a"), node_error("oops", "+"),
                                      node_inner(SyntaxKind::Math, {leaf(SyntaxKind::Text, "b")})});
    EXPECT_EQ(node_full_text(root), "a+b");
    // An inner node has no text of its own. The text of its leaves has to be asked for with
    // node_full_text, which also includes errors, as the "+" above shows.
    EXPECT_EQ(node_text(root), "");
    EXPECT_EQ(node_full_text(node_inner(SyntaxKind::Markup, {})), "");
    EXPECT_EQ(node_text(node_children(root)[1]), "+");

    // A long leaf text is shared, not copied, by full_text.
    SyntaxNode big = leaf(SyntaxKind::Text, "a text longer than fifteen bytes");
    EXPECT_TRUE(node_full_text(big).ptr_eq(node_text(big)));
}

TEST(SyntaxNodeTest, ErrorMessagesFromKinds) {
    SyntaxNode let = leaf(SyntaxKind::Let, "let");
    // Turns the leaf into an error in place. The message names the kind the leaf had before, and a
    // keyword found where an identifier was expected also gets a hint that suggests the name with
    // an underscore.
    node_expected(let, "identifier");
    auto errs = node_errors(let).errors;
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message, "expected identifier, found keyword `let`");
    ASSERT_EQ(errs[0].hints.size(), 1u);
    EXPECT_EQ(errs[0].hints[0].text, "keyword `let` is not allowed as an identifier; try `let_` instead");
    // The source text survives the conversion, so the tree still spells out the same input.
    EXPECT_EQ(node_text(let), "let");

    SyntaxNode let2 = leaf(SyntaxKind::Let, "let");
    // The hint depends on what was expected: with "expression" the same keyword gives the message
    // alone.
    node_expected(let2, "expression");
    errs = node_errors(let2).errors;
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message, "expected expression, found keyword `let`");
    EXPECT_TRUE(errs[0].hints.empty());

    SyntaxNode comma = leaf(SyntaxKind::Comma, ",");
    node_unexpected(comma);
    EXPECT_EQ(node_errors(comma).errors.at(0).message, "unexpected comma");
    EXPECT_EQ(node_kind(comma), SyntaxKind::Error);
}

TEST(SyntaxNodeTest, ConvertToError) {
    SyntaxNode e = node_error("first", "x");
    // Converting something that is already an error changes nothing, so the first message is kept.
    node_convert_to_error(e, "second");
    EXPECT_EQ(node_errors(e).errors.at(0).message, "first");

    // An inner node becomes one error over its full text; a warning on it goes.
    SyntaxNode inner =
        node_inner(SyntaxKind::Args, {leaf(SyntaxKind::LeftParen, "("), leaf(SyntaxKind::Int, "1")});
    node_warn(inner, "w");
    node_convert_to_error(inner, "unclosed");
    EXPECT_EQ(node_repr(inner), NodeRepr::Error);
    // The two leaves are gone, but their texts "(" and "1" are joined in the error, which keeps
    // the length of the tree right.
    EXPECT_EQ(node_text(inner), "(1");
    auto all = node_errors(inner);
    EXPECT_EQ(all.errors.size(), 1u);
    EXPECT_TRUE(all.warnings.empty());
}

TEST(SyntaxNodeTest, ConvertToKind) {
    SyntaxNode n = leaf(SyntaxKind::Text, "x");
    node_warn(n, "w1");
    node_warn(n, "w2");
    SyntaxNode before = n;
    // The conversion has to reach the leaf through two warning layers, and it keeps both of them.
    node_convert_to_kind(n, SyntaxKind::MathText);
    EXPECT_EQ(node_kind(n), SyntaxKind::MathText);
    EXPECT_EQ(node_kind(before), SyntaxKind::Text);  // the shared copy is untouched
    EXPECT_EQ(node_errors(n).warnings.size(), 2u);

    SyntaxNode e = node_error("m", "x");
    // An error has to stay an error, since a change of kind would lose its message.
    expect_panic([&] { node_convert_to_kind(e, SyntaxKind::Text); },
                 "cannot convert an error to a different kind");
}

TEST(SyntaxNodeTest, HintsAndWarningsValidateTheirTargets) {
    SyntaxNode l = leaf(SyntaxKind::Text, "abc");
    // A hint belongs to a diagnostic, and a plain leaf has none to attach it to.
    expect_panic([&] { node_hint(l, "h"); }, "expected an error or warning");
    SyntaxNode e = node_error("m", "abc");
    // The node is three bytes long and the end of a sub-range is exclusive, so 3 is the largest
    // end allowed and 4 is rejected.
    expect_panic([&] { node_hint_at(e, 1, 4, "h"); }, "sub-range ends beyond the node");
    // An empty sub-range is refused even when it lies inside the node.
    expect_panic([&] { node_hint_at(e, 2, 2, "h"); }, "a valid sub-range");
    expect_panic([&] { node_warn_at(l, 0, 4, "w"); }, "sub-range ends beyond the node");
    node_hint_at(e, 0, 3, "whole");  // ends exactly at the end: fine
}

TEST(SyntaxNodeTest, CollectErrorsInDocumentOrderWithSpans) {
    SyntaxNode e1 = node_error("e1", "x");
    node_hint(e1, "nowhere");
    node_hint_at(e1, 0, 1, "here");
    // Builds two layers around one error: w-inner first, then w-outer around it. The hint is added
    // between the two calls, and that order decides which warning gets it.
    SyntaxNode wrapped = node_error("e2", "yy");
    node_warn_at(wrapped, 0, 1, "w-inner");
    node_hint(wrapped, "on the warning");
    node_warn(wrapped, "w-outer");
    SyntaxNode root = node_inner(SyntaxKind::Markup, {e1, leaf(SyntaxKind::Space, " "), wrapped});
    ASSERT_TRUE(node_numberize(root, path::PathId(3), Span::kNumberingLo, Span::kNumberingHi));
    // The spans are read from the root's children and not from e1 and wrapped, because the root
    // was built from copies and the numbering was applied to the root.
    const Span s1 = node_span(node_children(root)[0]);
    const Span s2 = node_span(node_children(root)[2]);

    auto got = node_errors(root);
    ASSERT_EQ(got.errors.size(), 2u);
    EXPECT_EQ(got.errors[0].message, "e1");
    EXPECT_EQ(got.errors[0].severity, SyntaxError::kError);
    EXPECT_EQ(got.errors[0].span, PreciseSpan(s1));
    ASSERT_EQ(got.errors[0].hints.size(), 2u);
    // A hint given without a range has no place of its own and comes out detached. The one given
    // with a range comes out with the node's span and the sub-range 0 to 1.
    EXPECT_EQ(got.errors[0].hints[0].span, PreciseSpan(span::span_detached()));
    EXPECT_EQ(got.errors[0].hints[1].span, PreciseSpan(s1, SubRange{0, 1}));
    EXPECT_EQ(got.errors[1].message, "e2");
    EXPECT_EQ(got.errors[1].span, PreciseSpan(s2));

    // The outer layer first; both layers carry the outer node's span.
    ASSERT_EQ(got.warnings.size(), 2u);
    EXPECT_EQ(got.warnings[0].message, "w-outer");
    EXPECT_EQ(got.warnings[0].severity, SyntaxError::kWarning);
    EXPECT_EQ(got.warnings[0].span, PreciseSpan(s2));
    EXPECT_TRUE(got.warnings[0].hints.empty());  // the hint went to the layer outermost at the time
    EXPECT_EQ(got.warnings[1].message, "w-inner");
    EXPECT_EQ(got.warnings[1].span, PreciseSpan(s2, SubRange{0, 1}));
    ASSERT_EQ(got.warnings[1].hints.size(), 1u);
    EXPECT_EQ(got.warnings[1].hints[0].text, "on the warning");
}

TEST(SyntaxNodeTest, ErrorsSkipUnflaggedSubtrees) {
    // Flags are fixed when the parent is built; a child changed afterwards is
    // not visited, which shows that clean subtrees are skipped.
    SyntaxNode root = node_inner(SyntaxKind::Markup, {leaf(SyntaxKind::Text, "a")});
    node_convert_to_error(node_children_mut(root)[0], "late");
    auto got = node_errors(root);
    EXPECT_TRUE(got.errors.empty());
    EXPECT_TRUE(got.warnings.empty());
    EXPECT_FALSE(node_erroneous(root));
}

TEST(SyntaxNodeTest, CopyOnWrite) {
    SyntaxNode e = node_error("m", "x");
    SyntaxNode copy = e;
    // The copy shares its storage with e at this point, so adding the hint has to separate the two
    // first.
    node_hint(copy, "only on the copy");
    EXPECT_TRUE(node_errors(e).errors[0].hints.empty());
    EXPECT_EQ(node_errors(copy).errors[0].hints.size(), 1u);

    SyntaxNode root = node_inner(SyntaxKind::Markup, {leaf(SyntaxKind::Text, "a")});
    SyntaxNode shared = root;
    // Asking for mutable children separates the child list from the one root still uses. Without
    // that step the new kind would show up in root as well, and the two data pointers below would
    // be equal.
    node_convert_to_kind(node_children_mut(shared)[0], SyntaxKind::Space);
    EXPECT_EQ(node_kind(node_children(root)[0]), SyntaxKind::Text);
    EXPECT_EQ(node_kind(node_children(shared)[0]), SyntaxKind::Space);
    EXPECT_NE(node_children(root).data(), node_children(shared).data());
}

TEST(SyntaxNodeTest, DeepTreesDoNotExhaustTheStack) {
    constexpr int kDepth = 200000;
    // The error sits at the very bottom, so collecting it means walking through all the levels.
    SyntaxNode n = node_error("deep", "x");
    for (int i = 0; i < kDepth; ++i)
        n = node_inner(SyntaxKind::Parenthesized, {leaf(SyntaxKind::LeftParen, "("), n});
    // One "(" for each level plus the single "x" of the error.
    EXPECT_EQ(node_len(n), static_cast<std::uint64_t>(kDepth) + 1);
    EXPECT_EQ(node_full_text(n).size(), static_cast<std::size_t>(kDepth) + 1);
    EXPECT_EQ(node_errors(n).errors.size(), 1u);
    ASSERT_TRUE(node_numberize(n, path::PathId(1), Span::kNumberingLo, Span::kNumberingHi));
    // Gives the whole tree one span, which is another walk that has to manage this depth.
    node_synthesize(n, span::span_from_number(path::PathId(1), 5));
    // Leaving the scope drops the tree without recursion.
}

TEST(SyntaxNodeTest, DroppingReleasesOnlyWhatIsNoLongerShared) {
    // A deep chain, every other level under a warning layer, released in one
    // go while a subtree of it is still held elsewhere.
    constexpr int kDepth = 100000;
    SyntaxNode n = leaf(SyntaxKind::Text, "xxxxxxxxxxxxxxxxxxxx");  // a heap text
    SyntaxNode kept;
    for (int i = 0; i < kDepth; ++i) {
        // Each level adds two nodes, the parenthesis and the wrapper, to the one leaf at the
        // start. That makes 200001 in the end, with the warning layers not counted.
        n = node_inner(SyntaxKind::Parenthesized, {leaf(SyntaxKind::LeftParen, "("), n});
        if (i % 2) node_warn(n, "w");
        // Taken at i = 50000, after 50001 levels have been wrapped. From here on the kept subtree
        // is shared with the chain that grows around it.
        if (i == kDepth / 2) kept = n;
    }
    EXPECT_EQ(node_descendants(n), 2u * kDepth + 1);
    // Releases the levels above the kept subtree. The release has to stop where the other holder
    // begins, or the reads below would touch freed nodes.
    n = SyntaxNode();
    // The kept part has 50001 parentheses followed by the 20 bytes of the leaf.
    EXPECT_EQ(node_len(kept), static_cast<std::uint64_t>(kDepth / 2) + 1 + 20);
    EXPECT_EQ(node_full_text(kept).view().substr(kDepth / 2 + 1), std::string(20, 'x'));
    // Odd values of i carry a warning. From 1 to 49999 there are 25000 of them, a quarter of the
    // depth, and the level at 50000 is even and has none.
    EXPECT_EQ(node_errors(kept).warnings.size(), static_cast<std::size_t>(kDepth / 4));
}

TEST(SyntaxNodeTest, RecordsOfATreeMadeOnAThreadThatEndedStayAndGoElsewhere) {
    SyntaxNode tree;
    // The join comes before the first read, so the tree is complete and its thread has ended when
    // the checks run. It also keeps the captured reference valid.
    std::thread([&tree] {
        std::vector<SyntaxNode> items;
        for (int i = 0; i < 2000; ++i)
            items.push_back(node_inner(SyntaxKind::Markup, {leaf(SyntaxKind::Text, "a")}));
        tree = node_inner(SyntaxKind::Markup, std::move(items));
    }).join();
    // The root plus 2000 inner nodes with one leaf each.
    EXPECT_EQ(node_descendants(tree), 4001u);
    EXPECT_EQ(node_full_text(tree).view(), std::string(2000, 'a'));
#if MORLA_SYNTAX_TREE_HEAP
    // Kept apart from what the thread allocates otherwise: content made
    // beside a tree does not fill the holes among its records.
    SyntaxNode here = node_inner(SyntaxKind::Markup, {leaf(SyntaxKind::Text, "b")});
    // A plain allocation on this thread serves as the control: it lies in the thread's default
    // heap, while the child lists of both trees must not.
    void* other = ::operator new(64);
    EXPECT_TRUE(mi_heap_contains_block(mi_heap_get_default(), other));
    EXPECT_FALSE(mi_heap_contains_block(mi_heap_get_default(), node_children(here).data()));
    EXPECT_FALSE(mi_heap_contains_block(mi_heap_get_default(), node_children(tree).data()));
    ::operator delete(other);
#endif
    // Releases the records on a different thread from the one that allocated them, after that
    // thread has ended.
    tree = SyntaxNode();
}

}  // namespace
