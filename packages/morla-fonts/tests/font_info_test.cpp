// Reading font metadata from small fonts built by the test helper.
#include <chrono>

#include <gtest/gtest.h>

#include "morla_library/text/font/face.hpp"
#include "morla_library/text/font/info.hpp"
#include "sfnt_builder.hpp"

namespace {

using namespace morla_library::text::font;
using sfnt_test::TestFont;

// Meant for fonts that should load; tests of refused data call FontFace::parse themselves. The
// failure is recorded with ADD_FAILURE because the ASSERT macros need a function that returns
// void.
FontFace face_of(const sfnt_test::Bytes& bytes, std::uint32_t index = 0) {
    auto face = FontFace::parse(bytes, index);
    if (face.is_err()) ADD_FAILURE() << face.error();
    return std::move(face).value();
}

// A font whose name table is exactly `records`.
sfnt_test::Bytes with_names(const std::vector<sfnt_test::NameRecord>& records) {
    TestFont f;
    f.extra["name"] = sfnt_test::name_table(records);
    return sfnt_test::build(f);
}

TEST(FontName, FirstDecodableRecordInTableOrder) {
    using sfnt_test::mac_name;
    using sfnt_test::win_name;
    struct Case {
        const char* what;
        // A record is platform, encoding, language, name ID and string bytes, so {3, 1, 0x407, 1,
        // ...} is a Windows Unicode family name in German.
        std::vector<sfnt_test::NameRecord> records;
        std::optional<std::string> family;
    };
    // Two outcomes have to be kept apart. A record that cannot be decoded is passed over and the
    // next one is tried, while a platform above 4 stops the search even though a good record
    // follows and the odd record has another name ID. The surrogate pair D83D DE00 is U+1F600, and
    // the Mac Roman bytes 80, DB and F0 are U+00C4, U+20AC and the private-use U+F8FF.
    const Case cases[] = {
        {"windows encoding 10 is skipped for the mac record",
         {win_name(1, u"Wide", 10), mac_name(1, "Mac Family")},
         "Mac Family"},
        {"the language is not looked at",
         {{3, 1, 0x407, 1, sfnt_test::utf16be(u"Deutsch")}, win_name(1, u"English")},
         "Deutsch"},
        {"an unpaired surrogate goes on to the next record",
         {{3, 1, 0x409, 1, sfnt_test::utf16be(u"\xD800x")}, win_name(1, u"Good")},
         "Good"},
        {"a surrogate pair decodes", {win_name(1, u"A\xD83D\xDE00")}, "A\xF0\x9F\x98\x80"},
        {"mac roman upper half", {mac_name(1, "\x80\xDB\xF0")}, "\xC3\x84\xE2\x82\xAC\xEF\xA3\xBF"},
        {"a platform above 4 ends the scan", {{5, 0, 0, 2, {}}, win_name(1, u"Late")}, std::nullopt},
        {"unicode platform, any encoding", {{0, 3, 0, 1, sfnt_test::utf16be(u"Uni")}}, "Uni"},
        {"odd utf-16 length is refused", {{3, 1, 0x409, 1, {0, 'A', 0}}, mac_name(1, "Next")}, "Next"},
    };
    for (const Case& c : cases) {
        const auto bytes = with_names(c.records);
        EXPECT_EQ(font_name_record(face_of(bytes), 1), c.family) << c.what;
    }
}

TEST(FontName, StringOutsideTheStorageEndsTheScan) {
    auto bytes = sfnt_test::name_table({sfnt_test::win_name(2, u"X"), sfnt_test::win_name(1, u"Family")});
    // The name header takes 6 bytes and the length sits at byte 8 of a record. Setting its high
    // byte turns the length of "X" from 2 into 0x7F02, or 32514. The damaged record has name ID 2,
    // so it ends the scan without being the one asked for.
    bytes[6 + 8] = 0x7F;  // the first record's length now runs past the storage
    TestFont f;
    f.extra["name"] = bytes;
    const auto font = sfnt_test::build(f);
    EXPECT_EQ(font_name_record(face_of(font), 1), std::nullopt);
}

TEST(FontInfo, TypographicFamily) {
    // Style words are cut from the end, together with a modifier before them: "Semi Bold Italic"
    // goes and "Pro" stays. Space, hyphen and underscore all separate words, so "FooBold" is one
    // word and is kept. A name that is nothing but a style word is kept too, while one made of
    // dots and spaces trims to nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"Noto Sans Bold", "Noto Sans"},
        {"Foo Sans ExtraBold", "Foo Sans"},
        {"Foo Sans Pro Semi Bold Italic", "Foo Sans Pro"},
        {"Foo Condensed", "Foo"},
        {"Foo Variable", "Foo"},
        {"Foo-Bold", "Foo"},
        {"Foo_ExtraBold", "Foo"},
        {".Foo Text Regular", "Foo Text"},
        {"FooBold", "FooBold"},
        {"Bold", "Bold"},
        {"  ..  ", ""},
    };
    for (const auto& [name, family] : cases) EXPECT_EQ(typographic_family(name), family) << name;
}

