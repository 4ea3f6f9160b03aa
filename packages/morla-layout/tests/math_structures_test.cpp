// Math structures on Latin Modern Math: scripts and limits, primes,
// fractions, roots and fences, laid out from hand-made items.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "inline_test_support.hpp"
#include "math/context.hpp"
#include "math/equation.hpp"
#include "math/fence.hpp"
#include "math/fragment/glyph.hpp"
#include "math/scripts.hpp"
#include "math_items.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace {

namespace ml = morla_library;
namespace mm = morla_layout::math;
namespace ir = ml::math::ir;
using ml::layout::Abs;
using ml::layout::Point;
using ml::layout::Size;
using ml::layout::frame::Frame;
using ml::layout::frame::GroupItem;
using ml::layout::frame::ShapeItem;
using ml::math::equation::MathSize;
using StyleChain = ml::foundations::styles::StyleChain;
using namespace math_items;

constexpr double kEps = 1e-6;

// An engine, Latin Modern Math at 10 pt and a context over them.
struct Math {
    inline_test::TestEngine te;
    inline_test::Styled st{10, "latin modern math"};
    mm::MathContext ctx;
    Math() : ctx(te.engine, font_of(te, st), Size{Abs::pt(300), Abs::pt(300)}) {}
    static ml::text::font::Font font_of(inline_test::TestEngine& te, const inline_test::Styled& st) {
        auto f = mm::find_math_font(te.engine, st.chain, morla_syntax::Span());
        if (!f) std::abort();
        return std::move(f).value();
    }
    const ml::text::font::MathConstants& c() const { return ctx.font().math(); }
    // A constant at 10 pt, in pt.
    static double pt(ml::layout::Em em) { return em.get() * 10; }

    // Lays the item out alone and returns its one frame fragment.
    mm::FrameFragment lay(const ir::MathItem& item, const StyleChain* chain = nullptr) {
        auto r = ctx.layout_into_fragments(item, chain ? *chain : st.chain);
        EXPECT_TRUE(r.is_ok());
        EXPECT_EQ(r.value().size(), 1u);
        return std::move(*r.value().front().get_if<mm::FrameFragment>());
    }
    mm::MathFragment one(const ir::MathItem& item) {
        auto r = ctx.layout_into_fragment(item, st.chain);
        EXPECT_TRUE(r.is_ok());
        return std::move(r).value();
    }
};

// The glyph runs of a frame in order, at their start and baseline.
void collect_runs(const Frame& f, Point at, std::vector<Point>& out) {
    for (const auto& e : f.entries()) {
        const Point pos{at.x + e.pos.x, at.y + e.pos.y};
        if (const auto* g = e.item.get_if<GroupItem>()) collect_runs(g->frame, pos, out);
        if (e.item.get_if<ml::layout::frame::TextItem>()) out.push_back(pos);
    }
}
std::vector<Point> runs(const Frame& f) {
    std::vector<Point> out;
    collect_runs(f, Point::zero(), out);
    return out;
}
std::vector<std::pair<Point, const ml::visualize::Shape*>> shapes(const Frame& f) {
    std::vector<std::pair<Point, const ml::visualize::Shape*>> out;
    for (const auto& e : f.entries())
        if (const auto* s = e.item.get_if<ShapeItem>()) out.push_back({e.pos, &s->shape});
    return out;
}
double ascent(const Frame& f) { return (f.baseline() ? *f.baseline() : f.height()).to_pt(); }

void stroke(inline_test::Styled& st, double pt) {
    ml::visualize::Stroke s;
    s.thickness = ml::layout::Length::from_abs(Abs::pt(pt));
    ml::text::text_set_stroke_property(st.styles, s);
    st.chain = StyleChain(st.styles, nullptr);
}

// ---- scripts ---------------------------------------------------------------------------------

