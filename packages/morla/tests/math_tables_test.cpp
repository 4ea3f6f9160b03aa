// Math tables, accents, lines over and under and cancel lines through whole
// compiles: where cells, marks, rules and lines land in the frames.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_utils/stack.hpp"
#include "sfnt_builder.hpp"

namespace {

using namespace compile_test;
using lib::layout::Point;
using lib::layout::frame::ShapeItem;
using lib::layout::frame::Transform;
namespace vis = lib::visualize;

// What a page holds, with positions on the page in points (transforms of
// groups are recorded, not applied).
struct Placed {
    double x, y;
};
struct Shape : Placed {
    const ShapeItem* item;
};
struct Group : Placed {
    const GroupItem* item;
};
struct RunAt : Placed {
    const TextItem* item;
};
struct Items {
    std::vector<Shape> shapes;
    std::vector<Group> groups;
    std::vector<RunAt> runs;

    const RunAt& run(std::string_view text, std::size_t nth = 0) const {
        for (const RunAt& r : runs)
            if (r.item->text.view() == text && nth-- == 0) return r;
        ADD_FAILURE() << "no run " << text;
        return runs.front();
    }
    std::vector<const Group*> transformed() const {
        std::vector<const Group*> out;
        for (const Group& g : groups)
            if (!g.item->transform().is_identity()) out.push_back(&g);
        return out;
    }
};

void walk(const Frame& frame, double x, double y, Items& out) {
    for (const auto& e : frame.entries()) {
        const double ex = x + e.pos.x.to_pt(), ey = y + e.pos.y.to_pt();
        if (const auto* g = e.item.get_if<GroupItem>()) {
            out.groups.push_back({{ex, ey}, g});
            walk(g->frame, ex, ey, out);
        } else if (const auto* s = e.item.get_if<ShapeItem>()) {
            out.shapes.push_back({{ex, ey}, s});
        } else if (const auto* t = e.item.get_if<TextItem>()) {
            out.runs.push_back({{ex, ey}, t});
        }
    }
}

struct Laid2 {
    Items items;
    std::string error;
    std::optional<Outcome> outcome;

