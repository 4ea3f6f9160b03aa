// Committing a line into a frame, and text runs into text items with their
// decorations.
#include "morla_layout/inline/commit.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>

#include "inline/util.hpp"
#include "morla_layout/inline/box.hpp"
#include "morla_layout/inline/outline.hpp"
#include "morla_layout/link_hidden.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/shape.hpp"
#include "morla_utils/panic.hpp"

namespace morla_layout::inline_layout {

namespace el = morla_library::foundations::element;
namespace text = morla_library::text;
namespace vis = morla_library::visualize;
using morla_library::layout::Point;
using morla_library::layout::Size;
using morla_library::layout::frame::FrameEntry;
using morla_library::layout::frame::ShapeItem;
using morla_library::layout::frame::TextItem;
using text::TextElem;

double hanging_amount(char32_t c) noexcept {
    switch (c) {
        case ',':
        case '.':
            return 0.8;
        case '-':
        case 0xAD:
            return 0.55;
        case ':':
        case ';':
            return 0.3;
        case 0x060C:
        case 0x06D4:
            return 0.4;
        case 0x2013:
        case 0x2014:
            return 0.2;
        default:
            return 0;
    }
}

namespace {

constexpr std::size_t kMaxItemText = 65535;

std::atomic<bool> g_plain_commit{true};
bool plain_commit() noexcept { return g_plain_commit.load(std::memory_order_relaxed); }

}  // namespace

void set_plain_commit(bool on) noexcept { g_plain_commit.store(on, std::memory_order_relaxed); }

namespace {

// A highlight: its fill and per-side strokes over the rectangle, with the
// rounded corners; em lengths are the text's size.
void push_highlight(std::vector<FrameEntry>& out, Point pos, Size size, const text::HighlightLine& hl,
                    Abs font_size) {
    if (!(size.x > Abs()) || !(size.y > Abs())) return;
    auto rel_abs = [&](const morla_library::layout::Rel& r) {
        const double em = r.abs.em.get() * font_size.to_raw();
        return morla_layout::RelAbs{r.rel.get(), r.abs.abs + Abs::raw(std::isfinite(em) ? em : 0.0)};
    };
    auto side = [&](const std::optional<vis::Stroke>& st) -> std::optional<vis::FixedStroke> {
        if (!st) return std::nullopt;
        return vis::stroke_resolve_with_default(vis::stroke_resolve_with_font_size(*st, font_size),
                                                vis::FixedStroke::layout_default());
    };
    const morla_layout::Corners<morla_layout::RelAbs> radius{
        rel_abs(hl.radius.top_left), rel_abs(hl.radius.top_right), rel_abs(hl.radius.bottom_right),
        rel_abs(hl.radius.bottom_left)};
    const StrokeSides strokes{side(hl.stroke.left), side(hl.stroke.top), side(hl.stroke.right),
                              side(hl.stroke.bottom)};
    for (vis::Shape& shape : styled_rect(size, radius, hl.fill, strokes)) {
        out.emplace_back(pos, ShapeItem{std::move(shape), morla_syntax::Span()});
    }
}

// The span of a byte of the paragraph text and the offset within it. The
// bytes of a line's glyphs mostly rise: the search goes on from the entry
// of the byte before when it can.
class SpanCursor {
public:
    // `text` is the paragraph's, which the entries' strings may share.
    explicit SpanCursor(std::span<const SpanEntry> spans, std::string_view text = {}) noexcept
        : spans_(spans.data()), n_(spans.size()), text_(text) {}

    // `internal` is the run's offset, already held to 16 bits.
    std::pair<morla_syntax::Span, std::uint16_t> find(std::size_t at, std::uint16_t internal) {
        const auto sat = [](std::uint64_t v) {
            return static_cast<std::uint16_t>(std::min<std::uint64_t>(v, 65535));
        };
        const auto within = [&](std::size_t start) {
            const std::size_t off = at - start;
            return sat((off <= 65535 ? off : 0) + std::uint64_t{internal});
        };
        // Still within the entry found last, as a run's glyphs mostly are:
        // the search below would stop at it again.
        if (at >= last_ && at < end_) {
            last_ = at;
            return {span_, within(start_)};
        }
        // The first entry that ends past the byte covers it (empty ones end
        // where they start).
        const auto ends_by = [&](const SpanEntry& e) { return e.start + e.len <= at; };
        if (at < last_) {
            index_ = static_cast<std::size_t>(std::partition_point(spans_, spans_ + n_, ends_by) - spans_);
        } else {
            // A few steps on, or a search: a line's cursor starts at the
            // paragraph's first entry, and a long paragraph has thousands.
            const std::size_t near = std::min(n_, index_ + 8);
            while (index_ < near && ends_by(spans_[index_])) ++index_;
            if (index_ == near && index_ < n_)
                index_ = static_cast<std::size_t>(std::partition_point(spans_ + index_, spans_ + n_, ends_by) -
                                                  spans_);
        }
        last_ = at;
        if (index_ < n_ && spans_[index_].start <= at) {
            const SpanEntry& e = spans_[index_];
            start_ = e.start;
            end_ = e.start + e.len;
            span_ = e.span;
            return {e.span, within(e.start)};
        }
        end_ = 0;
        return {morla_syntax::Span(), internal};
    }