// A subscript alone drops at least subscriptShiftDown and moves left by the
// base's italic correction.
TEST(MathScripts, BottomRightScriptAlone) {
    Math m;
    const mm::MathFragment f = m.one(glyph("\U0001D453"));  // italic f
    const double fw = f.width().to_pt(), fa = f.ascent().to_pt(), ic = f.italics_correction().to_pt();
    ASSERT_GT(ic, 0);
    auto p = scripts(glyph("\U0001D453"));
    p->br.emplace(glyph("1"));
    const mm::MathFragment one = m.one(glyph("1"));
    const mm::FrameFragment out = m.lay(component(std::move(p)));
    const auto kids = runs(out.frame);
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_NEAR(kids[0].x.to_pt(), 0, kEps);
    EXPECT_NEAR(kids[0].y.to_pt(), ascent(out.frame), kEps);
    EXPECT_GE(ascent(out.frame) + kEps, fa);
    // No kerns in the font for these: the script starts at width − italics.
    EXPECT_NEAR(kids[1].x.to_pt(), fw - ic, kEps);
    const double shift_down = kids[1].y.to_pt() - ascent(out.frame);
    EXPECT_GE(shift_down + kEps, Math::pt(m.c().subscript_shift_down));
    EXPECT_NEAR(out.frame.width().to_pt(), fw - ic + one.width().to_pt() + Math::pt(m.c().space_after_script),
                kEps);
}

// An integral is an extended shape: its width is its advance alone, the
// superscript starts there, the subscript the italic correction left of it.
TEST(MathScripts, ExtendedShapeBaseKeepsItsAdvance) {
    Math m;
    const mm::MathFragment f = m.one(glyph("\u222B"));
    const auto* g = f.get_if<mm::GlyphFragment>();
    ASSERT_TRUE(g);
    ASSERT_TRUE(g->extended_shape);
    const double advance = g->item.font().glyph_advance(g->first_id()) / g->item.font().units_per_em() * 10;
    const double ic = f.italics_correction().to_pt();
    ASSERT_GT(ic, 0);
    EXPECT_NEAR(f.width().to_pt(), advance, kEps);
    auto p = scripts(glyph("\u222B"));
    p->tr.emplace(glyph("1"));
    p->br.emplace(glyph("0"));
    const mm::FrameFragment out = m.lay(component(std::move(p)));
    const auto kids = runs(out.frame);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_NEAR(kids[1].x.to_pt(), advance, kEps);
    EXPECT_NEAR(kids[2].x.to_pt(), advance - ic, kEps);
}

// A text-like base ignores the baseline drops; a frame base raises its
// superscript to its recorded ascent less superscriptBaselineDropMax.
TEST(MathScripts, TextLikeAgainstFrameBases) {
    Math m;
    const auto sup_shift = [&](ir::MathItem base) {
        const mm::MathFragment b = m.one(base);
        auto p = scripts(std::move(base));
        p->tr.emplace(glyph("2"));
        const mm::FrameFragment out = m.lay(component(std::move(p)));
        const auto kids = runs(out.frame);
        return std::pair{b, ascent(out.frame) - kids.back().y.to_pt()};
    };
    const double sup_up = Math::pt(m.c().superscript_shift_up);
    const auto [letter, letter_shift] = sup_shift(glyph("x"));
    EXPECT_NEAR(letter_shift, sup_up, kEps);
    // A tall fraction is a frame that is not text-like.
    auto frac = std::unique_ptr<ir::FractionPayload>(
        new ir::FractionPayload{glyph("\U0001D44E"), glyph("\U0001D44F"), 0.1, true});
    const auto [tall, tall_shift] = sup_shift(component(std::move(frac), MathSize::Display));
    ASSERT_FALSE(tall.is_text_like());
    const double raised =
        tall.get_if<mm::FrameFragment>()->base_ascent.to_pt() - Math::pt(m.c().superscript_baseline_drop_max);
    ASSERT_GT(raised, sup_up);
    EXPECT_NEAR(tall_shift, raised, kEps);
}

