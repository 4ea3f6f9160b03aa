// Inline boxes, the inset arithmetic they share with sized shapes, and the
// baseline and script shift of inline frames.
#include "morla_layout/inline/box.hpp"

#include <cmath>

#include "inline/util.hpp"
#include "morla_layout/inline/inline_elem.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/repeat.hpp"
#include "morla_library/text/font/book.hpp"
#include "morla_library/text/font/provider.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::inline_layout {

namespace el = morla_library::foundations::element;
namespace text = morla_library::text;
using morla_library::layout::Point;
using morla_library::layout::container::BoxElem;
using morla_library::layout::container::InlineElem;

// True only when the ratio and the absolute part are zero on each of the four sides. layout_box
// then leaves out the ratio check, the shrinking of the region and the growing of the frame.
bool rel_quad_is_zero(const InsetSides& s) noexcept {
    for (const RelAbs* r : {&s.left, &s.top, &s.right, &s.bottom})
        if (r->ratio != 0 || !r->abs.is_zero()) return false;
    return true;
}

// Ratios are taken of the outer size that comes in: a width of 200 with 10% and 5 on either side
// leaves 200 - (40 + 10) = 150. Nothing is clamped, so an inset larger than the size gives a
// negative one. The relative part goes through finite_or_zero so that an infinite region does not
// become infinity minus infinity.
Size shrink_by_inset(Size size, const InsetSides& inset) noexcept {
    const double w =
        size.x.to_raw() - (finite_or_zero((inset.left.ratio + inset.right.ratio) * size.x.to_raw()) +
                           inset.left.abs.to_raw() + inset.right.abs.to_raw());
    const double h =
        size.y.to_raw() - (finite_or_zero((inset.top.ratio + inset.bottom.ratio) * size.y.to_raw()) +
                           inset.top.abs.to_raw() + inset.bottom.abs.to_raw());
    return Size{Abs::raw(nan_to_zero(w)), Abs::raw(nan_to_zero(h))};
}

// The inverse of shrink_by_inset: since ratios refer to the outer size, the outer size is solved
// for rather than added up. An inner width of 150 with 10% and 5 on either side gives (150 + 10) /
// (1 - 0.2) = 200. Opposite ratios that sum to 1 make the divisor 0, and layout_box runs
// check_inset_ratios before it gets here.
void grow_by_inset(Frame& frame, const InsetSides& inset) {
    const auto grow = [](double size, double abs, double ratio) {
        double div = 1 - ratio;
        // True only for NaN, which compares unequal to itself.
        if (div != div) div = 1;
        return nan_to_zero((size + abs) / div);
    };
    const double w = grow(frame.width().to_raw(), inset.left.abs.to_raw() + inset.right.abs.to_raw(),
                          inset.left.ratio + inset.right.ratio);
    const double h = grow(frame.height().to_raw(), inset.top.abs.to_raw() + inset.bottom.abs.to_raw(),
                          inset.top.ratio + inset.bottom.ratio);
    // The ratios are applied to the grown size, not the frame's present one: in the example above
    // the content moves right by 0.1 * 200 + 5 = 25.
    const Point off{Abs::raw(finite_or_zero(inset.left.ratio * w) + inset.left.abs.to_raw()),
                    Abs::raw(finite_or_zero(inset.top.ratio * h) + inset.top.abs.to_raw())};
    frame.translate(off);
    frame.set_size(Size{Abs::raw(w), Abs::raw(h)});
}

// Checks left with right, then top with bottom, and stops at the first pair that fails, so one
// error at most is reported, placed at `span`.
morla_library::diag::SourceResult<void> check_inset_ratios(const InsetSides& inset, morla_syntax::Span span) {
    for (auto [a, b] :
         {std::pair{inset.left.ratio, inset.right.ratio}, std::pair{inset.top.ratio, inset.bottom.ratio}}) {
        auto r = morla_library::foundations::args::check_opposite_ratios(morla_library::layout::Ratio(a),
                                                                         morla_library::layout::Ratio(b));
        if (r.is_err())
            return morla_utils::err(morla_library::diag::error_at_span_list_lib(span, std::move(r).error()));
    }
    return morla_utils::ok;
}