    // Where the bytes `from` to `last` are all in the entry `find(from)`
    // gives, with offsets below the cap: that entry's span and start, from
    // which `find` would give each of them, so that they need not be looked
    // up one by one (`passed` then tells the cursor the last it found).
    struct Covering {
        morla_syntax::Span span;
        std::size_t start;
    };
    std::optional<Covering> covering(std::size_t from, std::size_t last, std::uint16_t internal) {
        find(from, internal);
        if (end_ == 0 || from < start_ || last >= end_ || last - start_ + std::size_t{internal} >= 65535)
            return std::nullopt;
        return Covering{span_, start_};
    }
    // `at`, within the covering entry, as the byte found last.
    void passed(std::size_t at) noexcept { last_ = at; }

    // A run's bytes, at `at` of the paragraph, as a piece of the string
    // their entry shares where they are the paragraph's own (not a
    // hyphen's, say) and one entry holds them all; else a copy.
    morla_utils::StrSlice text(std::size_t at, std::string_view bytes) const {
        if (at <= text_.size() && bytes.size() <= text_.size() - at && bytes.data() == text_.data() + at) {
            const auto ends_by = [&](const SpanEntry& e) { return e.start + e.len <= at; };
            // Mostly the entry of the run's glyphs, found last.
            const SpanEntry* e = index_ < n_ && spans_[index_].start <= at && !ends_by(spans_[index_])
                                     ? spans_ + index_
                                     : std::partition_point(spans_, spans_ + n_, ends_by);
            if (e != spans_ + n_ && e->text && e->start <= at && at + bytes.size() <= e->start + e->len)
                return morla_utils::StrSlice(*e->text, e->text_at + (at - e->start), bytes.size());
        }
        return morla_utils::StrSlice(bytes);
    }

private:
    // Held as a pointer and a count, which the glyphs written between two
    // look-ups cannot change.
    const SpanEntry* spans_;
    std::size_t n_;
    std::string_view text_;
    std::size_t index_ = 0;  // the first entry ending past `last_`
    std::size_t last_ = 0;
    // The entry found last, [start_, end_); none when end_ is 0.
    std::size_t start_ = 0, end_ = 0;
    morla_syntax::Span span_;
};

}  // namespace

std::optional<vis::FixedStroke> text_stroke(const StyleChain& styles) {
    const auto s = el::get_from_styles<TextElem, TextElem::kStroke>(styles);
    if (!s) return std::nullopt;
    return vis::stroke_resolve_with_default(vis::stroke_resolve_lengths(*s, styles),
                                            vis::FixedStroke::layout_default());
}

namespace {

// What a run's frame takes from the properties of its styles that shaping
// reads (of text, paragraphs and equations): the same for runs whose
// properties hash alike, in this paragraph and the like ones after it.
struct RunProperties {
    Abs size;
    Abs shift;
    text::Decorations decos;
    vis::Paint fill;
    std::optional<vis::FixedStroke> stroke;
    std::uint64_t internal_offset = 0;
    morla_library::foundations::cast::TopEdge top_edge;
    morla_library::foundations::enums::BottomEdge bottom_edge;
};

std::shared_ptr<const RunProperties> read_run_properties(const StyleChain& styles) {
    auto out = std::make_shared<RunProperties>();
    out->size = text::effective_font_size(styles);
    out->shift = length_at(el::get_from_styles<TextElem, TextElem::kBaseline>(styles), out->size);
    out->decos = text::deco::decorations_from_styles(styles);
    out->fill = el::get_from_styles<TextElem, TextElem::kFill>(styles);
    out->stroke = text_stroke(styles);
    if (const auto* o = morla_library::foundations::styles::style_chain_get<std::uint64_t>(
            styles, morla_library::foundations::content::element_of<TextElem>(), TextElem::kSourceOffset))
        out->internal_offset = *o;
    out->top_edge = el::get_from_styles<TextElem, TextElem::kTopEdge>(styles);
    out->bottom_edge = el::get_from_styles<TextElem, TextElem::kBottomEdge>(styles);
    return out;
}

// The thread's last few, by the hash of the properties they were read from
// (every value above is a read of those properties alone).
std::shared_ptr<const RunProperties> run_properties(const ShapedText& t) {
    if (!t.properties) return read_run_properties(t.styles);
    return recent_by_hash<RunProperties>(*t.properties, [&] { return read_run_properties(t.styles); });
}

// What a run's frame takes from its styles: the same for the runs of a
// line that share their chain, so found once for them.
struct RunLook {
    // Made where it is kept, not moved there.
    explicit RunLook(const ShapedText& t)
        : styles(t.styles), props(run_properties(t)), link(link_and_hidden_from_styles(t.styles)) {}
    StyleChain styles;
    std::shared_ptr<const RunProperties> props;
    LinkHidden link;
};

Frame text_frame(const ShapedText& t, Engine& engine, const RunLook& look, SpanCursor& spans, double ratio,
                 double extra);

}  // namespace

void decorate(Frame& frame, const text::Decoration& deco, const TextItem& item, Abs width, Abs shift,
              Point pos) {
    const double size = item.size().to_raw();
    const double extent = deco.extent.to_raw();
    // A negative extent that eats the whole run draws nothing.
    const double length = width.to_raw() + 2 * extent;
    if (!(length > 0)) return;

    if (const auto* hl = std::get_if<text::HighlightLine>(&deco.line)) {
        Abs top, bottom;
        for (const auto& g : item.glyphs) {
            auto [t, b] = text_edges_with(item.font(), hl->top_edge, hl->bottom_edge, item.size(), g.id);
            top = std::max(top, t);
            bottom = std::max(bottom, b);
        }
        std::vector<FrameEntry> shapes;
        push_highlight(shapes, Point{pos.x - deco.extent, pos.y - top - shift},
                       Size{Abs::raw(length), top + bottom}, *hl, item.size());
        frame.prepend_items(std::move(shapes));
        return;
    }

    const auto& metrics = item.font().metrics();
    const vis::Stroke* stroke = nullptr;
    std::optional<Abs> offset_setting;
    bool evade = false, background = false;
    text::font::LineMetrics lm;
    if (const auto* u = std::get_if<text::UnderlineLine>(&deco.line)) {
        stroke = &u->stroke;
        offset_setting = u->offset;
        evade = u->evade;
        background = u->background;
        lm = metrics.underline;
    } else if (const auto* s = std::get_if<text::StrikethroughLine>(&deco.line)) {
        stroke = &s->stroke;
        offset_setting = s->offset;
        background = s->background;
        lm = metrics.strikethrough;
    } else if (const auto* o = std::get_if<text::OverlineLine>(&deco.line)) {
        stroke = &o->stroke;
        offset_setting = o->offset;
        evade = o->evade;
        background = o->background;
        lm = metrics.overline;
    }
    const double offset =
        (offset_setting ? offset_setting->to_raw() : finite_or_zero(-lm.position.get() * size)) -
        shift.to_raw();
    vis::FixedStroke fallback = vis::FixedStroke::layout_default();
    fallback.paint = item.fill();
    fallback.thickness = Abs::raw(finite_or_zero(lm.thickness.get() * size));
    const vis::FixedStroke fixed =
        vis::stroke_resolve_with_default(vis::stroke_resolve_with_font_size(*stroke, item.size()), fallback);

    const double padding = 0.08 * size;
    const double minimum = 0.162 * size;
    const double start = pos.x.to_raw() - extent;
    const double end = pos.x.to_raw() + width.to_raw() + extent;
    const auto segment = [&](double a, double b) {
        vis::Shape shape;
        shape.geometry.items.emplace_back(vis::curve::Move{Point{}});
        shape.geometry.items.emplace_back(vis::curve::Line{Point{Abs::raw(b - a), Abs()}});
        shape.stroke = fixed;
        const Point at{Abs::raw(a), pos.y + Abs::raw(offset)};
        if (background) {
            std::vector<FrameEntry> one;
            one.emplace_back(at, ShapeItem{std::move(shape), morla_syntax::Span()});
            frame.prepend_items(std::move(one));
        } else {
            frame.push_item(at, ShapeItem{std::move(shape), morla_syntax::Span()});
        }
    };
    if (!evade) {
        segment(start, end);
        return;
    }
    std::vector<double> xs;
    const double upem = item.font().units_per_em();
    double x = pos.x.to_raw();
    for (const auto& g : item.glyphs) {
        const double gx = x + g.x_offset.get() * size;
        x += g.x_advance.get() * size;
        const auto bounds = item.font().glyph_bounds(g.id);
        if (!bounds) continue;
        const double top = -bounds->y_max * size / upem;
        const double bottom = -bounds->y_min * size / upem;
        if (!(top <= offset && offset <= bottom)) continue;
        const auto outline = glyph_outline(item.font(), g.id, item.size(), Abs::raw(gx));
        outline_crossings(outline, offset, pos.x.to_raw(), pos.x.to_raw() + width.to_raw(), xs);
    }
    xs.push_back(start - padding);
    xs.push_back(end + padding);
    for (double& v : xs) v = nan_to_zero(v);
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const double l = xs[i], r = xs[i + 1];
        if (r - l < padding) continue;
        if (r - l - 2 * padding < minimum) continue;
        segment(l + padding, r - padding);
    }
}

