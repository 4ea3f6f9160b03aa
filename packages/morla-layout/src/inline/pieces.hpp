#pragma once
// A paragraph far longer than any page shaped and broken in pieces: laid
// out whole, it takes a few hundred bytes for each of its bytes at once.
// Each piece but the last gives back its last line, which the next piece
// starts with, so lines break as the whole paragraph's would except near a
// cut: there the breaker of justified text sees the paragraph end, and the
// line a cut falls in is shaped again from its start. A piece of one line
// is laid out again, twice as long, until its line ends in it.
#include <cstddef>
#include <string_view>
#include <vector>

#include "morla_layout/inline/collect.hpp"

namespace morla_layout::inline_layout::pieces {

// The most bytes of a paragraph laid out at once.
std::size_t piece_bytes() noexcept;
// For tests: another size (0 for the default).
void set_piece_bytes(std::size_t bytes) noexcept;

// Where the piece that starts at `start` ends: the end of the text when
// that is at most `bytes` away, else within `bytes` after the last space or
// line break, else at the last grapheme cluster boundary, else at the last
// character boundary.
std::size_t piece_end(std::string_view text, std::size_t start, std::size_t bytes);

// The segments and spans of ranges of a collected paragraph.
class Slicer {
public:
    explicit Slicer(const Collected& collected);

    // The segments of [start, end): text runs cut to it and the items in
    // it. An empty item at a cut goes with the lines before it, as a line
    // ending there takes it: to a range ending there, not to one starting
    // there (but the paragraph's first).
    std::vector<InlineSegment> segments(std::size_t start, std::size_t end) const;
    // The span entries of [start, end), cut to it.
    std::vector<SpanEntry> spans(std::size_t start, std::size_t end) const;

private:
    const Collected& collected_;
    std::vector<std::size_t> segment_starts_;
    std::vector<std::size_t> span_starts_;
};

}  // namespace morla_layout::inline_layout::pieces
