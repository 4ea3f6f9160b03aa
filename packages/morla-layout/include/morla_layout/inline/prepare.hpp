#pragma once
// A collected paragraph prepared for breaking: its bidirectional levels,
// its text runs shaped and one item list over the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_layout/inline/collect.hpp"

namespace morla_layout::inline_layout {

// Where a line may end: an ordinary opportunity, a mandatory break, or a
// hyphenation point with the characters of the word before and after it.
struct Breakpoint {
    enum class Kind : std::uint8_t { Normal = 0, Mandatory = 1, Hyphen = 2 };
    Kind kind = Kind::Normal;
    std::uint8_t before = 0;
    std::uint8_t after = 0;
    static constexpr Breakpoint normal() noexcept { return {}; }
    static constexpr Breakpoint mandatory() noexcept { return {Kind::Mandatory, 0, 0}; }
    static constexpr Breakpoint hyphen(std::uint8_t b, std::uint8_t a) noexcept {
        return {Kind::Hyphen, b, a};
    }
    bool is_mandatory() const noexcept { return kind == Kind::Mandatory; }
    bool is_hyphen() const noexcept { return kind == Kind::Hyphen; }
    friend constexpr bool operator==(const Breakpoint&, const Breakpoint&) noexcept = default;
};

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
    std::vector<SpanEntry> spans;
    mutable ReshapeCache reshapes;
    // Hyphens made for the runs of this paragraph, by chain, variant and
    // side (none: no font has one).
    struct HyphenEntry {
        StyleChain styles;
        FontVariant variant;
        HyphenSide side;
        std::optional<ShapedText> hyphen;
        GlyphSums sums;  // the hyphen's, asked at every opportunity it ends
    };
    mutable std::vector<HyphenEntry> hyphens;
    // The text run whose line ends were measured last and what its pieces
    // shaped on their own depend on besides their text (see `line.cpp`).
    mutable const ShapedText* keyed_run = nullptr;
    mutable morla_utils::Hash128 run_key{};
    // The break opportunities, found on the first walk.
    mutable std::optional<std::vector<std::pair<std::size_t, Breakpoint>>> opportunities;

    // The bidirectional paragraph holding byte `offset`.
    const BidiParagraph& bidi_paragraph(std::size_t offset) const;
    // The index of the item holding byte `offset` (the last item at the end).
    std::size_t item_index(std::size_t offset) const noexcept;
    const PreparedItem& item_at(std::size_t offset) const noexcept { return items[item_index(offset)]; }

private:
    mutable std::size_t last_item_ = 0;
};

Preparation prepare(Engine& engine, const InlineConfig& config, std::string_view text,
                    std::vector<InlineSegment> segments, std::vector<SpanEntry> spans);

}  // namespace morla_layout::inline_layout