Frame shaped_text_to_frame(const ShapedText& t, Engine& engine, std::span<const SpanEntry> spans,
                           double ratio, double extra) {
    SpanCursor cursor(spans);
    return text_frame(t, engine, RunLook(t), cursor, ratio, extra);
}

namespace {

// The font's units a em, for a run to keep its advances in (0 where they
// are not a whole number a glyph run can take).
std::uint16_t em_units(const Font& font) {
    const double upem = font.units_per_em();
    return upem >= 1 && upem <= 65535 && upem == std::floor(upem) ? static_cast<std::uint16_t>(upem) : 0;
}

// The size of a run's frame before justification, and its baseline.
[[gnu::always_inline]] inline std::pair<Size, Abs> run_extent(const ShapedText& t, Engine& engine,
                                                              const RunLook& look) {
    const RunProperties& props = *look.props;
    auto [top, bottom] = measure_text(t, engine, props.size, props.top_edge, props.bottom_edge);
    const Size size{Abs::raw(t.width_raw()), top + bottom};
    if (!size.x.is_finite() || !size.y.is_finite()) morla_utils::panic("a text frame of infinite size");
    return {size, top};
}

// The text items of a run, justified, at their places in the run's frame
// (natural width `width`, baseline at `top`), each to `emit(pos, item,
// width)`; the run's width.
template <class Emit>
double run_items(const ShapedText& t, const RunLook& look, SpanCursor& spans, double ratio, double extra,
                 double width, Abs top, Emit&& emit) {
    const RunProperties& props = *look.props;
    const Abs size = props.size;
    const auto internal_offset =
        static_cast<std::uint16_t>(std::min<std::uint64_t>(props.internal_offset, 65535));
    // Named, not bound: a lambda below takes them.
    const ShapedGlyph* const first = t.all().first;
    const std::size_t n = static_cast<std::size_t>(t.all().second - first);
    const std::size_t kept_begin = t.kept_begin, kept_len = t.kept_end - t.kept_begin;
    // A run's glyphs lie within its text: a text this short never makes a
    // group past the cap, nor a glyph's range past 16 bits from the group's
    // first byte.
    const bool short_text = t.text.size() <= kMaxItemText;
    // Unjustified, every adjustment below is a zero of either sign: it
    // leaves an advance, an offset and the width as they are unless one of
    // them is a -0.0 (which a +0.0 would turn) or not a number.
    const auto plain_value = [](double v) {
        return v == v && std::bit_cast<std::uint64_t>(v) != std::bit_cast<std::uint64_t>(-0.0);
    };
    const bool quiet = plain_value(width) && plain_commit();
    const bool unadjusted = ratio == 0 && extra == 0 && quiet;
    const bool shrink = ratio < 0;
    // A glyph that takes no part in the adjustment (no adjustability, not
    // justifiable) is adjusted by zeros alone, as if unjustified; and the
    // width, which from a plain value only ever takes finite parts, stays
    // plain for it.
    const auto takes_no_part = [&](const ShapedGlyph& g) {
        const double al = shrink ? g.adjustability.shrink_left : g.adjustability.stretch_left;
        const double ar = shrink ? g.adjustability.shrink_right : g.adjustability.stretch_right;
        return (std::bit_cast<std::uint64_t>(al) | std::bit_cast<std::uint64_t>(ar)) == 0 &&
               !g.is_justifiable;
    };
    double offset = 0;
    for (std::size_t gi = 0; gi < n;) {
        // A group: one font, one vertical offset, one size, and text items of
        // at most 65,535 bytes.
        std::size_t ge = gi + 1;
        std::size_t lo = first[gi].range_start, hi = first[gi].range_end;
        std::size_t last_start = lo;  // the greatest start
        const std::uint16_t font_index = first[gi].font_index;
        const Font& font = t.font_of(first[gi]);
        const double y0 = first[gi].y_offset;
        const Abs size0 = first[gi].size;
        while (ge < n) {
            const ShapedGlyph& h = first[ge];
            if (!(h.font_index == font_index || t.font_of(h) == font) || !(h.y_offset == y0) ||
                !(h.size == size0))
                break;
            const std::size_t nlo = std::min(lo, h.range_start), nhi = std::max(hi, h.range_end);
            if (!short_text && nhi - nlo > kMaxItemText) break;
            lo = nlo;
            hi = nhi;
            last_start = std::max(last_start, h.range_start);
            ++ge;
        }
        const double gsize = first[gi].size.to_raw();
        const Point pos{Abs::raw(offset), top + props.shift - Abs::raw(first[gi].y_offset * size.to_raw())};
        TextItem item{font, first[gi].size, props.fill, props.stroke, t.lang, t.region};
        morla_library::layout::frame::GlyphRun::Filler glyphs(item.glyphs, ge - gi, em_units(font),
                                                              font.advance_table());
        double item_width = 0;
        // A group's glyphs share their size, and so mostly what each
        // justifiable one gets of the extra.
        const double extra_at = nan_to_zero(extra / gsize);
        // Mostly one entry holds all the group's bytes: each glyph's span
        // is then its offset from there.
        const auto covering = spans.covering(lo, last_start, internal_offset);
        // Read once: the stores into the run below may alias the cursor.
        const morla_syntax::Span covering_span = covering ? covering->span : morla_syntax::Span();
        const std::size_t covering_base = covering ? internal_offset - covering->start : 0;
        // Every range of the group lies within its bytes; only a lone
        // glyph's may pass 16 bits.
        const bool narrow = hi - lo <= 65535;
        using Flat = morla_library::layout::frame::GlyphRun::Filler::Flat;
        // Glyph k's fields; `covered` where one entry covers the group's
        // bytes, as mostly (then it is not asked glyph by glyph).
        const auto flat = [&](std::size_t k, auto covered, auto still) {
            const ShapedGlyph& g = first[k];
            const bool kept = k - kept_begin < kept_len;
            double adv = 0, off = 0;
            if (kept) {
                if ((still ? unadjusted : quiet && takes_no_part(g)) && plain_value(g.x_advance) &&
                    plain_value(g.x_offset)) {
                    adv = g.x_advance;
                    off = g.x_offset;
                } else {
                    const double al = shrink ? g.adjustability.shrink_left : g.adjustability.stretch_left;
                    const double ar = shrink ? g.adjustability.shrink_right : g.adjustability.stretch_right;
                    const double s = g.size.to_raw();
                    const double jl = nan_to_zero(al * ratio);
                    double jr = nan_to_zero(ar * ratio);
                    // (Sizes of a group are equal, but a zero's sign may differ.)
                    if (g.is_justifiable)
                        jr += std::bit_cast<std::uint64_t>(s) == std::bit_cast<std::uint64_t>(gsize)
                                  ? extra_at
                                  : nan_to_zero(extra / s);
                    adv = nan_to_zero(g.x_advance + jl + jr);
                    off = nan_to_zero(g.x_offset + jl);
                    width += finite_or_zero(nan_to_zero((jl + jr) * s));
                }
            }
            const auto sat = [narrow](std::size_t v) {
                return static_cast<std::uint16_t>(narrow ? v : std::min<std::size_t>(v, 65535));
            };
            const std::pair<morla_syntax::Span, std::uint16_t> span =
                covered || covering
                    ? std::pair{covering_span, static_cast<std::uint16_t>(g.range_start + covering_base)}
                    : spans.find(g.range_start, internal_offset);
            item_width += adv * gsize;
            // (Neither is NaN: both are a plain value or zeroed above.)
            return Flat{g.glyph_id, adv, off, {sat(g.range_start - lo), sat(g.range_end - lo)}, span};
        };
        // Unjustified lines (most that are not a paragraph's) apart: their
        // glyphs are asked no more than whether they are plain.
        const auto push = [&](auto still) {
            if (covering) {
                // Each glyph's offset in the entry less its start from `lo`
                // is then the same (the covering keeps both below the 16-bit
                // cap).
                glyphs.push_flats<true>(ge - gi,
                                        [&](std::size_t j) { return flat(gi + j, std::true_type{}, still); });
            } else {
                glyphs.push_flats(ge - gi,
                                  [&](std::size_t j) { return flat(gi + j, std::false_type{}, still); });
            }
        };
        if (unadjusted) {
            push(std::true_type{});
        } else {
            push(std::false_type{});
        }
        if (covering) spans.passed(first[ge - 1].range_start);
        glyphs.finish();
        item.text = spans.text(lo, t.text.substr(lo - t.base, hi - lo));
        item_width = finite_or_zero(item_width);
        emit(pos, std::move(item), item_width);
        offset += item_width;
        gi = ge;
    }
    return width;
}

Frame text_frame(const ShapedText& t, Engine& engine, const RunLook& look, SpanCursor& spans, double ratio,
                 double extra) {
    const auto [natural, top] = run_extent(t, engine, look);
    Frame frame = Frame::soft(natural);
    frame.set_baseline(top);
    const double width = run_items(t, look, spans, ratio, extra, natural.x.to_raw(), top,
                                   [&](Point pos, TextItem&& item, double item_width) {
                                       const RunProperties& props = *look.props;
                                       if (props.decos.empty()) {
                                           frame.push_item(pos, std::move(item));
                                           return;
                                       }
                                       frame.push_item(pos, item);
                                       for (const text::Decoration& d : props.decos)
                                           decorate(frame, d, item, Abs::raw(item_width), props.shift, pos);
                                   });
    frame.set_size(Size{Abs::raw(finite_or_zero(width)), frame.height()});
    apply_link_and_hidden(frame, look.link);
    return frame;
}

}  // namespace