    double page_height() const { return outcome->doc.value().pages.front().frame.height().to_pt(); }
};

// Compiles in the embedded fonts (or `world`) and collects the first page.
Laid2 lay(const std::string& text, const lib::world::World* world = nullptr) {
    Laid2 out;
    if (world) {
        const morla_syntax::Source source = morla_test::main_source(text);
        diag::Sink sink;
        auto doc = morla::compile_document(*world, source, sink);
        out.outcome.emplace(Outcome{std::move(doc), diag::sink_into_warnings(std::move(sink))});
    } else {
        out.outcome.emplace(compile_source(text));
    }
    if (out.outcome->doc.is_err()) {
        out.error = out.outcome->doc.error().front().message.to_string();
        return out;
    }
    for (const auto& w : out.outcome->warnings)
        if (w.is_error()) out.error = w.message.to_string();
    walk(out.outcome->doc.value().pages.front().frame, 0, 0, out.items);
    return out;
}

double pt(lib::layout::Abs a) { return a.to_pt(); }

// The end point of a two-item line shape, relative to its start.
Point line_vector(const Shape& s) {
    const auto& items = s.item->shape.geometry.items;
    EXPECT_EQ(items.size(), 2u);
    const auto& from = std::get<vis::curve::Move>(items[0]).point;
    const auto& to = std::get<vis::curve::Line>(items[1]).point;
    return Point{to.x - from.x, to.y - from.y};
}

double run_width(const RunAt& r) {
    double em = 0;
    for (const auto& g : r.item->glyphs) em += g.x_advance.get();
    return em * pt(r.item->size());
}

const double k11 = 11.0;

// ---- cancel ---------------------------------------------------------------------------

TEST(MathCancel, DiagonalOfABody) {
    const Laid2 l = lay("$cancel(#box(width: 20pt, height: 10pt), length: #100%)$\n");
    ASSERT_EQ(l.error, "");
    const auto groups = l.items.transformed();
    ASSERT_EQ(groups.size(), 1u);
    const Transform& t = groups[0]->item->transform();
    // atan 2 from the vertical: the line runs from lower left to upper right.
    EXPECT_NEAR(t.sx.get(), 1 / std::sqrt(5.0), 1e-9);
    EXPECT_NEAR(t.ky.get(), 2 / std::sqrt(5.0), 1e-9);
    EXPECT_NEAR(t.kx.get(), -2 / std::sqrt(5.0), 1e-9);
    EXPECT_NEAR(t.sy.get(), 1 / std::sqrt(5.0), 1e-9);
    ASSERT_EQ(l.items.shapes.size(), 1u);
    const Shape& line = l.items.shapes[0];
    // Vertical before the turn, centred on the body's centre, as long as
    // the diagonal, 0.05 em thick.
    const Point v = line_vector(line);
    EXPECT_NEAR(pt(v.x), 0, 1e-9);
    EXPECT_NEAR(pt(v.y), -std::sqrt(500.0), 1e-9);
    EXPECT_NEAR(pt(std::get<vis::curve::Move>(line.item->shape.geometry.items[0]).point.y),
                std::sqrt(500.0) / 2, 1e-9);
    EXPECT_NEAR(pt(line.item->shape.stroke->thickness), 0.55, 1e-9);
    EXPECT_FALSE(line.item->shape.fill);
    const Group* body = nullptr;
    for (const Group& g : l.items.groups)
        if (std::abs(pt(g.item->frame.width()) - 20) < 1e-9 && g.item->transform().is_identity()) body = &g;
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(groups[0]->x - body->x, 10, 1e-9);
    EXPECT_NEAR(groups[0]->y - body->y, 5, 1e-9);
}

TEST(MathCancel, AnglesAndMirrors) {
    const double a0 = std::atan(2.0);
    struct Case {
        const char* args;
        std::vector<double> angles;  // of each line, from the vertical
    };
    const Case cases[] = {
        {"", {a0}},
        {", inverted: #true", {-a0}},
        {", cross: #true", {a0, -a0}},
        {", cross: #true, inverted: #true", {a0, -a0}},
        {", angle: #30deg", {M_PI / 6}},
        {", angle: #30deg, inverted: #true", {-M_PI / 6}},
        // The function gets the automatic angle.
        {", angle: #(a => a / 2)", {a0 / 2}},
        {", angle: #(a => 90deg - a)", {M_PI / 2 - a0}},
    };
    for (const Case& c : cases) {
        const Laid2 l = lay(std::string("$cancel(#box(width: 20pt, height: 10pt)") + c.args + ")$\n");
        ASSERT_EQ(l.error, "") << c.args;
        const auto groups = l.items.transformed();
        ASSERT_EQ(groups.size(), c.angles.size()) << c.args;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const Transform& t = groups[i]->item->transform();
            EXPECT_NEAR(t.sx.get(), std::cos(c.angles[i]), 1e-9) << c.args;
            EXPECT_NEAR(t.ky.get(), std::sin(c.angles[i]), 1e-9) << c.args;
            EXPECT_NEAR(t.kx.get(), -std::sin(c.angles[i]), 1e-9) << c.args;
            EXPECT_NEAR(t.sy.get(), std::cos(c.angles[i]), 1e-9) << c.args;
        }
    }
}

TEST(MathCancel, FlatBodiesAndLengths) {
    // No height: a horizontal line; neither side: along the vertical.
    // The default length reaches 0.3 em beyond the diagonal.
    const Laid2 flat = lay("$cancel(#box(width: 20pt, height: 0pt))$\n");
    ASSERT_EQ(flat.error, "");
    ASSERT_EQ(flat.items.transformed().size(), 1u);
    EXPECT_NEAR(flat.items.transformed()[0]->item->transform().ky.get(), 1, 1e-12);
    EXPECT_NEAR(pt(line_vector(flat.items.shapes[0]).y), -(20 + 0.3 * k11), 1e-9);
    const Laid2 none = lay("$cancel(#box(width: 0pt, height: 0pt), length: #(100% + 3pt))$\n");
    ASSERT_EQ(none.error, "");
    // The rotation by 0 is the identity: the group carries none.
    ASSERT_EQ(none.items.shapes.size(), 1u);
    EXPECT_NEAR(pt(line_vector(none.items.shapes[0]).y), -3, 1e-9);
    const Laid2 longer = lay("$cancel(#box(width: 30pt, height: 40pt), length: #(50% + 1pt))$\n");
    ASSERT_EQ(longer.error, "");
    EXPECT_NEAR(pt(line_vector(longer.items.shapes[0]).y), -26, 1e-9);
}

