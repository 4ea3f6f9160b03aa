// Glyph stretching: the variant search, assemblies (their repeat count, the
// spread of their overlaps, sizes and offsets), the warnings and the limits.
#include <chrono>

#include <gtest/gtest.h>

#include "math/fragment/assembly.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_library/text/font/info.hpp"
#include "stretch_font.hpp"

namespace {

using namespace morla_layout::math;
using morla_library::layout::Abs;
using sfnt_test::MathConstruction;
using sfnt_test::MathPart;
using sfnt_test::MathVariants;
using Kind = GlyphStretch::Kind;

const Abs k10pt = Abs::pt(10);

// At 10 pt and 1000 units per em, a unit is 0.01 pt.
std::uint16_t units(double pt) { return std::uint16_t(pt * 100); }

// Glyph 1 grows through glyphs 2, 3 and 4 at 20, 27 and 35 pt; its assembly runs from part 5 over
// the extender 6 to part 7. With the joints at their full 100 units, r repeats give 800 + 500r +
// 800 - 100(r + 1) = 1500 + 400r units, so 15 pt without an extender and 19 pt with one.
MathVariants three_variants(bool assembly) {
    MathVariants v;
    MathConstruction c{1, {{2, units(20)}, {3, units(27)}, {4, units(35)}}, assembly, 0, {}};
    c.parts = {{5, 0, 100, 800, false}, {6, 100, 100, 500, true}, {7, 100, 0, 800, false}};
    v.vertical = {c};
    return v;
}

TEST(GlyphStretch, VariantSearch) {
    const auto font = stretch_test::make(three_variants(false));
    struct Case {
        // All three are in pt, and short_fall comes off the target before any comparison: 30 with
        // 2 asks for 28, which a current size of 29 already meets.
        double current, target, short_fall;
        Kind kind;
        // Compared for Kind::Variant alone, so the 0 of the last row is never read.
        std::uint16_t glyph;
    };
    const Case cases[] = {
        {10, 30, 2, Kind::Variant, 4},    // 27 < 28: the 35 pt variant
        {10, 30, 3, Kind::Variant, 3},    // 27 >= 27
        {10, 15, 0, Kind::Variant, 2},    // the first large enough
        {10, 50, 0, Kind::Variant, 4},    // none large enough, no assembly: the last
        {29, 30, 2, Kind::Unchanged, 0},  // large enough already
    };
    for (const Case& c : cases) {
        const GlyphStretch s =
            glyph_stretch(font, 1, true, Abs::pt(c.current), Abs::pt(c.target), Abs::pt(c.short_fall), k10pt);
        EXPECT_EQ(s.kind, c.kind) << c.target << " " << c.short_fall;
        if (c.kind == Kind::Variant) {
            EXPECT_EQ(s.glyph, c.glyph) << c.target << " " << c.short_fall;
            // Advances come in em: glyph 4 is expected at 304 of 1000 units, 0.304.
            EXPECT_DOUBLE_EQ(s.x_advance, (300 + c.glyph) / 1000.0);
            EXPECT_EQ(s.y_advance, 0);  // no vertical metrics
        }
    }
    // A target that is not finite counts as 0: nothing to stretch.
    EXPECT_EQ(glyph_stretch(font, 1, true, Abs::pt(10), Abs::inf(), {}, k10pt).kind, Kind::Unchanged);
    // No construction on this axis, or for this glyph.
    EXPECT_EQ(glyph_stretch(font, 1, false, Abs::pt(1), Abs::pt(30), {}, k10pt).kind, Kind::Unchanged);
    EXPECT_EQ(glyph_stretch(font, 2, true, Abs::pt(1), Abs::pt(30), {}, k10pt).kind, Kind::Unchanged);
}

TEST(GlyphStretch, VariantWithoutVariantsAndVerticalAdvance) {
    MathVariants v;
    // A construction with neither variants nor an assembly still counts as one, unlike a glyph
    // that has no construction and stays unchanged.
    v.vertical = {{1, {}, false, 0, {}}};
    std::vector<std::uint16_t> advances(13, 0);
    // Indexed by glyph id: 1500 of 1000 units per em is the 1.5 em expected below.
    advances[1] = 1500;
    const auto font = stretch_test::make(v, 12, advances);
    const GlyphStretch s = glyph_stretch(font, 1, true, Abs::pt(10), Abs::pt(30), {}, k10pt);
    // The glyph's own id replaces the run, with the vertical advance.
    EXPECT_EQ(s.kind, Kind::Variant);
    EXPECT_EQ(s.glyph, 1);
    EXPECT_DOUBLE_EQ(s.y_advance, 1.5);
}

// The repetition loop as written out: expand, sum, spread, stop.
struct Looped {
    std::uint32_t repeats;
    // The ratio is the share of the possible spread in use, from 0 (joints at their full
    // connectors) to 1 (joints at the minimum overlap); full is in font units.
    double ratio, full;
    std::size_t glyphs;
    bool low;
};
// Tries r = 0, 1, 2 and so on, and stops at the first r that can reach the target. For the first
// case below at 20 pt (2000 units, minimum overlap 20), r = 0 gives 1500 and at most 1580 when
// spread; r = 1 gives 1900 with 160 to spread, so the ratio is 100 / 160 = 0.625 and the length
// exactly 2000.
Looped loop_reference(const std::vector<MathPart>& parts, double min_overlap, double target_units) {
    Looped out{};
    for (std::uint32_t r = 0;; ++r) {
        std::vector<MathPart> seq;
        for (const MathPart& p : parts)
            for (std::uint32_t k = 0; k < (p.extender ? r : 1); ++k) seq.push_back(p);
        double full = 0, grow = 0;
        for (std::size_t i = 0; i + 1 < seq.size(); ++i) {
            // Two parts can overlap no further than the shorter of the two connectors that meet.
            const double mo = std::min(seq[i].end_connector, seq[i + 1].start_connector);
            // Stays set once any round has met such a joint, even if a later round is the one
            // returned.
            if (min_overlap > mo) out.low = true;
            full += seq[i].full_advance - mo;
            // A joint already below the minimum adds nothing; without the clamp it would eat into
            // the room of the other joints.
            grow += std::max(0.0, mo - min_overlap);
        }
        // The last part has no joint after it, so it counts whole. The sequence is empty when
        // there are only extenders and r is 0.
        if (!seq.empty()) full += seq.back().full_advance;
        double ratio = 0;
        if (full < target_units) {
            // With no room to spread, grow is 0 and the quotient is infinite; the cap makes the
            // ratio 1, and the length stays as it was.
            ratio = std::min(1.0, (target_units - full) / grow);
            full += ratio * grow;
        }
        // The tolerance absorbs rounding in full + ratio * grow, which could otherwise cost one
        // repeat too many. The limit ends the loop for targets out of reach.
        if (target_units <= full + 1e-9 || r == kAssemblyMaxRepeats) {
            out.repeats = r;
            out.ratio = ratio;
            out.full = full;
            out.glyphs = seq.size();
            return out;
        }
    }
}

TEST(GlyphStretch, AssemblyMatchesTheRepetitionLoop) {
    struct Case {
        const char* what;
        std::uint16_t min_overlap;
        std::vector<MathPart> parts;
    };
    // Without extenders, r climbs to the limit for a target out of reach while the glyph count
    // stays at 2. In the last case every extender after the first takes 300 - 400 = -100 units off
    // the unspread length, yet the longest reach still grows, as 800 + 300r.
    const Case cases[] = {
        {"one extender", 20, {{5, 0, 100, 800, false}, {6, 100, 100, 500, true}, {7, 100, 0, 800, false}}},
        {"two extenders and a middle",
         20,
         {{5, 0, 150, 600, false},
          {6, 150, 150, 400, true},
          {8, 120, 120, 500, false},
          {6, 150, 150, 400, true},
          {7, 150, 0, 600, false}}},
        {"low overlaps", 200, {{5, 0, 100, 800, false}, {6, 100, 100, 500, true}, {7, 100, 0, 800, false}}},
        {"only extenders", 10, {{6, 50, 50, 300, true}}},
        {"no extenders", 10, {{5, 0, 100, 800, false}, {7, 100, 0, 800, false}}},
        {"extender shorter than its overlap", 0, {{5, 0, 100, 800, false}, {6, 400, 400, 300, true}}},
    };
    for (const Case& c : cases) {
        MathVariants v;
        v.min_connector_overlap = c.min_overlap;
        v.vertical = {{1, {}, true, 0, c.parts}};
        const auto font = stretch_test::make(v);
        // The assembly is called directly, so that no variant can stand in for it at the small
        // targets.
        const auto construction = font.math_table().construction(1, true);
        ASSERT_TRUE(construction && construction->assembly);
        // For the first case 15 pt is exactly the length without extenders, 16 pt lies just past
        // its 15.8 pt spread limit and needs one, and 20000 pt is beyond 1024 repeats.
        for (double target_pt : {0.5, 8.0, 15.0, 16.0, 20.0, 33.3, 100.0, 1234.5, 20000.0}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(target_pt));
            GlyphStretchWarnings w;
            const auto run =
                glyph_assembly(font, *construction->assembly, true, Abs::pt(target_pt), k10pt, w);
            ASSERT_TRUE(run);
            const Looped want = loop_reference(c.parts, c.min_overlap, target_pt * 100);
            EXPECT_EQ(run->repeats, want.repeats);
            EXPECT_EQ(run->glyphs.size(), want.glyphs);
            EXPECT_NEAR(run->ratio, want.ratio, 1e-9);
            EXPECT_NEAR(run->full.to_pt(), want.full / 100, 1e-6);
            EXPECT_EQ(w.low_overlap, want.low);
            double total = 0;
            for (const AssemblyGlyph& g : run->glyphs) total += g.advance;
            // The advances, in em, must add up to the reported length, or the drawn glyphs and the
            // frame around them would disagree.
            EXPECT_NEAR(total * 10, run->full.to_pt(), 1e-6);
        }
    }
}