std::optional<SoleTextItem> sole_text_item(const ShapedText& t, Engine& engine,
                                           std::span<const SpanEntry> spans) {
    SpanCursor cursor(spans);
    const RunLook look(t);
    if (!look.props->decos.empty() || look.link.link || look.link.hidden) {
        // Decorations that draw nothing, say: as the frame has it.
        Frame f = text_frame(t, engine, look, cursor, 0, 0);
        if (f.size_entries() != 1) return std::nullopt;
        const auto& e = f.entries()[0];
        return SoleTextItem{e.pos, e.item, f.size(), f.baseline()};
    }
    // The one entry `text_frame` would give its frame, without the frame.
    const std::pair<Size, Abs> extent = run_extent(t, engine, look);
    const Size natural = extent.first;
    const Abs top = extent.second;
    std::optional<SoleTextItem> out;
    bool more = false;
    const double width =
        run_items(t, look, cursor, 0, 0, natural.x.to_raw(), top, [&](Point pos, TextItem&& item, double) {
            if (out) {
                more = true;
                return;
            }
            out.emplace(
                SoleTextItem{pos, morla_library::layout::frame::FrameItem(std::move(item)), Size{}, top});
        });
    if (!out || more) return std::nullopt;
    out->size = Size{Abs::raw(finite_or_zero(width)), natural.y};
    return out;
}

