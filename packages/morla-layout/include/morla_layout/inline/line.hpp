#pragma once
// A line: a range of a prepared paragraph in visual order, trimmed at its
// end, with hyphens where a word was broken and its natural width.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "morla_layout/inline/prepare.hpp"

namespace morla_layout::inline_layout {

enum class Dash : std::uint8_t { Soft, Hard, Other };

// An item of a line: borrowed from the preparation or owned by the line.
struct LineItem {
    static constexpr std::size_t kEndKey = std::numeric_limits<std::size_t>::max();
    std::size_t key = 0;
    const InlineItem* borrowed = nullptr;
    std::optional<InlineItem> owned;

    const InlineItem& item() const noexcept { return owned ? *owned : *borrowed; }
    InlineItem& make_owned();
    const ShapedText* text() const noexcept { return std::get_if<ShapedText>(&item()); }
};

struct Line {
    std::vector<LineItem> items;
    double width = 0;  // raw units
    bool justify = false;
    std::optional<Dash> dash;

    // The last item that is not a tag, or null.
    const LineItem* last_non_tag() const noexcept;
    bool has_negative_width_items() const noexcept;
    double fr_sum() const noexcept;
};

Line build_line(Engine& engine, const Preparation& p, std::size_t start, std::size_t end, Breakpoint bp,
                const Line* previous);

// What the breakers weigh of a line: its natural width (raw units), its
// adjustability, its justifiable glyphs and how it ends.
struct LineMeasure {
    double width = 0;
    double stretch = 0;
    double shrink = 0;
    std::size_t justifiables = 0;
    bool justify = false;
    std::optional<Dash> dash;
    bool has_negative_width_items = false;
};
LineMeasure measure_line(const Line& line);

// What a line's measure needs of its start and of its end, found once for
// each: breakers pair every start with many ends.
struct LineStartSide {
    std::size_t start = 0;
    std::size_t item = 0;
    const ShapedText* text = nullptr;  // none: not measured directly
    std::optional<std::size_t> safe;   // the kept glyph where a cut is safe
    bool adjusts = false;              // the first character is adjusted
};
struct LineEnds {
    bool justify = false;
    std::optional<Dash> dash;
    std::size_t trim = 0;
    std::size_t cut = 0;
};
struct LineEndSide {
    std::size_t end = 0;
    Breakpoint bp;
    LineEnds ends;  // of a line from the paragraph start
    bool u2028 = false;
    std::size_t item = 0;
    const ShapedText* text = nullptr;
    std::optional<std::size_t> safe;
    bool adjusts = false;
    bool has_hyphen = false;
    GlyphSums hyphen;
    const ShapedGlyph* hyphen_glyph = nullptr;
    // At an unsafe cut, the piece shaped again from the last safe glyph
    // before it, less the trimmed glyphs: every line from a safe start
    // before that glyph ends in it. Found on the first measure that needs it.
    mutable bool tail_known = false;
    mutable std::optional<std::size_t> tail_first;  // the kept glyph the piece starts at
    mutable GlyphSums tail_sums;
    mutable std::optional<ShapedGlyph> tail_last;
};
LineStartSide line_start_side(const Preparation& p, std::size_t start);
LineEndSide line_end_side(Engine& engine, const Preparation& p, std::size_t end, Breakpoint bp);

// The measure `build_line` would give the line, found without building it
// where that is cheap (one left-to-right run, no edge adjustment, not after
// a hard hyphen); none otherwise.
std::optional<LineMeasure> measure_line_direct(Engine& engine, const Preparation& p,
                                               const LineStartSide& from, const LineEndSide& to,
                                               std::optional<Dash> previous_dash);

// The justifiable glyphs of a line, less one when its last glyph is CJ text
// or CJK punctuation.
std::size_t line_justifiables(const Line& line);
// Stretchability and shrinkability of the line's kept glyphs (raw units).
std::pair<double, double> line_adjustability(const Line& line);

}  // namespace morla_layout::inline_layout
