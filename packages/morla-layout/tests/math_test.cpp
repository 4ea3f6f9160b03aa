// Math layout's pieces: glyph fragments and their metrics, the stretch
// decision, runs and rows, and the cut of inline equations into items.
#include "morla_library/text/font/math.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inline_test_support.hpp"
#include "math/equation.hpp"
#include "math/fragment/glyph.hpp"
#include "math/run.hpp"
#include "math/scripts.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/span.hpp"
#include "sfnt_builder.hpp"

namespace {

namespace ml = morla_library;
namespace mm = morla_layout::math;
using ml::layout::Abs;
using ml::layout::Size;
using ml::layout::frame::Frame;
using morla_syntax::MathClass;

// ---- a crafted math font -------------------------------------------------------------------

using sfnt_test::rect;

// Glyph i (1..9) is 400 units wide with ink from -50 i to 100 i; glyph 10
// has no outline.
std::vector<sfnt_test::GlyphBox> crafted_glyphs() {
    std::vector<sfnt_test::GlyphBox> g = {rect(0, 0, 500, 700, 500)};
    for (int i = 1; i < 10; ++i)
        g.push_back(rect(10, std::int16_t(-50 * i), 400, std::int16_t(100 * i), 500));
    g.push_back(sfnt_test::GlyphBox{true, 0, 0, 0, 0, 250});
    return g;
}

ml::text::font::Font crafted_font() {
    sfnt_test::MathGlyphInfo info;
    info.italics = {{1, 100}, {2, 100}};
    info.accents = {{4, 123}};
    info.extended = {2};
    sfnt_test::MathKernEntry k{3, {}};
    // Stored top right, top left, bottom right, bottom left.
    k.corners[0] = sfnt_test::MathKernTable{{100, 300}, {-10, -20, -30}};
    k.corners[1] = sfnt_test::MathKernTable{{}, {77}};
    info.kerns = {k};
    sfnt_test::MathVariants v;
    v.min_connector_overlap = 20;
    v.vertical = {{5, {{5, 700}, {6, 900}}, false, 0, {}}};
    v.horizontal = {{5, {{5, 500}}, false, 0, {}}, {7, {{7, 500}}, false, 0, {}}};
    sfnt_test::TestFont f;
    f.glyphs = crafted_glyphs();
    sfnt_test::Tables t = sfnt_test::font_tables(f);
    t["MATH"] = sfnt_test::math_table(sfnt_test::math_constants(), sfnt_test::math_glyph_info(info),
                                      sfnt_test::math_variants(v));
    auto data = ml::text::font::FontData::make(ml::foundations::bytes::Bytes(sfnt_test::font_file({t})), 0);
    if (!data) std::abort();
    return ml::text::font::font_instance(*data, {});
}

// A fragment of one glyph at 10 pt, its advance the font's.
mm::GlyphFragment crafted_glyph(std::uint16_t id, MathClass cls = MathClass::Normal) {
    const ml::text::font::Font font = crafted_font();
    ml::layout::frame::Glyph g;
    g.id = id;
    g.x_advance = ml::layout::Em(font.glyph_advance(id) / font.units_per_em());
    mm::GlyphFragment f{.item = {font, Abs::pt(10), {}, {}, {}, {}, morla_utils::CompactStr("x"), {g}}};
    f.class_ = cls;
    mm::update_metrics(f);
    return f;
}

TEST(MathGlyph, ItalicCorrectionWidensTheAdvanceUnlessExtended) {
    // 100 units of correction in a 1000-unit font at 10 pt: 1 pt.
    const mm::GlyphFragment plain = crafted_glyph(1);
    EXPECT_NEAR(plain.italics_correction.to_pt(), 1.0, 1e-9);
    EXPECT_NEAR(plain.item.glyphs.front().x_advance.get(), 0.6, 1e-9);
    EXPECT_NEAR(plain.size.x.to_pt(), 6.0, 1e-9);
    EXPECT_NEAR(plain.accent_attach[0].to_pt(), (5.0 + 1.0) / 2, 1e-9);
    EXPECT_NEAR(plain.accent_attach[1].to_pt(), (5.0 - 1.0) / 2, 1e-9);
    EXPECT_FALSE(plain.extended_shape);
    // Listed as an extended shape: the advance stays, the correction is kept.
    const mm::GlyphFragment extended = crafted_glyph(2);
    EXPECT_TRUE(extended.extended_shape);
    EXPECT_NEAR(extended.size.x.to_pt(), 5.0, 1e-9);
    EXPECT_NEAR(extended.italics_correction.to_pt(), 1.0, 1e-9);
    // A top accent attachment of its own; the ink's box gives the height.
    const mm::GlyphFragment accent = crafted_glyph(4);
    EXPECT_NEAR(accent.accent_attach[0].to_pt(), 1.23, 1e-9);
    EXPECT_NEAR(accent.ascent().to_pt(), 4.0, 1e-9);
    EXPECT_NEAR(accent.descent().to_pt(), 2.0, 1e-9);
    // No outline: no height.
    const mm::GlyphFragment blank = crafted_glyph(10);
    EXPECT_EQ(blank.size.y, Abs::zero());
    EXPECT_EQ(blank.ascent(), Abs::zero());
}

TEST(MathGlyph, KernsByCornerAndHeight) {
    const mm::MathFragment f(crafted_glyph(3));
    using mm::Corner;
    struct Case {
        Corner corner;
        double height_pt;
        double kern_pt;
    };
    // Heights 100 and 300 units are 1 and 3 pt at 10 pt.
    const Case cases[] = {
        {Corner::TopRight, 0.5, -0.1}, {Corner::TopRight, 1.0, -0.1}, {Corner::TopRight, 2.0, -0.2},
        {Corner::TopRight, 9.0, -0.3}, {Corner::TopLeft, 5.0, 0.77},  {Corner::BottomLeft, 1.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(f.kern_at_height(c.corner, Abs::pt(c.height_pt)).to_pt(), c.kern_pt, 1e-9)
            << static_cast<int>(c.corner) << " at " << c.height_pt;
    EXPECT_EQ(mm::MathFragment(mm::SpaceFragment{Abs::pt(3)}).kern_at_height(Corner::TopRight, Abs::pt(1)),
              Abs::zero());
}

// The kern of a script takes the larger sum of the two correction heights.
// Glyph 3's top right kerns -0.1 pt up to 1 pt, -0.2 pt up to 3 pt; it is
// 3 pt tall, a script of glyph 1 reaches 0.5 pt down.
TEST(MathScripts, KernTakesTheLargerSum) {
    const mm::MathFragment base(crafted_glyph(3));
    const mm::MathFragment script(crafted_glyph(1));
    using mm::Corner;
    struct Case {
        double shift_pt;
        double kern_pt;
    };
    // Shift 0.8: at the base 2.2 pt (-0.2), at the script 0.3 pt (-0.1), so
    // the second height wins; shift 2.5: the first (0.5 pt) does.
    const Case cases[] = {{0.8, -0.1}, {2.5, -0.1}, {1.6, -0.2}};
    for (const Case& c : cases)
        EXPECT_NEAR(mm::attachment_kern(base, script, Abs::pt(c.shift_pt), Corner::TopRight).to_pt(),
                    c.kern_pt, 1e-9)
            << c.shift_pt;
    // The script's own kern at the opposite corner adds in: glyph 3 as the
    // script of glyph 1 at the bottom right sees its top left 0.77 pt.
    EXPECT_NEAR(mm::attachment_kern(script, base, Abs::pt(1), Corner::BottomRight).to_pt(), 0.77, 1e-9);
}

// The fixed classes of characters and the one of Unicode's data.
TEST(MathGlyph, FixedClasses) {
    inline_test::TestEngine te;
    const inline_test::Styled st(10, "latin modern math");
    struct Case {
        char32_t c;
        MathClass cls;
    };
    const Case cases[] = {{U':', MathClass::Relation}, {U'/', MathClass::Normal},
                          {U'.', MathClass::Normal},   {U'\u23B0', MathClass::Opening},
                          {U'+', MathClass::Vary},     {U'\u2211', MathClass::Large}};
    for (const Case& k : cases) {
        auto g = mm::glyph_from_char(te.engine, st.chain, k.c, morla_syntax::Span());
        ASSERT_TRUE(g) << static_cast<std::uint32_t>(k.c);
        EXPECT_EQ(g->class_, k.cls) << static_cast<std::uint32_t>(k.c);
    }
}

// On Latin Modern Math: an italic letter's correction widens it (the
// integral is an extended shape and keeps its advance), and a glyph without
// a top accent attachment takes the middle of advance plus correction: for
// the integral (665 + 332) / 2 units, not half the advance.
TEST(MathGlyph, LatinModernItalicCorrections) {
    inline_test::TestEngine te;
    const inline_test::Styled st(10, "latin modern math");
    for (char32_t c : {U'\U0001D453', U'\u222B'}) {  // italic f, integral
        auto g = mm::glyph_from_char(te.engine, st.chain, c, morla_syntax::Span());
        ASSERT_TRUE(g);
        const auto& font = g->item.font();
        const std::uint16_t id = g->first_id();
        const auto ic = font.math_table().italic_correction(id);
        ASSERT_TRUE(ic) << static_cast<std::uint32_t>(c) << " " << font.info().family << " " << id;
        const double s = 10.0 / font.units_per_em();
        EXPECT_NEAR(g->italics_correction.to_pt(), *ic * s, 1e-6);
        const double w0 = font.glyph_advance(id) * s;
        const bool extended = font.math_table().is_extended_shape(id);
        EXPECT_EQ(g->extended_shape, extended);
        EXPECT_NEAR(g->size.x.to_pt(), w0 + (extended ? 0 : *ic * s), 1e-6);
        if (!font.math_table().top_accent_attachment(id))
            EXPECT_NEAR(g->accent_attach[0].to_pt(), (w0 + *ic * s) / 2, 1e-6);
    }
}

// ---- the stretch decision -----------------------------------------------------------------

mm::StretchRequest single(double ratio, double abs_pt = 0, double short_fall = 0) {
    mm::StretchRequest r;
    r.state = mm::StretchRequest::State::Single;
    r.target = r.accumulated = {ratio, Abs::pt(abs_pt).to_raw()};
    r.short_fall = short_fall;
    return r;
}

TEST(MathGlyph, StretchDecisions) {
    using K = mm::StretchDecision::Kind;
    const mm::StretchRequest none;
    // Glyph 5 has constructions on both axes, 6 on none; 7 horizontally.
    const mm::GlyphFragment both = crafted_glyph(5);
    const mm::GlyphFragment bare = crafted_glyph(6);
    const mm::GlyphFragment wide = crafted_glyph(7);
    EXPECT_EQ(mm::math_glyph_stretch_axis(both, none, none).kind, K::None);
    EXPECT_EQ(mm::math_glyph_stretch_axis(both, single(1), single(1)).kind, K::Both);
    const mm::StretchDecision v = mm::math_glyph_stretch_axis(both, none, single(2));
    EXPECT_EQ(v.kind, K::Stretch);
    EXPECT_TRUE(v.vertical);
    EXPECT_NEAR(v.target.to_pt(), 2 * both.size.y.to_pt(), 1e-9);
    // Without a construction: large enough is nothing, too small impossible.
    EXPECT_EQ(mm::math_glyph_stretch_axis(bare, none, single(1)).kind, K::None);
    EXPECT_EQ(mm::math_glyph_stretch_axis(bare, none, single(2)).kind, K::Impossible);
    EXPECT_EQ(mm::math_glyph_stretch_axis(bare, none, single(1.2, 0, 0.5)).kind, K::None);
    const mm::StretchDecision h = mm::math_glyph_stretch_axis(wide, single(1, 3), single(2));
    EXPECT_EQ(h.kind, K::Stretch);
    EXPECT_FALSE(h.vertical);
    EXPECT_NEAR(h.target.to_pt(), wide.size.x.to_pt() + 3, 1e-9);
    // A base measures from itself.
    mm::StretchRequest based = single(1, 2);
    based.relative_to = Abs::pt(20).to_raw();
    EXPECT_NEAR(mm::math_glyph_stretch_axis(both, none, based).target.to_pt(), 22, 1e-9);
    // A composed request over the inner one: the ratios multiply.
    mm::StretchRequest composed = single(2, 1);
    composed.state = mm::StretchRequest::State::Composed;
    composed.accumulated = {1.5, Abs::pt(2).to_raw()};
    EXPECT_NEAR(mm::math_glyph_stretch_axis(both, none, composed).target.to_pt(),
                3 * both.size.y.to_pt() + 2 * 2 + 1, 1e-9);
}

// ---- construction ---------------------------------------------------------------------------

// A crafted face: A is glyph 6, which has an alternate per
// script level (ssty 1: glyph 9, ssty 2: glyph 8); B is glyph 5, with
// constructions on both axes. Glyphs 6 and 9 grow vertically, 8 does not.
ml::text::font::FontData crafted_math_face() {
    sfnt_test::MathVariants v;
    v.vertical = {{5, {{5, 700}}, false, 0, {}},
                  {6, {{6, 900}, {7, 1900}}, false, 0, {}},
                  {9, {{9, 1350}, {4, 2000}}, false, 0, {}}};
    v.horizontal = {{5, {{5, 500}}, false, 0, {}}};
    sfnt_test::TestFont f;
    f.family = u"Crafted Math";
    f.glyphs = crafted_glyphs();
    f.segments = {{0x41, 0x41, 6}, {0x42, 0x42, 5}};
    sfnt_test::Tables t = sfnt_test::font_tables(f);
    t["MATH"] = sfnt_test::math_table(sfnt_test::math_constants(), sfnt_test::math_glyph_info({}),
                                      sfnt_test::math_variants(v));
    t["GSUB"] = sfnt_test::gsub_table({{"ssty", {{6, {9, 8}}}}});
    auto data = ml::text::font::FontData::make(ml::foundations::bytes::Bytes(sfnt_test::font_file({t})), 0);
    if (!data) std::abort();
    return *data;
}

struct CraftedEngine {
    inline_test::TestWorld world{{crafted_math_face()}};
    ml::diag::Sink sink;
    ml::engine::Engine engine;
    CraftedEngine() {
        engine.world = &world;
        engine.sink = &sink;
    }
};

// Script-level forms are tried from the highest below the requested one:
// at ssty 2 the glyph cannot grow, its ssty 1 form can (and its plain form
// could too, but comes later).
TEST(GlyphStretch, ScriptFormsTriedInOrder) {
    CraftedEngine ce;
    inline_test::Styled st(10, "crafted math");
    ml::text::FontFeatures ssty;
    ssty.push_back({ml::text::font::font_tag("ssty"), 2});
    ml::text::text_set_features_property(st.styles, ssty);
    st.chain = ml::foundations::styles::StyleChain(st.styles, nullptr);
    const mm::StretchRequest none;
    const auto g = mm::construct_glyph(ce.engine, "A", none, single(2), st.chain, morla_syntax::Span(),
                                       MathClass::Normal, ml::math::equation::MathSize::Script);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->first_id(), 4);  // glyph 9's variant, not glyph 6's (7)
    // Without the feature the plain glyph grows by its own construction.
    const inline_test::Styled plain(10, "crafted math");
    const auto p = mm::construct_glyph(ce.engine, "A", none, single(2), plain.chain, morla_syntax::Span(),
                                       MathClass::Normal, ml::math::equation::MathSize::Text);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->first_id(), 7);
}

// Constructions on both axes: the glyph stays and one warning is given per
// place, however often it is built.
TEST(GlyphStretch, BothConstructionsWarnOnce) {
    CraftedEngine ce;
    const inline_test::Styled st(10, "crafted math");
    const morla_syntax::Span span = morla_syntax::span::span_from_number(morla_syntax::path::PathId(1), 7);
    for (int i = 0; i < 3; ++i) {
        const auto g = mm::construct_glyph(ce.engine, "B", single(2), single(2), st.chain, span,
                                           MathClass::Normal, ml::math::equation::MathSize::Text);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->first_id(), 5);
    }
    const auto warnings = ml::diag::sink_into_warnings(std::move(ce.sink));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message.view(), "glyph has both vertical and horizontal constructions");
}