namespace {

// What goes into a line, in the order of its items: frames, and the entries
// of soft frames that would only be inlined (text runs without decorations,
// tags), kept in `entries` instead of frames of their own.
struct Noted {
    double x;
    std::size_t key;
    Frame frame;
    Size size;
    std::optional<Abs> baseline;
    std::size_t first = 0;  // in `entries`
    std::size_t count = 0;
    bool own = false;  // entries, not a frame
};
struct LineLists {
    std::vector<Noted> noted;
    std::vector<FrameEntry> entries;
};

LineLists& line_lists() noexcept {
    thread_local LineLists lists;
    return lists;
}

// Lists that grew past this are let go rather than kept by the thread.
constexpr std::size_t kKeptListRoom = 256;

void give_back(LineLists&& lists) noexcept {
    if (lists.noted.capacity() > kKeptListRoom || lists.entries.capacity() > 2 * kKeptListRoom) return;
    lists.noted.clear();
    lists.entries.clear();
    line_lists() = std::move(lists);
}

}  // namespace

double line_shift(HAlign align, double leftover) noexcept {
    return align == HAlign::Left ? 0 : align == HAlign::Center ? leftover / 2 : leftover;
}

morla_library::diag::SourceResult<Frame> commit_line(Engine& engine, const Preparation& p, const Line& line,
                                                     Abs width, Abs full, Locator) {
    const InlineConfig& config = *p.config;
    double remaining = nan_to_zero(width.to_raw() - line.width - config.hanging_indent.to_raw());
    double offset = config.dir == Dir::Ltr ? config.hanging_indent.to_raw() : 0;

    // Hanging punctuation.
    const auto first_non_tag = [&]() -> const LineItem* {
        for (const LineItem& li : line.items)
            if (!std::holds_alternative<TagItem>(li.item())) return &li;
        return nullptr;
    };
    const auto hangs = [&](const LineItem* li, Dir dir) -> const ShapedText* {
        if (!li) return nullptr;
        const ShapedText* t = li->text();
        if (!t || t->kept_len() == 0 || t->dir != dir) return nullptr;
        if (!el::get_from_styles<TextElem, TextElem::kOverhang>(t->styles)) return nullptr;
        if (line.items.size() <= 1 && t->kept_len() < 2) return nullptr;
        return t;
    };
    if (const ShapedText* t = hangs(first_non_tag(), Dir::Rtl)) {
        const ShapedGlyph& g = t->kept(0);
        const double amount = finite_or_zero(hanging_amount(g.c) * g.x_advance * g.size.to_raw());
        offset -= amount;
        remaining += amount;
    }
    if (const ShapedText* t = hangs(line.last_non_tag(), Dir::Ltr)) {
        const ShapedGlyph& g = t->kept(t->kept_len() - 1);
        remaining += finite_or_zero(hanging_amount(g.c) * g.x_advance * g.size.to_raw());
    }

    const double fr = line.fr_sum();
    // Only a line too wide or a justified one is adjusted.
    const bool adjusted = remaining < 0 || (line.justify && fr == 0);
    const auto [stretch, shrink] = adjusted ? line_adjustability(line) : std::pair<double, double>{};
    double ratio = 0, extra = 0;
    if (remaining < 0 && shrink > 0) {
        ratio = std::max(remaining / shrink, -1.0);
        remaining = std::min(remaining + shrink, 0.0);
    } else if (line.justify && fr == 0) {
        if (stretch > 0) {
            ratio = std::min(remaining / stretch, 1.0);
            remaining = std::max(remaining - stretch, 0.0);
        }
        const std::size_t n = line_justifiables(line);
        if (n > 0 && remaining > 0) {
            extra = remaining / static_cast<double>(n);
            remaining = 0;
        }
    }
    ratio = nan_to_zero(ratio);

    // The thread's lists, taken for this line (a box in it may lay out a
    // paragraph of its own, which finds them taken and makes its own) and
    // given back empty with their room.
    LineLists lists = std::move(line_lists());
    std::vector<Noted>& noted = lists.noted;
    std::vector<FrameEntry>& entries = lists.entries;
    noted.reserve(line.items.size());
    // Mostly a text item and a link for a run.
    entries.reserve(2 * line.items.size());
    double top = 0, bottom = 0;
    const auto note = [&](Noted n) {
        const double h = n.size.y.to_raw();
        const double b = n.baseline ? n.baseline->to_raw() : h;
        top = std::max(top, b);
        bottom = std::max(bottom, h - b);
        const double w = n.size.x.to_raw();
        n.x = offset;
        noted.push_back(std::move(n));
        offset += w;
    };
    const auto push = [&](std::size_t key, Frame f) {
        const Size size = f.size();
        const std::optional<Abs> baseline = f.baseline();
        note(Noted{0, key, std::move(f), size, baseline});
    };
    // Runs of a line mostly share their chain: their looks are read once.
    std::optional<RunLook> look;
    SpanCursor spans(p.spans, p.text);
    const auto push_text = [&](std::size_t key, const ShapedText& t) {
        if (!look || !(look->styles == t.styles)) look.emplace(t);
        if (!look->props->decos.empty()) {
            push(key, text_frame(t, engine, *look, spans, ratio, extra));
            return;
        }
        // The entries `text_frame` would give its frame.
        const auto [natural, run_top] = run_extent(t, engine, *look);
        const std::size_t first = entries.size();
        const double w = run_items(
            t, *look, spans, ratio, extra, natural.x.to_raw(), run_top,
            [&](Point pos, TextItem&& item, double) { entries.emplace_back(pos, std::move(item)); });
        const Size size{Abs::raw(finite_or_zero(w)), natural.y};
        if (look->link.link)
            entries.emplace_back(Point{},
                                 morla_library::layout::frame::FrameItem(
                                     morla_library::layout::frame::LinkItem{*look->link.link, size}));
        // Hiding keeps only tags, and a run has none.
        if (look->link.hidden)
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end());
        note(Noted{0, key, Frame(), size, run_top, first, entries.size() - first, true});
    };
    for (std::size_t k = 0; k < line.items.size(); ++k) {
        const LineItem& li = line.items[k];
        const InlineItem& item = li.item();
        if (const auto* t = std::get_if<ShapedText>(&item)) {
            // Parts of one cut run become one text frame again.
            const bool cut =
                k + 1 < line.items.size() && line.items[k + 1].key == li.key && line.items[k + 1].text();
            if (!cut) {
                push_text(li.key, *t);
                continue;
            }
            std::vector<const ShapedText*> parts{t};
            while (k + 1 < line.items.size() && line.items[k + 1].key == li.key && line.items[k + 1].text())
                parts.push_back(line.items[++k].text());
            if (parts.size() > 1) {
                if (std::optional<ShapedText> joined = join_shaped(parts)) {
                    push_text(li.key, *joined);
                    continue;
                }
            }
            for (const ShapedText* part : parts) push_text(li.key, *part);
        } else if (const auto* a = std::get_if<AbsoluteItem>(&item)) {
            offset += a->amount.to_raw();
        } else if (const auto* f = std::get_if<FractionalItem>(&item)) {
            double share = 0;
            const double q = f->share.get() / fr;
            if (std::isfinite(remaining) && std::isfinite(q)) share = q * remaining;
            if (share < 0 || share != share) share = 0;
            if (f->box) {
                auto frame = layout_box(*f->box->elem, engine, f->box->locator, f->box->styles,
                                        Size{Abs::raw(share), full});
                if (frame.is_err()) return morla_utils::err(std::move(frame).error());
                Frame boxed = std::move(frame).value();
                apply_script_shift(engine, boxed, f->box->styles);
                push(li.key, std::move(boxed));
            } else {
                offset += share;
            }
        } else if (const auto* fi = std::get_if<FrameItem>(&item)) {
            push(li.key, fi->frame);
        } else if (const auto* tag = std::get_if<TagItem>(&item)) {
            // A tag takes no room.
            entries.emplace_back(Point{}, morla_library::layout::frame::FrameItem(tag->tag));
            noted.push_back(
                Noted{offset, li.key, Frame(), Size{}, std::nullopt, entries.size() - 1, 1, true});
        }
    }

    const Size size{width, Abs::raw(top + bottom)};
    if (!size.x.is_finite() || !size.y.is_finite()) morla_utils::panic("a line frame of infinite size");
    Frame out = Frame::soft(size);
    out.set_baseline(Abs::raw(top));
    // Mostly in order already; a stable sort would still take a buffer.
    const auto by_key = [](const Noted& a, const Noted& b) { return a.key < b.key; };
    if (!std::is_sorted(noted.begin(), noted.end(), by_key))
        std::stable_sort(noted.begin(), noted.end(), by_key);
    const double leftover = fr == 0 ? remaining : 0;
    const double shift = line_shift(config.align, leftover);
    if (!noted.empty()) {
        // Runs and tags alone (most lines) fill the frame with a count known
        // here: room for exactly that leaves nothing to give back below.
        std::size_t exact = 0;
        bool known = true;
        for (const Noted& n : noted) {
            if (!n.own) {
                known = false;
                break;
            }
            exact += n.count > 5 && exact > 0 ? 1 : n.count;
        }
        out.items_make_mut().reserve(known ? exact : noted.size() + entries.size());
    }
    for (Noted& n : noted) {
        const double b = n.baseline ? n.baseline->to_raw() : n.size.y.to_raw();
        const Point pos{Abs::raw(n.x + shift), Abs::raw(top - b)};
        if (!n.own) {
            out.push_child(pos, std::move(n.frame));
            continue;
        }
        const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(n.first);
        const auto end = begin + static_cast<std::ptrdiff_t>(n.count);
        if (n.count > 5 && !out.is_empty()) {
            // Too many entries to inline: the frame as a group.
            Frame f = Frame::soft(n.size);
            f.set_baseline(n.baseline);
            f.items_make_mut().assign(std::make_move_iterator(begin), std::make_move_iterator(end));
            out.push_child(pos, std::move(f));
            continue;
        }
        // As a soft frame of these entries is inlined.
        if (n.count == 0) continue;
        if (std::isnan(pos.x.to_raw()) || std::isnan(pos.y.to_raw())) morla_utils::panic("float is NaN");
        const bool at_origin = pos.x.is_zero() && pos.y.is_zero();
        auto& mine = out.items_make_mut();
        for (auto it = begin; it != end; ++it)
            mine.emplace_back(at_origin ? it->pos : Point{it->pos.x + pos.x, it->pos.y + pos.y},
                              std::move(it->item));
    }
    // The room made above is a bound, and a pushed child may have made
    // more: a line frame is kept (a cell's, an entry's), so it gives back
    // what it does not use.
    out.shrink_to_fit();
    give_back(std::move(lists));
    return out;
}

}  // namespace morla_layout::inline_layout
