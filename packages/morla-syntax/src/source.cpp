/*
 * Builds sources from text, from lines or from a ready tree, each way in feeding the next, and
 * turns spans back into byte ranges. The last step numbers the tree before it is moved into the
 * shared data, and the lookups by number depend on that.
 */
#include "morla_syntax/source.hpp"

#include "morla_syntax/linked.hpp"
#include "morla_syntax/parser.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"

namespace morla_syntax::source {

Source source_new(path::PathId id, std::string text) {
    return source_of_lines(id, morla_utils::make_arc<Lines>(std::move(text)));
}

Source source_of_lines(path::PathId id, morla_utils::Arc<Lines> lines) {
    MORLA_TIMING_SCOPE("create source");
    return source_of_tree(id, lines, parser::parse(lines->text()));
}

Source source_of_tree(path::PathId id, morla_utils::Arc<Lines> lines, SyntaxNode root) {
    if (node::node_numberize(root, id, Span::kNumberingLo, Span::kNumberingHi).is_err()) {
        morla_utils::panic("source tree is too large to number");
    }
    return Source(morla_utils::make_arc<Source::Data>(id, std::move(root), std::move(lines)));
}

std::optional<span::ByteRange> source_span_range(const Source& s, std::uint64_t number, SubRange sub) {
    const std::optional<span::ByteRange> found = node::node_number_range(source_root(s), number);
    if (!found) return std::nullopt;
    const span::ByteRange r = *found;
    if (!sub) return r;
    // For a node at 10..15 the sub-range may end at 5 at most; 1..3 gives 11..13.
    if (sub.end > r.end - r.start) morla_utils::panic("sub-range ends beyond its node");
    return span::ByteRange{r.start + sub.start, r.start + sub.end};
}

std::optional<span::ByteRange> source_precise_range(const Source& s, const PreciseSpan& ps) {
    const Span sp = ps.span;
    // A number means something only within its own file, so a foreign span must not reach the
    // lookup, where it could match an unrelated node.
    if (sp.id_raw() == 0 || sp.id_raw() != source_id(s).raw()) return std::nullopt;
    if (sp.is_range() || sp.is_offset()) return span::span_direct_range(ps);
    return source_span_range(s, sp.number(), ps.sub_range());
}

}  // namespace morla_syntax::source