TEST(FontInfo, ExceptionTable) {
    // Pins the size of the exception table, so adding or dropping an entry has to be matched here.
    EXPECT_EQ(font_exception_count(), 131u);
    TestFont f;
    // The family name and the weight of 700 contradict the exception entry on purpose: reading
    // back 450 and another family shows that the entry, found by its PostScript name, overrides
    // the font's own tables.
    f.family = u"Whatever";
    f.postscript = u"NewCM10-Book";
    f.os2->weight = 700;
    auto info = font_info_from_font(face_of(sfnt_test::build(f)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->family, "New Computer Modern");
    EXPECT_EQ(info->variant.weight.to_number(), 450);

    // This entry sets weight, stretch and style but no family. The OS/2 weight is still 700 from
    // above, so the 300 below can come from the entry alone.
    f.family = u"LM Mono Light Cond";
    f.postscript = u"LMMonoLtCond10-Oblique";
    info = font_info_from_font(face_of(sfnt_test::build(f)));
    EXPECT_EQ(info->family, "LM Mono");  // its own family, trimmed
    EXPECT_EQ(info->variant.weight.to_number(), 300);
    EXPECT_EQ(info->variant.stretch.to_per_mille(), 666);
    EXPECT_EQ(info->variant.style, FontStyle::Oblique);

    f.postscript = u"newcm10-book";  // letter case counts
    info = font_info_from_font(face_of(sfnt_test::build(f)));
    // With no entry found, the weight falls back to the font's own 700.
    EXPECT_EQ(info->variant.weight.to_number(), 700);

    // An exception family stands in for a missing family name.
    f.family.reset();
    f.postscript = u"SimSun-ExtB";
    info = font_info_from_font(face_of(sfnt_test::build(f)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->family, "SimSun-ExtB");
    f.postscript = u"Nothing-Known";
    // With neither a family name nor an exception family there is nothing to call the font, so no
    // info is returned.
    EXPECT_FALSE(font_info_from_font(face_of(sfnt_test::build(f))));
}

TEST(FontInfo, VariantFromTables) {
    struct Case {
        std::u16string full;
        // The four OS/2 values are given together or not at all; an empty version stands for a
        // font without the table.
        std::optional<std::uint16_t> version, selection, weight, width;
        FontStyle style;
        std::uint16_t want_weight;
        std::uint16_t want_stretch;
    };
    // Style comes from the full name as well as from the selection bits: bit 0 is italic and bit 9
    // oblique, and italic wins when the name says both. Bit 9 counts from table version 4, so the
    // same bit in version 3 leaves the style normal. Weights 50 and 950 are clamped to 100 and
    // 900. Width classes run from 1 to 9: class 3 is 750 per mille, and 0 and 10 fall back to
    // 1000. Without the table the weight is 400 and the stretch 1000.
    const Case cases[] = {
        {u"Foo Slanted", 4, 0, 400, 5, FontStyle::Oblique, 400, 1000},
        {u"Foo Italic Oblique", 4, 0, 400, 5, FontStyle::Italic, 400, 1000},
        {u"Foo Regular", 4, 1, 400, 5, FontStyle::Italic, 400, 1000},
        {u"Foo Regular", 4, 1 << 9, 50, 0, FontStyle::Oblique, 100, 1000},
        {u"Foo Regular", 3, 1 << 9, 950, 10, FontStyle::Normal, 900, 1000},
        {u"Foo", 4, 0, 450, 3, FontStyle::Normal, 450, 750},
        {u"Foo Oblique", std::nullopt, std::nullopt, std::nullopt, std::nullopt, FontStyle::Oblique, 400,
         1000},
    };
    for (const Case& c : cases) {
        TestFont f;
        f.full = c.full;
        if (c.version) {
            f.os2->version = *c.version;
            f.os2->selection = *c.selection;
            f.os2->weight = *c.weight;
            f.os2->width = *c.width;
        } else {
            f.os2.reset();
        }
        const auto info = font_info_from_font(face_of(sfnt_test::build(f)));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->variant.style, c.style) << std::string(c.full.begin(), c.full.end());
        EXPECT_EQ(info->variant.weight.to_number(), c.want_weight);
        EXPECT_EQ(info->variant.stretch.to_per_mille(), c.want_stretch);
    }
}

TEST(FontInfo, FlagsAndAxes) {
    TestFont f;
    f.post->fixed_pitch = true;
    // In the panose, family 2 is Latin text and the next byte is the serif style; 5 lies within
    // the 2..10 that count as serif.
    f.os2->panose = {2, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    f.math = sfnt_test::math_constants();
    // The builder takes minimum, default and maximum in that order. The weight axis has its
    // minimum of 200 above its default of 100, and the reader is expected to lower the minimum,
    // not to raise the default.
    f.axes = {{"wght", 200, 100, 900}, {"wdth", 75, 100, 125}};
    auto info = font_info_from_font(face_of(sfnt_test::build(f)));
    ASSERT_TRUE(info);
    // The whole bit set is compared, so a flag set by mistake fails here as well as a missing one.
    EXPECT_EQ(info->flags.bits,
              FontFlags::kMonospace | FontFlags::kSerif | FontFlags::kMath | FontFlags::kVariable);
    ASSERT_EQ(info->axes.size(), 2u);
    EXPECT_EQ(info->axes[0].tag, font_tag("wght"));
    EXPECT_EQ(info->axes[0].min, 100.0f);  // widened to the default
    EXPECT_EQ(info->axes[0].default_value, 100.0f);
    EXPECT_EQ(info->axes[0].max, 900.0f);

    // A serif style outside 2..10, and an OS/2 too short for the panose.
    f.os2->panose = {2, 11};
    EXPECT_FALSE(font_info_from_font(face_of(sfnt_test::build(f)))->flags.serif());
    f.os2->panose = {2, 5};
    // The panose occupies bytes 32 to 41 of the OS/2 table, so a length of 40 ends inside it.
    f.os2->length = 40;
    info = font_info_from_font(face_of(sfnt_test::build(f)));
    EXPECT_FALSE(info->flags.serif());
    EXPECT_EQ(info->variant.weight.to_number(), 400);  // the short table counts as none
}

TEST(FontInfo, ColourFlagFromAnyColourTable) {
    for (const char* tag : {"CBDT", "sbix", "COLR", "SVG "}) {
        // A fresh font for each tag, checked for the absence of the flag first, so that the flag
        // can be put down to the added table. Its four bytes hold no glyph data: having the table
        // is enough.
        TestFont f;
        EXPECT_FALSE(font_info_from_font(face_of(sfnt_test::build(f)))->flags.color());
        f.extra[tag] = {0, 1, 0, 0};
        const auto info = font_info_from_font(face_of(sfnt_test::build(f)));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->flags.bits, FontFlags::kColor) << tag;
    }
}

TEST(FontInfo, StandardAxesLaterWins) {
    // FontAxis is filled as tag, minimum, maximum, default, which is not the order the font
    // builder uses: the optical size axis runs from 8 to 144 with a default of 12.
    std::vector<FontAxis> axes = {{font_tag("wght"), 1, 2, 1},
                                  {font_tag("XOPQ"), 0, 1, 0},
                                  {font_tag("wght"), 5, 6, 5},
                                  {font_tag("opsz"), 8, 144, 12}};
    // The result points into the vector, as the address checks show, so the vector has to outlive
    // it and must not grow in the meantime.
    const StandardAxes pick = font_variation_axes_pick(axes);
    EXPECT_EQ(pick.wght, &axes[2]);
    EXPECT_EQ(pick.opsz, &axes[3]);
    EXPECT_EQ(pick.ital, nullptr);
}

// ---- coverage ----------------------------------------------------------------------------

std::vector<std::uint32_t> covered(const Coverage& c) {
    // Expands the runs, in which even entries are lengths of gaps and odd entries lengths of
    // covered stretches. For {65, 3, 29, 1} it skips to 65, lists 65 to 67, skips 29 from 68 and
    // lists 97.
    std::vector<std::uint32_t> out;
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < c.runs().size(); ++i) {
        if (i % 2 == 1)
            for (std::uint64_t k = 0; k < c.runs()[i]; ++k) out.push_back(std::uint32_t(at + k));
        at += c.runs()[i];
    }
    return out;
}

