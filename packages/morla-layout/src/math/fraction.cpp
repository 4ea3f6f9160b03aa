// Fractions and skewed fractions.
#include "math/fraction.hpp"

#include <algorithm>

#include "inline/util.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::math {

namespace ir = lib::math::ir;
namespace vis = lib::visualize;
namespace el = lib::foundations::element;

vis::Paint rule_paint(const StyleChain& styles) {
    return vis::paint::paint_as_text_fill(
        el::get_from_styles<lib::text::TextElem, lib::text::TextElem::kFill>(styles));
}

// The path starts at the origin, so `to` is relative to the place where the shape is put. The
// stroke spreads half its thickness to either side, which is why callers place it at the middle of
// the rule.
vis::Shape rule_line(Point to, vis::Paint paint, Abs thickness) {
    vis::Shape s;
    s.geometry.items.push_back(vis::curve::Move{Point{}});
    s.geometry.items.push_back(vis::curve::Line{to});
    vis::FixedStroke stroke;
    stroke.paint = std::move(paint);
    stroke.thickness = thickness;
    s.stroke = std::move(stroke);
    return s;
}

namespace {

// A frame without a baseline counts as standing wholly above it: height 10 with a baseline at 7
// gives ascent 7 and descent 3, without one 10 and 0.
Abs ascent_of(const Frame& f) noexcept { return f.baseline() ? *f.baseline() : f.height(); }
Abs descent_of(const Frame& f) noexcept { return f.height() - ascent_of(f); }

SourceResult<Frame> lay(MathContext& ctx, const MathItem& item, const StyleChain& styles) {
    MORLA_TRY_ASSIGN(MathFragment f, ctx.layout_into_fragment(item, styles));
    return math_fragment_into_frame(std::move(f));
}

// Size and class come from the fraction's own item, not from the numerator or denominator.
void push_fraction(MathContext& ctx, Frame frame, const StyleChain& styles, const MathItem& item) {
    ctx.push_frame_fragment(
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_));
}

}  // namespace

// Both parts are laid out first, since the gaps depend on their ascent and descent. Then they are
// centred above each other, either around a rule or, without one, by the font's stack constants.
// Distances run downwards from the top of the frame.
SourceResult<void> layout_fraction(const ir::FractionPayload& p, MathContext& ctx, const StyleChain& styles,
                                   const MathItem& item) {
    morla_timing::TimingScope timing("math fraction layout", item.props().span.raw());
    MORLA_TRY_ASSIGN(Frame num, lay(ctx, p.numerator, styles));
    MORLA_TRY_ASSIGN(Frame den, lay(ctx, p.denominator, styles));
    const double s = lib::text::effective_font_size(styles).to_raw();
    const auto at = [s](lib::layout::Em em) { return finite_abs(em.get() * s); };
    const auto& c = ctx.font().math();
    const bool display = item.props().size == MathSize::Display;
    const Abs pad = finite_abs(p.space * s);
    const Abs line_width = std::max(num.width(), den.width());
    // The padding lies outside the rule: parts 20 and 30 wide with a padding of 1 give a frame 32
    // wide and a rule of 30 that starts at 1.
    const Abs width = line_width + pad * 2.0;

    if (p.line) {
        const Abs axis = at(c.axis_height);
        const Abs t = at(c.fraction_rule_thickness);
        const Abs up =
            at(display ? c.fraction_numerator_display_style_shift_up : c.fraction_numerator_shift_up);
        const Abs num_min = at(display ? c.fraction_num_display_style_gap_min : c.fraction_numerator_gap_min);
        const Abs down =
            at(display ? c.fraction_denominator_display_style_shift_down : c.fraction_denominator_shift_down);
        const Abs den_min =
            at(display ? c.fraction_denom_display_style_gap_min : c.fraction_denominator_gap_min);
        // The shift runs from baseline to baseline, so taking off the axis, half the rule and the
        // descent leaves the space between numerator and rule. With shift 7, axis 2.5, thickness 1
        // and descent 2 that is 2; a descent of 4 leaves 0, and the minimum takes over.
        const Abs num_gap = std::max(num_min, up - axis - t / 2.0 - descent_of(num));
        // The axis is added here because it lies above the baseline, while this shift counts
        // downwards from it.
        const Abs den_gap = std::max(den_min, down + axis - t / 2.0 - ascent_of(den));
        const Abs height = num.height() + num_gap + t + den_gap + den.height();
        const Abs line_y = num.height() + num_gap + t / 2.0;
        Frame frame = Frame::soft(Size{width, height});
        // `line_y` is the middle of the rule, and putting the baseline one axis height below it
        // sets the rule on the math axis.
        frame.set_baseline(line_y + axis);
        // The offsets are worked out before the frames are moved into the parent, as their sizes
        // can't be relied on afterwards.
        const Abs num_x = (width - num.width()) / 2.0;
        const Abs den_x = (width - den.width()) / 2.0;
        const Abs den_y = height - den.height();
        frame.push_child(Point{num_x, Abs::zero()}, std::move(num));
        frame.push_child(Point{den_x, den_y}, std::move(den));
        const Abs x = (width - line_width) / 2.0;
        vis::Paint paint = rule_paint(styles);
        // A line already uses its stroke to draw its thickness, so it has none left for the text's
        // outline. A filled rectangle can carry both. It is placed by its top edge, hence half the
        // thickness higher: middle 12 and thickness 1 give 11.5.
        if (std::optional<vis::FixedStroke> stroke = inline_layout::text_stroke(styles)) {
            // The rectangle covers the band the line would.
            vis::Shape rect;
            rect.geometry = vis::Curve::rect(Size{line_width, t});
            rect.fill = std::move(paint);
            rect.stroke = std::move(stroke);
            frame.push_item(Point{x, line_y - t / 2.0},
                            lib::layout::frame::ShapeItem{std::move(rect), item.props().span});
        } else {
            frame.push_item(
                Point{x, line_y},
                lib::layout::frame::ShapeItem{rule_line(Point{line_width, Abs::zero()}, std::move(paint), t),
                                              item.props().span});
        }
        push_fraction(ctx, std::move(frame), styles, item);
        return morla_utils::ok;
    }

    const Abs up = at(display ? c.stack_top_display_style_shift_up : c.stack_top_shift_up);
    const Abs down = at(display ? c.stack_bottom_display_style_shift_down : c.stack_bottom_shift_down);
    const Abs gap_min = at(display ? c.stack_display_style_gap_min : c.stack_gap_min);
    const Abs gap0 = (up - descent_of(num)) + (down - ascent_of(den));
    const Abs gap = std::max(gap_min, gap0);
    // A shortfall is split evenly between the parts. Shifts 6 and 5 with descent 2 and ascent 4
    // leave a gap of 5; a minimum of 7 moves the numerator up by 1 and the denominator down by 1.
    const Abs extra = gap_min > gap0 ? (gap_min - gap0) / 2.0 : Abs::zero();
    const Abs height = num.height() + gap + den.height();
    Frame frame = Frame::soft(Size{width, height});
    // The baseline takes in the numerator's half of the shortfall; the denominator's half follows
    // from the wider gap.
    frame.set_baseline(ascent_of(num) + up + extra);
    const Abs num_x = (width - num.width()) / 2.0;
    const Abs den_x = (width - den.width()) / 2.0;
    const Abs den_y = height - den.height();
    frame.push_child(Point{num_x, Abs::zero()}, std::move(num));
    frame.push_child(Point{den_x, den_y}, std::move(den));
    push_fraction(ctx, std::move(frame), styles, item);
    return morla_utils::ok;
}

