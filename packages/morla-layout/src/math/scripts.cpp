// Scripts, limits and primes.
#include "math/scripts.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "math/fragment/glyph.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::math {

namespace ir = lib::math::ir;

namespace {

using Slot = std::optional<MathFragment>;

// Sets a base with up to six attachments as one soft frame, and a run of primes as another, and
// pushes the result to the context. In layout_scripts the limits come first, because a stretchy
// base takes the width of the wider one; then the base is laid out, then the corner scripts.
// Vertical shifts follow from the font's math constants, and horizontal overhangs from widths,
// kerns and italics correction, before anything is moved into the frame. An absent attachment
// measures zero, so the maxima need no case for it.
Abs w(const Slot& f) noexcept { return f ? f->width() : Abs::zero(); }
Abs a(const Slot& f) noexcept { return f ? f->ascent() : Abs::zero(); }
Abs d(const Slot& f) noexcept { return f ? f->descent() : Abs::zero(); }

// A script touches the base with the diagonally opposite corner: one at the base's top right meets
// it with its own bottom left.
Corner opposite(Corner c) noexcept {
    switch (c) {
        case Corner::TopLeft:
            return Corner::BottomRight;
        case Corner::TopRight:
            return Corner::BottomLeft;
        case Corner::BottomRight:
            return Corner::TopLeft;
        case Corner::BottomLeft:
            break;
    }
    return Corner::TopRight;
}

Abs kern(const MathFragment& base, const Slot& script, Abs shift, Corner corner) {
    return script ? attachment_kern(base, *script, shift, corner) : Abs::zero();
}

// An absent item is no error: the slot stays empty and the measures taken from it are zero.
SourceResult<void> lay(MathContext& ctx, const std::optional<MathItem>& item, const StyleChain& styles,
                       Slot& out) {
    if (!item) return morla_utils::ok;
    MORLA_TRY_ASSIGN(MathFragment f, ctx.layout_into_fragment(*item, styles));
    out.emplace(std::move(f));
    return morla_utils::ok;
}

}  // namespace

Abs attachment_kern(const MathFragment& base, const MathFragment& script, Abs shift, Corner corner) {
    const bool top = corner == Corner::TopLeft || corner == Corner::TopRight;
    // At the top, h1 is the base's top seen from the script's baseline and h2 the script's bottom
    // seen from the base's baseline. With base ascent 8, shift 4 and script descent 1 they are 4
    // and 3. At the bottom the roles swap: h1 is the script's top above the base's baseline, h2
    // the base's bottom seen from the script's baseline.
    const Abs h1 = top ? base.ascent() - shift : script.ascent() - shift;
    const Abs h2 = top ? shift - script.descent() : shift - base.descent();
    const auto sum = [&](Abs h) {
        return base.kern_at_height(corner, h) + script.kern_at_height(opposite(corner), h);
    };
    return std::max(sum(h1), sum(h2));
}

