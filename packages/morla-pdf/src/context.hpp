#pragma once
// The state of one export (ExportContext), of one writer surface
// (FrameContext) and of one level of its drawing-state stack
// (GraphicsState), shared by every converter.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_pdf/options.hpp"
#include "platform_pdf/document.hpp"
#include "tags/tags.hpp"

namespace morla_pdf {

using morla_library::diag::DiagnosticList;
using morla_library::diag::SourceResult;
using morla_library::layout::Abs;
using morla_library::layout::Size;
using morla_library::layout::frame::Transform;

struct GraphicsState {
    // From the current item's coordinates to the page's (or tile's).
    Transform transform;
    // The transform when the innermost hard frame was entered, and its size.
    Transform container_transform;
    Size container_size;
};

struct LinkAnnotationRecord {
    std::optional<tags::GroupId> id;
    std::optional<std::uint32_t> placeholder;
    platform_pdf::LinkAnnotation annotation;
};

struct FrameContext {
    std::optional<std::uint32_t> page_index;
    std::vector<GraphicsState> states;
    std::vector<LinkAnnotationRecord> link_annotations;

    FrameContext(std::optional<std::uint32_t> page, Size container) : page_index(page) {
        states.push_back(GraphicsState{Transform(), Transform(), container});
    }
    const GraphicsState& top() const { return states.back(); }
    GraphicsState& top_mut() { return states.back(); }
};

// Document page index (from 0) to exported page index.
using ExportedPageMap = std::unordered_map<std::size_t, std::uint32_t>;

struct Hash128Hasher {
    std::size_t operator()(const morla_utils::Hash128& h) const noexcept {
        return static_cast<std::size_t>(h.lo);
    }
};

// A process colour's space and components, compared bit for bit.
struct FillKey {
    bool valid = false;
    morla_library::visualize::ColorSpace space{};
    std::array<float, 4> components{};
};

struct ExportContext {
    const morla_layout::pages::PagedDocument& document;
    const PdfOptions& options;
    platform_pdf::Document& writer;
    ExportedPageMap page_map;
    // Where located elements are; stands in for the introspector's queries.
    DocumentIndex index;
    // Engine font identity to writer font, and back.
    std::unordered_map<morla_utils::Hash128, morla_utils::Arc<platform_pdf::Font>, Hash128Hasher> fonts;
    std::unordered_map<morla_utils::Hash128, morla_library::text::font::Font, Hash128Hasher> fonts_back;
    // The font of the last text run and its writer font: a run in the same
    // font skips hashing it.
    std::optional<morla_library::text::font::Font> last_font;
    morla_utils::Arc<platform_pdf::Font> last_writer_font;
    // The glyphs of the run being written, at its start (as many as the run
    // has; what lies past them is an earlier run's), and whether none has
    // an offset or a vertical advance.
    std::vector<platform_pdf::Glyph> glyphs;
    bool glyphs_flat = false;
    // The glyphs and text of a run's copies written as one run.
    std::vector<platform_pdf::Glyph> copy_glyphs;
    std::string copy_text;
    // The run converted last when its fill is a colour and it has no
    // stroke, and that fill: its copies (the dots of a fill share one item)
    // reuse the fill and `glyphs`. Held, so that no other item takes its
    // address.
    morla_utils::Arc<morla_library::layout::frame::TextItem> last_text;
    platform_pdf::Paint last_text_fill;
    std::uint8_t last_text_alpha = 255;
    // The process colour (bit for bit) that `last_text_fill` was converted
    // from, if it was one.
    FillKey last_fill_key;
    // Locations with a named destination, and their names.
    std::unordered_map<morla_utils::Hash128, std::string, Hash128Hasher> named_destinations;
    // Spans of image items, and the first span that drew each writer image.
    std::unordered_set<std::uint64_t> image_span_set;
    std::unordered_map<morla_utils::Hash128, morla_syntax::Span, Hash128Hasher> image_first_spans;
    tags::TagTree tags;
    bool in_tiling = false;
    // Groups (and tilings) being converted, one inside the other.
    std::size_t depth = 0;