// A vertical request centres the glyph on the axis, also when it is large
// enough already.
TEST(GlyphStretch, VerticalRequestCentresOnTheAxis) {
    CraftedEngine ce;
    const inline_test::Styled st(10, "crafted math");
    const mm::StretchRequest none;
    const auto g = mm::construct_glyph(ce.engine, "A", none, single(0.5), st.chain, morla_syntax::Span(),
                                       MathClass::Normal, ml::math::equation::MathSize::Text);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->first_id(), 6);
    const double axis = g->item.font().math().axis_height.get() * 10;
    EXPECT_NEAR(g->baseline->to_pt(), (g->size.y.to_pt() + 2 * axis) / 2, 1e-9);
    EXPECT_NEAR((*g->baseline + g->align).to_pt(), 6.0, 1e-9);  // the ink stays: 600 units above
}

// A display integral stretched to 300 %: the target is three times
// displayOperatorMinHeight, but Latin Modern Math's integral has two sizes
// and no assembly, so it stops at its display size, as at 100 %.
TEST(GlyphStretch, DisplayIntegralStopsAtTheFontsLargestSize) {
    inline_test::TestEngine te;
    const inline_test::Styled st(10, "latin modern math");
    const mm::StretchRequest none;
    mm::StretchRequest composed = single(3);
    composed.state = mm::StretchRequest::State::Composed;
    composed.accumulated = {1, 0};
    std::vector<std::uint16_t> ids;
    for (const mm::StretchRequest& r : {single(1), composed}) {
        const auto g = mm::construct_glyph(te.engine, "\u222B", none, r, st.chain, morla_syntax::Span(),
                                           MathClass::Large, ml::math::equation::MathSize::Display);
        ASSERT_TRUE(g);
        ids.push_back(g->first_id());
    }
    auto base = mm::glyph_from_char(te.engine, st.chain, U'\u222B', morla_syntax::Span());
    ASSERT_TRUE(base);
    base->math_size = ml::math::equation::MathSize::Display;
    const double min_height = base->item.font().math().display_operator_min_height.get() * 10;
    EXPECT_NEAR(mm::math_glyph_stretch_axis(*base, none, composed).target.to_pt(), 3 * min_height, 1e-9);
    const auto c = base->item.font().math_table().construction(base->first_id(), true);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->assembly);
    EXPECT_EQ(ids[0], c->variants.back().glyph);
    EXPECT_EQ(ids[1], c->variants.back().glyph);
}