TEST(MathCancel, AngleFunctionMustGiveAnAngle) {
    const Laid2 l = lay("$cancel(x, angle: #(a => 1pt))$\n");
    EXPECT_EQ(l.error, "expected angle, found length");
    const Laid2 failing = lay("$cancel(x, angle: #(a => panic(\"no\")))$\n");
    EXPECT_EQ(failing.error, "panicked with: no");
}

// An infinite angle has no sine or cosine: the factors count 0 and the
// document still compiles to a valid page.
TEST(MathCancel, InfiniteAngleCountsZero) {
    const Laid2 l = lay("$cancel(x, angle: #(a => a * 1e308 * 1e308))$\n");
    ASSERT_EQ(l.error, "");
    ASSERT_EQ(l.items.groups.size() >= 1, true);
    bool found = false;
    for (const Group& g : l.items.groups) {
        const Transform& t = g.item->transform();
        if (t.sx.get() == 0 && t.ky.get() == 0 && t.kx.get() == 0 && t.sy.get() == 0) found = true;
    }
    EXPECT_TRUE(found);
}

// A cancelled letter takes scripts like the letter: its italic correction
// and text-like flag are kept.
TEST(MathCancel, KeepsTheMetricsOfItsBody) {
    const Laid2 plain = lay("$f^2$\n");
    const Laid2 cancelled = lay("$cancel(f)^2$\n");
    ASSERT_EQ(cancelled.error, "");
    const RunAt& f0 = plain.items.run("\U0001D453");
    const RunAt& f1 = cancelled.items.run("\U0001D453");
    EXPECT_NEAR(plain.items.run("2").x - f0.x, cancelled.items.run("2").x - f1.x, 1e-9);
    EXPECT_NEAR(plain.items.run("2").y - f0.y, cancelled.items.run("2").y - f1.y, 1e-9);
}

// ---- lines over and under ---------------------------------------------------------------

const lib::text::font::MathConstants& constants_of(const RunAt& r) { return r.item->font().math(); }

TEST(MathLine, BarsAtTheMathConstants) {
    // A box 5 pt wide with its baseline 1 pt above its bottom.
    const std::string box = "#box(width: 5pt, height: 4pt, baseline: 1pt)";
    const Laid2 over = lay("$x overline(" + box + ")$\n");
    const Laid2 under = lay("$x underline(" + box + ")$\n");
    ASSERT_EQ(over.error, "");
    ASSERT_EQ(under.error, "");
    const auto& c = constants_of(over.items.run("\U0001D465"));
    const double baseline = over.items.run("\U0001D465").y;
    ASSERT_EQ(over.items.shapes.size(), 1u);
    const Shape& o = over.items.shapes[0];
    const double t = c.overbar_rule_thickness.get() * k11;
    EXPECT_NEAR(pt(o.item->shape.stroke->thickness), t, 1e-9);
    EXPECT_EQ(o.item->shape.stroke->cap, vis::LineCap::Butt);
    EXPECT_NEAR(pt(line_vector(o).x), 5, 1e-9);
    // The rule's centre lies gap + t/2 above the body's top (3 pt above
    // the baseline).
    EXPECT_NEAR(baseline - o.y, 3 + c.overbar_vertical_gap.get() * k11 + t / 2, 1e-9);
    ASSERT_EQ(under.items.shapes.size(), 1u);
    const Shape& u = under.items.shapes[0];
    const double tu = c.underbar_rule_thickness.get() * k11;
    EXPECT_NEAR(pt(u.item->shape.stroke->thickness), tu, 1e-9);
    EXPECT_NEAR(u.y - under.items.run("\U0001D465").y, 1 + c.underbar_vertical_gap.get() * k11 + tu / 2,
                1e-9);
}

