/*
 * Builds, shares, releases, queries and rewrites syntax tree nodes. A node holds a kind, a span
 * and either leaf text or a pointer to a reference-counted inner, error or warning record. An
 * inner record is one block from alloc_inner, which make_inner fills with its children and cached
 * totals, so that queries can answer without walking the tree. Most queries look through warning
 * layers to the node beneath. Changes go through the accessors ending in _mut, which copy a shared
 * record first, so its other owners don't see the change. When a last reference goes, drop_record
 * takes the record and its children apart in a loop.
 */
#include "morla_syntax/node.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "morla_utils/panic.hpp"
#include "node_access.hpp"

#if MORLA_SYNTAX_TREE_HEAP
#include <mimalloc.h>
#endif

namespace morla_syntax {

using detail::NodeAccess;
using morla_utils::CompactStr;
using morla_utils::panic;

namespace {

#if MORLA_SYNTAX_TREE_HEAP
// Inner records live in pages of their own. A tree is made at once and goes
// at once, mostly after what was evaluated from it is made: content of the
// same sizes in the same pages would fill the holes among its records and
// keep every such page resident once the tree is gone. The heap is the
// thread's (what a thread allocates from it, any thread may free); when the
// thread ends, its live records pass to the thread's own heap.
void* take_record(std::size_t bytes) {
    thread_local mi_heap_t* const heap = mi_heap_new();
    void* mem = heap != nullptr ? mi_heap_malloc(heap, bytes) : nullptr;
    // Refused: `new` calls the handler or throws, as it does elsewhere.
    return mem != nullptr ? mem : ::operator new(bytes);
}
void give_record(void* mem) noexcept { mi_free(mem); }
#else
// Without the separate heap, records use the global allocation functions. The two must stay a
// matching pair, because drop_record hands back through give_record what alloc_inner took.
void* take_record(std::size_t bytes) { return ::operator new(bytes); }
void give_record(void* mem) noexcept { ::operator delete(mem); }
#endif

// A record with room for `n` children (and their offsets, when kept).
InnerData* alloc_inner(std::size_t n) {
    // The limit comes from count, which is stored in 32 bits. A larger n would be cut off there,
    // and later walks would see too few children.
    if (n > UINT32_MAX) panic("too many children in one syntax node");
    // The layout is the header, then n node slots, then n 64-bit offsets once n reaches
    // kOffsetIndexMin. Narrower nodes pay nothing for a table, and with n = 0 the block is the
    // header alone.
    const std::size_t index = n >= InnerData::kOffsetIndexMin ? n * sizeof(std::uint64_t) : 0;
    void* mem = take_record(sizeof(InnerData) + n * sizeof(SyntaxNode) + index);
    // Just the header is constructed. The slots behind it are raw memory, so the caller has to
    // construct each child in place and set count before the record can be walked or dropped.
    return new (mem) InnerData();
}

// The writable offset table of a record made by `alloc_inner` for `n`
// children, or null.
std::uint64_t* offsets_of(InnerData* data, std::size_t n) noexcept {
    // Takes n instead of reading count, because callers ask before count is filled in. The test
    // must match the one in alloc_inner, or offsets would be written past the block.
    if (n < InnerData::kOffsetIndexMin) return nullptr;
    return reinterpret_cast<std::uint64_t*>(reinterpret_cast<SyntaxNode*>(data + 1) + n);
}

}  // namespace

// Takes over a record whose count has already reached zero, so callers test arc_release first. The
// tag must name the record's real type, as it alone picks the cast.
void SyntaxNode::drop_record(NodeRepr tag, const morla_utils::RefCounted* rec) noexcept {
    // Inner records whose last reference went, waiting for their children to
    // be released. They are linked through their `len` field, which a dead
    // record no longer needs: a deep tree is released in a loop, without
    // recursion and without allocating a work list.
    InnerData* dead = nullptr;
    // Frees a record whose count reached zero. A warning layer releases the
    // node it wraps in the same loop.
    auto dispose = [&dead](NodeRepr t, const morla_utils::RefCounted* r) noexcept {
        for (;;) {
            switch (t) {
                case NodeRepr::Inner: {
                    auto* d = const_cast<InnerData*>(static_cast<const InnerData*>(r));
                    // Queues the record instead of freeing it: len now holds the address of the
                    // one queued before it. count is untouched, so the children can still be
                    // reached when its turn comes.
                    d->len = reinterpret_cast<std::uintptr_t>(dead);
                    dead = d;
                    return;
                }
                case NodeRepr::Error:
                    delete static_cast<const ErrorData*>(r);
                    return;
                case NodeRepr::Warning: {
                    auto* w = const_cast<WarningData*>(static_cast<const WarningData*>(r));
                    SyntaxNode& in = w->node;
                    // A wrapped leaf has no record of its own, so deleting the layer also destroys
                    // its text and the chain ends.
                    if (in.tag_ == NodeRepr::Leaf) {
                        delete w;
                        return;
                    }
                    // Saved first, because the text and the record pointer share storage and the
                    // empty text written below replaces the pointer.
                    const NodeRepr t2 = in.tag_;
                    const morla_utils::RefCounted* r2 = in.rec_;
                    in.tag_ = NodeRepr::Leaf;  // detach: the layer goes without touching it
                    new (&in.text_) morla_utils::CompactStr();
                    delete w;
                    // The layer's reference to the wrapped record is given up by hand. If others
                    // still hold the record it stays; otherwise the loop goes round with it, so
                    // stacked warnings are unwound without recursion.
                    if (!r2->arc_release()) return;
                    t = t2;
                    r = r2;
                    break;
                }
                case NodeRepr::Leaf:
                    return;
            }
        }
    };
    dispose(tag, rec);
    while (dead) {
        InnerData* d = dead;
        // The record is unlinked before its children are released, since dispose may push more
        // records onto the list, and d itself is gone at the end of this pass.
        dead = reinterpret_cast<InnerData*>(static_cast<std::uintptr_t>(d->len));
        // Children are released according to their tag: a leaf's text is destroyed on the spot,
        // while a record loses one reference and is disposed of if that was the last.
        for (SyntaxNode& c : d->children()) {
            if (c.tag_ == NodeRepr::Leaf) {
                c.text_.~CompactStr();
            } else if (c.rec_->arc_release()) {
                dispose(c.tag_, c.rec_);
            }
        }
        d->~InnerData();
        give_record(d);
    }
}

// Gives the text offset of child i from the start of this node. With a table it is a lookup;
// otherwise the lengths of the earlier children are added, so with lengths 3, 5 and 2 child 2
// starts at 8.
std::uint64_t InnerData::child_offset(std::size_t i) const noexcept {
    if (const std::uint64_t* offsets = child_offsets()) return offsets[i];
    std::uint64_t at = 0;
    for (const SyntaxNode& c : children().first(i)) at += node::node_len(c);
    return at;
}

namespace detail {

// Reads each child's totals before moving it into its slot, as the move leaves an empty leaf
// behind. Two leaves of lengths 3 and 4 give len 7 and descendants 3, the new node included.
SyntaxNode NodeAccess::make_inner(SyntaxKind kind, SyntaxNode* first, std::size_t n) {
    InnerData* data = alloc_inner(n);
    SyntaxNode* out = reinterpret_cast<SyntaxNode*>(data + 1);
    std::uint64_t* offsets = offsets_of(data, n);
    std::uint64_t len = 0;
    std::uint64_t descendants = 1;
    bool erroneous = false;
    bool warned = false;
    for (std::size_t i = 0; i < n; ++i) {
        SyntaxNode& child = first[i];
        // len does not include this child yet, so it is the child's start offset.
        if (offsets) offsets[i] = len;
        switch (child.tag_) {
            case NodeRepr::Leaf:
                len += child.text_.size();
                descendants += 1;
                break;
            case NodeRepr::Inner: {
                const InnerData& in = inner(child);
                len += in.len;
                descendants += in.descendants;
                erroneous |= in.erroneous;
                warned |= in.warned;
                break;
            }
            case NodeRepr::Error:
                len += error(child).text.size();
                descendants += 1;
                erroneous = true;
                break;
            case NodeRepr::Warning: {
                warned = true;
                // Warning layers add no text and are not counted as descendants; the totals come
                // from the node beneath them.
                const SyntaxNode& c = unwrap(child);
                switch (c.tag_) {
                    case NodeRepr::Leaf:
                        len += c.text_.size();
                        descendants += 1;
                        break;
                    case NodeRepr::Error:
                        len += error(c).text.size();
                        descendants += 1;
                        erroneous = true;
                        break;
                    case NodeRepr::Inner: {
                        const InnerData& in = inner(c);
                        len += in.len;
                        descendants += in.descendants;
                        // The warned flag of the wrapped node needs no merging, because the layer
                        // has already set it.
                        erroneous |= in.erroneous;
                        break;
                    }
                    case NodeRepr::Warning:
                        break;  // unwrapped above
                }
                break;
            }
        }
        new (out + i) SyntaxNode(std::move(child));
    }
    data->len = len;
    data->descendants = descendants;
    data->count = static_cast<std::uint32_t>(n);
    data->erroneous = erroneous;
    data->warned = warned;
    return make_record(NodeRepr::Inner, kind, data);
}

// Gives n a record that no other node shares. n itself must have the tag Inner, so callers unwrap
// warning layers first.
InnerData& NodeAccess::inner_mut(SyntaxNode& n) {
    const auto* old = static_cast<const InnerData*>(n.rec_);
    if (!old->arc_is_unique()) {
        InnerData* fresh = alloc_inner(old->count);
        SyntaxNode* out = reinterpret_cast<SyntaxNode*>(fresh + 1);
        const std::span<const SyntaxNode> kids = old->children();
        // This copies the child nodes, not their subtrees. A child's record is then shared with
        // the old parent, and gets its own copy when something writes to it in turn.
        for (std::size_t i = 0; i < kids.size(); ++i) new (out + i) SyntaxNode(kids[i]);
        // The children and their lengths are the same, so the offsets can be copied instead of
        // summed again.
        if (std::uint64_t* offsets = offsets_of(fresh, kids.size()))
            std::copy_n(old->child_offsets(), kids.size(), offsets);
        fresh->len = old->len;
        fresh->descendants = old->descendants;
        fresh->count = old->count;
        fresh->erroneous = old->erroneous;
        fresh->warned = old->warned;
        // Another owner may have let go since the uniqueness test, which makes this the last
        // reference. The children have been copied by now, so dropping the old record does not
        // take their records away.
        if (old->arc_release()) SyntaxNode::drop_record(NodeRepr::Inner, old);
        n.rec_ = fresh;
    }
    return *const_cast<InnerData*>(static_cast<const InnerData*>(n.rec_));
}

}  // namespace detail

namespace node {
namespace {

// node_text returns a reference, so its empty answer needs an object that outlives the call.
const CompactStr kEmpty;

// Ensures start < end <= node length. A node of length 5 accepts 2..5, but 5..5 and 2..6 panic.
void check_sub_range(const SyntaxNode& node, std::uint64_t start, std::uint64_t end) {
    if (end > node_len(node)) panic("sub-range ends beyond the node");
    if (start >= end) panic("a valid sub-range");
}

// Goes by the outer tag without unwrapping, so a hint on a warned error lands on its outermost
// warning and not on the error. Plain leaves and inner nodes have no place for hints and panic.
void push_hint(SyntaxNode& node, SyntaxHint hint) {
    switch (NodeAccess::tag(node)) {
        case NodeRepr::Error:
            NodeAccess::error_mut(node).hints.push_back(std::move(hint));
            break;
        case NodeRepr::Warning:
            NodeAccess::warning_mut(node).hints.push_back(std::move(hint));
            break;
        default:
            panic("expected an error or warning");
    }
}

// Puts a new layer around the node. The kind is repeated on the layer so that node_kind can answer
// without unwrapping, and the span moves to the layer, leaving the wrapped node detached.
void wrap_warning(SyntaxNode& node, SubRange range, CompactStr message) {
    // Kind and span are read before the move below, which leaves an empty leaf in the node.
    const SyntaxKind kind = node_kind(node);
    const Span span = node_span(node);
    auto* data = new WarningData();
    data->node = std::move(node);
    NodeAccess::set_span(data->node, span::span_detached());
    data->range = range;
    data->message = std::move(message);
    node = NodeAccess::make_record(NodeRepr::Warning, kind, data);
    NodeAccess::set_span(node, span);
}

}  // namespace

SyntaxNode node_leaf(SyntaxKind kind, CompactStr text) {
    return NodeAccess::make_leaf(kind, std::move(text));
}

// The children are moved out of the vector, which then destroys just the empty leaves left in it.
SyntaxNode node_inner(SyntaxKind kind, std::vector<SyntaxNode> children) {
    return NodeAccess::make_inner(kind, children.data(), children.size());
}

// An error keeps the text it stands for beside its message, so it still counts toward the length
// and full text of the nodes above it.
SyntaxNode node_error(CompactStr message, CompactStr text) {
    auto* data = new ErrorData();
    data->text = std::move(text);
    data->message = std::move(message);
    return NodeAccess::make_record(NodeRepr::Error, SyntaxKind::Error, data);
}

SyntaxKind node_kind(const SyntaxNode& node) noexcept { return NodeAccess::kind(node); }

// Looks through warnings, so the answer is Leaf, Inner or Error and never Warning.
NodeRepr node_repr(const SyntaxNode& node) noexcept { return NodeAccess::tag(NodeAccess::unwrap(node)); }

// Yields the text stored in a leaf or error; for an inner node it is empty, and node_full_text
// does the joining. The reference points into the node or its record and must not outlive them.
const CompactStr& node_text(const SyntaxNode& node) noexcept {
    const SyntaxNode& n = NodeAccess::unwrap(node);
    switch (NodeAccess::tag(n)) {
        case NodeRepr::Leaf:
            return NodeAccess::leaf_text(n);
        case NodeRepr::Error:
            return NodeAccess::error(n).text;
        default:
            return kEmpty;
    }
}

CompactStr node_full_text(const SyntaxNode& node) {
    const SyntaxNode& root = NodeAccess::unwrap(node);
    if (NodeAccess::tag(root) != NodeRepr::Inner) return node_text(root);
    CompactStr buf;
    // len is the total of the texts below, so the buffer is sized once.
    buf.reserve(NodeAccess::inner(root).len);
    // Iterative, so that a deep tree cannot exhaust the stack.
    struct Frame {
        const SyntaxNode* it;
        const SyntaxNode* end;
    };
    std::vector<Frame> stack;
    const auto top = NodeAccess::inner(root).children();
    stack.push_back({top.data(), top.data() + top.size()});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.it == f.end) {
            stack.pop_back();
            continue;
        }
        // The iterator is advanced before the push below, which may reallocate the stack and leave
        // f dangling.
        const SyntaxNode& c = NodeAccess::unwrap(*f.it++);
        if (NodeAccess::tag(c) == NodeRepr::Inner) {
            const auto kids = NodeAccess::inner(c).children();
            stack.push_back({kids.data(), kids.data() + kids.size()});
        } else {
            buf.append(node_text(c).view());
        }
    }
    return buf;
}