    // `also`: locations asked for beside those the export finds itself.
    ExportContext(const morla_layout::pages::PagedDocument& doc, const PdfOptions& opts,
                  platform_pdf::Document& w, std::span<const Location> also = {})
        : document(doc), options(opts), writer(w), index(doc, also), tags(doc.info, opts) {}
};

// Nested groups and tilings beyond this are an error rather than a
// conversion deeper than the stack allows.
inline constexpr std::size_t kMaxNesting = 2048;

// Lengths and transforms as the writer takes them: points in 32-bit floats.
inline float to_pt(Abs a) { return static_cast<float>(a.to_raw() / 127.0); }
platform_pdf::Transform writer_transform(const Transform& t);
// A product with a translation that overflows counts as nothing.
inline double finite_product(double factor, double raw) {
    const double v = factor * raw;
    return std::isfinite(v) ? v : 0.0;
}
// The translation part of transform_pre_concat(t, Transform::translate(x,
// y)), bit for bit.
inline Abs translated_x(const Transform& t, Abs x, Abs y) {
    return Abs::raw(finite_product(t.sx.get(), x.to_raw()) + finite_product(t.kx.get(), y.to_raw()) +
                    t.tx.to_raw());
}
inline Abs translated_y(const Transform& t, Abs x, Abs y) {
    return Abs::raw(finite_product(t.ky.get(), x.to_raw()) + finite_product(t.sy.get(), y.to_raw()) +
                    t.ty.to_raw());
}
// transform_pre_concat(t, Transform::translate(x, y)), bit for bit: the same
// operations in the same order, without building the translation or the
// call (the walk composes one for every entry and every copy). Its linear
// part does not depend on (x, y).
inline Transform pre_translate(const Transform& t, Abs x, Abs y) {
    using morla_library::layout::Ratio;
    const double one = 1.0, zero = 0.0;
    Transform out;
    out.sx = Ratio(t.sx.get() * one + t.kx.get() * zero);
    out.ky = Ratio(t.ky.get() * one + t.sy.get() * zero);
    out.kx = Ratio(t.sx.get() * zero + t.kx.get() * one);
    out.sy = Ratio(t.ky.get() * zero + t.sy.get() * one);
    out.tx = translated_x(t, x, y);
    out.ty = translated_y(t, x, y);
    return out;
}
// transform_pre_concat(t, b), bit for bit: by pre_translate when `b` is
// a translation to the bit (a group's transform mostly is), so that the
// walk composes no product of a zero or a one.
inline Transform pre_concat(const Transform& t, const Transform& b) {
    const auto bits = [](morla_library::layout::Ratio r) { return std::bit_cast<std::uint64_t>(r.get()); };
    constexpr std::uint64_t kOne = std::bit_cast<std::uint64_t>(1.0);
    if (bits(b.sx) == kOne && bits(b.ky) == 0 && bits(b.kx) == 0 && bits(b.sy) == kOne)
        return pre_translate(t, b.tx, b.ty);
    return morla_library::layout::frame::transform_pre_concat(t, b);
}
// The four corners of (0, 0)-(w, h) under `t`, bounded; points.
platform_pdf::Rect transformed_bounds(const Transform& t, Size size);

// An item's transform and source location set on the surface for the
// scope, undone on every way out.
class ItemScope {
public:
    ItemScope(platform_pdf::Surface& s, const Transform& t, morla_syntax::Span span) : s_(s) {
        s_.set_location(span.raw());
        s_.push_transform(writer_transform(t));
    }
    ~ItemScope() {
        s_.pop();
        s_.set_location(std::nullopt);
    }
    ItemScope(const ItemScope&) = delete;
    ItemScope& operator=(const ItemScope&) = delete;

private:
    platform_pdf::Surface& s_;
};

// An error of the export's own invariants: "internal error: {} (occurred
// at {})" with the bug-report hint.
DiagnosticList internal_error(std::string_view message, const char* file, int line);
#define MORLA_PDF_INTERNAL(msg) ::morla_pdf::internal_error((msg), __FILE__, __LINE__)
DiagnosticList error_detached(std::string_view message);

}  // namespace morla_pdf
