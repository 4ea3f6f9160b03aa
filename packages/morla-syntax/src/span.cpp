/*
 * Resolves spans that carry their byte positions themselves; detached and numbered ones give
 * nothing.
 */
#include "morla_syntax/span.hpp"

namespace morla_syntax::span {

std::optional<ByteRange> span_direct_range(const PreciseSpan& s) noexcept {
    if (s.span.id_raw() == 0) return std::nullopt;
    if (s.span.is_range()) {
        const std::uint64_t start = s.span.range_start();
        const SubRange sub = s.sub_range();
        // Sub-ranges count from the span's start: 2..4 in a span at 10 gives 12..14.
        if (sub) return ByteRange{start + sub.start, start + sub.end};
        return ByteRange{start, s.span.range_end()};
    }
    if (s.span.is_offset()) return ByteRange{s.span.offset(), s.end_offset()};
    return std::nullopt;
}

}  // namespace morla_syntax::span