// An inner node answers from its cached len, so the subtree is not visited. The default branch
// stands for Warning, which unwrap has already removed.
std::uint64_t node_len(const SyntaxNode& node) noexcept {
    const SyntaxNode& n = NodeAccess::unwrap(node);
    switch (NodeAccess::tag(n)) {
        case NodeRepr::Leaf:
            return NodeAccess::leaf_text(n).size();
        case NodeRepr::Error:
            return NodeAccess::error(n).text.size();
        case NodeRepr::Inner:
            return NodeAccess::inner(n).len;
        default:
            return 0;
    }
}

Span node_span(const SyntaxNode& node) noexcept { return NodeAccess::span(node); }

// Counts the node itself: a leaf or error gives 1, an inner node over two leaves gives 3.
// Numbering divides its range by this count.
std::uint64_t node_descendants(const SyntaxNode& node) noexcept {
    const SyntaxNode& n = NodeAccess::unwrap(node);
    return NodeAccess::tag(n) == NodeRepr::Inner ? NodeAccess::inner(n).descendants : 1;
}

std::span<const SyntaxNode> node_children(const SyntaxNode& node) noexcept {
    const SyntaxNode& n = NodeAccess::unwrap(node);
    if (NodeAccess::tag(n) != NodeRepr::Inner) return {};
    return NodeAccess::inner(n).children();
}

