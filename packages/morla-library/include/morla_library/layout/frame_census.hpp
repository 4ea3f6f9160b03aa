#pragma once
// What a document's frames take in memory, by kind of record: each shared
// block, item, string and box counted once however many frames hold it.
// For measuring, not for layout: nothing here is on a hot path.
#include <cstddef>
#include <string>
#include <unordered_set>

#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"

namespace morla_library::layout::frame {

class FrameCensus {
public:
    struct Count {
        std::size_t count = 0;
        std::size_t bytes = 0;
    };

    // The frame, its groups and what they hold, past what was counted.
    void add(const Frame& frame);

    Count blocks;        // entry blocks, the room of their entries included
    Count groups;        // group items (their frames' blocks under `blocks`)
    Count texts;         // text items
    Count strings;       // text items' heap strings, held by them alone
    // Heap strings text items share with what else holds them (the
    // content's, of which a line's text is a piece): not in the total.
    Count shared_strings;
    Count glyph_blocks;  // glyph runs' blocks, rare parts included
    Count fills;         // fill and stroke boxes
    Count tags;          // tag items
    Count others;        // shapes, images, links and repeats
    GlyphRun::Parts glyph_parts;
    std::size_t glyphs = 0;
    std::size_t runs_in_place = 0;

    std::size_t total() const noexcept;
    // One line a kind, with bytes a `unit` where `units` is not zero.
    std::string report(std::size_t units, const char* unit) const;

private:
    bool first(const void* p) { return seen_.insert(p).second; }
    std::unordered_set<const void*> seen_;
};

}  // namespace morla_library::layout::frame