TEST(GlyphStretch, AssemblySpreadsOverlapsToTheTarget) {
    const auto font = stretch_test::make(three_variants(true));
    // Largest variant 35 pt; the assembly reaches 40 pt only by spreading.
    const GlyphStretch s = glyph_stretch(font, 1, true, Abs::pt(10), Abs::pt(40), {}, k10pt);
    ASSERT_EQ(s.kind, Kind::Assembly);
    const GlyphAssemblyRun& run = s.assembly;
    // Unspread lengths go from 39 pt at six repeats to 43 pt at seven, so 40 pt takes a ratio
    // strictly between 0 and 1.
    EXPECT_GT(run.ratio, 0);
    EXPECT_LT(run.ratio, 1);
    EXPECT_NEAR(run.full.to_pt(), 40, 1e-9);
    double total = 0;
    for (const AssemblyGlyph& g : run.glyphs) total += g.advance * 10;
    EXPECT_NEAR(total, 40, 1e-9);
    EXPECT_EQ(run.height, run.full);
    EXPECT_FALSE(run.baseline);
    EXPECT_FALSE(run.accent_attach);
    EXPECT_FALSE(s.warnings.low_overlap);
    // Bottom to top; each part's ink lifted by its descent; the widest part's
    // advance as the width.
    ASSERT_GE(run.glyphs.size(), 3u);
    EXPECT_EQ(run.glyphs.front().glyph, 5);
    EXPECT_EQ(run.glyphs.back().glyph, 7);
    EXPECT_DOUBLE_EQ(run.glyphs.front().y_offset, 0.05);
    EXPECT_DOUBLE_EQ(run.glyphs[1].y_offset, 0.06);
    // 307 units, the advance of glyph 7.
    EXPECT_NEAR(run.width.to_pt(), 3.07, 1e-9);
}