// The representation is tested first, so a leaf or error returns an empty span without its warning
// layers being copied. The node's cached len, descendants and flags are not recomputed from what a
// caller writes through the span.
std::span<SyntaxNode> node_children_mut(SyntaxNode& node) {
    if (node_repr(node) != NodeRepr::Inner) return {};
    return NodeAccess::inner_mut(NodeAccess::unwrap_mut(node)).children();
}

// An error deeper in the tree counts too, since make_inner passes the flag upward; warnings do
// not.
bool node_erroneous(const SyntaxNode& node) noexcept {
    const SyntaxNode& n = NodeAccess::unwrap(node);
    switch (NodeAccess::tag(n)) {
        case NodeRepr::Error:
            return true;
        case NodeRepr::Inner:
            return NodeAccess::inner(n).erroneous;
        default:
            return false;
    }
}

SyntaxErrors node_errors(const SyntaxNode& node) {
    SyntaxErrors out;
    auto map_hints = [](const morla_utils::CowVec<SyntaxHint>& hints, Span s) {
        morla_utils::CowVec<SyntaxErrorHint> mapped;
        if (hints.empty()) return mapped;
        mapped.reserve(hints.size());
        for (const SyntaxHint& h : hints) {
            // A hint without a sub-range points nowhere.
            PreciseSpan at = h.range ? PreciseSpan(s, h.range) : PreciseSpan(span::span_detached());
            mapped.push_back(SyntaxErrorHint{at, h.text});
        }
        return mapped;
    };
    // Preorder walk with an explicit stack; children pushed in reverse keep
    // document order.
    std::vector<const SyntaxNode*> stack{&node};
    while (!stack.empty()) {
        const SyntaxNode* n = stack.back();
        stack.pop_back();
        // The outermost layer carries the span and the nodes it wraps are detached, so this one
        // serves each warning layer and an error inside them.
        const Span s = node_span(*n);
        while (NodeAccess::tag(*n) == NodeRepr::Warning) {
            const WarningData& w = NodeAccess::warning(*n);
            // The outermost layer is reported first: a node warned with a and then with b yields b
            // before a.
            out.warnings.push_back(SyntaxError{PreciseSpan(s, w.range), map_hints(w.hints, s), w.message,
                                               SyntaxError::kWarning});
            n = &w.node;
        }
        switch (NodeAccess::tag(*n)) {
            case NodeRepr::Inner: {
                const InnerData& in = NodeAccess::inner(*n);
                // The flags cover the whole subtree, so a branch with neither errors nor warnings
                // is skipped unvisited.
                if (!in.erroneous && !in.warned) break;
                for (auto it = in.children().rbegin(); it != in.children().rend(); ++it)
                    stack.push_back(&*it);
                break;
            }
            case NodeRepr::Error: {
                const ErrorData& e = NodeAccess::error(*n);
                out.errors.push_back(
                    SyntaxError{PreciseSpan(s), map_hints(e.hints, s), e.message, SyntaxError::kError});
                break;
            }
            default:
                break;
        }
    }
    return out;
}