// The frame of an overline is taller by gap + thickness + extra room; its
// baseline moves down by as much. Measured as a display equation's height.
TEST(MathLine, FramesGrowByTheExtraHeight) {
    const std::string box = "#box(width: 5pt, height: 20pt, baseline: 10pt)";
    const Laid2 plain = lay("#set page(height: auto)\n$ " + box + " $\n");
    const Laid2 over = lay("#set page(height: auto)\n$ overline(" + box + ") $\n");
    const Laid2 under = lay("#set page(height: auto)\n$ underline(" + box + ") $\n");
    ASSERT_EQ(over.error, "");
    const lib::text::font::Font lm = [] {
        const auto& set = morla_kit::fonts::embedded_font_set();
        for (std::size_t i = 0; i < set->size(); ++i)
            if (set->book().info(i)->family == "Latin Modern Math")
                return lib::text::font::font_instance(*set->font(i), {});
        std::abort();
    }();
    const auto& c = lm.math();
    const double page = plain.page_height();
    EXPECT_NEAR(
        over.page_height() - page,
        (c.overbar_vertical_gap.get() + c.overbar_rule_thickness.get() + c.overbar_extra_ascender.get()) *
            k11,
        1e-6);
    EXPECT_NEAR(
        under.page_height() - page,
        (c.underbar_vertical_gap.get() + c.underbar_rule_thickness.get() + c.underbar_extra_ascender.get()) *
            k11,
        1e-6);
}

TEST(MathLine, UnderlineStopsShortOfTheItalicCorrection) {
    const Laid2 under = lay("$underline(f)$\n");
    const Laid2 over = lay("$overline(f)$\n");
    ASSERT_EQ(under.error, "");
    const RunAt& f = under.items.run("\U0001D453");
    const auto italic = f.item->font().math_table().italic_correction(f.item->glyphs.front().id);
    ASSERT_TRUE(italic && *italic > 0);
    const double i = *italic / f.item->font().units_per_em() * k11;
    EXPECT_NEAR(pt(line_vector(over.items.shapes[0]).x), run_width(f), 1e-9);
    EXPECT_NEAR(pt(line_vector(under.items.shapes[0]).x), run_width(f) - i, 1e-9);
}

// A stroked text draws the rule as a filled and stroked band.
TEST(MathLine, StrokedTextDrawsABand) {
    const Laid2 plain = lay("$overline(x)$\n");
    const Laid2 l = lay("#text(stroke: 0.5pt + red, fill: blue)[$overline(x)$]\n");
    ASSERT_EQ(l.error, "");
    ASSERT_EQ(l.items.shapes.size(), 1u);
    const Shape& s = l.items.shapes[0];
    const Shape& line = plain.items.shapes[0];
    const lib::layout::Abs t = line.item->shape.stroke->thickness;
    EXPECT_EQ(s.item->shape.geometry, vis::Curve::rect(lib::layout::Size{line_vector(line).x, t}));
    ASSERT_TRUE(s.item->shape.fill && s.item->shape.stroke);
    EXPECT_NEAR(pt(s.item->shape.stroke->thickness), 0.5, 1e-9);
    EXPECT_NEAR(s.y, line.y - pt(t) / 2, 1e-9);
    EXPECT_NEAR(s.x, line.x, 1e-9);
}

TEST(MathLine, EmptyBody) {
    const Laid2 l = lay("$overline(#[])$\n");
    ASSERT_EQ(l.error, "");
    ASSERT_EQ(l.items.shapes.size(), 1u);
    EXPECT_NEAR(pt(line_vector(l.items.shapes[0]).x), 0, 1e-12);
}

// ---- accents ---------------------------------------------------------------------------

double ascent_of(const RunAt& r) {
    const auto b = r.item->font().glyph_bounds(r.item->glyphs.front().id);
    return b->y_max / r.item->font().units_per_em() * pt(r.item->size());
}

