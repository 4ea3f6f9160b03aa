/*
 * Walks a syntax tree with cursors that know their parent, their index among its children and
 * their absolute byte offset. A parent is kept as a copy of its cursor in a reference-counted box,
 * which in turn refers to the box above, so a cursor keeps its whole chain of ancestors alive.
 * LinkedChildren makes one box and shares it among the children it hands out. The searches by
 * range and for leaves, and the sibling steps, are built on these boxes, while lookup by number
 * goes down by binary search.
 */
#include "morla_syntax/linked.hpp"

#include <algorithm>
#include <vector>

#include "node_access.hpp"

namespace morla_syntax {

struct LinkedAccess {
    using Box = LinkedNode::Box;
    // The pointer is borrowed: no reference is added, so it holds only as long as `n` keeps its
    // parent.
    static Box* parent(const LinkedNode& n) noexcept { return n.parent_; }
    // The new cursor has to hold its own reference to `parent`, as linked_node_find gives up its
    // own right after this call.
    static LinkedNode make(const SyntaxNode& node, Box* parent, std::uint64_t index,
                           std::uint64_t offset) noexcept {
        return LinkedNode(node, parent, index, offset);
    }
    // A new box holding a copy of `n`, with one reference owned by the caller.
    static Box* box(const LinkedNode& n) { return new Box{n, 1}; }
    static void release(Box* b) noexcept { LinkedNode::release(b); }
};

// Gives up one reference. When a box dies, the reference it held on the box above is given up in
// the next round, so a long chain of ancestors is freed in a loop, not by nested destructors. Null
// ends the loop.
void LinkedNode::release(Box* box) noexcept {
    while (box && --box->rc == 0) {
        Box* up = box->node.parent_;
        box->node.parent_ = nullptr;  // released here, not by the box's destructor
        delete box;
        box = up;
    }
}

// The box starts with one reference, which belongs to this iterator. children_ is a view of the
// tree's own children, so the tree must outlive the iteration. The two offsets start at the
// parent's ends and move towards each other.
LinkedChildren::LinkedChildren(const LinkedNode& parent)
    : parent_(LinkedAccess::box(parent)),
      children_(node::node_children(parent.get())),
      front_offset_(parent.offset()),
      back_offset_(parent.offset() + parent.len()) {}

LinkedChildren::LinkedChildren(const LinkedChildren& o) noexcept
    : parent_(o.parent_),
      children_(o.children_),
      front_index_(o.front_index_),
      front_offset_(o.front_offset_),
      back_offset_(o.back_offset_) {
    // Both iterators now share the box but advance independently.
    ++parent_->rc;
}

LinkedChildren& LinkedChildren::operator=(const LinkedChildren& o) noexcept {
    if (this != &o) {
        ++o.parent_->rc;
        LinkedNode::release(parent_);
        parent_ = o.parent_;
        children_ = o.children_;
        front_index_ = o.front_index_;
        front_offset_ = o.front_offset_;
        back_offset_ = o.back_offset_;
    }
    return *this;
}

std::optional<LinkedNode> LinkedChildren::next() noexcept {
    if (children_.empty()) return std::nullopt;
    const SyntaxNode& child = children_.front();
    children_ = children_.subspan(1);
    // Made before index and offset move on, since both still describe this child.
    LinkedNode out = LinkedAccess::make(child, parent_, front_index_, front_offset_);
    front_index_ += 1;
    front_offset_ += node::node_len(child);
    return out;
}

std::optional<LinkedNode> LinkedChildren::next_back() noexcept {
    if (children_.empty()) return std::nullopt;
    const SyntaxNode& child = children_.back();
    children_ = children_.first(children_.size() - 1);
    // Subtracting the length first turns the child's end into its start.
    back_offset_ -= node::node_len(child);
    // children_ has already lost this child, so its size is the distance from the front: of five
    // children with one taken from the front, three remain, and 1 + 3 gives index 4.
    return LinkedAccess::make(child, parent_, front_index_ + children_.size(), back_offset_);
}

namespace node {
namespace {

bool is_leaf(const SyntaxNode& n) noexcept { return node_repr(n) == NodeRepr::Leaf; }

// A cursor on the child `index` (at `offset`) of the node held by `box`.
LinkedNode sibling(LinkedAccess::Box* box, std::uint64_t index, std::uint64_t offset) {
    const SyntaxNode& child = node_children(box->node.get())[index];
    return LinkedAccess::make(child, box, index, offset);
}

// Preorder search over the subtree: `accept` picks the hit, `descend`
// decides which children are searched, in the order given by `reverse`.
// Explicit stack, so deep trees cannot exhaust the call stack.
template <class Accept, class Descend>
std::optional<LinkedNode> search(const LinkedNode& start, bool reverse, Accept accept, Descend descend) {
    std::vector<LinkedNode> stack{start};
    std::vector<LinkedNode> kids;
    while (!stack.empty()) {
        LinkedNode cur = std::move(stack.back());
        stack.pop_back();
        // A node is tested before its children, so an outer match wins over one inside it. `start`
        // is tested too, without asking `descend`.
        if (accept(cur)) return cur;
        // Skips making a box for a node that has no children.
        if (node_children(cur.get()).empty()) continue;
        kids.clear();
        LinkedChildren it(cur);
        while (auto c = it.next()) {
            if (descend(*c)) kids.push_back(std::move(*c));
        }
        // The stack pops from the back: push so that the first child to
        // search comes out first.
        if (reverse) {
            // Pushed in document order, the last child is popped first, which makes the search run
            // from right to left.
            for (auto& k : kids) stack.push_back(std::move(k));
        } else {
            for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.push_back(std::move(*k));
        }
    }
    return std::nullopt;
}

// Descends from `root` to the node numbered `number`. Numbers grow through
// the tree in document order and a node's number is below all numbers of its
// subtree, so at each level only the last child whose own number is not past
// the target can hold it: a binary search over the children, whose offsets
// wide nodes keep. `enter(index, offset)` moves the caller to that child
// (`offset` relative to the parent's start) and returns it. True when found.
template <class Enter>
bool descend_to_number(const SyntaxNode& root, std::uint64_t number, Enter enter) {
    using detail::NodeAccess;
    const SyntaxNode* cur = &root;
    for (;;) {
        const std::uint64_t own = node_span(*cur).number();
        if (own == number) return true;
        // Numbers only grow further down, so the target cannot be in this subtree.
        if (own > number) return false;
        const SyntaxNode& n = NodeAccess::unwrap(*cur);
        if (NodeAccess::tag(n) != NodeRepr::Inner) return false;
        const InnerData& inner = NodeAccess::inner(n);
        const auto kids = inner.children();
        // With children numbered 10, 20 and 35 and target 27, this points at 35, so the child
        // numbered 20 is entered.
        const auto after = std::upper_bound(
            kids.begin(), kids.end(), number,
            [](std::uint64_t target, const SyntaxNode& c) { return target < NodeAccess::span(c).number(); });
        // The target lies between this node's number and its first child's, so no node has it.
        if (after == kids.begin()) return false;
        const auto index = static_cast<std::size_t>(after - kids.begin()) - 1;
        cur = enter(index, inner.child_offset(index));
    }
}

}  // namespace

LinkedNode linked_node_new(const SyntaxNode& root) noexcept { return LinkedNode(root); }

LinkedChildren linked_node_children(const LinkedNode& node) { return LinkedChildren(node); }

// Returns a copy of the cursor in the box, which carries its own link further up. A cursor made
// from a root has no parent.
std::optional<LinkedNode> linked_node_parent(const LinkedNode& node) noexcept {
    if (auto* box = LinkedAccess::parent(node)) return box->node;
    return std::nullopt;
}

std::optional<LinkedNode> linked_node_find(const LinkedNode& node, std::uint64_t number) {
    LinkedNode cur = node;
    const bool found = descend_to_number(node.get(), number, [&](std::size_t index, std::uint64_t offset) {
        const SyntaxNode& child = node_children(cur.get())[index];
        // The box takes a copy of `cur`, so `cur` can be replaced below while its old value lives
        // on as the parent.
        LinkedAccess::Box* box = LinkedAccess::box(cur);
        LinkedNode next = LinkedAccess::make(child, box, index, cur.offset() + offset);
        // Gives up the reference that came with the new box, which leaves `next` as its only
        // holder.
        LinkedAccess::release(box);
        cur = std::move(next);
        return &cur.get();
    });
    if (!found) return std::nullopt;
    return cur;
}

// Makes the same descent as linked_node_find without any boxes, adding up the relative offsets:
// children at 4 and then at 3 give start 7. The range counts from the start of `root`.
std::optional<span::ByteRange> node_number_range(const SyntaxNode& root, std::uint64_t number) {
    const SyntaxNode* cur = &root;
    std::uint64_t start = 0;
    const bool found = descend_to_number(root, number, [&](std::size_t index, std::uint64_t offset) {
        start += offset;
        cur = &node_children(*cur)[index];
        return cur;
    });
    if (!found) return std::nullopt;
    return span::ByteRange{start, start + node_len(*cur)};
}

// Only children that cover the whole range are entered. If a node and its only child have the same
// range, the outer one is returned. An empty range at 5 can lie in both a child ending at 5 and
// one starting there, so both are searched.
std::optional<LinkedNode> linked_node_find_range(const LinkedNode& node, std::uint64_t start,
                                                 std::uint64_t end) {
    return search(
        node, false, [&](const LinkedNode& n) { return n.offset() == start && n.offset() + n.len() == end; },
        [&](const LinkedNode& c) { return c.offset() <= start && c.offset() + c.len() >= end; });
}

std::optional<LinkedNode> linked_node_next_sibling(const LinkedNode& node) {
    LinkedAccess::Box* box = LinkedAccess::parent(node);
    if (!box) return std::nullopt;
    auto kids = node_children(box->node.get());
    // Starts at this node's end and adds each skipped trivia node's length, so a node ending at 5
    // with one byte of space after it has its next sibling at 6.
    std::uint64_t offset = node.offset() + node.len();
    for (std::uint64_t i = node.index() + 1; i < kids.size(); ++i) {
        if (!kind::is_trivia(node_kind(kids[i]))) return sibling(box, i, offset);
        offset += node_len(kids[i]);
    }
    return std::nullopt;
}

std::optional<LinkedNode> linked_node_prev_sibling(const LinkedNode& node) {
    LinkedAccess::Box* box = LinkedAccess::parent(node);
    if (!box) return std::nullopt;
    auto kids = node_children(box->node.get());
    std::uint64_t offset = node.offset();
    // The test comes before the decrement, so the unsigned index stops at zero; the body sees the
    // index of the child before.
    for (std::uint64_t i = node.index(); i-- > 0;) {
        // Subtracted before the test, so `offset` is already the start of kids[i] when it is
        // returned.
        offset -= node_len(kids[i]);
        if (!kind::is_trivia(node_kind(kids[i]))) return sibling(box, i, offset);
    }
    return std::nullopt;
}

std::optional<SyntaxKind> linked_node_next_sibling_kind(const LinkedNode& node) {
    if (auto s = linked_node_next_sibling(node)) return s->kind();
    return std::nullopt;
}

// A leaf passed in can be its own result. Error leaves are passed over here, while
// linked_node_rightmost_leaf accepts them.
std::optional<LinkedNode> linked_node_leftmost_leaf(const LinkedNode& node) {
    return search(
        node, false,
        [](const LinkedNode& n) {
            return is_leaf(n.get()) && !kind::is_trivia(n.kind()) && n.kind() != SyntaxKind::Error;
        },
        [](const LinkedNode&) { return true; });
}

std::optional<LinkedNode> linked_node_rightmost_leaf(const LinkedNode& node) {
    return search(
        node, true, [](const LinkedNode& n) { return is_leaf(n.get()) && !kind::is_trivia(n.kind()); },
        [](const LinkedNode&) { return true; });
}

// Never looks inside `node` itself, only at what follows it. When no later sibling holds a
// suitable leaf, it climbs to the parent and tries the siblings after that, until it runs out of
// parents.
std::optional<LinkedNode> linked_node_next_leaf(const LinkedNode& node) {
    LinkedNode cur = node;
    for (;;) {
        auto sib = linked_node_next_sibling(cur);
        while (sib) {
            // A sibling can be free of usable leaves, for example an inner node with no children,
            // so the next one has to be tried.
            if (auto leaf = linked_node_leftmost_leaf(*sib)) return leaf;
            sib = linked_node_next_sibling(*sib);
        }
        auto parent = linked_node_parent(cur);
        if (!parent) return std::nullopt;
        cur = std::move(*parent);
    }
}

// Mirrors linked_node_next_leaf: goes through earlier siblings from near to far and takes the last
// leaf of each, then climbs.
std::optional<LinkedNode> linked_node_prev_leaf(const LinkedNode& node) {
    LinkedNode cur = node;
    for (;;) {
        auto sib = linked_node_prev_sibling(cur);
        while (sib) {
            if (auto leaf = linked_node_rightmost_leaf(*sib)) return leaf;
            sib = linked_node_prev_sibling(*sib);
        }
        auto parent = linked_node_parent(cur);
        if (!parent) return std::nullopt;
        cur = std::move(*parent);
    }
}

}  // namespace node
}  // namespace morla_syntax