// ---- runs ---------------------------------------------------------------------------------

// A frame fragment of a given width, ascent and descent (pt) and class.
mm::MathFragment frag(double w, double a, double d, MathClass cls) {
    Frame f = Frame::soft(Size{Abs::pt(w), Abs::pt(a + d)});
    f.set_baseline(Abs::pt(a));
    mm::FrameFragment ff;
    ff.frame = std::move(f);
    ff.class_ = cls;
    return mm::MathFragment(std::move(ff));
}

TEST(MathRun, LineFrameOnACommonBaseline) {
    std::vector<mm::MathFragment> run;
    run.push_back(frag(3, 5, 1, MathClass::Normal));
    run.push_back(mm::SpaceFragment{Abs::pt(2)});
    run.push_back(frag(4, 2, 3, MathClass::Normal));
    run.push_back(
        mm::TagFragment{ml::introspection::tag::Tag::start(ml::introspection::location::Location({1, 2}))});
    const Frame line = mm::into_line_frame(std::move(run));
    EXPECT_NEAR(line.width().to_pt(), 9, 1e-9);
    EXPECT_NEAR(line.height().to_pt(), 8, 1e-9);
    EXPECT_NEAR(line.baseline()->to_pt(), 5, 1e-9);
    // Only tags: nothing wide or high.
    std::vector<mm::MathFragment> tags;
    tags.push_back(
        mm::TagFragment{ml::introspection::tag::Tag::start(ml::introspection::location::Location({1, 2}))});
    const Frame empty = mm::into_line_frame(std::move(tags));
    EXPECT_EQ(empty.size(), Size::zero());
}

