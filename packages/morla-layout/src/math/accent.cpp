// Accents: a mark stretched to its base's width and set above or below it
// at the accent attachments; braces widen the frame instead of overhanging.
#include "math/accent.hpp"

#include <algorithm>
#include <memory>

#include "morla_library/text/font/math.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::math {

namespace ir = lib::math::ir;

namespace {

// A copy of the mark with what the base decides written in; the item tree
// itself stays as resolved.
MathItem prepared_mark(const MathItem& mark, bool flattened, Abs base_width, Abs font_size) {
    ir::GlyphItem glyph = *mark.glyph();
    if (flattened) glyph.flac = true;
    auto& h = glyph.horizontal_stretch;
    // A mark that asks for no stretch stays as it is, and a size already in the request wins: the
    // base's width and the font size fill only empty fields.
    if (h.state != ir::GlyphStretch::State::None) {
        if (!h.relative_to) h.relative_to = base_width.to_raw();
        if (!h.layout_hint) h.layout_hint = font_size.to_raw();
    }
    return MathItem(mark.props(), mark.styles(), std::make_unique<ir::GlyphItem>(std::move(glyph)));
}

}  // namespace

SourceResult<void> layout_accent(const ir::AccentPayload& accent, MathContext& ctx, const StyleChain& styles,
                                 const MathItem& item) {
    morla_timing::TimingScope timing("math accent layout", item.props().span.raw());
    const bool bottom = accent.position == 1;
    const bool widen = accent.delimiter != 0;

    MORLA_TRY_ASSIGN(MathFragment base, ctx.layout_into_fragment(accent.base, styles));
    const auto* glyph = base.get_if<GlyphFragment>();
    const auto& constants = glyph ? glyph->item.font().math() : ctx.font().math();
    const double s = base.font_size(styles).to_raw();
    const Abs bw = base.width();
    const Abs ba = base.ascent();
    const Abs bh = base.height();
    const Abs u = base.accent_attach()[bottom ? 1 : 0];

    const bool is_glyph_mark = accent.accent.glyph() != nullptr;
    // Flattening needs a glyph mark above a tall base: with a threshold of 0.7 em at size 10, the
    // base's ascent must exceed 7.
    const bool flattened =
        !bottom && is_glyph_mark && ba.to_raw() > constants.flattened_accent_base_height.get() * s;
    SourceResult<MathFragment> laid =
        is_glyph_mark
            ? ctx.layout_into_fragment(prepared_mark(accent.accent, flattened, bw, Abs::raw(s)), styles)
            : ctx.layout_into_fragment(accent.accent, styles);
    if (laid.is_err()) return morla_utils::err(std::move(laid).error());
    MathFragment mark = std::move(laid).value();
    const Abs t = mark.accent_attach()[0];
    Frame mark_frame = math_fragment_into_frame(std::move(mark));
    const Abs mw = mark_frame.width();
    const Abs mh = mark_frame.height();
    const Abs ma = mark_frame.baseline() ? *mark_frame.baseline() : mh;

    Abs base_x, mark_x, width;
    if (widen) {
        // Both attachments meet at one x and the frame covers both parts. A base 20 wide with u =
        // 10 under a mark 30 wide with t = 15 gives g = 5, so base_x = 5, mark_x = 0 and width = 5
        // + 20 + 5 = 30.
        const Abs g = t - u;
        base_x = std::max(g, Abs::zero());
        mark_x = std::max(-g, Abs::zero());
        width = base_x + bw + std::max(Abs::zero(), (mw - t) - (bw - u));
    } else {
        // mark_x may be negative: the mark then overhangs while the width stays the base's.
        mark_x = u - t;
        width = bw;
    }
    Abs gap, base_y, mark_y;
    if (bottom) {
        // The mark's baseline lands on the base's lower edge; base_y keeps its default, so the
        // base stays at the frame's top.
        gap = -ma;
        mark_y = bh + gap;
    } else {
        // The mark drops over the base by at most the accent base height. With ma = 8, ba = 7 and
        // a base height of 4.5, base_y is 8 - 4.5 = 3.5, so the mark's baseline sits 2.5 above the
        // base's.
        gap = -(mh - ma) - std::min(ba, finite_abs(constants.accent_base_height.get() * s));
        base_y = mh + gap;
    }
    const Abs height = mh + gap + bh;
    if (!width.is_finite() || !height.is_finite()) morla_utils::panic("assertion failed: size.is_finite()");

    // Taken while base still holds its fragment, which the push below moves away.
    WrappedMetrics kept(base);
    kept.text_like = kept.text_like && !widen;
    Abs base_ascent, base_descent;
    // A frame hands on the figures recorded in it, so an accent over an accent keeps those of the
    // inner base; a base that is neither frame nor glyph leaves the defaults.
    if (const auto* f = base.get_if<FrameFragment>()) {
        base_ascent = f->base_ascent;
        base_descent = f->base_descent;
    } else if (glyph) {
        base_ascent = glyph->ascent();
        base_descent = glyph->descent();
    }

    Frame frame = Frame::soft(Size{width, height});
    frame.set_baseline(base_y + ba);
    frame.push_child(Point{base_x, base_y}, math_fragment_into_frame(std::move(base)));
    frame.push_child(Point{mark_x, mark_y}, std::move(mark_frame));
    FrameFragment f =
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_);
    f.base_ascent = base_ascent;
    f.base_descent = base_descent;
    kept.apply_to(f);
    ctx.push_frame_fragment(std::move(f));
    return morla_utils::ok;
}

}  // namespace morla_layout::math