TEST(MathAccent, MarksOnTheirBases) {
    // A hat at least as wide as the x less half an em stays as it is; the
    // frame is as wide as the x and keeps its metrics.
    const Laid2 plain = lay("$a x b f^2$\n");
    const Laid2 hat = lay("$a hat(x) b hat(f)^2$\n");
    ASSERT_EQ(hat.error, "");
    const double a0 = plain.items.run("\U0001D44E").x, a1 = hat.items.run("\U0001D44E").x;
    EXPECT_NEAR(hat.items.run("\U0001D44F").x - a1, plain.items.run("\U0001D44F").x - a0, 1e-9);
    EXPECT_NEAR(hat.items.run("2").x - hat.items.run("\U0001D453").x,
                plain.items.run("2").x - plain.items.run("\U0001D453").x, 1e-9);
    const RunAt& mark = hat.items.run("\u0302");
    const Laid2 tiny = lay("$hat(#box(width: 0.1pt))$\n");
    EXPECT_EQ(mark.item->glyphs.front().id, tiny.items.run("\u0302").item->glyphs.front().id);
    // Over seven letters it grows.
    const Laid2 wide = lay("$hat(x x x x x x x)$\n");
    EXPECT_NE(wide.items.run("\u0302").item->glyphs.front().id, mark.item->glyphs.front().id);
    // The size setting scales the width it grows to (it was lost before).
    const Laid2 scaled = lay("$accent(x, hat, size: #300%)$\n");
    EXPECT_GT(run_width(scaled.items.run("\u0302")), 1.5 * run_width(mark));
}

TEST(MathAccent, GapUsesTheLesserHeight) {
    // A base no taller than accentBaseHeight leaves the mark where it was
    // drawn; a taller one raises it by the difference.
    const Laid2 l = lay("$hat(x) hat(X)$\n");
    ASSERT_EQ(l.error, "");
    const RunAt& x = l.items.run("\U0001D465");
    const RunAt& big = l.items.run("\U0001D44B");
    const double base_height = x.item->font().math().accent_base_height.get() * k11;
    ASSERT_LT(ascent_of(x), base_height);
    ASSERT_GT(ascent_of(big), base_height);
    EXPECT_NEAR(l.items.run("\u0302", 0).y, x.y, 1e-9);
    EXPECT_NEAR(big.y - l.items.run("\u0302", 1).y, ascent_of(big) - base_height, 1e-9);
}

TEST(MathAccent, WidenAgainstOverhang) {
    const Laid2 plain = lay("$a x b$\n");
    const double ab = plain.items.run("\U0001D44F").x - plain.items.run("\U0001D44E").x;
    const double ax = plain.items.run("\U0001D465").x - plain.items.run("\U0001D44E").x;
    // A wide tilde overhangs: the frame keeps the base's width.
    const Laid2 tilde = lay("$a accent(x, tilde, size: #250%) b$\n");
    ASSERT_EQ(tilde.error, "");
    EXPECT_NEAR(tilde.items.run("\U0001D44F").x - tilde.items.run("\U0001D44E").x, ab, 1e-9);
    EXPECT_LT(tilde.items.run("\u0303").x, tilde.items.run("\U0001D465").x);
    // A brace widens the frame and moves its base right.
    const Laid2 brace = lay("$a overbrace(x) b$\n");
    ASSERT_EQ(brace.error, "");
    const double moved = brace.items.run("\U0001D465").x - brace.items.run("\U0001D44E").x - ax;
    EXPECT_GT(moved, 0.5);
    EXPECT_NEAR(brace.items.run("\u23DE").x, brace.items.run("\U0001D44E").x + ax, 1e-6);
    EXPECT_GT(brace.items.run("\U0001D44F").x - brace.items.run("\U0001D44E").x, ab + moved);
}

TEST(MathAccent, SpaceAsBase) {
    // The mark's own baseline falls on the line's; the space keeps its width.
    const Laid2 plain = lay("$x thin y$\n");
    const Laid2 l = lay("$x hat(thin) y$\n");
    ASSERT_EQ(l.error, "");
    EXPECT_NEAR(l.items.run("\u0302").y, l.items.run("\U0001D465").y, 1e-9);
    EXPECT_NEAR(l.items.run("\U0001D466").x - l.items.run("\U0001D465").x,
                plain.items.run("\U0001D466").x - plain.items.run("\U0001D465").x, 1e-9);
}

