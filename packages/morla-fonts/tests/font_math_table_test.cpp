// The MATH table's glyph info and variants: the installed math fonts, and
// crafted tables that are truncated or point outside themselves.
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/font/info.hpp"
#include "morla_library/text/font/math_table.hpp"
#include "sfnt_builder.hpp"

namespace {

using namespace morla_library::text::font;
using morla_library::foundations::bytes::Bytes;

// A missing file and a file that does not load both give nullopt, so the callers cannot tell them
// apart and pass over the font in either case.
std::optional<Font> system_font(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto data = FontData::make(Bytes(std::move(bytes)), 0);
    if (!data) return std::nullopt;
    return font_instance(*data, {});
}

// Fixed install locations. Tests that need these fonts skip or pass over them when they are not
// there, so the crafted tables further down have to carry the coverage on other machines.
constexpr const char* kLatinModern = "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf";
constexpr const char* kStix = "/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf";

// A character without a mapping becomes glyph 0, the missing-glyph shape, so a wrong code point
// shows up as failed expectations and not as an error here.
std::uint16_t glyph_of(const Font& f, std::uint32_t c) {
    return font_glyph_index(f.data().face(), c).value_or(0);
}

TEST(MathTable, LatinModernMath) {
    const auto font = system_font(kLatinModern);
    if (!font) GTEST_SKIP() << "Latin Modern Math is not installed";
    const MathTable& t = font->math_table();
    // Both calls have to return the same object: the table belongs to the font, and the reference
    // stays good while the font lives.
    EXPECT_EQ(&t, &font->math_table());
    EXPECT_TRUE(t.has_glyph_info());
    EXPECT_TRUE(t.has_variants());
    const std::uint16_t integral = glyph_of(*font, 0x222B);
    // HarfBuzz would make up half the advance for the missing attachment.
    EXPECT_EQ(font->glyph_advance(integral), 665);
    EXPECT_EQ(t.italic_correction(integral), std::optional<std::int16_t>(332));
    EXPECT_EQ(t.top_accent_attachment(integral), std::nullopt);
    EXPECT_TRUE(t.is_extended_shape(integral));
    EXPECT_EQ(t.min_connector_overlap(), 20);

    const std::uint16_t paren = glyph_of(*font, '(');
    const auto c = t.construction(paren, true);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->variants.size(), 8u);
    // The first variant is the glyph itself at its normal size; the later ones grow, here from 997
    // up to 2991.
    EXPECT_EQ(c->variants[0].glyph, paren);
    EXPECT_EQ(c->variants[0].advance, 997);
    EXPECT_EQ(c->variants.back().advance, 2991);
    ASSERT_TRUE(c->assembly);
    ASSERT_EQ(c->assembly->parts.size(), 3u);
    const MathGlyphPart mid = c->assembly->parts[1];
    EXPECT_TRUE(mid.extender());
    // The extender's connectors are as long as the part itself, so a neighbour may overlap it
    // along its full length.
    EXPECT_EQ(mid.start_connector, 498);
    EXPECT_EQ(mid.end_connector, 498);
    EXPECT_EQ(mid.full_advance, 498);
    EXPECT_FALSE(c->assembly->parts[0].extender());
    EXPECT_EQ(c->assembly->parts[0].end_connector, 249);
    // A parenthesis stretches upwards only, so asking for the horizontal direction finds nothing.
    EXPECT_FALSE(t.construction(paren, false));
}

TEST(MathTable, StixMath) {
    const auto font = system_font(kStix);
    if (!font) GTEST_SKIP() << "STIX Math is not installed";
    const MathTable& t = font->math_table();
    const std::uint16_t a = glyph_of(*font, 0x1D44E);  // mathematical italic a
    EXPECT_EQ(t.top_accent_attachment(a), std::optional<std::int16_t>(330));
    EXPECT_EQ(t.top_accent_attachment(glyph_of(*font, 0x1D465)), std::nullopt);
    EXPECT_FALSE(t.is_extended_shape(a));
    // A horizontal brace: horizontal construction only.
    const std::uint16_t brace = glyph_of(*font, 0x23DE);
    const auto c = t.construction(brace, false);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->variants.empty());
    ASSERT_TRUE(c->assembly);
    EXPECT_GE(c->assembly->parts.size(), 3u);
    EXPECT_FALSE(t.construction(brace, true));
    EXPECT_FALSE(font_vertical_advance(*font, brace));
}

