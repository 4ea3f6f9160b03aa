// Radicals.
#include "math/radical.hpp"

#include <algorithm>

#include "math/fraction.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::math {

namespace ir = lib::math::ir;
namespace vis = lib::visualize;
using lib::layout::frame::ShapeItem;

namespace {

// What the sign's fragment says of the constants: its font and size.
struct SignMetrics {
    // Not owned: it points at the constants of the sign's font, so the metrics are taken again
    // whenever the sign is replaced.
    const lib::text::font::MathConstants* c;
    double s;
};

SignMetrics sign_metrics(const MathFragment& sign, const MathContext& ctx, const StyleChain& sign_styles) {
    return {&fragment_font(sign, ctx).math(), sign.font_size(sign_styles).to_raw()};
}

// A frame without a baseline counts as standing wholly above it.
Abs ascent_of(const Frame& f) noexcept { return f.baseline() ? *f.baseline() : f.height(); }

}  // namespace

// Lays out the radicand first, because its height decides how far the sign must stretch. Sign,
// index and radicand are then placed against one shared baseline, the radicand's.
SourceResult<void> layout_radical(const ir::RadicalPayload& p, MathContext& ctx, const StyleChain& styles,
                                  const MathItem& item) {
    morla_timing::TimingScope timing("math radical layout", item.props().span.raw());
    MORLA_TRY_ASSIGN(MathFragment radicand_fragment, ctx.layout_into_fragment(p.radicand, styles));
    Frame radicand = math_fragment_into_frame(std::move(radicand_fragment));
    const StyleChain& sign_styles = item_styles(p.sign, styles);
    const bool display = lib::math::equation::math_size_of(sign_styles) == MathSize::Display;
    // Takes the metrics as an argument because it is needed twice: for the stretch target, and
    // again once the final sign is known.
    const auto gap_of = [display](const SignMetrics& m) {
        return finite_abs(
            (display ? m.c->radical_display_style_vertical_gap : m.c->radical_vertical_gap).get() * m.s);
    };

    // First at its own size, to learn the font and size it comes in.
    MORLA_TRY_ASSIGN(MathFragment sign, ctx.layout_into_fragment(p.sign, styles));
    SignMetrics m = sign_metrics(sign, ctx, sign_styles);
    // Provisional, for the stretch target only; the thickness that is drawn is read again from the
    // final sign.
    const Abs t0 = finite_abs(m.c->radical_rule_thickness.get() * m.s);
    // Without a base to write, the second layout would give the same.
    if (write_stretch_base(p.sign, true, radicand.height() + t0 + gap_of(m))) {
        MORLA_TRY_ASSIGN(MathFragment stretched, ctx.layout_into_fragment(p.sign, styles));
        sign = std::move(stretched);
        m = sign_metrics(sign, ctx, sign_styles);
    }
    const auto at = [&m](lib::layout::Em em) { return finite_abs(em.get() * m.s); };
    const Abs t = at(m.c->radical_rule_thickness);
    // May still grow below. For a sign 20 high, a thickness of 1, a radicand 12 high and a gap of
    // 2, it becomes (20 - 1 - 12 + 2) / 2 = 4.5, leaving 2.5 under the radicand. A sign with no
    // excess keeps the font's gap.
    Abs gap = gap_of(m);
    const Abs extra = at(m.c->radical_extra_ascender);
    const Abs kern_before = at(m.c->radical_kern_before_degree);
    const Abs kern_after = at(m.c->radical_kern_after_degree);
    const double raise = finite_or_zero(m.c->radical_degree_bottom_raise_percent);

    // The rule should match the sign, so a glyph's own fill and stroke take precedence over the
    // styles. They must be read before the sign is moved into its frame.
    vis::Paint paint = rule_paint(sign_styles);
    std::optional<vis::FixedStroke> stroke;
    if (const auto* g = sign.get_if<GlyphFragment>()) {
        paint = vis::paint::paint_as_text_fill(g->item.fill());
        stroke = g->item.stroke();
    }
    Frame sign_frame = math_fragment_into_frame(std::move(sign));
    std::optional<Frame> index;
    if (p.index) {
        MORLA_TRY_ASSIGN(MathFragment f, ctx.layout_into_fragment(*p.index, styles));
        index.emplace(math_fragment_into_frame(std::move(f)));
    }

    // A taller sign shares its excess above and below the radicand.
    gap = std::max(gap, (sign_frame.height() - t - radicand.height() + gap) / 2.0);
    const Abs radicand_a = ascent_of(radicand);
    const Abs sqrt_ascent = radicand_a + gap + t;
    const Abs descent = sign_frame.height() - sqrt_ascent;
    const Abs inner = sqrt_ascent + extra;
    Abs ascent = inner;
    Abs offset, shift_up;
    if (index) {
        const Abs ia = ascent_of(*index);
        // A negative kern after the index pulls it over the sign, and the sum can fall below zero.
        // With kerns 1 and -5 and an index 3 wide, it is -1: the sign then stays at 0 and the
        // index moves to 1 + 1 = 2, keeping their overlap.
        offset = kern_before + index->width() + kern_after;
        // Raises the bottom of the index, not its baseline, by the given share, so the index's own
        // descent is added. For a share of 0.6, an inner ascent of 15.5, a descent of 5.5 and an
        // index descent of 1, the shift is 6 + 1 = 7.
        shift_up = finite_abs(raise * (inner - descent).to_raw()) + (index->height() - ia);
        ascent = std::max(ascent, shift_up + ia);
    }
    const Abs sqrt_x = std::max(offset, Abs::zero());
    const Abs rad_x = sqrt_x + sign_frame.width();
    const Abs rad_y = ascent - radicand_a;
    const Abs rw = radicand.width();
    const Abs width = rad_x + rw;
    const Abs height = ascent + descent;
    // The middle of the rule, whose top edge is level with the top of the sign.
    const Abs line_y = rad_y - gap - t / 2.0;

    Frame frame = Frame::soft(Size{width, height});
    frame.set_baseline(ascent);
    if (index) {
        const Abs ia = ascent_of(*index);
        frame.push_child(Point{kern_before - std::min(offset, Abs::zero()), ascent - ia - shift_up},
                         std::move(*index));
    }
    frame.push_child(Point{sqrt_x, rad_y - gap - t}, std::move(sign_frame));
    if (!stroke) {
        frame.push_item(Point{rad_x, line_y},
                        ShapeItem{rule_line(Point{rw, Abs::zero()}, std::move(paint), t), item.props().span});
    } else {
        // Not on the side that meets the sign.
        StrokeSides sides{std::nullopt, stroke, stroke, stroke};
        // With a stroked sign the rule is a filled band outlined on three sides, placed by its top
        // edge and so half a thickness above `line_y`.
        for (vis::Shape& shape : styled_rect(Size{rw, t}, {}, paint, sides))
            frame.push_item(Point{rad_x, line_y - t / 2.0}, ShapeItem{std::move(shape), item.props().span});
    }
    frame.push_child(Point{rad_x, rad_y}, std::move(radicand));
    ctx.push_frame_fragment(
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_));
    return morla_utils::ok;
}

}  // namespace morla_layout::math