// A world with a math font of a hat (U+0302) and a tilde below (U+0330),
// each with a flattened form under `flac`; flattenedAccentBaseHeight is 20
// units.
morla_test::FontWorld crafted_world() {
    sfnt_test::TestFont f;
    f.family = u"Crafted Math";
    f.full = u"Crafted Math";
    f.postscript = u"CraftedMath";
    f.glyphs = {sfnt_test::rect(0, 0, 500, 700, 500),     sfnt_test::GlyphBox{true, 0, 0, 0, 0, 250},
                sfnt_test::rect(0, 500, 400, 600, 400),   sfnt_test::rect(0, 500, 400, 550, 400),
                sfnt_test::rect(0, -200, 400, -100, 400), sfnt_test::rect(0, -150, 400, -100, 400)};
    f.segments = {{0x20, 0x20, 1}, {0x302, 0x302, 2}, {0x330, 0x330, 4}};
    sfnt_test::Tables t = sfnt_test::font_tables(f);
    t["MATH"] = sfnt_test::math_table(sfnt_test::math_constants(), {}, {});
    t["GSUB"] = sfnt_test::gsub_table({{"flac", {{2, {3}}, {4, {5}}}}});
    auto data = lib::text::font::FontData::make(lib::foundations::bytes::Bytes(sfnt_test::font_file({t})), 0);
    if (!data) std::abort();
    auto set = morla_utils::make_arc<morla_kit::fonts::FontSet>();
    set->push_loaded(std::move(*data));
    const auto& embedded = morla_kit::fonts::embedded_font_set();
    for (std::size_t i = 0; i < embedded->size(); ++i) set->push_loaded(*embedded->font(i));
    return morla_test::FontWorld(std::move(set));
}

TEST(MathAccent, FlattenedOverTallBases) {
    const morla_test::FontWorld world = crafted_world();
    struct Case {
        const char* accent;
        const char* base;  // a box of this height
        std::uint16_t glyph;
    };
    // 20 units at 10 pt are 0.2 pt.
    const Case cases[] = {
        {"\u0302", "5pt", 3},    // taller: flattened
        {"\u0302", "0.1pt", 2},  // not taller
        {"\u0330", "5pt", 4},    // a bottom accent never
    };
    for (const Case& c : cases) {
        const Laid2 l =
            lay(std::string("#set text(size: 10pt)\n#show math.equation: set text(font: \"Crafted "
                            "Math\")\n$accent(#box(width: 5pt, height: ") +
                    c.base + "), \"" + c.accent + "\")$\n",
                &world);
        ASSERT_EQ(l.error, "") << c.base;
        EXPECT_EQ(l.items.run(c.accent).item->glyphs.front().id, c.glyph) << c.accent << " " << c.base;
    }
}

// ---- tables ------------------------------------------------------------------------------

// Boxes 10 pt wide, 10 pt above and below their baseline: taller than any
// parenthesis, so the rows are exactly 20 pt.
const std::string kBox = "#box(width: 10pt, height: 20pt, baseline: 10pt)";

std::vector<const Group*> boxes(const Items& items) {
    std::vector<const Group*> out;
    for (const Group& g : items.groups)
        if (std::abs(pt(g.item->frame.width()) - 10) < 1e-9 &&
            std::abs(pt(g.item->frame.height()) - 20) < 1e-9)
            out.push_back(&g);
    return out;
}

struct Lines {
    std::vector<const Shape*> vertical, horizontal;
};
Lines lines_of(const Items& items) {
    Lines out;
    for (const Shape& s : items.shapes)
        (pt(line_vector(s).x) == 0 ? out.vertical : out.horizontal).push_back(&s);
    return out;
}