// Every glyph of both fonts reads as the shaping library reads it (which
// makes up half the advance for a missing attachment).
TEST(MathTable, AgreesWithTheShaperOnTheInstalledFonts) {
    for (const char* path : {kLatinModern, kStix}) {
        const auto font = system_font(path);
        if (!font) continue;
        const MathTable& t = font->math_table();
        // The shaper's results are compared with the table's values unscaled, which relies on the
        // shaping face working in font units.
        hb_font_t* hb = font->shaping_face();
        const unsigned glyphs = hb_face_get_glyph_count(hb_font_get_face(hb));
        std::size_t constructions = 0, assemblies = 0, italics = 0;
        for (unsigned g = 0; g < glyphs; ++g) {
            // Glyph ids in a font file are 16 bits wide, so the shaper's wider index fits.
            const auto id = static_cast<std::uint16_t>(g);
            italics += t.italic_correction(id).has_value();
            // HarfBuzz reports 0 for a glyph without a correction, so a missing value is compared
            // as 0. This cannot tell a missing entry from a stored 0; the crafted table tests do
            // that.
            ASSERT_EQ(t.italic_correction(id).value_or(0), hb_ot_math_get_glyph_italics_correction(hb, g))
                << g;
            const double made_up = font->glyph_advance(id) / 2;
            // value_or returns the stored 16-bit type, so half a unit is cut off: an advance of
            // 665 gives 332, as integer halving does.
            ASSERT_EQ(t.top_accent_attachment(id).value_or(made_up),
                      hb_ot_math_get_glyph_top_accent_attachment(hb, g))
                << g;
            ASSERT_EQ(t.is_extended_shape(id),
                      bool(hb_ot_math_is_glyph_extended_shape(hb_font_get_face(hb), g)));
            for (bool vertical : {true, false}) {
                // HarfBuzz chooses between the vertical and horizontal constructions by the
                // direction it is given.
                const hb_direction_t dir = vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR;
                hb_ot_math_glyph_variant_t vs[64];
                unsigned nv = 64;
                // nv goes in as the room in the array and comes back as the number written, while
                // the return value is the full count. Sizes are therefore checked against total
                // and contents up to nv. The assembly call below works the same way.
                const unsigned total = hb_ot_math_get_glyph_variants(hb, g, dir, 0, &nv, vs);
                hb_ot_math_glyph_part_t ps[64];
                unsigned np = 64;
                hb_position_t italic = 0;
                const unsigned parts = hb_ot_math_get_glyph_assembly(hb, g, dir, 0, &np, ps, &italic);
                const auto c = t.construction(id, vertical);
                // No construction may be reported only if the shaper finds neither variants nor
                // parts.
                if (!c) {
                    ASSERT_EQ(total, 0u) << g;
                    ASSERT_EQ(parts, 0u) << g;
                    continue;
                }
                ++constructions;
                ASSERT_EQ(c->variants.size(), total) << g;
                for (unsigned i = 0; i < nv; ++i) {
                    ASSERT_EQ(c->variants[i].glyph, vs[i].glyph);
                    ASSERT_EQ(c->variants[i].advance, vs[i].advance);
                }
                // The shaper gives no sign of an assembly except its parts, so one without parts
                // has to count as absent here too.
                ASSERT_EQ(c->assembly.has_value(), parts != 0) << g;
                if (!c->assembly) continue;
                ++assemblies;
                ASSERT_EQ(c->assembly->parts.size(), parts);
                ASSERT_EQ(c->assembly->italic_correction, italic);
                for (unsigned i = 0; i < np; ++i) {
                    const MathGlyphPart p = c->assembly->parts[i];
                    ASSERT_EQ(p.glyph, ps[i].glyph);
                    ASSERT_EQ(p.start_connector, ps[i].start_connector_length);
                    ASSERT_EQ(p.end_connector, ps[i].end_connector_length);
                    ASSERT_EQ(p.full_advance, ps[i].full_advance);
                    ASSERT_EQ(p.extender(), bool(ps[i].flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER));
                }
            }
        }
        // The loop would also pass if both readers found nothing, so these floors make sure that
        // real data was compared.
        EXPECT_GT(constructions, 100u) << path;
        EXPECT_GT(assemblies, 20u) << path;
        // STIX Math has no italic corrections at all.
        if (path == kLatinModern) EXPECT_GT(italics, 50u);
    }
}

