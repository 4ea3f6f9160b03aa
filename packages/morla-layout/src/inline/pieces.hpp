#pragma once
// A paragraph far longer than any page (in bytes, or in styled runs)
// shaped and broken in pieces: laid out whole, it takes a few hundred bytes
// for each of its bytes at once.
// Each piece but the last gives back its last line, which the next piece
// starts with, so lines break as the whole paragraph's would except near a
// cut: there the breaker of justified text sees the paragraph end, and the
// line a cut falls in is shaped again from its start. A piece of one line
// is laid out again, twice as long, until its line ends in it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "morla_layout/inline/collect.hpp"

namespace morla_layout::inline_layout::pieces {

// The most bytes of a paragraph laid out at once.
std::size_t piece_bytes() noexcept;
// For tests: another size (0 for the default).
void set_piece_bytes(std::size_t bytes) noexcept;
// The most segments a piece starts with: a paragraph of many short styled
// runs (a word each) holds a piece's worth of items in far fewer bytes.
std::size_t piece_segments() noexcept;
// For tests: another count (0 for the default).
void set_piece_segments(std::size_t segments) noexcept;

// Where the piece that starts at `start` ends: the end of the text when
// that is at most `bytes` away, else within `bytes` after the last space or
// line break, else at the last grapheme cluster boundary, else at the last
// character boundary.
std::size_t piece_end(std::string_view text, std::size_t start, std::size_t bytes);

// A long paragraph's segments, held in 16 bytes each where an
// `InlineSegment` takes ten times that: a run of text pushed by its chain
// refers to it, borrowed (the paragraph's children hold it until the
// paragraph is laid out), a tag is its pointer, and only other items
// (spacing, boxes) are held whole.
class PackedSegments {
public:
    PackedSegments() = default;
    PackedSegments(PackedSegments&&) noexcept = default;
    PackedSegments& operator=(PackedSegments&&) noexcept = default;

    // A run of text given whole keeps its own copy of its chain.
    void push(InlineSegment segment);
    // Adds to the last segment when it is a run of text of the same chain.
    void push_text(std::size_t len, const StyleChain& styles);
    // The last segment's item, or none when it is a run of text or a tag.
    InlineItem* last_item() noexcept;
    // Lets go of the room that growing left.
    void shrink();

    std::size_t size() const noexcept { return entries_.size(); }
    // Where segment `k` starts in the paragraph text, and its bytes.
    std::size_t start(std::size_t k) const noexcept { return entries_[k].start; }
    std::size_t len(std::size_t k) const noexcept {
        return (k + 1 < entries_.size() ? entries_[k + 1].start : bytes_) - entries_[k].start;
    }
    // The first segment that starts at or after `offset`, or after it.
    std::size_t lower_bound(std::size_t offset) const noexcept;
    std::size_t upper_bound(std::size_t offset) const noexcept;
    // Segment `k`, cut to `len` bytes when it is a run of text.
    InlineSegment get(std::size_t k, std::size_t len) const;
    InlineSegment get(std::size_t k) const { return get(k, len(k)); }
    // Every segment, as the paragraph laid out whole takes them.
    std::vector<InlineSegment> unpack() const;

private:
    enum class Kind : std::uint8_t { Text, Tag, Item };
    struct Entry {
        std::size_t start = 0;
        std::uint32_t index = 0;
        Kind kind = Kind::Text;
    };
    static std::uint32_t next_index(std::size_t size);

    std::vector<Entry> entries_;
    std::size_t bytes_ = 0;
    std::vector<const StyleChain*> chains_;
    std::deque<StyleChain> owned_chains_;
    std::vector<morla_utils::Arc<morla_library::introspection::tag::Tag>> tags_;
    std::vector<InlineItem> items_;
};

// A paragraph collected as `collect` does, but with its segments packed
// when it is longer than a piece, in bytes or in segments: it is laid out
// in pieces.
struct CollectedLong {
    Collected collected;
    std::unique_ptr<PackedSegments> packed;
};
morla_library::diag::SourceResult<CollectedLong> collect_packing(std::span<const StyledPiece> children,
                                                                 Engine& engine, Locator locator,
                                                                 const InlineConfig& config, Abs width,
                                                                 Abs height);

// The segments and spans of ranges of a collected paragraph.
class Slicer {
public:
    Slicer(const PackedSegments& segments, const std::vector<SpanEntry>& spans);

    // The segments of [start, end): text runs cut to it and the items in
    // it. An empty item at a cut goes with the lines before it, as a line
    // ending there takes it: to a range ending there, not to one starting
    // there (but the paragraph's first).
    std::vector<InlineSegment> segments(std::size_t start, std::size_t end) const;
    // At most `bytes`, and few enough that the piece starting at `start`
    // holds no more than `piece_segments()` segments (a byte at least).
    std::size_t piece_size(std::size_t start, std::size_t bytes) const;
    // The span entries of [start, end), cut to it.
    std::vector<SpanEntry> spans(std::size_t start, std::size_t end) const;

private:
    const PackedSegments& segments_;
    const std::vector<SpanEntry>& spans_;
    std::vector<std::size_t> span_starts_;
};

}  // namespace morla_layout::inline_layout::pieces