TEST(FontCoverage, FromCodepoints) {
    EXPECT_EQ(Coverage::from_codepoints({65, 66, 67, 97}).runs(), (std::vector<std::uint32_t>{65, 3, 29, 1}));
    // The first run is a gap even when it is empty, so a coverage that starts at code point 0
    // begins with a 0. Without it, the roles of even and odd runs would swap.
    EXPECT_EQ(Coverage::from_codepoints({0}).runs(), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(Coverage::from_codepoints({5, 6}).runs(), (std::vector<std::uint32_t>{5, 2}));
    EXPECT_TRUE(Coverage::from_codepoints({}).runs().empty());
    EXPECT_FALSE(Coverage::from_codepoints({}).contains(0));
    // Input may be unsorted and may repeat itself; equal sets have to end up with equal runs,
    // since coverages are compared that way.
    EXPECT_EQ(Coverage::from_codepoints({97, 65, 66, 65, 67}), Coverage::from_codepoints({65, 66, 67, 97}));
    const Coverage c = Coverage::from_codepoints({65, 66, 67, 97});
    // These lie just outside the edges of both runs, and the last far beyond them: whatever
    // follows the final run is not covered.
    for (std::uint32_t x : {64u, 68u, 96u, 98u, 0x10FFFFu}) EXPECT_FALSE(c.contains(x)) << x;
    for (std::uint32_t x : {65u, 67u, 97u}) EXPECT_TRUE(c.contains(x)) << x;
}

TEST(FontCoverage, RangesAgreeWithCodepoints) {
    // Mixes the awkward cases: 10..12 and 11..15 overlap, 16..18 touches them but comes after 20,
    // 30..25 is backwards and covers nothing, and 0..0 starts at the bottom. The first three that
    // join have to become one run, 10..18.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {
        {10, 12}, {11, 15}, {20, 20}, {16, 18}, {30, 25}, {0, 0}, {40, 41}};
    std::vector<std::uint32_t> points;
    for (auto [lo, hi] : ranges)
        for (std::uint32_t c = lo; c <= hi && lo <= hi; ++c) points.push_back(c);
    EXPECT_EQ(Coverage::from_ranges(ranges), Coverage::from_codepoints(points));
    // The upper end is cut to 0x10FFFF, so the covered run is 0x110000 long, after an empty gap.
    EXPECT_EQ(Coverage::from_ranges({{0, 0xFFFFFFFF}}).runs(), (std::vector<std::uint32_t>{0, 0x110000}));
}

