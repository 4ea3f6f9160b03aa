#pragma once
// SyntaxNode: the one node type of the untyped, lossless syntax tree.
//
// A node is 32 bytes: representation tag, kind, a 16-byte payload (a leaf's
// text inline or shared, or a pointer to a shared record) and its span.
// Copies share the records; changes go through copy-on-write, so a tree
// that is shared is never changed under its readers.
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_syntax/kind.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/result.hpp"

namespace morla_syntax {

// How a node stores itself. A warning wraps another representation.
enum class NodeRepr : std::uint8_t { Leaf = 0, Inner = 1, Error = 2, Warning = 3 };

// A hint attached to an error or warning node, optionally pointing at a
// byte range of the node's text.
struct SyntaxHint {
    morla_utils::CompactStr text;
    SubRange range;
};

// A hint of a collected error: where it points (the detached span when the
// hint had no sub-range) and its text.
struct SyntaxErrorHint {
    PreciseSpan span;
    morla_utils::CompactStr text;
};

// An error or warning collected from a tree.
struct SyntaxError {
    static constexpr std::uint8_t kWarning = 0;
    static constexpr std::uint8_t kError = 1;

    PreciseSpan span;
    morla_utils::CowVec<SyntaxErrorHint> hints;
    morla_utils::CompactStr message;
    std::uint8_t severity = kError;
};

// The errors and warnings of a tree, each in document order.
struct SyntaxErrors {
    std::vector<SyntaxError> errors;
    std::vector<SyntaxError> warnings;
};

namespace detail {
struct NodeAccess;
}

class SyntaxNode {
public:
    // An empty leaf of kind `End`, detached.
    SyntaxNode() noexcept : tag_(NodeRepr::Leaf), kind_(SyntaxKind::End) {
        new (&text_) morla_utils::CompactStr();
    }
    SyntaxNode(const SyntaxNode& o) noexcept : tag_(o.tag_), kind_(o.kind_), span_(o.span_) {
        if (tag_ == NodeRepr::Leaf) {
            new (&text_) morla_utils::CompactStr(o.text_);
        } else {
            rec_ = o.rec_;
            rec_->arc_retain();
        }
    }
    SyntaxNode(SyntaxNode&& o) noexcept : tag_(o.tag_), kind_(o.kind_), span_(o.span_) {
        if (tag_ == NodeRepr::Leaf) {
            new (&text_) morla_utils::CompactStr(std::move(o.text_));
        } else {
            rec_ = o.rec_;
            o.tag_ = NodeRepr::Leaf;
            new (&o.text_) morla_utils::CompactStr();
        }
    }
    ~SyntaxNode() { destroy(); }

    SyntaxNode& operator=(const SyntaxNode& o) noexcept {
        if (this != &o) {
            SyntaxNode tmp(o);
            *this = std::move(tmp);
        }
        return *this;
    }
    SyntaxNode& operator=(SyntaxNode&& o) noexcept {
        if (this != &o) {
            destroy();
            new (this) SyntaxNode(std::move(o));
        }
        return *this;
    }

private:
    friend struct detail::NodeAccess;

    void destroy() noexcept {
        if (tag_ == NodeRepr::Leaf) {
            text_.~CompactStr();
        } else if (rec_->arc_release()) {
            drop_record(tag_, rec_);
        }
    }
    // Deletes a record whose last reference went.
    static void drop_record(NodeRepr tag, const morla_utils::RefCounted* rec) noexcept;

    NodeRepr tag_;
    SyntaxKind kind_;
    union {
        morla_utils::CompactStr text_;
        const morla_utils::RefCounted* rec_;
    };
    Span span_;
};

static_assert(sizeof(SyntaxNode) == 32);

// The shared record of an inner node. Its children follow this header in
// the same allocation (one allocation per inner node); records are made and
// released only by the node operations. A node with many children also keeps
// each child's byte offset (relative to the node's start) after them, so that
// finding the child at a span or position needs no scan over its siblings.
struct InnerData final : morla_utils::RefCounted {
    // From this many children on, the offsets are kept.
    static constexpr std::uint32_t kOffsetIndexMin = 32;

    std::uint64_t len = 0;          // bytes of all text below
    std::uint64_t descendants = 1;  // nodes in the subtree, itself included
    std::uint32_t count = 0;        // number of children
    bool erroneous = false;         // some node below is an error
    bool warned = false;            // some node below carries a warning