// Without attachments the base sits at the origin of a frame of its width.
TEST(MathScripts, NoAttachments) {
    Math m;
    const mm::MathFragment x = m.one(glyph("x"));
    const mm::FrameFragment out = m.lay(component(scripts(glyph("x"))));
    const auto kids = runs(out.frame);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0], (Point{Abs::zero(), x.ascent()}));
    EXPECT_NEAR(out.frame.width().to_pt(), x.width().to_pt(), kEps);
    EXPECT_NEAR(out.frame.height().to_pt(), x.height().to_pt(), kEps);
}

// A sub- and superscript closer than subSuperscriptGapMin: the superscript
// rises first up to superscriptBottomMaxWithSubscript, then both move apart
// by half the rest; limits wider than the base widen the frame.
TEST(MathScripts, GapBetweenScriptsAndWideLimits) {
    Math m;
    auto p = scripts(glyph("x"));
    p->tr.emplace(glyph("\U0001D466"));  // italic y, with a descender
    p->br.emplace(glyph("\u2211"));      // tall enough to close the gap
    const mm::MathFragment y = m.one(glyph("\U0001D466"));
    const mm::MathFragment sum0 = m.one(glyph("\u2211"));
    const mm::FrameFragment out = m.lay(component(std::move(p)));
    const auto kids = runs(out.frame);
    ASSERT_EQ(kids.size(), 3u);
    const double sup_bottom = kids[1].y.to_pt() + y.descent().to_pt();
    const double sub_top = kids[2].y.to_pt() - sum0.ascent().to_pt();
    EXPECT_NEAR(sub_top - sup_bottom, Math::pt(m.c().sub_superscript_gap_min), 1e-4);

    auto l = scripts(glyph("\u2211"));
    l->t.emplace(glyph("abcdef"));
    const mm::MathFragment limit = m.one(glyph("abcdef"));
    const mm::MathFragment sum = m.one(glyph("\u2211"));
    const mm::FrameFragment wide = m.lay(component(std::move(l)));
    EXPECT_NEAR(wide.frame.width().to_pt(),
                sum.width().to_pt() +
                    2 * ((limit.width() - sum.width()) / 2.0 + sum.italics_correction() / 2.0).to_pt(),
                kEps);
}

// ---- primes ----------------------------------------------------------------------------------

TEST(MathPrimes, CountsOverlapByHalfAPrime) {
    Math m;
    const mm::MathFragment prime = m.one(glyph("\u2032"));
    const double pw = prime.width().to_pt();
    for (const std::uint64_t count : {0, 1, 5}) {
        const mm::FrameFragment out =
            m.lay(component(std::unique_ptr<ir::PrimesPayload>(new ir::PrimesPayload{count})));
        EXPECT_NEAR(out.frame.width().to_pt(), pw * (count + 1) / 2.0, kEps) << count;
        EXPECT_TRUE(out.text_like);
        const auto kids = runs(out.frame);
        EXPECT_EQ(kids.size(), count);
        for (std::size_t i = 0; i < kids.size(); ++i) EXPECT_NEAR(kids[i].x.to_pt(), i * pw / 2, kEps);
    }
}

// ---- fractions -------------------------------------------------------------------------------

