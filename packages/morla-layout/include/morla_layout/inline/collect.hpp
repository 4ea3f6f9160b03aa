#pragma once
// Paragraph settings, read once per paragraph, and the collection of a
// paragraph's children into one text with segments and a span table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "morla_layout/inline/shaping.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/settings.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/compact_str.hpp"

namespace morla_layout::inline_layout {

using morla_library::foundations::content::Content;
using morla_library::introspection::locator::Locator;
using morla_library::layout::Fr;
using morla_library::layout::Ratio;
using morla_library::layout::frame::Frame;
using morla_library::realize::StyledPiece;

enum class Linebreaks : std::uint8_t { Simple, Optimized };
enum class HAlign : std::uint8_t { Left, Center, Right };

// The paragraph's base settings, as the flow or `layout_paragraph` reads
// them.
struct ParBase {
    bool justify = false;
    std::optional<Linebreaks> linebreaks;  // none: auto
    morla_library::model::par::FirstLineIndent first_line_indent;
    Abs hanging_indent;
};

// Where a paragraph stands among its neighbours.
enum class ParSituation : std::uint8_t { First = 0, Consecutive = 1, Other = 2 };

// Word spacing bounds (ratio of the space, absolute, em) and tracking
// bounds (absolute, em), resolved from the styles.
struct SpacingBound {
    double ratio = 1;
    Abs abs;
    double em = 0;
};
struct TrackingBound {
    Abs abs;
    double em = 0;
};
struct Limits {
    SpacingBound spacing_min{2.0 / 3.0, {}, 0};
    SpacingBound spacing_max{1.5, {}, 0};
    TrackingBound tracking_min;
    TrackingBound tracking_max;
    bool tracking_is_zero() const noexcept {
        return tracking_min.abs.is_zero() && tracking_min.em == 0 && tracking_max.abs.is_zero() &&
               tracking_max.em == 0;
    }
};
Limits justification_limits_from_styles(const StyleChain& styles);

struct InlineConfig {
    Limits justification_limits;
    morla_library::text::Costs costs;
    Abs first_line_indent;
    Abs hanging_indent;
    Abs font_size;
    bool justify = false;
    Linebreaks linebreaks = Linebreaks::Simple;
    std::optional<Lang> lang;
    bool fallback = true;
    bool cjk_latin_spacing = true;
    HAlign align = HAlign::Left;
    std::optional<bool> hyphenate;
    Dir dir = Dir::Ltr;
    // A `par-line-marker` while lines are numbered.
    std::optional<Content> numbering_marker;
};

// The text direction of a chain: its `dir`, or by its language.
Dir text_dir_from_styles(const StyleChain& styles);
// Where a paragraph of the chain aligns its lines.
HAlign line_align_from_styles(const StyleChain& styles);

InlineConfig inline_config(const StyleChain& shared, std::span<const StyledPiece> children,
                           const ParBase& base, std::optional<ParSituation> situation);

// ---- items --------------------------------------------------------------------

struct AbsoluteItem {
    Abs amount;
    bool weak = false;
};
// A fractional box is laid out once its line knows its share.
struct FractionalBox {
    const Content* elem = nullptr;
    Locator locator;
    StyleChain styles;
};
struct FractionalItem {
    Fr share;
    std::optional<FractionalBox> box;
};
struct FrameItem {
    Frame frame;
};
struct TagItem {
    // The tag element's, shared with the frame entry.
    morla_utils::Arc<morla_library::introspection::tag::Tag> tag;
};
// Text in the paragraph string that shows nothing (directional isolates).
struct SkipItem {
    std::string_view text;
};

using InlineItem = std::variant<ShapedText, AbsoluteItem, FractionalItem, FrameItem, TagItem, SkipItem>;

// The text an item stands for in the paragraph string.
std::string_view inline_item_text(const InlineItem& item) noexcept;
// The natural width of an item (raw units).
double inline_item_width(const InlineItem& item);

struct TextSegment {
    std::size_t len = 0;
    StyleChain styles;
};
using InlineSegment = std::variant<TextSegment, InlineItem>;

struct SpanEntry {
    std::size_t len = 0;
    morla_syntax::Span span;
    // Where the entry starts in the paragraph text; set by preparation, so
    // that a byte's span is found by a binary search.
    std::size_t start = 0;
    // The string whose bytes from `text_at` on the entry's are, where the
    // content holds them as its own (a text element's): the lines' text
    // items share it. Else none; the content outlives the entry.
    const morla_utils::CompactStr* text = nullptr;
    std::size_t text_at = 0;
};

struct Collected {
    std::string text;
    std::vector<InlineSegment> segments;
    std::vector<SpanEntry> spans;
};

// Boxes and inline elements are laid out while collecting; their errors end
// the collection.
morla_library::diag::SourceResult<Collected> collect(std::span<const StyledPiece> children, Engine& engine,
                                                     Locator locator, const InlineConfig& config, Abs width,
                                                     Abs height);

}  // namespace morla_layout::inline_layout
