#pragma once
// A collected paragraph prepared for breaking: its bidirectional levels,
// its text runs shaped, one item list over the text and the item of every
// byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_layout/inline/collect.hpp"

namespace morla_layout::inline_layout {

struct BidiParagraph {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint8_t level = 0;
};

// The resolved embedding level of every byte and the bidirectional
// paragraphs (split after each paragraph separator).
struct BidiInfo {
    std::vector<std::uint8_t> classes;  // UCharDirection of each byte's character
    std::vector<std::uint8_t> levels;
    std::vector<BidiParagraph> paragraphs;
};

struct PreparedItem {
    std::size_t start = 0;
    std::size_t end = 0;
    InlineItem item;
};

struct Preparation {
    std::string_view text;
    const InlineConfig* config = nullptr;
    std::optional<BidiInfo> bidi;
    std::vector<PreparedItem> items;
    std::vector<std::uint32_t> indices;  // one per byte
    std::vector<SpanEntry> spans;

    // The index of the item holding byte `offset` (the last item at the end).
    // The bidirectional paragraph holding byte `offset`.
    const BidiParagraph& bidi_paragraph(std::size_t offset) const;
    std::size_t item_index(std::size_t offset) const noexcept;
    const PreparedItem& item_at(std::size_t offset) const noexcept { return items[item_index(offset)]; }
};

Preparation prepare(Engine& engine, const InlineConfig& config, std::string_view text,
                    std::vector<InlineSegment> segments, std::vector<SpanEntry> spans);

}  // namespace morla_layout::inline_layout