// The rule's centre on the axis; display size takes the display gaps; the
// side gap widens the frame but not the rule.
TEST(MathFraction, DisplayConstantsAndSideGap) {
    Math m;
    const mm::MathFragment a = m.one(glyph("\U0001D44E"));
    for (const MathSize size : {MathSize::Display, MathSize::Text}) {
        const bool display = size == MathSize::Display;
        const mm::FrameFragment out =
            m.lay(component(fraction(glyph("\U0001D44E"), glyph("\U0001D44E")), size));
        const auto s = shapes(out.frame);
        ASSERT_EQ(s.size(), 1u);
        const double t = Math::pt(m.c().fraction_rule_thickness);
        EXPECT_NEAR(s[0].second->stroke->thickness.to_pt(), t, kEps);
        EXPECT_NEAR(ascent(out.frame) - s[0].first.y.to_pt(), Math::pt(m.c().axis_height), kEps);
        const double up = Math::pt(display ? m.c().fraction_numerator_display_style_shift_up
                                           : m.c().fraction_numerator_shift_up);
        const double gap_min =
            Math::pt(display ? m.c().fraction_num_display_style_gap_min : m.c().fraction_numerator_gap_min);
        const double num_gap =
            std::max(gap_min, up - Math::pt(m.c().axis_height) - t / 2 - a.descent().to_pt());
        EXPECT_NEAR(s[0].first.y.to_pt(), a.height().to_pt() + num_gap + t / 2, kEps) << display;
        EXPECT_NEAR(out.frame.width().to_pt(), a.width().to_pt() + 2, kEps);  // 0.1 em each side
        EXPECT_NEAR(s[0].first.x.to_pt(), 1, kEps);
        const auto* line = std::get_if<ml::visualize::curve::Line>(&s[0].second->geometry.items.back());
        ASSERT_TRUE(line);
        EXPECT_NEAR(line->point.x.to_pt(), a.width().to_pt(), kEps);
    }
}

// An empty numerator keeps the minimum gap and the rule is the
// denominator's width; with a text stroke the rule is a filled, stroked
// rectangle over the same band.
TEST(MathFraction, EmptyNumeratorAndStrokedRule) {
    Math m;
    const mm::MathFragment b = m.one(glyph("\U0001D44F"));
    const mm::FrameFragment out = m.lay(component(fraction(group({}), glyph("\U0001D44F")), MathSize::Text));
    const auto s = shapes(out.frame);
    ASSERT_EQ(s.size(), 1u);
    const double t = Math::pt(m.c().fraction_rule_thickness);
    EXPECT_GE(s[0].first.y.to_pt() - t / 2 + kEps, Math::pt(m.c().fraction_numerator_gap_min));
    const auto* line = std::get_if<ml::visualize::curve::Line>(&s[0].second->geometry.items.back());
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->point.x.to_pt(), b.width().to_pt(), kEps);

    stroke(m.st, 0.5);
    const mm::FrameFragment stroked =
        m.lay(component(fraction(group({}), glyph("\U0001D44F")), MathSize::Text));
    const auto r = shapes(stroked.frame);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0].first.y.to_pt(), s[0].first.y.to_pt() - t / 2, kEps);
    EXPECT_TRUE(r[0].second->fill.has_value());
    ASSERT_TRUE(r[0].second->stroke.has_value());
    EXPECT_NEAR(r[0].second->stroke->thickness.to_pt(), 0.5, kEps);
    const auto box = r[0].second->geometry.bbox();
    EXPECT_NEAR((box.max.y - box.min.y).to_pt(), t, kEps);
}

// The stack form without a rule: parts that would come closer than the
// minimum gap move apart by half the shortfall each.
TEST(MathFraction, StackShortfall) {
    Math m;
    const mm::MathFragment sum = m.one(glyph("\u2211"));
    const mm::FrameFragment out =
        m.lay(component(fraction(glyph("\u2211"), glyph("\u2211"), false, 0), MathSize::Text));
    EXPECT_TRUE(shapes(out.frame).empty());
    const double up = Math::pt(m.c().stack_top_shift_up), down = Math::pt(m.c().stack_bottom_shift_down);
    const double gap_min = Math::pt(m.c().stack_gap_min);
    const double gap0 = (up - sum.descent().to_pt()) + (down - sum.ascent().to_pt());
    ASSERT_LT(gap0, gap_min);
    EXPECT_NEAR(out.frame.height().to_pt(), 2 * sum.height().to_pt() + gap_min, kEps);
    EXPECT_NEAR(ascent(out.frame), sum.ascent().to_pt() + up + (gap_min - gap0) / 2, kEps);
}