// Replaces the node by an error over its joined text, so its length is unchanged, but its span and
// warning layers are not carried over. An existing error keeps its first message, even under a
// warning, because layers repeat the kind.
void node_convert_to_error(SyntaxNode& node, CompactStr message) {
    if (node_kind(node) == SyntaxKind::Error) return;
    CompactStr text = node_full_text(node);
    node = node_error(std::move(message), std::move(text));
}

void node_unexpected(SyntaxNode& node) {
    std::string msg = "unexpected ";
    msg += kind::name(node_kind(node));
    node_convert_to_error(node, CompactStr(msg));
}

void node_expected(SyntaxNode& node, std::string_view what) {
    // Read before the conversion, after which the kind is Error.
    const SyntaxKind k = node_kind(node);
    std::string msg = "expected ";
    msg += what;
    msg += ", found ";
    msg += kind::name(k);
    // A keyword found where a name was wanted gets an extra hint; for the text let it suggests
    // let_.
    const bool keyword = kind::is_keyword(k) && (what == "pattern" || what == "identifier");
    CompactStr text = keyword ? node_text(node) : CompactStr();
    node_convert_to_error(node, CompactStr(msg));
    // The hint has to follow the conversion, since push_hint panics on a plain leaf.
    if (keyword) {
        std::string hint = "keyword `";
        hint += text.view();
        hint += "` is not allowed as an identifier; try `";
        hint += text.view();
        hint += "_` instead";
        node_hint(node, CompactStr(hint));
    }
}