// ---- crafted tables ------------------------------------------------------------------------

using sfnt_test::rect;

// Glyphs 1..9: boxes of different heights; glyph 10 has no outline.
std::vector<sfnt_test::GlyphBox> math_glyphs() {
    // Glyph 0 is the missing-glyph box and is not part of the pattern. Glyph i spans -50i to 100i
    // in height, so glyph 3 goes from -150 to 300, which lets a test work out the bounds from the
    // id. There are 11 glyphs in all, hence the loops up to 11 below.
    std::vector<sfnt_test::GlyphBox> g = {rect(0, 0, 500, 700, 500)};
    for (int i = 1; i < 10; ++i)
        g.push_back(rect(10, std::int16_t(-50 * i), 400, std::int16_t(100 * i), 450 + i));
    g.push_back(sfnt_test::GlyphBox{true, 0, 0, 0, 0, 250});
    return g;
}

sfnt_test::MathGlyphInfo crafted_info() {
    sfnt_test::MathGlyphInfo info;
    // A positive, a zero and a negative correction, with glyphs 3 and 4 left out between them, so
    // that presence, value and sign can be checked apart.
    info.italics = {{1, 120}, {2, 0}, {5, -30}};
    info.accents = {{1, 260}};
    info.extended = {3, 4};
    // The kerns belong to glyph 2. A corner with n heights has n + 1 values, the last one for
    // everything above the top height; with no heights its single value holds everywhere. The
    // third corner is left unset, so bottom right has no table.
    sfnt_test::MathKernEntry k{2, {}};
    // Stored top right, top left, bottom right, bottom left.
    k.corners[0] = sfnt_test::MathKernTable{{100, 300}, {-10, -20, -30}};
    k.corners[1] = sfnt_test::MathKernTable{{}, {77}};
    k.corners[3] = sfnt_test::MathKernTable{{50}, {5, 6}};
    info.kerns = {k};
    return info;
}

sfnt_test::MathVariants crafted_variants() {
    sfnt_test::MathVariants v;
    v.min_connector_overlap = 20;
    // The fields are the glyph, its variants as glyph and advance, whether an assembly is written,
    // the assembly's italic correction, and its parts.
    sfnt_test::MathConstruction up{3, {{3, 700}, {6, 900}}, true, 15, {}};
    // Each part is a glyph, its start and end connectors, its full advance and whether it may
    // repeat. The outer ends have connectors of 0, as nothing joins there.
    up.parts = {{7, 0, 100, 400, false}, {8, 100, 100, 300, true}, {9, 100, 0, 400, false}};
    sfnt_test::MathConstruction bare{4, {{4, 500}}, false, 0, {}};
    sfnt_test::MathConstruction empty{5, {{5, 500}}, true, 0, {}};  // an assembly without parts
    v.vertical = {up, bare, empty};
    // Glyph 3 appears in both directions with different variants, so mixing up the two lists would
    // be noticed.
    v.horizontal = {{3, {{3, 500}, {9, 800}}, false, 0, {}}};
    return v;
}

sfnt_test::Tables crafted_tables() {
    sfnt_test::TestFont f;
    f.glyphs = math_glyphs();
    sfnt_test::Tables t = sfnt_test::font_tables(f);
    // Returns the tables unjoined, so that a test can shorten or replace one of them before the
    // file is put together.
    t["MATH"] = sfnt_test::math_table(sfnt_test::math_constants(), sfnt_test::math_glyph_info(crafted_info()),
                                      sfnt_test::math_variants(crafted_variants()));
    return t;
}

// A Font has to be returned and there is none if loading fails, so the failure is recorded and the
// whole test program stops.
Font font_from(const sfnt_test::Tables& tables) {
    auto data = FontData::make(Bytes(sfnt_test::font_file({tables})), 0);
    if (!data) {
        ADD_FAILURE() << "font did not load";
        std::abort();
    }
    return font_instance(*data, {});
}