// Works from the outside in and back: the region is resolved from `base`, shrunk by the inset and
// given to the body, and the resulting frame is grown by the same inset. Clip, paint, label and
// baseline follow, and they see the outer size. An error from the inset check or the body ends the
// layout at once.
morla_library::diag::SourceResult<Frame> layout_box(const Content& elem, Engine& engine, Locator locator,
                                                    const StyleChain& styles, Size base) {
    morla_timing::TimingScope scope("box", elem.span().raw());
    const BoxElem& box = elem.as<BoxElem>();
    const Abs font_size = text::effective_font_size(styles);
    const morla_library::layout::Sizing width = el::get_resolved<&BoxElem::width>(box, styles);
    const auto height = el::get_resolved<&BoxElem::height>(box, styles);
    const InsetSides inset = resolve_sides(el::get_resolved<&BoxElem::inset>(box, styles), styles);
    const bool has_inset = !rel_quad_is_zero(inset);
    if (has_inset) {
        auto ok = check_inset_ratios(inset, elem.span());
        if (ok.is_err()) return morla_utils::err(std::move(ok).error());
    }

    // The region.
    const auto rel_at = [&](const morla_library::layout::Rel& r, Abs of) {
        // Em parts use the box's own font size, and the ratio is of `of`: 50% + 1em in a base of
        // 200 at size 10 is 110.
        return Abs::raw(
            nan_to_zero(length_at(r.abs, font_size).to_raw() + finite_or_zero(r.rel.get() * of.to_raw())));
    };
    Size region = base;
    // A fractional width keeps base.x, because commit_line passes the box's share of the line as
    // the base. As it is not auto either, the box then fills that share.
    if (width.kind() == morla_library::layout::Sizing::Kind::Rel)
        region.x = rel_at(width.rel_value(), base.x);
    if (!height.is_auto()) region.y = rel_at(height.get(), base.y);
    if (has_inset) region = shrink_by_inset(region, inset);
    // An auto side keeps the body's size, and so does one whose region is infinite, as there is
    // nothing finite to fill. This is tested on the region already shrunk by the inset.
    const bool expand_x = !width.is_auto() && region.x.is_finite();
    const bool expand_y = !height.is_auto() && region.y.is_finite();

    Frame frame;
    const std::optional<Content> body = el::get_resolved<&BoxElem::body>(box, styles);
    if (body) {
        // A fill (a box of one `repeat`, as outline entries have) is laid
        // out in place: the entries of its body and of the repeat's block,
        // the two levels passed through, are keyed on its place and on the
        // width its line leaves, which no other layout asks for again, so
        // each would hold a frame for nothing. The piece it repeats, a
        // level deeper, keeps its one entry for every fill.
        std::optional<platform_memo::BypassScope> in_place;
        // Left out when a bypass is already in force. The scope is declared outside the condition
        // so that it lasts through the layout_frame call below.
        if (body->is<morla_library::layout::repeat::RepeatElem>() && !platform_memo::passes_through())
            in_place.emplace(2);
        auto laid =
            engine.routines_ref().layout_frame(engine, *body, locator, styles, region, expand_x, expand_y);
        if (laid.is_err()) return morla_utils::err(std::move(laid).error());
        frame = std::move(laid).value();
    }
    // Sides that expand are set here whatever the body returned, which also gives a box without a
    // body its size. The size is still the inner one.
    Size size = frame.size();
    if (expand_x) size.x = region.x;
    if (expand_y) size.y = region.y;
    frame.set_size(size);
    frame.set_kind(morla_library::layout::frame::FrameKind::Hard);
    // Comes after the size is set, so that a requested width of 200, shrunk to 150 for the body,
    // ends as 200 again.
    if (has_inset) grow_by_inset(frame, inset);

    // Outset and radius are read only when something is clipped or drawn;
    // the background comes after the clip so it stays unclipped.
    const morla_library::layout::container::OptionalPaint fill =
        el::get_resolved<&BoxElem::fill>(box, styles);
    const StrokeSides strokes = resolve_strokes(el::get_resolved<&BoxElem::stroke>(box, styles), styles);
    std::optional<InsetSides> outset;
    std::optional<morla_library::layout::Corners<RelAbs>> radius;
    const auto outset_and_radius = [&] {
        // `outset` stands for both values, as they are filled in together; the second of clip and
        // paint finds them read.
        if (outset) return;
        outset = resolve_sides(el::get_resolved<&BoxElem::outset>(box, styles), styles);
        radius = resolve_corners(el::get_resolved<&BoxElem::radius>(box, styles), styles);
    };
    if (el::get_resolved<&BoxElem::clip>(box, styles) && !frame.is_empty()) {
        outset_and_radius();
        frame.clip_to_curve(clip_rect(frame.size(), *radius, strokes, *outset));
    }
    if (fill || any_stroke(strokes)) {
        outset_and_radius();
        fill_and_stroke(frame, fill, strokes, *outset, *radius, elem.span());
    }
    // Wrapped after painting, so that the labelled group holds the background and strokes too.
    if (elem.label()) frame.wrap_in_group(*elem.label());

    const morla_library::layout::BaselinePos baseline = el::get_resolved<&BoxElem::baseline>(box, styles);
    // Both levels of the optional must be set; otherwise the frame keeps the baseline it has, if
    // any. The height used is the outer one, inset included.
    if (baseline.at && *baseline.at) {
        const double h = frame.height().to_raw();
        switch (**baseline.at) {
            case morla_library::layout::VAlignment::Top:
                frame.set_baseline(Abs());
                break;
            case morla_library::layout::VAlignment::Horizon:
                frame.set_baseline(Abs::raw(h / 2));
                break;
            case morla_library::layout::VAlignment::Bottom:
                frame.set_baseline(Abs::raw(h));
                break;
        }
    }
    // A positive shift raises the baseline within the frame, which lowers the box on its line,
    // since commit_line places a frame at the line's baseline less its own. At a height of 20
    // without a baseline, a shift of 25% gives 20 - 5 = 15, and 5 hang below the line's baseline.
    if (baseline.shift) {
        const double shift = nan_to_zero(length_at(baseline.shift->abs, font_size).to_raw() +
                                         finite_or_zero(baseline.shift->rel.get() * frame.height().to_raw()));
        if (shift != 0) {
            // A frame without a baseline sits on its bottom edge, as commit_line also takes it.
            const double b = frame.baseline() ? frame.baseline()->to_raw() : frame.height().to_raw();
            frame.set_baseline(Abs::raw(b - shift));
        }
    }
    return frame;
}

