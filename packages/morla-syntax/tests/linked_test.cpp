/*
 * Checks cursors that pair a syntax node with its byte offset, its index and a way back to its
 * parent. The fixture builds and numbers one small markup tree. The tests make a cursor on its
 * root with linked_node_new, step down through linked_node_children, and compare what lookups,
 * sibling steps and leaf walks return against offsets counted by hand. Cursors refer to the
 * caller's nodes rather than to copies, so the tree has to outlive them. The last test builds its
 * own very deep chain to show that the walks do not use up the call stack.
 */
#include "morla_syntax/linked.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace morla_syntax;
using namespace morla_syntax::node;

SyntaxNode leaf(SyntaxKind k, const char* t) { return node_leaf(k, t); }

// Markup "a b *c d*#x": Text Space Text Strong(Star Text Space Text Star) Hash Ident,
// with an error in the middle of the strong part's words.
class LinkedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The error is one byte long, so the full text is "a b *c !d*#x". Inside the strong part
        // the children start at 3, 4, 5, 6, 7 and 8, and the part covers 3 to 9. Changing a text
        // here shifts the offsets expected in the tests below.
        SyntaxNode strong =
            node_inner(SyntaxKind::Strong, {leaf(SyntaxKind::Star, "*"), leaf(SyntaxKind::Text, "c"),
                                            leaf(SyntaxKind::Space, " "), node_error("bad", "!"),
                                            leaf(SyntaxKind::Text, "d"), leaf(SyntaxKind::Star, "*")});
        root = node_inner(SyntaxKind::Markup, {leaf(SyntaxKind::Text, "a"), leaf(SyntaxKind::Space, " "),
                                               leaf(SyntaxKind::Text, "b"), strong,
                                               leaf(SyntaxKind::Hash, "#"), leaf(SyntaxKind::Ident, "x")});
        // linked_node_find looks nodes up by span number, so the tree needs numbers first. A fatal
        // failure in SetUp also keeps the test body from running on an unnumbered tree.
        ASSERT_TRUE(node_numberize(root, path::PathId(1), Span::kNumberingLo, Span::kNumberingHi));
    }

    // Skips i children and returns the next one. The index must be below the child count, because
    // the last step is dereferenced without a check.
    LinkedNode child(const LinkedNode& n, std::size_t i) {
        LinkedChildren it = linked_node_children(n);
        for (std::size_t k = 0; k < i; ++k) it.next();
        return *it.next();
    }

    // Cursors point into this tree, so it is a fixture member and lives until the test ends.
    SyntaxNode root;
};

TEST_F(LinkedTest, ChildrenCarryIndexAndOffsetFromBothEnds) {
    const LinkedNode r = linked_node_new(root);
    std::vector<std::uint64_t> offsets;
    for (const LinkedNode& c : linked_node_children(r)) {
        EXPECT_EQ(c.index(), offsets.size());
        offsets.push_back(c.offset());
    }
    // The jump from 3 to 9 is the six bytes of the strong part, which counts as one child.
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 1, 2, 3, 9, 10}));

    LinkedChildren it = linked_node_children(r);
    auto last = it.next_back();
    EXPECT_EQ(last->index(), 5u);
    EXPECT_EQ(last->offset(), 10u);
    auto first = it.next();
    EXPECT_EQ(first->index(), 0u);
    // Both ends draw from the same remaining range: after "x" and "a" are taken, the back yields
    // the hash, and three of the six children are left.
    EXPECT_EQ(it.next_back()->kind(), SyntaxKind::Hash);
    EXPECT_EQ(it.size(), 3u);
    EXPECT_TRUE(linked_node_children(child(r, 0)).empty());
}

TEST_F(LinkedTest, ParentChainOutlivesTheCursorsThatMadeIt) {
    std::optional<LinkedNode> deep;
    {
        const LinkedNode r = linked_node_new(root);
        // The cursors for the root and the strong part are gone when the block ends, so the climb
        // below works only if the deep cursor keeps its ancestors alive itself.
        deep = child(child(r, 3), 4);  // the "d" in the strong part
    }
    EXPECT_EQ(node_text(deep->get()), "d");
    EXPECT_EQ(deep->offset(), 7u);
    auto p = linked_node_parent(*deep);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind(), SyntaxKind::Strong);
    EXPECT_EQ(p->offset(), 3u);
    auto pp = linked_node_parent(*p);
    ASSERT_TRUE(pp);
    EXPECT_EQ(pp->kind(), SyntaxKind::Markup);
    EXPECT_FALSE(linked_node_parent(*pp).has_value());
}

TEST_F(LinkedTest, FindByNumber) {
    const LinkedNode r = linked_node_new(root);
    // Comparing addresses proves that the cursor refers to the caller's node and not to an equal
    // copy.
    EXPECT_EQ(&linked_node_find(r, node_span(root).number())->get(), &root);
    // Every node can be found again from its number, with its range.
    std::vector<LinkedNode> all{r};
    // The vector grows while it is walked, which would invalidate iterators, so the loop goes by
    // index and reads the size again each time. It ends with all 13 nodes, parents before their
    // children.
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const LinkedNode& c : linked_node_children(all[i])) all.push_back(c);
    }
    for (const LinkedNode& n : all) {
        auto hit = linked_node_find(r, node_span(n.get()).number());
        ASSERT_TRUE(hit);
        EXPECT_EQ(&hit->get(), &n.get());
        EXPECT_EQ(hit->offset(), n.offset());
        EXPECT_EQ(hit->index(), n.index());
    }
    // A number that no node carries gives an empty result, not the closest node.
    EXPECT_FALSE(linked_node_find(r, node_span(root).number() + 1).has_value());
    EXPECT_FALSE(linked_node_find(r, 1).has_value());
}