// Lists made of ascending runs (one per subtable), few or many, overlapping,
// repeated, or in reverse: the same coverage as their code points.
TEST(FontCoverage, RangesInRunsAgreeWithCodepoints) {
    using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    Ranges reverse, many, sawtooth;
    // Forty ranges from 400..403 down to 10..13, so each one starts a new ascending run of its
    // own.
    for (std::uint32_t i = 0; i < 40; ++i) reverse.emplace_back(400 - i * 10, 400 - i * 10 + 3);
    // Twelve runs of five ranges, each starting 3 higher than the last: 0..1, 50..51 and so on,
    // then 3..4, 53..54. One code point stays free between neighbours, so merging too eagerly
    // would show.
    for (std::uint32_t run = 0; run < 12; ++run)
        for (std::uint32_t i = 0; i < 5; ++i) many.emplace_back(run * 3 + i * 50, run * 3 + i * 50 + 1);
    // Eight runs, each shifted by 1 from the last, with ranges three wide. They overlap heavily
    // and merge into four stretches, the first being 0..9.
    for (std::uint32_t run = 0; run < 8; ++run)
        for (std::uint32_t i = 0; i < 4; ++i) sawtooth.emplace_back(i * 20 + run, i * 20 + run + 2);
    // In the first list 32..126 swallows two earlier ranges, and 0x4E08..0x4E20 extends one. In
    // the third, 0..100 arrives last and covers all that came before.
    const Ranges cases[] = {
        {{65, 90}, {97, 122}, {0x4E00, 0x4E10}, {32, 126}, {0x4E08, 0x4E20}, {0x1F600, 0x1F64F}},
        {{5, 9}, {5, 9}, {1, 2}, {5, 9}, {1, 2}},
        {{10, 20}, {30, 40}, {0, 100}},
        reverse,
        many,
        sawtooth,
    };
    for (const Ranges& ranges : cases) {
        std::vector<std::uint32_t> points;
        for (auto [lo, hi] : ranges)
            for (std::uint32_t c = lo; c <= hi; ++c) points.push_back(c);
        EXPECT_EQ(Coverage::from_ranges(ranges), Coverage::from_codepoints(points));
    }
}