// A skewed fraction: a slash taller than both parts sets the height and
// centres them; a slash wider than twice the numerator moves all right.
TEST(MathFraction, TallSlashAndNegativeSlashX) {
    Math m;
    auto tall = std::unique_ptr<ir::SkewedFractionPayload>(
        new ir::SkewedFractionPayload{glyph("."), glyph("."), glyph("\u2211")});
    const mm::MathFragment slash = m.one(glyph("\u2211"));
    const mm::FrameFragment out = m.lay(component(std::move(tall)));
    EXPECT_NEAR(out.frame.height().to_pt(), slash.height().to_pt(), kEps);
    const auto kids = runs(out.frame);
    ASSERT_EQ(kids.size(), 3u);
    // Nothing left of the origin: the slash starts at 0 and the numerator
    // right of it.
    EXPECT_NEAR(kids[2].x.to_pt(), 0, kEps);
    EXPECT_GT(kids[0].x.to_pt(), 0);
}

// The slash's request gets the parts' height before its only layout.
TEST(MathFraction, SlashStretchesToTheParts) {
    Math m;
    ir::MathItem slash = glyph("/");
    slash.glyph()->vertical_stretch.state = ir::GlyphStretch::State::Single;
    auto p = std::unique_ptr<ir::SkewedFractionPayload>(new ir::SkewedFractionPayload{
        component(fraction(glyph("x"), glyph("y"))), glyph("y"), std::move(slash)});
    const ir::GlyphItem* g = p->slash.glyph();
    const Abs num = m.one(component(fraction(glyph("x"), glyph("y")))).height();
    const Abs den = m.one(glyph("y")).height();
    const ir::MathItem item = component(std::move(p));
    m.lay(item);
    ASSERT_TRUE(g->vertical_stretch.relative_to);
    EXPECT_NEAR(*g->vertical_stretch.relative_to,
                (num + den).to_raw() + m.c().skewed_fraction_vertical_gap.get() * Abs::pt(10).to_raw(), 1e-6);
}

// ---- radicals --------------------------------------------------------------------------------

// The overline's gap above the radicand: radicalDisplayStyleVerticalGap
// when the sign is in display size, else radicalVerticalGap; never less.
TEST(MathRadical, DisplayGap) {
    Math m;
    inline_test::Styled display{10, "latin modern math"};
    display.push(ml::math::equation::math_size_property(MathSize::Display));
    for (const bool is_display : {true, false}) {
        const mm::FrameFragment out =
            m.lay(component(radical(glyph("x"), std::nullopt, is_display ? &display.chain : nullptr)));
        const auto s = shapes(out.frame);
        ASSERT_EQ(s.size(), 1u);
        const auto kids = runs(out.frame);
        const double t = Math::pt(m.c().radical_rule_thickness);
        const double top = kids.back().y.to_pt() - m.one(glyph("x")).ascent().to_pt();
        const double gap = top - (s[0].first.y.to_pt() + t / 2);
        const double min =
            Math::pt(is_display ? m.c().radical_display_style_vertical_gap : m.c().radical_vertical_gap);
        EXPECT_GE(gap + kEps, min) << is_display;
        EXPECT_NEAR(s[0].second->stroke->thickness.to_pt(), t, kEps);
    }
}

// A sign taller than radicand, rule and gap shares its excess above and
// below: the radicand sits in the middle of the sign below the rule.
TEST(MathRadical, SharedGap) {
    Math m;
    const mm::FrameFragment out = m.lay(component(radical(glyph("."))));
    const auto kids = runs(out.frame);
    ASSERT_EQ(kids.size(), 2u);
    const auto s = shapes(out.frame);
    ASSERT_EQ(s.size(), 1u);
    const double t = Math::pt(m.c().radical_rule_thickness);
    const mm::MathFragment dot = m.one(glyph("."));
    const double above = kids[1].y.to_pt() - dot.ascent().to_pt() - (s[0].first.y.to_pt() + t / 2);
    // The sign reaches the frame's bottom.
    const double below = out.frame.height().to_pt() - (kids[1].y.to_pt() + dot.descent().to_pt());
    // The configured gap stays above; the excess is split evenly.
    const double gap = Math::pt(m.c().radical_vertical_gap);
    ASSERT_GT(above, gap);
    EXPECT_NEAR(above - gap, below, kEps);
}