TEST(MathRun, CellsAlignAtTheirPoints) {
    const mm::AlignmentPoints points = mm::alignment_points({Abs::pt(10), Abs::pt(6)});
    ASSERT_EQ(points.points.size(), 2u);
    EXPECT_NEAR(points.points[0].to_pt(), 10, 1e-9);
    EXPECT_NEAR(points.width.to_pt(), 16, 1e-9);
    EXPECT_TRUE(mm::alignment_points({Abs::pt(7)}).points.empty());
    // A right cell of 4 pt ends at the first point, the next starts there.
    std::vector<mm::MathRun> cells(2);
    cells[0].push_back(frag(4, 1, 0, MathClass::Normal));
    cells[1].push_back(frag(5, 1, 0, MathClass::Relation));
    const Frame line = mm::into_line_frame(std::move(cells), &points, mm::LeftRightAlternator::Right);
    ASSERT_EQ(line.entries().size(), 0u);  // empty soft children leave no items
    EXPECT_NEAR(line.width().to_pt(), 15, 1e-9);
}

TEST(MathRun, RowsBuildIntoOneFrame) {
    mm::EquationRows rows;
    Frame a = Frame::soft(Size{Abs::pt(10), Abs::pt(5)});
    a.set_baseline(Abs::pt(4));
    rows.rows.emplace_back(std::move(a), ml::layout::Point{});
    rows.rows.emplace_back(Frame::soft(Size{Abs::pt(8), Abs::pt(5)}),
                           ml::layout::Point{Abs::zero(), Abs::pt(7)});
    rows.size = Size{Abs::pt(10), Abs::pt(12)};
    mm::EquationRows copy = rows;
    const Frame with = std::move(rows).build_frame(true);
    EXPECT_NEAR(with.baseline()->to_pt(), 4, 1e-9);
    const Frame without = std::move(copy).build_frame(false);
    EXPECT_FALSE(without.baseline());
    EXPECT_EQ(without.size(), (Size{Abs::pt(10), Abs::pt(12)}));
}