TEST(MathTable, GlyphInfoWithPresence) {
    const Font font = font_from(crafted_tables());
    const MathTable& t = font.math_table();
    EXPECT_TRUE(t.has_glyph_info());
    EXPECT_EQ(t.italic_correction(1), std::optional<std::int16_t>(120));
    // A stored 0 is present, unlike a glyph without an entry.
    EXPECT_EQ(t.italic_correction(2), std::optional<std::int16_t>(0));
    // Glyph 3 is in the list of extended shapes but has no italic entry: the lists are looked up
    // separately.
    EXPECT_EQ(t.italic_correction(3), std::nullopt);
    EXPECT_EQ(t.italic_correction(5), std::optional<std::int16_t>(-30));
    EXPECT_EQ(t.top_accent_attachment(1), std::optional<std::int16_t>(260));
    EXPECT_EQ(t.top_accent_attachment(2), std::nullopt);
    EXPECT_TRUE(t.is_extended_shape(3));
    EXPECT_TRUE(t.is_extended_shape(4));
    EXPECT_FALSE(t.is_extended_shape(1));
}

TEST(MathTable, KernCornersAndHeights) {
    const Font font = font_from(crafted_tables());
    const MathTable& t = font.math_table();
    EXPECT_FALSE(t.kern(1, MathKernCorner::TopRight));
    // The table's first record is the top right corner, its second the top left.
    const auto tr = t.kern(2, MathKernCorner::TopRight);
    ASSERT_TRUE(tr);
    EXPECT_EQ(tr->heights(), 2u);
    const auto tl = t.kern(2, MathKernCorner::TopLeft);
    ASSERT_TRUE(tl);
    EXPECT_EQ(tl->heights(), 0u);
    // No heights are stored, so the one value, 77, applies whatever the height.
    EXPECT_EQ(tl->at_height(5.0, 1000), 77);
    EXPECT_FALSE(t.kern(2, MathKernCorner::BottomRight));
    const auto bl = t.kern(2, MathKernCorner::BottomLeft);
    ASSERT_TRUE(bl);
    // 0.01 em at 1000 units per em is 10, below the only height of 50, so the first value is
    // taken.
    EXPECT_EQ(bl->at_height(0.01, 1000), 5);
    // Heights are given in em and compared in font units with the stored 100 and 300. 0.1 em
    // equals the first height and still takes -10, 0.1001 em is just past it and takes -20, and
    // 0.31 em is above both and takes the last value, -30.
    struct Case {
        double height_em;
        std::int16_t want;
    };
    // The first height at least as high, the last value above them all.
    for (const Case c : {Case{-1, -10}, Case{0.1, -10}, Case{0.1001, -20}, Case{0.3, -20}, Case{0.31, -30}})
        EXPECT_EQ(tr->at_height(c.height_em, 1000), c.want) << c.height_em;
    // The shaper agrees on which stored record is which corner (away from
    // the heights, where it breaks ties the other way).
    const std::pair<MathKernCorner, hb_ot_math_kern_t> corners[] = {
        {MathKernCorner::TopLeft, HB_OT_MATH_KERN_TOP_LEFT},
        {MathKernCorner::TopRight, HB_OT_MATH_KERN_TOP_RIGHT},
        {MathKernCorner::BottomRight, HB_OT_MATH_KERN_BOTTOM_RIGHT},
        {MathKernCorner::BottomLeft, HB_OT_MATH_KERN_BOTTOM_LEFT}};
    for (const auto& [corner, hb_corner] : corners) {
        // None of these equals a stored height of 50, 100 or 300. At 200, for example, top right
        // gives -20 and bottom left gives 6.
        for (int h : {-1000, 20, 200, 350}) {
            const auto k = t.kern(2, corner);
            // A corner without a table counts as 0, which is what the shaper returns for it.
            EXPECT_EQ(k ? k->at_height(h / 1000.0, 1000) : 0,
                      hb_ot_math_get_glyph_kerning(font.shaping_face(), 2, hb_corner, h))
                << int(corner) << " at " << h;
        }
    }
}