// An index narrower than the two kerns: the sign stays at 0 and the index
// moves right; a wide index pushes the sign right.
TEST(MathRadical, NegativeOffsetAndWideIndex) {
    Math m;
    const double before = Math::pt(m.c().radical_kern_before_degree);
    const double after = Math::pt(m.c().radical_kern_after_degree);
    ASSERT_LT(before + after, 0);
    const mm::FrameFragment narrow = m.lay(component(radical(glyph("x"), group({}))));
    const auto n = runs(narrow.frame);
    ASSERT_EQ(n.size(), 2u);  // the empty index has no run
    EXPECT_NEAR(n[0].x.to_pt(), 0, kEps);
    EXPECT_NEAR(narrow.frame.width().to_pt(),
                m.one(glyph("\u221A")).width().to_pt() + m.one(glyph("x")).width().to_pt(), 0.5);

    const mm::MathFragment index = m.one(glyph("abcdef"));
    const mm::FrameFragment wide = m.lay(component(radical(glyph("x"), glyph("abcdef"))));
    const auto w = runs(wide.frame);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(w[1].x.to_pt(), before + index.width().to_pt() + after, kEps);
    EXPECT_NEAR(w[0].x.to_pt(), before, kEps);
}

// With a text stroke the overline is a filled rectangle stroked on its top,
// right and bottom sides only.
TEST(MathRadical, StrokedOverline) {
    Math m;
    inline_test::Styled stroked{10, "latin modern math"};
    stroke(stroked, 0.3);
    const mm::FrameFragment out = m.lay(component(radical(glyph("x"))), &stroked.chain);
    const auto s = shapes(out.frame);
    ASSERT_EQ(s.size(), 2u);  // the fill, then the outline of the stroke
    EXPECT_TRUE(s[0].second->fill.has_value());
    const double t = Math::pt(m.c().radical_rule_thickness);
    const auto fill_box = s[0].second->geometry.bbox();
    EXPECT_NEAR((fill_box.max.y - fill_box.min.y).to_pt(), t, kEps);
    // Top, right and bottom reach half the stroke beyond the band; the left
    // side, where the sign meets the rule, has none.
    const auto box = s[1].second->geometry.bbox(s[1].second->stroke ? &*s[1].second->stroke : nullptr);
    EXPECT_NEAR(box.min.x.to_pt(), fill_box.min.x.to_pt(), 1e-3);
    EXPECT_NEAR(box.max.x.to_pt(), fill_box.max.x.to_pt() + 0.15, 1e-3);
    EXPECT_NEAR((box.max.y - box.min.y).to_pt(), t + 0.3, 1e-3);
}

// ---- fences ----------------------------------------------------------------------------------

// The balanced measure: twice the greater reach from the axis.
TEST(MathFence, BalancedMeasure) {
    Math m;
    const mm::MathFragment x = m.one(glyph("\u2211"));
    const double axis = Math::pt(m.c().axis_height);
    EXPECT_NEAR(mm::fragment_fence_measure(x, true, m.ctx, m.st.chain).to_pt(),
                2 * std::max(x.ascent().to_pt() - axis, x.descent().to_pt() + axis), kEps);
    EXPECT_NEAR(mm::fragment_fence_measure(x, false, m.ctx, m.st.chain).to_pt(), x.height().to_pt(), kEps);
    EXPECT_EQ(mm::fragment_fence_measure(mm::SpaceFragment{Abs::pt(3)}, true, m.ctx, m.st.chain),
              Abs::zero());
}