// Sets the kind on the outer node and on each node down through the warning layers, so that they
// agree. Shared layers are copied on the way, but the kind lives in the node, so a wrapped inner
// record stays shared.
void node_convert_to_kind(SyntaxNode& node, SyntaxKind kind) {
    if (node_kind(node) == SyntaxKind::Error) panic("cannot convert an error to a different kind");
    NodeAccess::set_kind(node, kind);
    SyntaxNode* n = &node;
    while (NodeAccess::tag(*n) == NodeRepr::Warning) {
        n = &NodeAccess::warning_mut(*n).node;
        NodeAccess::set_kind(*n, kind);
    }
}

void node_hint(SyntaxNode& node, CompactStr text) {
    push_hint(node, SyntaxHint{std::move(text), SubRange::none()});
}

// Offsets count from the start of the node's own text. The node must also be an error or carry a
// warning, or push_hint panics once the range has passed.
void node_hint_at(SyntaxNode& node, std::uint64_t start, std::uint64_t end, CompactStr text) {
    check_sub_range(node, start, end);
    push_hint(node, SyntaxHint{std::move(text), SubRange::from(start, end)});
}

// Works on errors and already warned nodes too; each call adds one more layer.
void node_warn(SyntaxNode& node, CompactStr message) {
    wrap_warning(node, SubRange::none(), std::move(message));
}

// The range is relative to the node's text, so it does not depend on where the node sits in the
// tree.
void node_warn_at(SyntaxNode& node, std::uint64_t start, std::uint64_t end, CompactStr message) {
    check_sub_range(node, start, end);
    wrap_warning(node, SubRange::from(start, end), std::move(message));
}

}  // namespace node
}  // namespace morla_syntax
