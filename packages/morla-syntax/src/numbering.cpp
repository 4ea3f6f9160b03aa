// Span numbering, synthesizing and offset mapping of syntax trees. All walks
// use explicit stacks, so a deep tree cannot exhaust the call stack.
#include <algorithm>
#include <string>
#include <vector>

#include "morla_syntax/node.hpp"
#include "morla_utils/panic.hpp"
#include "node_access.hpp"

namespace morla_syntax::node {
namespace {

using detail::NodeAccess;
using morla_utils::CompactStr;

// Progress through the children of one inner node. lo is the first number not yet given out, and
// stride is how many numbers each descendant gets.
struct NumberFrame {
    InnerData* inner;
    std::size_t next;
    std::uint64_t lo;
    std::uint64_t stride;
};

// Numbers the inner node under `node` within [lo, hi): writes its own span
// into `node` and returns the frame for its children.
bool begin_inner(SyntaxNode& node, path::PathId id, std::uint64_t lo, std::uint64_t hi, NumberFrame& out) {
    // The children's spans are written through this record, so it must not be shared, and neither
    // may the warning layers above it.
    InnerData& inner = NodeAccess::inner_mut(NodeAccess::unwrap_mut(node));
    const std::uint64_t d = inner.descendants;
    const std::uint64_t space = hi - lo;
    // Half of a wide enough range stays unused. With lo 0, hi 100 and 4 descendants the stride is
    // 12: the node gets 6 and its three leaves 18, 30 and 42.
    std::uint64_t stride = space / (2 * d);
    if (stride == 0) {
        // Too tight for that, so the whole range is used. Five numbers for 4 descendants give
        // stride 1 and the numbers lo to lo + 3; three numbers give 0, and numbering fails.
        stride = space / d;
        if (stride == 0) return false;
    }
    NodeAccess::set_span(node, span::span_from_number(id, lo + stride / 2));
    // The first stride belongs to the node itself, so its children start one stride later and get
    // higher numbers.
    out = NumberFrame{&inner, 0, lo + stride, stride};
    return true;
}

}  // namespace

// Numbers the tree in document order, parents before children. An empty range, or one with fewer
// numbers than the tree has nodes, fails at the root before a span is written.
morla_utils::Result<void, Unnumberable> node_numberize(SyntaxNode& node, path::PathId id, std::uint64_t lo,
                                                       std::uint64_t hi) {
    if (lo >= hi) return morla_utils::err(Unnumberable{});
    // A leaf or error shares the range with no children and takes its middle: 0..100 gives 50.
    if (node_repr(node) != NodeRepr::Inner) {
        NodeAccess::set_span(node, span::span_from_number(id, lo + (hi - lo) / 2));
        return morla_utils::ok;
    }
    std::vector<NumberFrame> stack(1);
    if (!begin_inner(node, id, lo, hi, stack.back())) return morla_utils::err(Unnumberable{});
    while (!stack.empty()) {
        NumberFrame& f = stack.back();
        if (f.next == f.inner->children().size()) {
            stack.pop_back();
            continue;
        }
        SyntaxNode& child = f.inner->children()[f.next++];
        const std::uint64_t start = f.lo;
        // A child gets one stride per descendant, itself included. With 2 descendants, stride 12
        // and start 12 it owns 12..36; inside, the stride is 6, so it takes 15 and its leaf 21.
        const std::uint64_t end = start + node_descendants(child) * f.stride;
        if (end <= start) return morla_utils::err(Unnumberable{});
        f.lo = end;
        if (node_repr(child) == NodeRepr::Inner) {
            NumberFrame sub;
            if (!begin_inner(child, id, start, end, sub)) return morla_utils::err(Unnumberable{});
            stack.push_back(sub);  // may move `f`; not used past here
        } else {
            NodeAccess::set_span(child, span::span_from_number(id, start + (end - start) / 2));
        }
    }
    return morla_utils::ok;
}

namespace {

// Lets callers return before make_mut when no hint has a sub-range to change.
bool any_ranged(const morla_utils::CowVec<SyntaxHint>& hints) noexcept {
    return std::any_of(hints.begin(), hints.end(), [](const SyntaxHint& h) { return h.range.has_value(); });
}

void drop_hint_ranges(morla_utils::CowVec<SyntaxHint>& hints) {
    if (!any_ranged(hints)) return;
    for (SyntaxHint& h : hints.make_mut()) h.range = SubRange::none();
}

}  // namespace

// Gives the whole tree one span and clears the sub-ranges of warnings and hints. Under a warning,
// the outermost layer takes the span and the wrapped nodes keep theirs.
void node_synthesize(SyntaxNode& node, Span span) {
    std::vector<SyntaxNode*> stack{&node};
    while (!stack.empty()) {
        SyntaxNode* n = stack.back();
        stack.pop_back();
        NodeAccess::set_span(*n, span);
        while (NodeAccess::tag(*n) == NodeRepr::Warning) {
            const WarningData& w = NodeAccess::warning(*n);
            if (w.range || any_ranged(w.hints)) {
                WarningData& wm = NodeAccess::warning_mut(*n);
                wm.range = SubRange::none();
                drop_hint_ranges(wm.hints);
            }
            // The layer must be unique even without ranges, because the walk goes on to write into
            // the node it wraps.
            n = &NodeAccess::warning_mut(*n).node;
        }
        switch (NodeAccess::tag(*n)) {
            case NodeRepr::Error:
                if (any_ranged(NodeAccess::error(*n).hints))
                    drop_hint_ranges(NodeAccess::error_mut(*n).hints);
                break;
            case NodeRepr::Inner:
                // The pointers stay valid because the record is now unique and its child slots do
                // not move. Visiting order is irrelevant, as the span is the same for each child.
                for (SyntaxNode& c : NodeAccess::inner_mut(*n).children()) stack.push_back(&c);
                break;
            default:
                break;
        }
    }
}

namespace {

// Maps text offsets into file offsets through the pairs of a mapper.
struct Mapping {
    // The searches below need at least one pair, sorted by text offset; node_map_spans panics on
    // an empty list.
    const OffsetMapper& m;