// Gives a finished frame the baseline offset and the sub- or superscript shift that its
// surrounding text has. layout_box does not do this itself: its callers, collect_packing and
// commit_line, apply it to the frame they get.
void apply_script_shift(Engine& engine, Frame& frame, const StyleChain& styles) {
    const auto baseline = el::get_from_styles<text::TextElem, text::TextElem::kBaseline>(styles);
    const auto* shift = morla_library::foundations::styles::style_chain_get<text::ShiftSettings>(
        styles, morla_library::foundations::content::element_of<text::TextElem>(), text::TextElem::kShift);
    // Most boxes (a long token's thousands of chunks) have neither: their
    // font size, a walk of the whole chain, is not read. A baseline without
    // an em part is the same at any size.
    const Abs efs = shift || !baseline.em.is_zero() ? text::effective_font_size(styles) : Abs();
    // y grows downwards, so a positive `dy` lowers the content.
    double dy = length_at(baseline, efs).to_raw();
    double dx = 0;
    if (shift) {
        const Abs size = efs;
        std::optional<Font> font;
        const auto& book = text::font::tracked_book(engine.world);
        const text::FontFamilies families = text::text_fallback_from_styles(styles);
        const FontVariant variant = text::font_variant_from_styles(styles);
        // Takes the first family that is both found in the book and loaded. If none is, the
        // metrics are asked for with a null font.
        for (std::size_t i = 0; i < families.size() && !font; ++i) {
            if (auto index = text::font::font_book_select_family(book, families[i].name, variant))
                if (auto data = text::font::tracked_font(engine.world, *index))
                    font = text::font::font_with_variations(*data, variant, size, font_variations_of(styles));
        }
        const std::optional<text::font::ScriptMetrics> m =
            script_metrics_or_default(font ? &*font : nullptr, shift->kind);
        // An explicit shift replaces only the vertical metric; the horizontal one below still
        // comes from the metrics. A shift of 0.3 at size 10 takes 3 from `dy`, which raises the
        // content.
        const double v = shift->shift.is_auto() ? m->vertical_offset.get() : shift->shift.get();
        dy -= finite_or_zero(v * size.to_raw());
        dx = finite_or_zero(m->horizontal_offset.get() * size.to_raw());
    }
    if (dx == 0 && dy == 0) return;
    if (frame.baseline()) frame.set_baseline(*frame.baseline() + Abs::raw(dy));
    frame.translate(Point{Abs::raw(dx), Abs::raw(dy)});
}

// Runs the layouter that the element carries, with its captured data as the first argument. An
// element without one yields no pieces, which is not an error.
morla_library::diag::SourceResult<std::vector<InlinePiece>> layout_inline_elem(
    const Content& elem, Engine& engine, Locator locator, const StyleChain& styles, Size region) {
    const InlineElem& e = elem.as<InlineElem>();
    if (!e.body.layouter.func) return std::vector<InlinePiece>{};
    // The function is stored as an untyped pointer, so whoever fills in `layouter.func` must store
    // a function of exactly the InlineLayouter type; the compiler cannot check it here.
    const auto layouter = reinterpret_cast<InlineLayouter>(const_cast<void*>(e.body.layouter.func));
    return layouter(e.body.captured, engine, locator, styles, region);
}

}  // namespace morla_layout::inline_layout