SourceResult<void> layout_scripts(const ir::ScriptsPayload& p, MathContext& ctx, const StyleChain& styles,
                                  const MathItem& item) {
    morla_timing::TimingScope timing("math scripts layout", item.props().span.raw());
    Slot t, b, tl, bl, tr, br;
    MORLA_TRY(lay(ctx, p.t, styles, t));
    MORLA_TRY(lay(ctx, p.b, styles, b));
    // A stretched base spans its limits; without limits it keeps its own
    // measure (there is nothing to span).
    if (t || b) write_stretch_base(p.base, false, std::max(w(t), w(b)));
    MORLA_TRY_ASSIGN(MathFragment base, ctx.layout_into_fragment(p.base, styles));
    MORLA_TRY(lay(ctx, p.tl, styles, tl));
    MORLA_TRY(lay(ctx, p.tr, styles, tr));
    MORLA_TRY(lay(ctx, p.bl, styles, bl));
    MORLA_TRY(lay(ctx, p.br, styles, br));

    // The base's own font and size, also when it fell back to another font.
    const StyleChain& base_styles = item_styles(p.base, styles);
    // The constants are em values, and `at` scales them by the base's font size. A product that is
    // not finite is handled by finite_abs.
    const auto& c = fragment_font(base, ctx).math();
    const double s = base.font_size(base_styles).to_raw();
    const auto at = [s](lib::layout::Em em) { return finite_abs(em.get() * s); };
    const bool cramped = lib::math::equation::math_style_state(base_styles).cramped;

    // These measures are copied now because the base is moved into the frame before the scripts to
    // its right are placed.
    const Abs base_w = base.width();
    const Abs base_a = base.ascent();
    const Abs base_d = base.descent();
    const Abs italics = base.italics_correction();

    Abs shift_up, shift_down;
    // Without corner scripts both shifts stay zero and the limits alone decide the extent.
    if (tl || bl || tr || br) {
        const Abs sup_up = at(cramped ? c.superscript_shift_up_cramped : c.superscript_shift_up);
        const Abs sup_bottom_min = at(c.superscript_bottom_min);
        const Abs sup_bottom_max_with_sub = at(c.superscript_bottom_max_with_subscript);
        const Abs sup_drop_max = at(c.superscript_baseline_drop_max);
        const Abs gap_min = at(c.sub_superscript_gap_min);
        const Abs sub_down = at(c.subscript_shift_down);
        const Abs sub_top_max = at(c.subscript_top_max);
        const Abs sub_drop_min = at(c.subscript_baseline_drop_min);
        const bool text_like = base.is_text_like();
        // A frame as base carries its own base_ascent and base_descent, and the drop rules below
        // use those in place of the measures of the whole frame.
        Abs recorded_a = base_a, recorded_d = base_d;
        if (const auto* f = base.get_if<FrameFragment>()) {
            recorded_a = f->base_ascent;
            recorded_d = f->base_descent;
        }
        // One shift serves both superscripts, so their baselines line up, and the deeper one
        // counts. A base that is not text-like also pulls the script up with its height: with a
        // standard shift of 4, an ascent of 10 and a drop of at most 3, the shift is 7.
        if (tl || tr)
            shift_up = std::max({Abs::zero(), sup_up, text_like ? Abs::zero() : recorded_a - sup_drop_max,
                                 sup_bottom_min + d(tl), sup_bottom_min + d(tr)});
        // The mirror image for subscripts: the shift also grows until the top of the taller one is
        // no higher than sub_top_max above the baseline.
        if (bl || br)
            shift_down = std::max({Abs::zero(), sub_down, text_like ? Abs::zero() : recorded_d + sub_drop_min,
                                   a(bl) - sub_top_max, a(br) - sub_top_max});
        // Widens a gap that is too small, first by raising the superscript up to its limit, then
        // by moving both apart equally. With a least gap of 4, a superscript bottom at 3, a
        // subscript top at 2 and the limit at 4, 3 are missing: 1 goes to the superscript alone
        // and 1 to each, so the shifts grow by 2 and 1.
        const auto separate = [&](const Slot& sup, const Slot& sub) {
            if (!sup || !sub) return;
            const Abs sup_bottom = shift_up - sup->descent();
            const Abs sub_top = sub->ascent() - shift_down;
            const Abs gap = sup_bottom - sub_top;
            // Going on only with a gap that is too small keeps `increase` positive, which
            // std::clamp needs, as its upper bound must not lie below its lower one.
            if (!(gap < gap_min)) return;
            const Abs increase = gap_min - gap;
            const Abs sup_only = std::clamp(sup_bottom_max_with_sub - sup_bottom, Abs::zero(), increase);
            const Abs rest = (increase - sup_only) / 2.0;
            shift_up = shift_up + sup_only + rest;
            shift_down = shift_down + rest;
        };
        // Both pairs work on the same two shifts. The second call sees what the first one added,
        // and since shifts only grow, the first pair keeps its gap.
        separate(tl, bl);
        separate(tr, br);
    }

    // Distance from the base's baseline to that of the upper limit. With a base ascent of 7, a
    // least rise of 2, a least gap of 1 and a limit descent of 2, the gap rule wins and gives 10.
    const Abs t_shift =
        t ? base_a + std::max(at(c.upper_limit_baseline_rise_min), at(c.upper_limit_gap_min) + d(t))
          : Abs::zero();
    const Abs b_shift =
        b ? base_d + std::max(at(c.lower_limit_baseline_drop_min), at(c.lower_limit_gap_min) + a(b))
          : Abs::zero();

    const Abs ascent = std::max({base_a, shift_up + a(tr), shift_up + a(tl), t_shift + a(t)});
    const Abs descent = std::max({base_d, shift_down + d(br), shift_down + d(bl), b_shift + d(b)});

    // Limits are centred on the base and then follow its slant, the upper one half the italics
    // correction to the right, the lower one as far to the left.
    const Abs delta = italics / 2.0;
    Abs t_pre, t_post, b_pre, b_post;
    if (t) {
        // The pre and post values say how far an attachment reaches past the base's left and right
        // edge. A limit 10 wide over a base 6 wide with an italics correction of 2 reaches 1 to
        // the left and 3 to the right; a negative value means it ends within the base.
        const Abs half = (w(t) - base_w) / 2.0;
        t_pre = half - delta;
        t_post = half + delta;
    }
    if (b) {
        const Abs half = (w(b) - base_w) / 2.0;
        b_pre = half + delta;
        b_post = half - delta;
    }

    const Abs space = at(c.space_after_script);
    // On the left the extra space lies outside the script, which is why it is added back when the
    // script is placed.
    const Abs tl_pre = tl ? space + w(tl) + kern(base, tl, shift_up, Corner::TopLeft) : Abs::zero();
    const Abs bl_pre = bl ? space + w(bl) + kern(base, bl, shift_down, Corner::BottomLeft) : Abs::zero();
    const Abs tr_kern = kern(base, tr, shift_up, Corner::TopRight);
    const Abs tr_post = tr ? space + w(tr) + tr_kern : Abs::zero();
    // The lower right script is drawn back by the italics correction and the upper right one is
    // not: with no kern and a correction of 2 it starts 2 before the base's right edge.
    const Abs br_kern = br ? kern(base, br, shift_down, Corner::BottomRight) - italics : Abs::zero();
    const Abs br_post = br ? space + w(br) + br_kern : Abs::zero();

    // The furthest reach on each side decides the width, and `pre` is also the x at which the base
    // itself starts.
    const Abs pre = std::max({t_pre, b_pre, tl_pre, bl_pre});
    const Abs post = std::max({t_post, b_post, tr_post, br_post});
    const Abs width = pre + base_w + post;

    Frame frame = Frame::soft(Size{finite_abs(width.to_raw()), finite_abs((ascent + descent).to_raw())});
    frame.set_baseline(ascent);
    frame.push_child(Point{pre, ascent - base_a}, math_fragment_into_frame(std::move(base)));
    const auto place = [&frame](Slot& f, Abs x, Abs y) {
        if (f) frame.push_child(Point{x, y}, math_fragment_into_frame(std::move(*f)));
    };
    // The heights have to be computed before the calls to `place`, which move the fragments out of
    // their slots.
    const Abs tl_y = ascent - shift_up - a(tl), bl_y = ascent + shift_down - a(bl);
    const Abs tr_y = ascent - shift_up - a(tr), br_y = ascent + shift_down - a(br);
    const Abs t_y = ascent - t_shift - a(t), b_y = ascent + b_shift - a(b);
    // With pre 10, space 1, no kern and a script 5 wide, tl_pre is 6 and x is 5, so the script
    // ends at 10, where the base begins.
    place(tl, pre - tl_pre + space, tl_y);
    place(bl, pre - bl_pre + space, bl_y);
    place(tr, pre + base_w + tr_kern, tr_y);
    place(br, pre + base_w + br_kern, br_y);
    place(t, pre - t_pre, t_y);
    place(b, pre - b_pre, b_y);
    ctx.push_frame_fragment(
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_));
    return morla_utils::ok;
}