    static std::uint64_t apply(const std::pair<std::uint64_t, std::uint64_t>& p, std::uint64_t x) noexcept {
        return x - p.first + p.second;
    }
    // Through the last pair whose text offset is at most x.
    std::uint64_t at_most(std::uint64_t x) const noexcept {
        // Used for starts. With pairs (0, 100) and (10, 200), offset 10 maps to 200, the beginning
        // of the second piece. An x before the first pair falls back to that pair.
        auto it = std::upper_bound(m.pairs.begin(), m.pairs.end(), x,
                                   [](std::uint64_t v, const auto& p) { return v < p.first; });
        if (it != m.pairs.begin()) --it;
        return apply(*it, x);
    }
    // Through the last pair whose text offset is below x.
    std::uint64_t below(std::uint64_t x) const noexcept {
        // Used for ends. With the same pairs, offset 10 maps to 110, the end of the first piece,
        // so a node stopping at a boundary does not reach into the next piece.
        auto it = std::lower_bound(m.pairs.begin(), m.pairs.end(), x,
                                   [](const auto& p, std::uint64_t v) { return p.first < v; });
        if (it != m.pairs.begin()) --it;
        return apply(*it, x);
    }

    // Both r and the result are relative to the node, whose text starts at a. With those pairs, a
    // = 5 and 2..8 give base 105, s 107 and t 203, so the result is 2..98 and spans the gap.
    SubRange sub_range(std::uint64_t a, SubRange r) const {
        const std::uint64_t base = at_most(a);
        const std::uint64_t s = at_most(a + r.start);
        const std::uint64_t t = below(a + r.end);
        // File offsets that run backwards can lead here; without the test the unsigned
        // subtractions could wrap.
        if (t <= s || s < base) morla_utils::panic("mapped sub-range is empty");
        return SubRange::from(s - base, t - base);
    }

    void hints(morla_utils::CowVec<SyntaxHint>& hs, std::uint64_t a) const {
        if (!any_ranged(hs)) return;
        for (SyntaxHint& h : hs.make_mut()) {
            if (h.range) h.range = sub_range(a, h.range);
        }
    }
};

}  // namespace

// Points nodes at the file range their text maps to. Text longer than the mapper covers is
// returned as an error before the tree is touched.
morla_utils::Result<void, CompactStr> node_map_spans(SyntaxNode& node, const OffsetMapper& mapper) {
    const std::uint64_t total = node_len(node);
    if (total > mapper.len) {
        return morla_utils::err(CompactStr("text length (" + std::to_string(total) +
                                           ") is greater than mapper length (" + std::to_string(mapper.len) +
                                           ")"));
    }
    if (mapper.pairs.empty()) morla_utils::panic("offset mapper without pairs");
    const Mapping map{mapper};
    struct Item {
        SyntaxNode* node;
        // Offset of this node's text from the start of the whole tree's text.
        std::uint64_t a;
    };
    std::vector<Item> stack{{&node, 0}};
    while (!stack.empty()) {
        auto [n, a] = stack.back();
        stack.pop_back();
        const std::uint64_t len = node_len(*n);
        const std::uint64_t e = a + len;
        std::uint64_t start, end;
        // True just for an empty node at the very start, which takes the first file offset.
        if (e == 0) {
            start = end = mapper.pairs.front().second;
        } else if (len == 0) {
            // Other empty nodes stick to the end of the text before them: at offset 10 in the
            // example pairs that is 110, not 200.
            start = end = map.below(e);
        } else {
            start = map.at_most(a);
            end = map.below(e);
        }
        NodeAccess::set_span(*n, span::span_from_range(mapper.id, start, end));
        while (NodeAccess::tag(*n) == NodeRepr::Warning) {
            WarningData& w = NodeAccess::warning_mut(*n);
            // A layer adds no text, so the same a holds for the node it wraps.
            if (w.range) w.range = map.sub_range(a, w.range);
            map.hints(w.hints, a);
            n = &w.node;
        }
        switch (NodeAccess::tag(*n)) {
            case NodeRepr::Error:
                map.hints(NodeAccess::error_mut(*n).hints, a);
                break;
            case NodeRepr::Inner: {
                const auto kids = NodeAccess::inner_mut(*n).children();
                std::uint64_t off = a;
                // Pushed in reverse so that children are visited in order.
                std::vector<Item> level;
                level.reserve(kids.size());
                for (SyntaxNode& c : kids) {
                    level.push_back({&c, off});
                    // Children of lengths 3 and 5 in a node at 10 start at 10 and 13.
                    off += node_len(c);
                }
                stack.insert(stack.end(), level.rbegin(), level.rend());
                break;
            }
            default:
                break;
        }
    }
    return morla_utils::ok;
}

}  // namespace morla_syntax::node