    InnerData() noexcept = default;
    InnerData(const InnerData&) = delete;
    InnerData& operator=(const InnerData&) = delete;

    std::span<const SyntaxNode> children() const noexcept {
        return {reinterpret_cast<const SyntaxNode*>(this + 1), count};
    }
    std::span<SyntaxNode> children() noexcept { return {reinterpret_cast<SyntaxNode*>(this + 1), count}; }
    // The children's offsets, or null for a node with few children.
    const std::uint64_t* child_offsets() const noexcept {
        return count >= kOffsetIndexMin ? reinterpret_cast<const std::uint64_t*>(children().data() + count)
                                        : nullptr;
    }
    // Where child `i` starts, relative to the node's start.
    std::uint64_t child_offset(std::size_t i) const noexcept;
};

static_assert(sizeof(InnerData) % alignof(SyntaxNode) == 0);

// The shared record of an error node.
struct ErrorData final : morla_utils::RefCounted {
    morla_utils::CowVec<SyntaxHint> hints;
    morla_utils::CompactStr text;
    morla_utils::CompactStr message;
};

// The shared record of a warning layer. `node` holds the wrapped node's
// tag, kind and payload; its span field is unused (the outer node keeps it).
struct WarningData final : morla_utils::RefCounted {
    SyntaxNode node;
    morla_utils::CowVec<SyntaxHint> hints;
    SubRange range;
    morla_utils::CompactStr message;
};

// Numbering failed: the interval is too small for the tree.
struct Unnumberable {};

namespace node {

// --- construction -------------------------------------------------------

SyntaxNode node_leaf(SyntaxKind kind, morla_utils::CompactStr text);
SyntaxNode node_inner(SyntaxKind kind, std::vector<SyntaxNode> children);
SyntaxNode node_error(morla_utils::CompactStr message, morla_utils::CompactStr text);

// --- reading (warning layers are looked through) -------------------------

SyntaxKind node_kind(const SyntaxNode& node) noexcept;
// Leaf, inner or error: the representation under any warning layers.
NodeRepr node_repr(const SyntaxNode& node) noexcept;
// A leaf's or error node's text; empty for an inner node.
const morla_utils::CompactStr& node_text(const SyntaxNode& node) noexcept;
// All text below the node, in order.
morla_utils::CompactStr node_full_text(const SyntaxNode& node);
std::uint64_t node_len(const SyntaxNode& node) noexcept;
Span node_span(const SyntaxNode& node) noexcept;
std::uint64_t node_descendants(const SyntaxNode& node) noexcept;
std::span<const SyntaxNode> node_children(const SyntaxNode& node) noexcept;
// The children for changing in place (the inner record is made unique
// first); empty for other nodes. The caller keeps lengths and counts intact:
// the stored len, descendants and flags are not recomputed.
std::span<SyntaxNode> node_children_mut(SyntaxNode& node);
bool node_erroneous(const SyntaxNode& node) noexcept;
// Errors and warnings of the tree, in document order. Descends only into
// inner nodes flagged erroneous or warned.
SyntaxErrors node_errors(const SyntaxNode& node);

// --- marking (in place, copy-on-write) -----------------------------------

void node_convert_to_error(SyntaxNode& node, morla_utils::CompactStr message);
void node_unexpected(SyntaxNode& node);
void node_expected(SyntaxNode& node, std::string_view what);
void node_convert_to_kind(SyntaxNode& node, SyntaxKind kind);
void node_hint(SyntaxNode& node, morla_utils::CompactStr text);
void node_hint_at(SyntaxNode& node, std::uint64_t start, std::uint64_t end, morla_utils::CompactStr text);
void node_warn(SyntaxNode& node, morla_utils::CompactStr message);
void node_warn_at(SyntaxNode& node, std::uint64_t start, std::uint64_t end, morla_utils::CompactStr message);

// --- spans ---------------------------------------------------------------

// Numbers the tree for file `id` within [lo, hi).
morla_utils::Result<void, Unnumberable> node_numberize(SyntaxNode& node, path::PathId id, std::uint64_t lo,
                                                       std::uint64_t hi);
// Gives every node the same span and drops every sub-range.
void node_synthesize(SyntaxNode& node, Span span);
// Gives every node the raw-range span of its text mapped into the file.
morla_utils::Result<void, morla_utils::CompactStr> node_map_spans(SyntaxNode& node,
                                                                  const OffsetMapper& mapper);

}  // namespace node
}  // namespace morla_syntax