TEST(MathTable, Constructions) {
    const Font font = font_from(crafted_tables());
    const MathTable& t = font.math_table();
    EXPECT_EQ(t.min_connector_overlap(), 20);
    const auto up = t.construction(3, true);
    ASSERT_TRUE(up);
    ASSERT_EQ(up->variants.size(), 2u);
    EXPECT_EQ(up->variants[1].glyph, 6);
    EXPECT_EQ(up->variants[1].advance, 900);
    ASSERT_TRUE(up->assembly);
    EXPECT_EQ(up->assembly->italic_correction, 15);
    std::vector<std::uint16_t> ids;
    // The parts must keep the table's order, because that is the order in which they are joined.
    for (const MathGlyphPart p : up->assembly->parts) ids.push_back(p.glyph);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{7, 8, 9}));
    EXPECT_TRUE(up->assembly->parts[1].extender());
    EXPECT_EQ(up->assembly->parts[1].start_connector, 100);
    // Both axes on one glyph.
    const auto across = t.construction(3, false);
    ASSERT_TRUE(across);
    // The last horizontal variant is glyph 9, while the vertical list ends in glyph 6.
    EXPECT_EQ(across->variants.back().glyph, 9);
    EXPECT_FALSE(across->assembly);
    const auto bare = t.construction(4, true);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->assembly);
    // An assembly without parts is none.
    const auto empty = t.construction(5, true);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->assembly);
    // Glyph 4 has a vertical entry and no horizontal one, and glyph 1 has neither.
    EXPECT_FALSE(t.construction(4, false));
    EXPECT_FALSE(t.construction(1, true));
}

TEST(MathTable, TableWithoutGlyphInfoOrVariants) {
    sfnt_test::TestFont f;
    // A MATH table with constants and nothing else: lookups report absence, and the connector
    // overlap reads as 0.
    f.math = sfnt_test::math_constants();
    const Font font = font_from(sfnt_test::font_tables(f));
    const MathTable& t = font.math_table();
    EXPECT_FALSE(t.has_glyph_info());
    EXPECT_FALSE(t.has_variants());
    EXPECT_FALSE(t.italic_correction(1));
    EXPECT_FALSE(t.construction(1, true));
    EXPECT_EQ(t.min_connector_overlap(), 0);
    // Here the font has no MATH table at all, and math_table() still returns an object that can be
    // asked.
    sfnt_test::TestFont plain;
    EXPECT_FALSE(font_from(sfnt_test::font_tables(plain)).math_table().has_variants());
}

// Every cut of the table reads as far as it goes: what is read is what the
// whole table says, and nothing is read past the cut.
TEST(MathTable, TruncatedTablesReadAsFarAsTheyGo) {
    const sfnt_test::Tables whole = crafted_tables();
    const sfnt_test::Bytes math = whole.at("MATH");
    const Font full = font_from(whole);
    // Starts from an empty table and stops one byte short of the whole. font_from aborts when a
    // font does not load, so this also requires that a damaged MATH table does not stop the font
    // from loading.
    for (std::size_t len = 0; len < math.size(); ++len) {
        sfnt_test::Tables cut = whole;
        // The bytes after the cut are a separate allocation's: an overread
        // would see garbage the whole table never had.
        cut["MATH"] = sfnt_test::Bytes(math.begin(), math.begin() + len);
        const Font font = font_from(cut);
        const MathTable& t = font.math_table();
        for (std::uint16_t g = 0; g < 11; ++g) {
            // The checks run one way: a cut table may know less, but an answer it does give has to
            // be the full table's answer.
            if (auto i = t.italic_correction(g)) EXPECT_EQ(i, full.math_table().italic_correction(g));
            if (auto a = t.top_accent_attachment(g)) EXPECT_EQ(a, full.math_table().top_accent_attachment(g));
            if (t.is_extended_shape(g)) EXPECT_TRUE(full.math_table().is_extended_shape(g));
            for (int c = 0; c < 4; ++c) {
                if (auto k = t.kern(g, MathKernCorner(c))) {
                    const auto want = full.math_table().kern(g, MathKernCorner(c));
                    ASSERT_TRUE(want);
                    // A kern table is read whole or not at all. With fewer heights, the value
                    // after the last one would be taken for the wrong height range.
                    ASSERT_EQ(k->heights(), want->heights());
                    // The upper bound is included because there is one value more than there are
                    // heights.
                    for (std::size_t i = 0; i <= k->heights(); ++i) EXPECT_EQ(k->value(i), want->value(i));
                }
            }
            for (bool vertical : {true, false}) {
                const auto c = t.construction(g, vertical);
                if (!c) continue;
                const auto want = full.math_table().construction(g, vertical);
                ASSERT_TRUE(want) << len;
                // Unlike the kerns, a list of variants may come back shorter, as long as the
                // entries still there are unchanged. The same goes for the parts below.
                ASSERT_LE(c->variants.size(), want->variants.size());
                for (std::size_t i = 0; i < c->variants.size(); ++i)
                    EXPECT_EQ(c->variants[i].advance, want->variants[i].advance);
                if (c->assembly) {
                    ASSERT_TRUE(want->assembly);
                    ASSERT_LE(c->assembly->parts.size(), want->assembly->parts.size());
                    for (std::size_t i = 0; i < c->assembly->parts.size(); ++i)
                        EXPECT_EQ(c->assembly->parts[i].full_advance, want->assembly->parts[i].full_advance);
                }
            }
        }
    }
}