TEST(GlyphStretch, HorizontalAssemblySizes) {
    MathVariants v;
    v.horizontal = {
        {1, {{1, 100}}, true, 250, {{5, 0, 50, 400, false}, {9, 50, 50, 200, true}, {7, 50, 0, 400, false}}}};
    const auto font = stretch_test::make(v);
    // The only variant is 1 pt wide, so 20 pt needs the assembly. Its unspread lengths are 750 +
    // 150r units, 19.5 pt at eight repeats and 21 pt at nine, so this target too is met by
    // spreading.
    const GlyphStretch s = glyph_stretch(font, 1, false, Abs::pt(1), Abs::pt(20), {}, k10pt);
    ASSERT_EQ(s.kind, Kind::Assembly);
    const GlyphAssemblyRun& run = s.assembly;
    EXPECT_NEAR(run.width.to_pt(), 20, 1e-9);
    // The greatest ascent (glyph 9: 900 units) and descent (90 units).
    EXPECT_NEAR(run.baseline->to_pt(), 9, 1e-9);
    EXPECT_NEAR(run.height.to_pt(), 9.9, 1e-9);
    // The accent attaches at half the width, 20 / 2. The italic correction below is the assembly's
    // own 250 units.
    EXPECT_NEAR(run.accent_attach->to_pt(), 10, 1e-9);
    EXPECT_NEAR(run.italic_correction.to_pt(), 2.5, 1e-9);
    for (const AssemblyGlyph& g : run.glyphs) EXPECT_EQ(g.y_offset, 0);
}

