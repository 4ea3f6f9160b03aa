#pragma once
// LinkedNode: a cursor over a syntax tree that knows its parent chain, its
// index among its siblings and the byte offset where its text starts. A
// short-lived view: the tree must outlive every cursor over it, and a cursor
// is used on one thread only (its parent chain is counted without atomics).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

#include "morla_syntax/node.hpp"

namespace morla_syntax {

class LinkedChildren;

class LinkedNode {
public:
    // A cursor on `node` as a root: no parent, index 0, offset 0.
    explicit LinkedNode(const SyntaxNode& node) noexcept : node_(&node) {}
    LinkedNode(const LinkedNode& o) noexcept;
    LinkedNode(LinkedNode&& o) noexcept
        : node_(o.node_), parent_(o.parent_), index_(o.index_), offset_(o.offset_) {
        o.parent_ = nullptr;
    }
    LinkedNode& operator=(const LinkedNode& o) noexcept {
        LinkedNode tmp(o);
        swap(tmp);
        return *this;
    }
    LinkedNode& operator=(LinkedNode&& o) noexcept {
        LinkedNode tmp(std::move(o));
        swap(tmp);
        return *this;
    }
    ~LinkedNode() { release(parent_); }

    const SyntaxNode& get() const noexcept { return *node_; }
    const SyntaxNode* operator->() const noexcept { return node_; }
    const SyntaxNode& operator*() const noexcept { return *node_; }
    SyntaxKind kind() const noexcept { return node::node_kind(*node_); }
    std::uint64_t index() const noexcept { return index_; }
    std::uint64_t offset() const noexcept { return offset_; }
    std::uint64_t len() const noexcept { return node::node_len(*node_); }
    // The node's bytes in the root's text: offset .. offset + len.
    span::ByteRange range() const noexcept { return {offset_, offset_ + len()}; }
    bool has_parent() const noexcept { return parent_ != nullptr; }

    void swap(LinkedNode& o) noexcept {
        std::swap(node_, o.node_);
        std::swap(parent_, o.parent_);
        std::swap(index_, o.index_);
        std::swap(offset_, o.offset_);
    }

private:
    friend class LinkedChildren;
    friend struct LinkedAccess;

    struct Box;
    // Drops one reference to a parent box; releases the chain upward without
    // recursion.
    static void release(Box* box) noexcept;

    LinkedNode(const SyntaxNode& node, Box* parent, std::uint64_t index, std::uint64_t offset) noexcept;

    const SyntaxNode* node_;
    Box* parent_ = nullptr;
    std::uint64_t index_ = 0;
    std::uint64_t offset_ = 0;
};

// The box holding a parent cursor, shared by its children's cursors.
struct LinkedNode::Box {
    LinkedNode node;
    std::size_t rc = 1;
};

inline LinkedNode::LinkedNode(const LinkedNode& o) noexcept
    : node_(o.node_), parent_(o.parent_), index_(o.index_), offset_(o.offset_) {
    if (parent_) ++parent_->rc;
}

inline LinkedNode::LinkedNode(const SyntaxNode& node, Box* parent, std::uint64_t index,
                              std::uint64_t offset) noexcept
    : node_(&node), parent_(parent), index_(index), offset_(offset) {
    if (parent_) ++parent_->rc;
}

// The children of a cursor, consumable from both ends.
class LinkedChildren {
public:
    explicit LinkedChildren(const LinkedNode& parent);
    LinkedChildren(const LinkedChildren& o) noexcept;
    LinkedChildren& operator=(const LinkedChildren& o) noexcept;
    ~LinkedChildren() { LinkedNode::release(parent_); }

    std::optional<LinkedNode> next() noexcept;
    std::optional<LinkedNode> next_back() noexcept;
    std::size_t size() const noexcept { return children_.size(); }
    bool empty() const noexcept { return children_.empty(); }

    // For range-for: yields the remaining children front to back.
    class iterator {
    public:
        using value_type = LinkedNode;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;
        iterator() = default;
        explicit iterator(LinkedChildren* owner) : owner_(owner) { advance(); }
        const LinkedNode& operator*() const noexcept { return *current_; }
        const LinkedNode* operator->() const noexcept { return &*current_; }
        iterator& operator++() {
            advance();
            return *this;
        }
        void operator++(int) { advance(); }
        bool operator==(std::default_sentinel_t) const noexcept { return !current_.has_value(); }

    private:
        void advance() { current_ = owner_->next(); }
        LinkedChildren* owner_ = nullptr;
        std::optional<LinkedNode> current_;
    };
    iterator begin() { return iterator(this); }
    std::default_sentinel_t end() const noexcept { return {}; }

private:
    LinkedNode::Box* parent_;
    std::span<const SyntaxNode> children_;
    std::uint64_t front_index_ = 0;
    std::uint64_t front_offset_ = 0;
    std::uint64_t back_offset_ = 0;
};

namespace node {

LinkedNode linked_node_new(const SyntaxNode& root) noexcept;
LinkedChildren linked_node_children(const LinkedNode& node);
std::optional<LinkedNode> linked_node_parent(const LinkedNode& node) noexcept;
// The node whose span number (low 48 bits) is `number`; the caller has
// already matched the file.
std::optional<LinkedNode> linked_node_find(const LinkedNode& node, std::uint64_t number);
// The bytes of the node numbered `number`, relative to the start of `root`;
// as `linked_node_find` without building cursors.
std::optional<span::ByteRange> node_number_range(const SyntaxNode& root, std::uint64_t number);
// The outermost node whose range is exactly start..end.
std::optional<LinkedNode> linked_node_find_range(const LinkedNode& node, std::uint64_t start,
                                                 std::uint64_t end);
std::optional<LinkedNode> linked_node_next_sibling(const LinkedNode& node);
std::optional<LinkedNode> linked_node_prev_sibling(const LinkedNode& node);
std::optional<SyntaxKind> linked_node_next_sibling_kind(const LinkedNode& node);
// The first leaf in the subtree that is neither trivia nor an error.
std::optional<LinkedNode> linked_node_leftmost_leaf(const LinkedNode& node);
// The last leaf in the subtree that is not trivia.
std::optional<LinkedNode> linked_node_rightmost_leaf(const LinkedNode& node);
std::optional<LinkedNode> linked_node_next_leaf(const LinkedNode& node);
std::optional<LinkedNode> linked_node_prev_leaf(const LinkedNode& node);

}  // namespace node
}  // namespace morla_syntax
