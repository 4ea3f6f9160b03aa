/*
 * Walks frames of laid-out content and adds up how many allocations they hold and how many bytes
 * those take, sorted by kind. One census object can take several frames: `add` descends through
 * groups and repeated pieces, and `first` remembers addresses so that shared storage is counted at
 * its first sight only. `total` then sums the kinds that count towards memory, and `report` prints
 * them as a table with a figure per unit.
 */
#include "morla_library/layout/frame_census.hpp"

#include <cstdio>
#include <type_traits>

#include "morla_utils/arc.hpp"

namespace morla_library::layout::frame {

namespace {

// The allocation of a shared item: its count is a base or a cell around it.
template <class T>
constexpr std::size_t node_bytes() {
    if constexpr (morla_utils::kRefCounted<T>) {
        return sizeof(T);
    } else {
        return sizeof(morla_utils::ArcCell<T>);
    }
}

void add_to(FrameCensus::Count& c, std::size_t bytes) {
    ++c.count;
    c.bytes += bytes;
}

}  // namespace

void FrameCensus::add(const Frame& frame) {
    // An empty frame adds nothing, not even to the block count.
    if (frame.size_entries() == 0) return;
    // A shared block is counted once, by the address of its entries.
    const std::span<const FrameEntry> entries = frame.entries();
    if (!first(entries.data())) return;
    // Capacity is used, not size, so reserved room is paid for: 5 entries in a block with room for
    // 8 cost the header plus 8 entries.
    add_to(blocks, sizeof(ItemBlock) + frame.entries_capacity() * sizeof(FrameEntry));
    for (const FrameEntry& e : entries) {
        e.item.visit([&](const auto& arc) {
            using T = std::remove_cvref_t<decltype(*arc)>;
            // This return leaves only the lambda, so the loop goes on with the next entry. A group
            // reached from two entries is counted and descended into once.
            if (!first(arc.get())) return;
            if constexpr (std::is_same_v<T, GroupItem>) {
                add_to(groups, node_bytes<T>());
                add(arc->frame);
            } else if constexpr (std::is_same_v<T, TextItem>) {
                add_to(texts, node_bytes<T>());
                const void* buffer = arc->text.buffer();
                // A null buffer means there is no separate string storage to count. Whether other
                // owners exist decides the bucket, and shared buffers go to one that the total
                // leaves out.
                if (buffer && first(buffer))
                    add_to(arc->text.buffer_unique() ? strings : shared_strings, arc->text.buffer_bytes());
                if (first(&arc->look())) add_to(fills, node_bytes<TextLook>());
                if (arc->stroke() && first(&*arc->stroke()))
                    add_to(fills, node_bytes<visualize::FixedStroke>());
                const GlyphRun::Parts p = arc->glyphs.parts();
                glyph_parts += p;
                glyphs += arc->glyphs.size();
                // A run with glyphs but no block of its own shows up only in this counter.
                if (p.blocks == 0 && !arc->glyphs.empty()) ++runs_in_place;
                if (p.blocks != 0) {
                    // One run can own several blocks, so the count is raised by their number
                    // instead of through `add_to`.
                    glyph_blocks.count += p.blocks;
                    glyph_blocks.bytes += p.total();
                }
            } else if constexpr (std::is_same_v<T, introspection::tag::Tag>) {
                add_to(tags, node_bytes<T>());
                // The separate location adds bytes but no count, so the count stays the number of
                // tags.
                if (arc->location_apart()) tags.bytes += node_bytes<introspection::location::Location>();
            } else if constexpr (std::is_same_v<T, RepeatItem>) {
                add_to(others, node_bytes<T>());
                add(arc->piece);
            } else {
                add_to(others, node_bytes<T>());
            }
        });
    }
}

std::size_t FrameCensus::total() const noexcept {
    // The shared strings are left out, and so are the glyph parts, whose bytes are already inside
    // `glyph_blocks`.
    return blocks.bytes + groups.bytes + texts.bytes + strings.bytes + glyph_blocks.bytes + fills.bytes +
           tags.bytes + others.bytes;
}

std::string FrameCensus::report(std::size_t units, const char* unit) const {
    std::string out;
    // With zero units the last column shows the plain byte count instead of dividing by zero; 1000
    // bytes over 4 units print as 250.0.
    const double per = units != 0 ? static_cast<double>(units) : 1.0;
    const auto line = [&](const char* name, std::size_t count, std::size_t bytes) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%-16s %10zu %12zu B %10.1f B a %s\n", name, count, bytes,
                      static_cast<double>(bytes) / per, unit);
        out += buf;
    };
    line("entry blocks", blocks.count, blocks.bytes);
    line("groups", groups.count, groups.bytes);
    line("text items", texts.count, texts.bytes);
    line("strings", strings.count, strings.bytes);
    line("  shared, apart", shared_strings.count, shared_strings.bytes);
    line("glyph blocks", glyph_blocks.count, glyph_blocks.bytes);
    // The indented glyph rows break down the row above them, so adding them to it would count
    // bytes twice. Rows without a meaningful count or size pass 0.
    line("  ids", glyphs, glyph_parts.ids);
    line("  clusters", glyphs, glyph_parts.clusters);
    line("  advance picks", glyphs, glyph_parts.advance_picks);
    line("  palette picks", glyphs, glyph_parts.palette_picks);
    line("  advances", 0, glyph_parts.advances);
    line("  odd advances", 0, glyph_parts.odd_advances);
    line("  nominal bits", 0, glyph_parts.nominal);
    line("  padding, room", 0, glyph_parts.padding);
    line("  rare parts", 0, glyph_parts.rare);
    line("  runs in place", runs_in_place, 0);
    line("fills, strokes", fills.count, fills.bytes);
    line("tags", tags.count, tags.bytes);
    line("others", others.count, others.bytes);
    line("total", 0, total());
    return out;
}

}  // namespace morla_library::layout::frame