TEST(FontCoverage, EveryCmapFormat) {
    using namespace sfnt_test;
    struct Case {
        const char* what;
        std::uint16_t platform, encoding;
        Bytes subtable;
        std::vector<std::uint32_t> want;
    };
    // The first case is on the Mac platform, which is not read as Unicode, so it lists nothing
    // whatever its glyphs are. The skipping of glyph 0 shows in the second, where 66 drops out.
    // Format 6 treats this differently and keeps 0x101 although it maps to glyph 0. In format 2
    // the lead byte 0x81 joins its trail bytes to give 0x8140 and 0x8141. The groups of format 12
    // are stored out of order and still come out ascending.
    const Case cases[] = {
        {"format 0 skips glyph 0", 1, 0, cmap_format0({{65, 3}, {66, 0}, {200, 1}}), {}},
        {"format 0 on unicode", 0, 3, cmap_format0({{65, 3}, {66, 0}, {200, 1}}), {65, 200}},
        {"format 2: single bytes and one lead byte",
         0,
         3,
         cmap_format2(0x20, 3, 0x81, 0x40, 2),
         {0x20, 0x21, 0x22, 0x8140, 0x8141}},
        {"format 4 lists codes mapped to glyph 0",
         3,
         1,
         cmap_format4({{65, 70, 0}}),
         {65, 66, 67, 68, 69, 70}},
        {"format 6", 3, 1, cmap_format6(0x100, {1, 0, 2}), {0x100, 0x101, 0x102}},
        {"format 10", 0, 4, cmap_format10(0x10000, {1, 2}), {0x10000, 0x10001}},
        {"format 12",
         3,
         10,
         cmap_format12({{0x1F600, 0x1F602, 1}, {0x41, 0x41, 1}}),
         {0x41, 0x1F600, 0x1F601, 0x1F602}},
        {"format 13", 3, 10, cmap_format12({{0x30, 0x31, 1}}, 13), {0x30, 0x31}},
        {"format 12 on windows symbol is not unicode", 3, 0, cmap_format12({{0x30, 0x31, 1}}), {}},
        {"format 6 on windows encoding 10 is not unicode", 3, 10, cmap_format6(0x100, {1}), {}},
        {"format 14 lists nothing", 0, 5, cmap_format14(), {}},
        {"format 8 lists nothing", 3, 10, cmap_format8(0x10000, 0x10010), {}},
    };
    for (const Case& c : cases) {
        TestFont f;
        // Turns off the builder's own character map, so the subtable under test is the one source
        // of coverage.
        f.cmap = false;
        f.extra["cmap"] = cmap_table({{c.platform, c.encoding, c.subtable}});
        const auto info = font_info_from_font(face_of(build(f)));
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(covered(info->coverage), c.want) << c.what;
    }
}

TEST(FontCoverage, SubtablesUniteAndDuplicatesVanish) {
    using namespace sfnt_test;
    // The builder's default character map stays on here, which is where the 0x20 in the result
    // comes from; neither added subtable has it.
    TestFont f;
    f.extra_subtables = {{0, 3, cmap_format6(0x41, {1, 1, 1})},
                         {3, 10, cmap_format12({{0x10000, 0x10000, 1}})}};
    const auto info = font_info_from_font(face_of(build(f)));
    EXPECT_EQ(covered(info->coverage), (std::vector<std::uint32_t>{0x20, 0x41, 0x42, 0x43, 0x10000}));
}