TEST(GlyphStretch, LowOverlapWarnsAndStillAssembles) {
    MathVariants v = three_variants(true);
    v.min_connector_overlap = 150;  // more than the connectors' 100
    const auto font = stretch_test::make(v);
    const GlyphStretch s = glyph_stretch(font, 1, true, Abs::pt(10), Abs::pt(60), {}, k10pt);
    EXPECT_EQ(s.kind, Kind::Assembly);
    EXPECT_TRUE(s.warnings.low_overlap);
    EXPECT_FALSE(s.warnings.over_budget);
    // Nothing to spread: the parts overlap by their connectors.
    double total = 0;
    for (const AssemblyGlyph& g : s.assembly.glyphs) total += g.advance * 10;
    EXPECT_NEAR(total, s.assembly.full.to_pt(), 1e-9);
    // The length overshoots here, since it moves only in steps of 4 pt: eleven repeats give 59 pt,
    // twelve give 63.
    EXPECT_GE(s.assembly.full, Abs::pt(60));
}

TEST(GlyphStretch, AssemblyWithoutPartsIsNoAssembly) {
    MathVariants v;
    v.vertical = {{1, {{2, units(20)}}, true, 0, {}}};
    const auto font = stretch_test::make(v);
    const GlyphStretch s = glyph_stretch(font, 1, true, Abs::pt(10), Abs::pt(30), {}, k10pt);
    // The search falls back to the last variant, although its 20 pt are short of the 30 asked for.
    EXPECT_EQ(s.kind, Kind::Variant);
    EXPECT_EQ(s.glyph, 2);
    GlyphStretchWarnings w;
    EXPECT_FALSE(glyph_assembly(font, font::MathGlyphAssembly{}, true, Abs::pt(30), k10pt, w));
    // Extenders alone, asked for nothing, still give one glyph each.
    MathVariants only;
    only.vertical = {{1, {}, true, 0, {{6, 50, 50, 300, true}, {7, 50, 50, 300, true}}}};
    const auto extenders = stretch_test::make(only);
    const auto c = extenders.math_table().construction(1, true);
    const auto run = glyph_assembly(extenders, *c->assembly, true, Abs(), k10pt, w);
    ASSERT_TRUE(run);
    // One repeat of the two parts. loop_reference would stop at r = 0 with no glyphs for a target
    // of 0, so it can't stand as the reference for this case.
    EXPECT_EQ(run->glyphs.size(), 2u);
}