// Both delimiters and the middle one get the body's measure; an empty body
// keeps the delimiters' own size.
TEST(MathFence, MiddleDelimitersAtTheMeasure) {
    Math m;
    std::vector<ir::MathItem> items;
    items.push_back(component(fraction(glyph("x"), component(fraction(glyph("y"), glyph("z"))))));
    items.push_back(middle());
    items.push_back(glyph("x"));
    auto p = fence(group(std::move(items)));
    const ir::GlyphItem* mid = std::get<ir::MathItem>(p->body).get_if<ir::GroupPayload>()->items[1].glyph();
    const ir::GlyphItem* open = p->open->glyph();
    const ir::GlyphItem* close = p->close->glyph();
    const ir::MathItem item = component(std::move(p));
    auto r = m.ctx.layout_into_fragments(item, m.st.chain);
    ASSERT_TRUE(r.is_ok());
    const auto& frags = r.value();
    ASSERT_EQ(frags.size(), 5u);
    const double measure = mm::fragment_fence_measure(frags[1], true, m.ctx, m.st.chain).to_raw();
    ASSERT_TRUE(open->vertical_stretch.relative_to && close->vertical_stretch.relative_to &&
                mid->vertical_stretch.relative_to);
    EXPECT_NEAR(*open->vertical_stretch.relative_to, measure, 1e-6);
    EXPECT_NEAR(*mid->vertical_stretch.relative_to, measure, 1e-6);
    // Equal heights, centred on the axis, with the bar as tall as the sides.
    EXPECT_NEAR(frags[0].height().to_pt(), frags[4].height().to_pt(), kEps);
    EXPECT_NEAR(frags[2].height().to_pt(), frags[0].height().to_pt(), 0.5);
    EXPECT_GT(frags[0].height().to_pt(), m.one(glyph("(")).height().to_pt());

    auto empty = fence(group({}));
    auto e = m.ctx.layout_into_fragments(component(std::move(empty)), m.st.chain);
    ASSERT_TRUE(e.is_ok());
    ASSERT_EQ(e.value().size(), 2u);
    EXPECT_NEAR(e.value()[0].height().to_pt(), m.one(glyph("(")).height().to_pt(), kEps);
}

// The fences of a shared body measure its parts once, together, and keep
// the fragments of that pass: each part is laid out once.
TEST(MathFence, SharedBodyMeasuredOnce) {
    Math m;
    std::vector<ir::MathItem> parts;
    parts.push_back(glyph("x"));
    parts.push_back(component(fraction(glyph("x"), component(fraction(glyph("y"), glyph("z"))))));
    parts.push_back(glyph("y"));
    ir::SharedItemRef shared = ir::SharedItemRef::make(std::move(parts), &m.st.chain);
    std::vector<ir::MathItem> row;
    for (std::size_t i = 0; i < 3; ++i)
        row.push_back(component(fence(ir::SharedBody{shared, i}, i == 0, i == 2)));
    const std::uint64_t before = mm::fence_body_layouts();
    auto r = m.ctx.layout_into_fragments(group(std::move(row)), m.st.chain);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(mm::fence_body_layouts() - before, 3u);
    ASSERT_TRUE(shared.get().measure);
    const auto& frags = r.value();
    ASSERT_EQ(frags.size(), 5u);  // (, x, frac, y, )
    EXPECT_NEAR(frags[0].height().to_pt(), frags[4].height().to_pt(), kEps);
    EXPECT_GT(frags[4].height().to_pt(), m.one(glyph(")")).height().to_pt());
}

// 28 groups nested with a middle delimiter each: every body is laid out
// once (the middle delimiters alone again), not 2^28 times.
TEST(MathFence, NestedMiddlesLayEachBodyOutOnce) {
    Math m;
    const ir::MathItem inner = nested_middles(28);
    const std::uint64_t before = mm::fence_body_layouts();
    auto r = m.ctx.layout_into_fragments(inner, m.st.chain);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(mm::fence_body_layouts() - before, 28u);
}

}  // namespace