SourceResult<void> layout_primes(const ir::PrimesPayload& p, MathContext& ctx, const StyleChain& styles,
                                 const MathItem& item) {
    morla_timing::TimingScope timing("math primes layout", item.props().span.raw());
    std::optional<GlyphFragment> g = glyph_from_char(ctx.engine, styles, U'\u2032', item.props().span);
    // A font without the prime character is no error; nothing is pushed to the context.
    if (!g) return morla_utils::ok;
    const Frame prime = glyph_fragment_into_frame(std::move(*g));
    // Each prime starts half a prime width after the one before. Three primes 4 wide start at 0, 2
    // and 4 and end at 8, which is 4 * (3 + 1) / 2.
    const Abs pw = prime.width();
    Frame frame = Frame::soft(
        Size{finite_abs(pw.to_raw() * (static_cast<double>(p.count) + 1.0) / 2.0), prime.height()});
    frame.set_baseline(prime.baseline() ? *prime.baseline() : prime.height());
    std::vector<Point> at;
    at.reserve(static_cast<std::size_t>(p.count));
    for (std::uint64_t i = 0; i < p.count; ++i)
        at.push_back(Point{finite_abs(static_cast<double>(i) * pw.to_raw() / 2.0), Abs::zero()});
    frame.push_copies(prime, at);
    FrameFragment f =
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_);
    // Set on the finished fragment, as from_frame takes no argument for it.
    f.text_like = true;
    ctx.push_frame_fragment(std::move(f));
    return morla_utils::ok;
}

}  // namespace morla_layout::math