TEST(MathTable, LinesInTheGaps) {
    const Laid2 l =
        lay("$ x mat(" + kBox + ", " + kBox + " ; " + kBox + ", " + kBox +
            " ; augment: #(hline: (0, 1, 2), vline: (0, 1, 2)), column-gap: #4pt, row-gap: #6pt) $\n");
    ASSERT_EQ(l.error, "");
    const Lines lines = lines_of(l.items);
    ASSERT_EQ(lines.vertical.size(), 3u);
    ASSERT_EQ(lines.horizontal.size(), 3u);
    // Offsets 0 and n add a gap outside; a vertical line lies in the middle
    // of its gap, the horizontal one at 0 on the first row's top edge.
    const double left = lines.vertical[0]->x - 2, top = lines.horizontal[0]->y - 6;
    const double vx[] = {2, 16, 30}, hy[] = {6, 29, 55};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lines.vertical[k]->x - left, vx[k], 1e-9) << k;
        EXPECT_NEAR(lines.vertical[k]->y - top, 0, 1e-9) << k;
        EXPECT_NEAR(pt(line_vector(*lines.vertical[k]).y), 58, 1e-9) << k;
        EXPECT_NEAR(lines.horizontal[k]->y - top, hy[k], 1e-9) << k;
        EXPECT_NEAR(lines.horizontal[k]->x - left, 0, 1e-9) << k;
        EXPECT_NEAR(pt(line_vector(*lines.horizontal[k]).x), 32, 1e-9) << k;
    }
    const auto cells = boxes(l.items);
    ASSERT_EQ(cells.size(), 4u);
    // Pushed column by column.
    const double at[4][2] = {{4, 6}, {4, 32}, {18, 6}, {18, 32}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(cells[k]->x - left, at[k][0], 1e-9) << k;
        EXPECT_NEAR(cells[k]->y - top, at[k][1], 1e-9) << k;
    }
    // The default stroke: 0.05 em, square caps.
    EXPECT_NEAR(pt(lines.vertical[0]->item->shape.stroke->thickness), 0.55, 1e-9);
    EXPECT_EQ(lines.vertical[0]->item->shape.stroke->cap, vis::LineCap::Square);
    // Half the height plus the axis above the baseline.
    const RunAt& x = l.items.run("\U0001D465");
    EXPECT_NEAR(x.y - top, 29 + x.item->font().math().axis_height.get() * k11, 1e-9);
}

TEST(MathTable, OffsetsFromTheEndAndGivenStrokes) {
    const std::string cells = kBox + ", " + kBox + ", " + kBox + " ; " + kBox + ", " + kBox + ", " + kBox;
    const Laid2 from_end =
        lay("$ mat(" + cells + " ; augment: #(hline: -1, vline: -1, stroke: 2pt), column-gap: #4pt) $\n");
    const Laid2 counted = lay("$ mat(" + cells + " ; augment: #(hline: 1, vline: 2), column-gap: #4pt) $\n");
    ASSERT_EQ(from_end.error, "");
    const Lines a = lines_of(from_end.items), b = lines_of(counted.items);
    ASSERT_EQ(a.vertical.size(), 1u);
    ASSERT_EQ(a.horizontal.size(), 1u);
    EXPECT_NEAR(a.vertical[0]->x, b.vertical[0]->x, 1e-9);
    EXPECT_NEAR(a.horizontal[0]->y, b.horizontal[0]->y, 1e-9);
    // Between the second and third column, in the middle of the gap.
    const auto cs = boxes(from_end.items);
    EXPECT_NEAR(a.vertical[0]->x, cs[2]->x + 10 + 2, 1e-9);
    // A given stroke keeps the square caps and the text's paint it leaves unset.
    const auto& stroke = *a.vertical[0]->item->shape.stroke;
    EXPECT_NEAR(pt(stroke.thickness), 2, 1e-9);
    EXPECT_EQ(stroke.cap, vis::LineCap::Square);
    EXPECT_TRUE(vis::paint_eq(stroke.paint, b.vertical[0]->item->shape.stroke->paint));
}

TEST(MathTable, GapRatiosAgainstTheRegion) {
    const std::string page = "#set page(width: 240pt, height: 300pt, margin: 20pt)\n";
    const auto gaps = [&](const std::string& setup, const char* column, const char* row) {
        const Laid2 l =
            lay(setup + "$ mat(1, 2; 3, 4; column-gap: #" + column + ", row-gap: #" + row + ") $\n");
        EXPECT_EQ(l.error, "");
        return std::pair{l.items.run("2").x - l.items.run("1").x, l.items.run("3").y - l.items.run("1").y};
    };
    const auto none = gaps(page, "0pt", "0pt");
    const auto ratio = gaps(page, "10%", "10%");
    // Of the region: 200 pt wide, 260 pt high.
    EXPECT_NEAR(ratio.first - none.first, 20, 1e-9);
    EXPECT_NEAR(ratio.second - none.second, 26, 1e-9);
    const auto mixed = gaps(page, "(10% + 1pt)", "(5% + 2pt)");
    EXPECT_NEAR(mixed.first - none.first, 21, 1e-9);
    EXPECT_NEAR(mixed.second - none.second, 15, 1e-9);
    // A ratio of an unbounded height counts 0.
    const std::string unbounded = "#set page(width: 240pt, height: auto, margin: 20pt)\n";
    EXPECT_NEAR(gaps(unbounded, "0pt", "50%").second, gaps(unbounded, "0pt", "0pt").second, 1e-9);
}

