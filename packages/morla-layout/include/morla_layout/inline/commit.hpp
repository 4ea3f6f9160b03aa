#pragma once
// Committing lines into frames: justification, hanging punctuation,
// fractional spacing and boxes, text frames with their decorations.
#include <optional>
#include <span>

#include "morla_layout/inline/line.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/text/records.hpp"

namespace morla_layout::inline_layout {

morla_library::diag::SourceResult<Frame> commit_line(Engine& engine, const Preparation& p, const Line& line,
                                                     Abs width, Abs full, Locator locator);

// A text run as a frame of text items, justified by `ratio` and `extra` per
// justifiable glyph (raw units).
Frame shaped_text_to_frame(const ShapedText& text, Engine& engine, std::span<const SpanEntry> spans,
                           double ratio, double extra);

// The one item of an unjustified run's frame where that frame
// (`shaped_text_to_frame`) holds one alone: where it sits, and the frame's
// size and baseline. None where the frame holds more or none. A plain run
// (no decoration, link or hiding) is not given a frame for it.
struct SoleTextItem {
    morla_library::layout::Point pos;
    morla_library::layout::frame::FrameItem item;
    morla_library::layout::Size size;
    std::optional<Abs> baseline;
};
std::optional<SoleTextItem> sole_text_item(const ShapedText& text, Engine& engine,
                                           std::span<const SpanEntry> spans);

// Draws one decoration around one text item placed at `pos`.
void decorate(Frame& frame, const morla_library::text::Decoration& deco,
              const morla_library::layout::frame::TextItem& item, Abs width, Abs shift,
              morla_library::layout::Point pos);

// Where a line of `align` starts when `leftover` of its width is free (raw
// units).
double line_shift(HAlign align, double leftover) noexcept;

// How much of a glyph's advance may hang into the margin.
double hanging_amount(char32_t c) noexcept;

}  // namespace morla_layout::inline_layout