TEST_F(LinkedTest, FindRangeReturnsTheOutermostNode) {
    SyntaxNode inner = node_inner(SyntaxKind::Parenthesized, {leaf(SyntaxKind::Int, "12")});
    SyntaxNode outer = node_inner(SyntaxKind::Code, {leaf(SyntaxKind::Space, " "), inner});
    const LinkedNode r = linked_node_new(outer);
    // The parenthesized node and its "12" leaf both cover 1 to 3, and the outer of the two wins.
    auto hit = linked_node_find_range(r, 1, 3);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->kind(), SyntaxKind::Parenthesized);
    EXPECT_EQ(linked_node_find_range(r, 0, 3)->kind(), SyntaxKind::Code);
    // No node covers exactly 1 to 2, and a node that merely contains the range does not count.
    EXPECT_FALSE(linked_node_find_range(r, 1, 2).has_value());

    const LinkedNode r2 = linked_node_new(root);
    auto d = linked_node_find_range(r2, 7, 8);
    ASSERT_TRUE(d);
    EXPECT_EQ(node_text(d->get()), "d");
}

TEST_F(LinkedTest, SiblingsSkipTrivia) {
    const LinkedNode r = linked_node_new(root);
    const LinkedNode a = child(r, 0);
    auto b = linked_node_next_sibling(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(node_text(b->get()), "b");
    EXPECT_EQ(b->offset(), 2u);
    // The index still counts the skipped space, so "b" is child 2 and not child 1.
    EXPECT_EQ(b->index(), 2u);
    auto back = linked_node_prev_sibling(*b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->offset(), 0u);
    EXPECT_EQ(back->index(), 0u);
    EXPECT_FALSE(linked_node_prev_sibling(a).has_value());
    // The root has no parent and therefore no siblings.
    EXPECT_FALSE(linked_node_next_sibling(r).has_value());
    EXPECT_EQ(linked_node_next_sibling_kind(*b), SyntaxKind::Strong);
    EXPECT_FALSE(linked_node_next_sibling_kind(child(r, 5)).has_value());
}

TEST_F(LinkedTest, Leaves) {
    const LinkedNode r = linked_node_new(root);
    EXPECT_EQ(node_text(linked_node_leftmost_leaf(r)->get()), "a");
    EXPECT_EQ(node_text(linked_node_rightmost_leaf(r)->get()), "x");
    const LinkedNode strong = child(r, 3);
    EXPECT_EQ(linked_node_leftmost_leaf(strong)->offset(), 3u);

    // Walk forward over all leaves: trivia and the error are skipped, and the
    // last leaf of the strong part continues in the parent's next sibling.
    std::string seen;
    std::vector<std::uint64_t> offs;
    for (auto l = linked_node_leftmost_leaf(r); l; l = linked_node_next_leaf(*l)) {
        seen += node_text(l->get()).view();
        offs.push_back(l->offset());
    }
    // Missing are the spaces at 1 and 5 and the error at 6, hence the gaps in the offsets below.
    EXPECT_EQ(seen, "ab*cd*#x");
    EXPECT_EQ(offs, (std::vector<std::uint64_t>{0, 2, 3, 4, 7, 8, 9, 10}));

    std::string backward;
    for (auto l = linked_node_rightmost_leaf(r); l; l = linked_node_prev_leaf(*l))
        backward += node_text(l->get()).view();
    EXPECT_EQ(backward, "x#*dc*ba");
}

TEST(LinkedDeepTest, DeepChainsAreWalkedWithoutRecursion) {
    constexpr int kDepth = 100000;
    SyntaxNode n = node_leaf(SyntaxKind::Ident, "x");
    for (int i = 0; i < kDepth; ++i)
        n = node_inner(SyntaxKind::Parenthesized, {node_leaf(SyntaxKind::LeftParen, "("), n});
    ASSERT_TRUE(node_numberize(n, path::PathId(1), Span::kNumberingLo, Span::kNumberingHi));
    const LinkedNode r = linked_node_new(n);
    // Follows plain child pointers, so the expected node is found without the lookup under test.
    // Child 1 is the nested node, child 0 the parenthesis.
    const SyntaxNode* deepest = &n;
    while (!node_children(*deepest).empty()) deepest = &node_children(*deepest)[1];
    auto hit = linked_node_find(r, node_span(*deepest).number());
    ASSERT_TRUE(hit);
    // Each level puts one "(" before the "x", so the offset equals the depth.
    EXPECT_EQ(hit->offset(), static_cast<std::uint64_t>(kDepth));
    EXPECT_EQ(node_text(linked_node_rightmost_leaf(r)->get()), "x");
    // The "x" is the last leaf, so the search climbs through all the levels before it comes back
    // empty.
    EXPECT_FALSE(linked_node_next_leaf(*hit).has_value());
    // The innermost parenthesized node is "(x" and starts one byte earlier, so the leaf alone
    // matches this range.
    EXPECT_EQ(linked_node_find_range(r, kDepth, kDepth + 1)->kind(), SyntaxKind::Ident);
}

}  // namespace