// A 1 x 1 matrix of a small letter is as tall as a parenthesis one size
// smaller (display to text: the same 11 pt here).
TEST(MathTable, OneByOneIsAParenthesisTall) {
    const Laid2 l = lay("$ \\( mat(x, augment: #(vline: 0)) $\n");
    ASSERT_EQ(l.error, "");
    const RunAt& paren = l.items.run("(");
    const auto bounds = paren.item->font().glyph_bounds(paren.item->glyphs.front().id);
    const double height = (bounds->y_max - bounds->y_min) / paren.item->font().units_per_em() * k11;
    ASSERT_EQ(l.items.shapes.size(), 1u);
    EXPECT_NEAR(pt(line_vector(l.items.shapes[0]).y), height, 1e-9);
}

TEST(MathTable, CellsAlignInTheirColumn) {
    struct Case {
        const char* align;
        double shift;  // of the one-digit cell, in digit widths
    };
    const Case cases[] = {{"left", 0}, {"center", 1}, {"right", 2}};
    for (const Case& c : cases) {
        const Laid2 l = lay(std::string("$ mat(1, 2; 111, 2; align: #") + c.align + ") $\n");
        ASSERT_EQ(l.error, "") << c.align;
        const RunAt& one = l.items.run("1", 0);
        const RunAt& three = l.items.run("1", 1);
        EXPECT_NEAR(one.x - three.x, c.shift * run_width(one), 1e-9) << c.align;
        // With alignment points the cells meet at them, whatever the
        // alignment.
        const Laid2 p = lay(std::string("$ mat(a &= b; c + d &= e; align: #") + c.align + ") $\n");
        ASSERT_EQ(p.error, "") << c.align;
        EXPECT_NEAR(p.items.run("=", 0).x, p.items.run("=", 1).x, 1e-9) << c.align;
    }
}

TEST(MathTable, EmptyTables) {
    for (const char* body : {"$ mat() $\n", "$ x mat() y $\n", "$vec()$\n"}) {
        const Laid2 l = lay(body);
        EXPECT_EQ(l.error, "") << body;
        EXPECT_TRUE(l.items.shapes.empty()) << body;
    }
}

// Gaps whose sums overflow count 0 where they do, as every length that is
// not finite: the page still lays out.
TEST(MathTable, OverflowingGapsCountZero) {
    const Laid2 l =
        lay("$ mat(1, 2, 3; 4, 5, 6; column-gap: #1e306pt, row-gap: #1e306pt, augment: #(hline: (0, 1, 2), "
            "vline: "
            "(0, 3))) $\n");
    EXPECT_EQ(l.error, "");
}

// The deepest nesting the items accept lays out on a 32 MiB thread.
TEST(MathTable, DeepestNestingLaysOut) {
    const char* wraps[] = {"hat(#c)", "mat(#c)", "cancel(#c)", "overline(#c)", "underbrace(#c)"};
    for (const char* wrap : wraps) {
        const std::string text =
            "#let c = $x$\n#for i in range(255) { c = $" + std::string(wrap) + "$ }\n$ #c $\n";
        Laid laid;
        morla_utils::run_with_stack(std::size_t{32} << 20, [&] { laid = laid_out_on(text, 1); });
        EXPECT_TRUE(laid.diagnostics.empty()) << wrap << ": " << laid.diagnostics.front();
        EXPECT_NE(laid.dump.find("page 1"), std::string::npos) << wrap;
    }
}

}  // namespace
