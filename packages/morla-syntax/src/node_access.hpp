#pragma once
// Access to a node's representation for the syntax package's own code
// (construction, numbering, linked nodes). Not a public interface.
#include "morla_syntax/node.hpp"

namespace morla_syntax::detail {

struct NodeAccess {
    static NodeRepr tag(const SyntaxNode& n) noexcept { return n.tag_; }
    static SyntaxKind kind(const SyntaxNode& n) noexcept { return n.kind_; }
    static Span span(const SyntaxNode& n) noexcept { return n.span_; }
    static void set_kind(SyntaxNode& n, SyntaxKind k) noexcept { n.kind_ = k; }
    static void set_span(SyntaxNode& n, Span s) noexcept { n.span_ = s; }

    static const morla_utils::RefCounted* record(const SyntaxNode& n) noexcept { return n.rec_; }
    static const morla_utils::CompactStr& leaf_text(const SyntaxNode& n) noexcept { return n.text_; }
    static const InnerData& inner(const SyntaxNode& n) noexcept {
        return *static_cast<const InnerData*>(n.rec_);
    }
    static const ErrorData& error(const SyntaxNode& n) noexcept {
        return *static_cast<const ErrorData*>(n.rec_);
    }
    static const WarningData& warning(const SyntaxNode& n) noexcept {
        return *static_cast<const WarningData*>(n.rec_);
    }

    // The node under all warning layers (its span field is not meaningful
    // unless it is the node itself).
    static const SyntaxNode& unwrap(const SyntaxNode& n) noexcept {
        const SyntaxNode* p = &n;
        while (p->tag_ == NodeRepr::Warning) p = &warning(*p).node;
        return *p;
    }

    // Writable records; a shared record is copied first.
    template <class R>
    static R& make_mut(SyntaxNode& n) {
        if (!n.rec_->arc_is_unique()) {
            const R* old = static_cast<const R*>(n.rec_);
            R* fresh = new R(*old);  // the copy starts with a count of one
            if (old->arc_release()) delete old;
            n.rec_ = fresh;
        }
        return *const_cast<R*>(static_cast<const R*>(n.rec_));
    }
    // A shared inner record is cloned (with its children) first.
    static InnerData& inner_mut(SyntaxNode& n);
    static ErrorData& error_mut(SyntaxNode& n) { return make_mut<ErrorData>(n); }
    static WarningData& warning_mut(SyntaxNode& n) { return make_mut<WarningData>(n); }

    // The node under all warning layers, for changing: every layer on the
    // way is made unique.
    static SyntaxNode& unwrap_mut(SyntaxNode& n) {
        SyntaxNode* p = &n;
        while (p->tag_ == NodeRepr::Warning) p = &warning_mut(*p).node;
        return *p;
    }

    static SyntaxNode make_leaf(SyntaxKind kind, morla_utils::CompactStr text) noexcept {
        SyntaxNode n;
        n.kind_ = kind;
        n.text_ = std::move(text);
        return n;
    }
    // An inner node over `n` nodes moved out of `first..first+n` (they are
    // left as empty leaves); len, descendants and flags are computed in the
    // same pass. One allocation.
    static SyntaxNode make_inner(SyntaxKind kind, SyntaxNode* first, std::size_t n);

    // A leaf over a copy of `text`, built in place.
    static SyntaxNode leaf(SyntaxKind kind, std::string_view text) {
        SyntaxNode n;  // an empty inline leaf: nothing to release
        n.kind_ = kind;
        new (&n.text_) morla_utils::CompactStr(text);
        return n;
    }

    // Makes `n` a detached leaf over a copy of `text`, in place.
    static void assign_leaf(SyntaxNode& n, SyntaxKind kind, std::string_view text) {
        if (n.tag_ != NodeRepr::Leaf || !n.text_.is_inline()) {
            n.destroy();
            n.tag_ = NodeRepr::Leaf;
        }
        new (&n.text_) morla_utils::CompactStr(text);  // an inline text needs no release
        n.kind_ = kind;
        n.span_ = Span();
    }

    // Wraps a record whose count (one) the new node takes over.
    static SyntaxNode make_record(NodeRepr tag, SyntaxKind kind,
                                  const morla_utils::RefCounted* rec) noexcept {
        SyntaxNode n;
        n.text_.~CompactStr();
        n.tag_ = tag;
        n.kind_ = kind;
        n.rec_ = rec;
        return n;
    }
};

}  // namespace morla_syntax::detail
