// Over- and underlines: a rule at the MATH bar constants of the body's font,
// with room beyond it; a stroked text draws the rule as a stroked band.
#include "math/line.hpp"

#include "inline/util.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/shape.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::math {

namespace vis = lib::visualize;
using lib::layout::frame::ShapeItem;
using lib::text::TextElem;

// Measures the body, works out all positions from the top of a new frame, then places body and
// rule in it. The body is moved into the frame halfway through, so anything needed from it has to
// be read before that.
SourceResult<void> layout_line_item(const lib::math::ir::LinePayload& line, MathContext& ctx,
                                    const StyleChain& styles, const MathItem& item) {
    morla_timing::TimingScope timing("math line layout", item.props().span.raw());
    const bool under = line.position == 1;
    MORLA_TRY_ASSIGN(MathFragment body, ctx.layout_into_fragment(line.body, styles));
    const auto* glyph = body.get_if<GlyphFragment>();
    // A single glyph may come from another font than the context's, and the bar must then follow
    // that font's constants. They are in em, hence the scaling by the body's font size below.
    const auto& c = glyph ? glyph->item.font().math() : ctx.font().math();
    const double s = body.font_size(styles).to_raw();
    const Abs gap = finite_abs((under ? c.underbar_vertical_gap : c.overbar_vertical_gap).get() * s);
    const Abs t = finite_abs((under ? c.underbar_rule_thickness : c.overbar_rule_thickness).get() * s);
    const Abs extra = finite_abs((under ? c.underbar_extra_ascender : c.overbar_extra_ascender).get() * s);

    const Abs w = body.width();
    const Abs h = body.height();
    const Abs a = body.ascent();
    const Abs italics = body.italics_correction();
    const bool text_like = body.is_text_like();
    // With a gap of 2, a thickness of 1, an extra of 1 and a body 10 high, the frame is 14 high.
    // Under: the rule is centred at 10 + 2 + 0.5 = 12.5, leaving 1 below it. Over: it is centred
    // at 1.5 and the body starts at 4, so the gap of 2 lies between them.
    const Abs extra_height = gap + t + extra;

    Abs rule_y, body_y, baseline, length;
    if (under) {
        rule_y = h + gap + t / 2.0;
        baseline = a;
        // The underline stops short by the italics correction, while the overline spans the full
        // width. `body_y` keeps its default here, which has to be zero for the body to sit at the
        // top.
        length = w - italics;
    } else {
        rule_y = extra + t / 2.0;
        body_y = extra_height;
        baseline = a + extra_height;
        length = w;
    }
    const Size size{w, h + extra_height};
    if (!size.x.is_finite() || !size.y.is_finite()) morla_utils::panic("assertion failed: size.is_finite()");
    Frame frame = Frame::soft(size);
    frame.set_baseline(baseline);
    frame.push_child(Point{Abs::zero(), body_y}, math_fragment_into_frame(std::move(body)));

    const vis::Paint paint = vis::paint_as_text_fill(
        lib::foundations::element::get_from_styles<TextElem, TextElem::kFill>(styles));
    vis::Shape rule;
    Point at{Abs::zero(), rule_y};
    if (auto text_stroke = inline_layout::text_stroke(styles)) {
        // A line is placed by its centre but a rectangle by its top edge, hence half the thickness
        // upwards: 12.5 becomes 12 for a thickness of 1.
        at.y = rule_y - t / 2.0;
        rule.geometry = vis::Curve::rect(Size{length, t});
        rule.fill = paint;
        rule.stroke = std::move(text_stroke);
    } else {
        rule.geometry = vis::Curve::line(Point::zero(), Point{length, Abs::zero()});
        vis::FixedStroke stroke = vis::FixedStroke::layout_default();
        stroke.paint = paint;
        stroke.thickness = t;
        rule.stroke = std::move(stroke);
    }
    frame.push_item(at, ShapeItem{std::move(rule), item.props().span});

    FrameFragment f =
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_);
    // The frame alone does not carry these two properties of the body, so they are handed on for
    // whatever is attached to or set beside the result.
    f.italics_correction = italics;
    f.text_like = text_like;
    ctx.push_frame_fragment(std::move(f));
    return morla_utils::ok;
}

}  // namespace morla_layout::math