TEST(FontCoverage, CraftedSubtablesStayBounded) {
    using namespace sfnt_test;
    // A group reaching the last 32-bit code and a group count of four billion
    // build in no time: ranges are clamped and counts bounded by the length.
    TestFont f;
    f.cmap = false;
    // The first group starts at 0x41 and runs past the end of Unicode, the second lies wholly
    // beyond it, and the claimed group count is far larger than the two groups stored.
    f.extra["cmap"] = cmap_table(
        {{3, 10, cmap_format12({{0x41, 0xFFFFFFFF, 1}, {0xFFFFFFF0, 0xFFFFFFFF, 1}}, 12, 0xFFFFFFFF)},
         {0, 4, cmap_format10(0x10FFF0, {1, 1})}});
    auto bytes = build(f);
    // Format 10 claims four billion characters in a table of two.
    const auto start = std::chrono::steady_clock::now();
    // Building the font is left out of the timing, so the limit measures parsing and reading
    // alone. One second is ample for a bounded read, but a walk over the claimed counts should
    // overrun it.
    const auto info = font_info_from_font(face_of(bytes));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(info);
    // From 0x41 to 0x10FFFF there are 1114047 code points. The two codes of the format 10
    // subtable, 0x10FFF0 and 0x10FFF1, already lie inside and must not be counted again.
    EXPECT_EQ(info->coverage.count(), 0x10FFFFu - 0x41 + 1);
    EXPECT_TRUE(info->coverage.contains(0x10FFFF));
    EXPECT_FALSE(info->coverage.contains(0x110000));
    EXPECT_LT(elapsed, std::chrono::seconds(1));
}

TEST(FontGlyphIndex, EveryFormatMapsItsCodes) {
    using namespace sfnt_test;
    struct Case {
        Bytes subtable;
        std::uint32_t code;
        std::optional<std::uint16_t> glyph;
    };
    // Format 4 counts up from the first glyph, so 0x22 gives 5 + 2 = 7. Format 12 does the same, 2
    // + (0x20 - 0x10) = 18, while format 13 gives glyph 2 to every code of the group. A lone 0x81
    // in format 2 is a lead byte, not a character, so it has no glyph.
    const Case cases[] = {
        {cmap_format0({{0x20, 7}}), 0x20, 7},
        {cmap_format2(0x20, 3, 0x81, 0x40, 2), 0x8141, 1},
        {cmap_format2(0x20, 3, 0x81, 0x40, 2), 0x81, std::nullopt},
        {cmap_format4({{0x20, 0x22, 5}}), 0x22, 7},
        {cmap_format6(0x20, {0, 9}), 0x21, 9},
        {cmap_format10(0x20, {4}), 0x20, 4},
        {cmap_format12({{0x10, 0x30, 2}}), 0x20, 18},
        {cmap_format12({{0x10, 0x30, 2}}, 13), 0x20, 2},
        {cmap_format14(), 0x20, std::nullopt},
    };
    for (const Case& c : cases) {
        TestFont f;
        f.cmap = false;
        f.extra["cmap"] = cmap_table({{0, 4, c.subtable}});
        EXPECT_EQ(font_glyph_index(face_of(build(f)), c.code), c.glyph) << c.code;
    }
}

TEST(FontFace, Collections) {
    using namespace sfnt_test;
    TestFont a, b;
    b.family = u"Second";
    // Two sets of tables make a collection file, whose faces are chosen by index; the second
    // family name shows which face was opened.
    const Bytes file = font_file({font_tables(a), font_tables(b)});
    EXPECT_EQ(font_face_count(file), 2u);
    EXPECT_EQ(font_info_from_font(face_of(file, 1))->family, "Second");
    EXPECT_TRUE(FontFace::parse(file, 2).is_err());
    // A file with a single font has index 0 and no other.
    EXPECT_TRUE(FontFace::parse(build(a), 1).is_err());
    // The collection tag is there, but the header breaks off after two more bytes, before any face
    // count.
    EXPECT_TRUE(FontFace::parse(Bytes{'t', 't', 'c', 'f', 0, 1}, 0).is_err());
    EXPECT_TRUE(FontFace::parse(Bytes{}, 0).is_err());
    // A face without a head table is refused.
    Tables t = font_tables(a);
    t.erase("head");
    EXPECT_TRUE(FontFace::parse(font_file({t}), 0).is_err());
}

}  // namespace