TEST(MathTable, OffsetsOutsideTheTable) {
    // Glyph info and variants whose offsets and counts point past their ends.
    sfnt_test::Writer info;
    // The four offsets take 8 bytes, so the italics table starts right behind them; the last two
    // offsets are null.
    info.u16(8).u16(0xFFF0).u16(0).u16(0);  // italics at 8; accents far outside
    info.u16(0xFFFF).u16(5);                // coverage outside, five records claimed
    sfnt_test::Writer variants;
    // Five fields of 2 bytes and three offsets make 16 bytes, where the coverage starts. It takes
    // 12 bytes, a format, a count and four glyph ids, so the one real construction starts at 28.
    variants.u16(10).u16(16).u16(0).u16(3).u16(0);            // coverage at 16, three constructions
    variants.u16(0xFFF0).u16(0).u16(28);                      // outside, null, then a real one
    variants.bytes(sfnt_test::coverage_table({1, 2, 3, 4}));  // covers four: the fourth has no offset
    variants.u16(0xFF00).u16(0xFFFF);                         // assembly far out, 65535 variants
    sfnt_test::TestFont f;
    f.glyphs = math_glyphs();
    sfnt_test::Tables t = sfnt_test::font_tables(f);
    // The constants are left empty, so the glyph info and variants are read from a table that has
    // none.
    t["MATH"] = sfnt_test::math_table({}, info.b, variants.b);
    const Font font = font_from(t);
    const MathTable& m = font.math_table();
    for (std::uint16_t g = 0; g < 11; ++g) {
        EXPECT_FALSE(m.italic_correction(g));
        EXPECT_FALSE(m.top_accent_attachment(g));
        EXPECT_FALSE(m.construction(g, false));
    }
    // Glyph 1 has the offset that points outside, and glyph 2 the null one.
    EXPECT_FALSE(m.construction(1, true));
    EXPECT_FALSE(m.construction(2, true));
    EXPECT_FALSE(m.construction(4, true));  // past the count of three
    const auto c = m.construction(3, true);
    // The construction's own header lies inside the table, so it is reported, though nothing it
    // points to can be read.
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->variants.empty());  // none of the 65535 lies inside
    EXPECT_FALSE(c->assembly);
}

TEST(FontVerticalAdvance, OnlyFromVerticalMetrics) {
    sfnt_test::TestFont f;
    const Font without = font_from(sfnt_test::font_tables(f));
    EXPECT_EQ(font_vertical_advance(without, 1), std::nullopt);
    sfnt_test::Tables t = sfnt_test::font_tables(f);
    // One advance per glyph, starting at glyph 0: glyph 2 has 1200 units, which is 1.2 em at 1000
    // units per em.
    auto [vhea, vmtx] = sfnt_test::vhea_vmtx({1000, 0, 1200, 800});
    t["vhea"] = vhea;
    t["vmtx"] = vmtx;
    const Font with = font_from(t);
    EXPECT_EQ(font_vertical_advance(with, 2), std::optional<double>(1.2));
    // An advance of 0 is a value that the table states, and differs from having no metrics.
    EXPECT_EQ(font_vertical_advance(with, 1), std::optional<double>(0.0));
    // vmtx without its header is no vertical metrics.
    t.erase("vhea");
    EXPECT_EQ(font_vertical_advance(font_from(t), 2), std::nullopt);
    if (const auto lm = system_font(kLatinModern)) {
        EXPECT_EQ(font_vertical_advance(*lm, glyph_of(*lm, '(')), std::nullopt);
    }
}