// ---- inline items -----------------------------------------------------------------------------

// One letter per class: a alphabetic, + binary, = relation, ) closing,
// _ a space of 2 pt.
std::vector<mm::MathFragment> run_of(std::string_view s) {
    std::vector<mm::MathFragment> out;
    for (char c : s) {
        switch (c) {
            case 'a':
                out.push_back(frag(5, 4, 1, MathClass::Alphabetic));
                break;
            case '+':
                out.push_back(frag(6, 3, 0, MathClass::Binary));
                break;
            case '=':
                out.push_back(frag(6, 2, 0, MathClass::Relation));
                break;
            case ')':
                out.push_back(frag(3, 5, 2, MathClass::Closing));
                break;
            case '_':
                out.push_back(mm::SpaceFragment{Abs::pt(2)});
                break;
        }
    }
    return out;
}

// The items as text: F<width> for a frame, S<width> for a weak space.
std::string items_of(std::string_view run) {
    std::string out;
    for (const auto& item : mm::math_fragments_into_inline_items(run_of(run))) {
        if (const auto* f = std::get_if<Frame>(&item)) {
            out += "F" + std::to_string(static_cast<int>(std::lround(f->width().to_pt())));
        } else {
            const auto& s = std::get<morla_layout::inline_layout::AbsoluteItem>(item);
            EXPECT_TRUE(s.weak);
            out += "S" + std::to_string(static_cast<int>(std::lround(s.amount.to_pt())));
        }
        out += " ";
    }
    return out;
}

TEST(MathInlineItems, CutsAfterBinaryAndRelation) {
    struct Case {
        std::string_view run;
        std::string_view items;
    };
    const Case cases[] = {
        {"a+a=a", "F11 S0 F11 S0 F5 "},
        {"a+)", "F14 "},         // never before a closing delimiter
        {"a==a", "F17 S0 F5 "},  // two relations: after the second only
        {"a=)a", "F19 "},
        {"a+", "F11 "},          // the end of the run: no space after it
        {"a+_a", "F11 S2 F5 "},  // a space after a cut is the break
        {"a_a", "F12 "},         // elsewhere it is in the frame
        {"a+__a", "F11 S2 S2 F5 "},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(items_of(c.run), c.items) << c.run;
}

TEST(MathInlineItems, FramesSitOnTheTallestAscent) {
    auto items = mm::math_fragments_into_inline_items(run_of("a+)"));
    ASSERT_EQ(items.size(), 1u);
    const Frame& f = std::get<Frame>(items.front());
    EXPECT_NEAR(f.baseline()->to_pt(), 5, 1e-9);
    EXPECT_NEAR(f.height().to_pt(), 7, 1e-9);
}

}  // namespace