TEST(GlyphStretch, RepeatLimitAndGlyphBudget) {
    // One extender: 1024 repetitions is within the budget; the run stops
    // short of an unreachable target.
    {
        const auto font = stretch_test::make(three_variants(true));
        const GlyphStretch s = glyph_stretch(font, 1, true, Abs::pt(10), Abs::pt(1e6), {}, k10pt);
        ASSERT_EQ(s.kind, Kind::Assembly);
        EXPECT_EQ(s.assembly.repeats, kAssemblyMaxRepeats);
        // 1024 extenders and the two end parts.
        EXPECT_EQ(s.assembly.glyphs.size(), 1026u);
        // Every joint is pulled out to the minimum overlap and the run is still far short:
        // unspread it is 1500 + 400 * 1024 = 411,100 units, about 4,111 pt.
        EXPECT_EQ(s.assembly.ratio, 1);
        EXPECT_FALSE(s.warnings.over_budget);
    }
    // 65,535 extenders: r = 1024 would take 67 M glyphs. Past the budget the
    // largest variant stands in, found without building anything.
    MathVariants v;
    std::vector<MathPart> parts(65535, MathPart{6, 100, 100, 500, true});
    v.vertical = {{1, {{2, units(20)}, {3, units(27)}}, true, 0, parts}};
    const auto font = stretch_test::make(v);
    // Started after the font is built, so that the bound below covers the stretch alone.
    const auto start = std::chrono::steady_clock::now();
    const GlyphStretch s = glyph_stretch(font, 1, true, Abs::pt(10), Abs::pt(1e9), {}, k10pt);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(s.kind, Kind::Variant);
    // The 27 pt variant, the last one, though far below the target.
    EXPECT_EQ(s.glyph, 3);
    EXPECT_TRUE(s.warnings.over_budget);
    EXPECT_LT(ms, 100);
    // Even one repetition of each is past the budget.
    const GlyphStretch near = glyph_stretch(font, 1, true, Abs::pt(10), Abs::pt(100), {}, k10pt);
    EXPECT_EQ(near.kind, Kind::Variant);
    EXPECT_TRUE(near.warnings.over_budget);
}

TEST(GlyphStretch, LatinModernParenthesis) {
    std::optional<font::Font> lm;
    const auto& set = morla_kit::fonts::embedded_font_set();
    // Stops at the first face of that family; the ASSERT below keeps a missing font from being
    // dereferenced.
    for (std::size_t i = 0; i < set->size() && !lm; ++i)
        if (const auto d = set->font(i); d && d->info().family == "Latin Modern Math")
            lm = font::font_instance(*d, {});
    ASSERT_TRUE(lm);
    const std::uint16_t paren = font::font_glyph_index(lm->data().face(), '(').value_or(0);
    // 2.5 em less 0.12: the 2393-unit variant; less 0.1: the next, 2991.
    const auto variants = lm->math_table().construction(paren, true)->variants;
    const GlyphStretch v = glyph_stretch(*lm, paren, true, Abs::pt(10), Abs::pt(25), Abs::pt(1.2), k10pt);
    ASSERT_EQ(v.kind, Kind::Variant);
    // 25 - 1.2 = 23.8 pt is 2380 units, which 2393 covers; 25 - 1 = 24 pt is 2400, which it does
    // not.
    EXPECT_EQ(v.glyph, variants[6].glyph);
    EXPECT_EQ(glyph_stretch(*lm, paren, true, Abs::pt(10), Abs::pt(25), Abs::pt(1), k10pt).glyph,
              variants[7].glyph);
    // 10 em: top, bottom and extenders, spread to exactly 10 em.
    const GlyphStretch a = glyph_stretch(*lm, paren, true, Abs::pt(10), Abs::pt(100), Abs::pt(1), k10pt);
    ASSERT_EQ(a.kind, Kind::Assembly);
    EXPECT_NEAR(a.assembly.full.to_pt(), 100, 1e-9);
    EXPECT_GT(a.assembly.ratio, 0);
    EXPECT_LE(a.assembly.ratio, 1);
    EXPECT_FALSE(a.warnings.low_overlap);
    // Glyph ids belong to the embedded font file, so a different build of the font can change this
    // number and the variant indices above.
    EXPECT_EQ(a.assembly.glyphs.front().glyph, 2503);  // the bottom part first
    const auto box = lm->glyph_bounds(2503);
    ASSERT_TRUE(box);
    // y_min is negative for ink below the baseline, so its negation lifts the lowest point of the
    // part to 0.
    EXPECT_DOUBLE_EQ(a.assembly.glyphs.front().y_offset, -box->y_min / 1000);
    // 1000 em is past what 1024 repetitions reach: the run stops short.
    const GlyphStretch far = glyph_stretch(*lm, paren, true, Abs::pt(10), Abs::pt(10000), Abs::pt(1), k10pt);
    ASSERT_EQ(far.kind, Kind::Assembly);
    EXPECT_EQ(far.assembly.repeats, kAssemblyMaxRepeats);
    EXPECT_EQ(far.assembly.glyphs.size(), 1026u);
    EXPECT_LT(far.assembly.full, Abs::pt(10000));
}

}  // namespace