TEST(FontGlyphBounds, CachedAndSharedAcrossThreads) {
    sfnt_test::TestFont f;
    f.glyphs = math_glyphs();
    const Font font = font_from(sfnt_test::font_tables(f));
    std::vector<std::thread> threads;
    // Each thread counts into its own element, so no lock is needed, and the counts are read after
    // all threads have been joined.
    std::vector<int> wrong(4, 0);
    for (int k = 0; k < 4; ++k) {
        // k is copied because the loop goes on changing it; the font and the counters are shared
        // by reference and outlive the threads.
        threads.emplace_back([&, k] {
            for (int round = 0; round < 50; ++round) {
                // All four threads ask for the same glyphs in the same order, so first lookups are
                // likely to meet, and the later rounds read results already asked for.
                for (std::uint16_t g = 1; g < 10; ++g) {
                    const auto b = font.glyph_bounds(g);
                    if (!b || b->y_min != -50 * g || b->y_max != 100 * g || b->x_max != 400) ++wrong[k];
                }
                if (font.glyph_bounds(10)) ++wrong[k];
                // An id far beyond the last glyph gives no bounds, like the glyph without an
                // outline.
                if (font.glyph_bounds(60000)) ++wrong[k];
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// The shaper applies flac, ssty and dtls from the feature list: the math
// layout needs no substitution code of its own.
TEST(FontGsub, FeaturesForMathForms) {
    sfnt_test::TestFont f;
    f.glyphs = math_glyphs();
    f.segments = {{0x41, 0x43, 1}};  // A B C -> glyphs 1 2 3
    sfnt_test::Tables t = sfnt_test::font_tables(f);
    // Each feature maps one glyph to its replacements. ssty offers two for glyph 3, and the
    // feature's value picks one counting from 1: 1 gives glyph 6, 2 gives glyph 7, and 0 turns the
    // feature off.
    t["GSUB"] = sfnt_test::gsub_table({{"dtls", {{1, {4}}}}, {"flac", {{2, {5}}}}, {"ssty", {{3, {6, 7}}}}});
    const Font font = font_from(t);
    EXPECT_TRUE(font_gsub_has_feature(font.data().face(), font_tag("dtls")));
    EXPECT_TRUE(font_gsub_has_feature(font.data().face(), font_tag("ssty")));
    EXPECT_FALSE(font_gsub_has_feature(font.data().face(), font_tag("smcp")));
    auto shape = [&](const char* text, const char* feature, unsigned value) {
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf8(buf, text, -1, 0, -1);
        // Sets direction, script and language from the text, which the shaper needs before it can
        // run.
        hb_buffer_guess_segment_properties(buf);
        // The range from 0 to the largest unsigned value applies the feature to the whole buffer.
        hb_feature_t feat{HB_TAG(feature[0], feature[1], feature[2], feature[3]), value, 0, ~0u};
        hb_shape(font.shaping_face(), buf, &feat, 1);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        // After shaping, the codepoint field holds a glyph id. It is copied out before the buffer
        // is destroyed, because the info array belongs to the buffer.
        const unsigned g = n ? info[0].codepoint : 0;
        hb_buffer_destroy(buf);
        return g;
    };
    EXPECT_EQ(shape("A", "dtls", 1), 4u);
    EXPECT_EQ(shape("A", "dtls", 0), 1u);
    EXPECT_EQ(shape("B", "flac", 1), 5u);
    EXPECT_EQ(shape("C", "ssty", 1), 6u);
    EXPECT_EQ(shape("C", "ssty", 2), 7u);
    EXPECT_EQ(shape("C", "ssty", 0), 3u);
    // A cut feature list is read as far as it goes.
    sfnt_test::Bytes gsub = t["GSUB"];
    // The answer is dropped, since a cut list may or may not still hold the feature. What matters
    // is that each font loads and each lookup returns.
    for (std::size_t len = 0; len < gsub.size(); ++len) {
        sfnt_test::Tables cut = t;
        cut["GSUB"] = sfnt_test::Bytes(gsub.begin(), gsub.begin() + len);
        (void)font_gsub_has_feature(font_from(cut).data().face(), font_tag("ssty"));
    }
    if (const auto lm = system_font(kLatinModern)) {
        EXPECT_TRUE(font_gsub_has_feature(lm->data().face(), font_tag("dtls")));
        EXPECT_TRUE(font_gsub_has_feature(lm->data().face(), font_tag("ssty")));
        // This font has a GSUB table with other features, so the answer has to come from the
        // feature list and not from the table being there.
        EXPECT_FALSE(font_gsub_has_feature(lm->data().face(), font_tag("flac")));
    }
}

}  // namespace