SourceResult<void> layout_skewed_fraction(const ir::SkewedFractionPayload& p, MathContext& ctx,
                                          const StyleChain& styles, const MathItem& item) {
    morla_timing::TimingScope timing("math skewed fraction layout", item.props().span.raw());
    const double s = lib::text::effective_font_size(styles).to_raw();
    const auto at = [s](lib::layout::Em em) { return finite_abs(em.get() * s); };
    const auto& c = ctx.font().math();
    const Abs vgap = at(c.skewed_fraction_vertical_gap);
    const Abs hgap = at(c.skewed_fraction_horizontal_gap);
    const Abs axis = at(c.axis_height);
    MORLA_TRY_ASSIGN(Frame num, lay(ctx, p.numerator, styles));
    MORLA_TRY_ASSIGN(Frame den, lay(ctx, p.denominator, styles));
    const Abs h = num.height() + den.height() + vgap;
    // The slash is stretched to the height of both parts and the gap between them, so they must be
    // laid out before it, and the target written before its own layout.
    write_stretch_base(p.slash, true, h);
    MORLA_TRY_ASSIGN(Frame slash, lay(ctx, p.slash, styles));
    // A slash taller than the parts makes the frame grow, and the parts are centred in it: 24
    // against 20 moves them down by 2. A shorter slash leaves them in place and is itself centred
    // by `slash_y`.
    const Abs voff = std::max(Abs::zero(), slash.height() - h) / 2.0;
    const Abs full = std::max(h, slash.height());
    const Abs slash_x = num.width() + hgap / 2.0 - slash.width() / 2.0;
    const Abs den_x = num.width() + hgap;
    // The slash is centred on the horizontal gap and may stick out to the left. With a numerator 2
    // wide, a gap of 4 and a slash 12 wide it would start at -2, so everything moves right by 2
    // and the frame widens by as much.
    const Abs shift = std::max(Abs::zero(), -slash_x);
    const Abs width = std::max(den_x + den.width(), slash_x + slash.width()) + shift;
    Frame frame = Frame::soft(Size{width, full});
    // This sets the middle of the frame on the math axis, whichever of slash and parts is the
    // taller.
    frame.set_baseline(full / 2.0 + axis);
    const Abs den_y = num.height() + vgap + voff;
    const Abs slash_y = full / 2.0 - slash.height() / 2.0;
    frame.push_child(Point{shift, voff}, std::move(num));
    frame.push_child(Point{den_x + shift, den_y}, std::move(den));
    frame.push_child(Point{slash_x + shift, slash_y}, std::move(slash));
    push_fraction(ctx, std::move(frame), styles, item);
    return morla_utils::ok;
}

}  // namespace morla_layout::math
