// Font instances, their coordinates, metrics and math constants, and the
// measurement of glyph runs.
#include <bit>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_library/text/glyph_run.hpp"
#include "sfnt_builder.hpp"

namespace {

using namespace morla_library::text::font;
using morla_library::foundations::bytes::Bytes;
using morla_library::layout::Abs;
using morla_library::layout::Em;
using sfnt_test::TestFont;

// The file is built anew on each call, so two calls with an equal description give separate
// buffers with the same content. The sharing tests rest on this: a font has to be recognised by
// its content, not by its buffer.
FontData data_of(const TestFont& f) {
    auto data = FontData::make(Bytes(sfnt_test::build(f)), 0);
    if (!data) ADD_FAILURE() << "font did not load";
    return *data;
}

// The defaults are a normal style, weight 400 and a stretch of 1000 per mille, which is 100
// percent. The wdth axis counts in percent, so a stretch of 1500 asks it for 150.
FontVariant variant(FontStyle style = FontStyle::Normal, std::uint16_t weight = 400,
                    std::uint16_t stretch = 1000) {
    return {style, FontWeight::from_number(weight), FontStretch::from_per_mille(stretch)};
}

// Tags become strings, which can be compared and printed in a failure. The order is kept, so
// comparing with the wanted list also checks that the coordinates come sorted by tag.
std::vector<std::pair<std::string, float>> coords_of(const VariationCoords& c) {
    std::vector<std::pair<std::string, float>> out;
    for (const VariationCoord& x : c) out.emplace_back(std::string(x.tag.begin(), x.tag.end()), x.value);
    return out;
}

using Coords = std::vector<std::pair<std::string, float>>;

TEST(FontInstance, VariationCoords) {
    // An axis is given as tag, minimum, maximum and default. The axes of TestFont, used in a later
    // test, put the default before the maximum instead.
    const std::vector<FontAxis> full = {{font_tag("wght"), 100, 900, 400},
                                        {font_tag("wdth"), 75, 125, 100},
                                        {font_tag("slnt"), -12, 0, 0},
                                        {font_tag("ital"), 0, 1, 0},
                                        {font_tag("opsz"), 8, 144, 12}};
    const std::vector<FontAxis> slant_zero = {{font_tag("slnt"), 0, 0, 0}};
    struct Case {
        const char* what;
        // Points at one of the two lists above so that rows can share them; the lists have to
        // outlive the table.
        const std::vector<FontAxis>* axes;
        FontVariant variant;
        double size_pt;
        FontVariations user;
        Coords want;
    };
    // Requests are clamped to the axis: a stretch of 150 percent becomes 125 and a size of 200pt
    // becomes 144, while 24pt and 11pt lie within 8 to 144 and pass unchanged. The style sets at
    // most one axis: oblique gives slnt its minimum of -12, italic gives ital 1, and normal gives
    // neither. An axis that the font lacks gets no automatic value, which is why the last row
    // holds just the user's tags.
    const Case cases[] = {
        {"weight above the axis",
         &full,
         variant(FontStyle::Normal, 900, 1500),
         24,
         {},
         {{"opsz", 24}, {"wdth", 125}, {"wght", 900}}},
        {"oblique takes slnt",
         &full,
         variant(FontStyle::Oblique),
         200,
         {},
         {{"opsz", 144}, {"slnt", -12}, {"wdth", 100}, {"wght", 400}}},
        {"italic takes ital",
         &full,
         variant(FontStyle::Italic),
         11,
         {},
         {{"ital", 1}, {"opsz", 11}, {"wdth", 100}, {"wght", 400}}},
        {"a slnt of 0..0 gives no style", &slant_zero, variant(FontStyle::Italic), 11, {}, {}},
        {"the user replaces an automatic value",
         &full,
         variant(FontStyle::Normal, 900),
         11,
         {{font_tag("wght"), 400}},
         {{"opsz", 11}, {"wdth", 100}, {"wght", 400}}},
        {"of two user values the later wins; unknown tags stay",
         &slant_zero,
         variant(),
         11,
         {{font_tag("XTRA"), 1}, {font_tag("XTRA"), 2}, {font_tag("ABCD"), 3}},
         {{"ABCD", 3}, {"XTRA", 2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coords_of(variation_coords(*c.axes, c.variant, Abs::pt(c.size_pt), c.user)), c.want)
            << c.what;
    }
}

TEST(FontInstance, StaticFontsShareOneInstance) {
    // This font has no variation axes, so style, weight and size have nothing to act on. Both
    // requests below end in the same empty coordinate list and thus in the same instance.
    const FontData data = data_of(TestFont{});
    const Font a = font_with_variations(data, variant(), Abs::pt(11), {});
    const Font b = font_with_variations(data, variant(FontStyle::Italic, 700), Abs::pt(30), {});
    EXPECT_TRUE(a.ptr_eq(b));
    EXPECT_TRUE(a.coords().empty());
    // The same file loaded twice is the same font.
    const FontData again = data_of(TestFont{});
    EXPECT_TRUE(font_with_variations(again, variant(), Abs::pt(11), {}).ptr_eq(a));
    EXPECT_EQ(data, again);
}

TEST(FontInstance, CoordinatesThatAgreeShareOneInstance) {
    TestFont f;
    // The three numbers are minimum, default and maximum. There is no opsz axis, so asking for
    // 11pt or 12pt leads to the same coordinates.
    f.axes = {{"wght", 100, 400, 900}};
    const FontData data = data_of(f);
    const Font a = font_with_variations(data, variant(FontStyle::Normal, 900), Abs::pt(11), {});
    const Font b = font_with_variations(data, variant(FontStyle::Normal, 900), Abs::pt(12), {});
    // The variant asks for 500, but the user's 900 replaces it, and the finished list is wght 900
    // as for a and b. Sharing is decided on the finished coordinates, not on the request: without
    // the user value, the last check gets another instance.
    const Font c =
        font_with_variations(data, variant(FontStyle::Normal, 500), Abs::pt(12), {{font_tag("wght"), 900}});
    EXPECT_TRUE(a.ptr_eq(b));
    EXPECT_TRUE(a.ptr_eq(c));
    EXPECT_FALSE(a.ptr_eq(font_with_variations(data, variant(FontStyle::Normal, 500), Abs::pt(12), {})));
}

TEST(FontInstance, CoordsSpillPastTwo) {
    VariationCoords c;
    // The same tag goes in five times and stays as five entries, so the list itself merges
    // nothing; settling duplicates is up to variation_coords. Growing and then truncating has to
    // keep the early entries in place.
    for (int i = 0; i < 5; ++i) c.push_back({font_tag("wght"), float(i)});
    EXPECT_EQ(c.size(), 5u);
    EXPECT_EQ(c[4].value, 4.0f);
    c.truncate(2);
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].value, 1.0f);
}

TEST(FontMetrics, FromTheTables) {
    TestFont f;
    // The metrics are the tables' font units divided by the units per em. An ascender of 800 units
    // gives 0.4 here and would give 0.8 in a font of 1000 units.
    f.units_per_em = 2000;
    const Font font = font_with_variations(data_of(f), variant(), Abs::pt(11), {});
    const FontMetrics& m = font.metrics();
    EXPECT_EQ(m.units_per_em, 2000);
    EXPECT_DOUBLE_EQ(m.ascender.get(), 0.4);
    EXPECT_DOUBLE_EQ(m.descender.get(), -0.1);
    EXPECT_DOUBLE_EQ(m.cap_height.get(), 0.35);
    EXPECT_DOUBLE_EQ(m.x_height.get(), 0.25);
    EXPECT_DOUBLE_EQ(m.strikethrough.position.get(), 0.125);
    EXPECT_DOUBLE_EQ(m.underline.position.get(), -0.05);
    EXPECT_DOUBLE_EQ(m.underline.thickness.get(), 0.025);
    // This position is derived from the cap height by adding 0.1 em: 0.35 + 0.1. The next test
    // shows the same sum starting from 0.9 and from 0.8.
    EXPECT_DOUBLE_EQ(m.overline.position.get(), 0.45);
    ASSERT_TRUE(m.subscript);
    EXPECT_DOUBLE_EQ(m.subscript->vertical_offset.get(), -0.0375);  // the font counts downward
    EXPECT_DOUBLE_EQ(m.superscript->vertical_offset.get(), 0.175);
}

TEST(FontMetrics, Fallbacks) {
    TestFont f;
    f.os2.reset();
    f.post.reset();
    // With both tables gone, the three lines get a thickness of 0.06 em and the cap height takes
    // the ascender, which puts the overline at 0.9 + 0.1. The subscript and superscript metrics
    // stay empty, so a reader has to test them before use.
    FontMetrics m = font_with_variations(data_of(f), variant(), Abs::pt(11), {}).metrics();
    EXPECT_DOUBLE_EQ(m.ascender.get(), 0.9);  // hhea
    EXPECT_EQ(m.strikethrough, (LineMetrics{Em(0.25), Em(0.06)}));
    EXPECT_EQ(m.underline, (LineMetrics{Em(-0.2), Em(0.06)}));
    EXPECT_EQ(m.overline, (LineMetrics{Em(0.9 + 0.1), Em(0.06)}));
    EXPECT_FALSE(m.subscript);
    EXPECT_FALSE(m.superscript);

    TestFont g;
    // A cap height of 0 counts as missing and takes the ascender, which is 0.8 here because the
    // OS/2 table is still present. Without a post table the underline falls back to -0.2, but its
    // thickness is borrowed from the strikeout before the fixed 0.06 is considered.
    g.os2->cap_height = 0;
    g.post.reset();
    m = font_with_variations(data_of(g), variant(), Abs::pt(11), {}).metrics();
    EXPECT_DOUBLE_EQ(m.cap_height.get(), 0.8);
    EXPECT_DOUBLE_EQ(m.overline.position.get(), 0.9);
    EXPECT_EQ(m.underline, (LineMetrics{Em(-0.2), Em(0.05)}));  // the strikeout thickness
}

TEST(FontMath, FallbacksWithoutATable) {
    TestFont f;
    f.os2->x_height = 500;
    f.post->underline_thickness = 50;
    const Font font = font_with_variations(data_of(f), variant(), Abs::pt(11), {});
    const MathConstants& c = font.math();
    // A second request has to give the same address: the constants are kept with the font and
    // handed out by reference, not made again per call.
    EXPECT_EQ(&c, &font.math());
    EXPECT_DOUBLE_EQ(c.axis_height.get(), 0.25);
    EXPECT_DOUBLE_EQ(c.fraction_rule_thickness.get(), 0.05);
    // This gap is seven rule thicknesses, 7 * 0.05. The radical gap on the next line is one rule
    // thickness plus a quarter of the x-height, 0.05 + 0.5 / 4 = 0.175.
    EXPECT_DOUBLE_EQ(c.stack_display_style_gap_min.get(), 0.35);
    EXPECT_DOUBLE_EQ(c.radical_display_style_vertical_gap.get(), 0.175);
    EXPECT_EQ(c.script_percent_scale_down, 70);
    EXPECT_EQ(c.script_script_percent_scale_down, 50);
    EXPECT_DOUBLE_EQ(c.subscript_shift_down.get(), 0.075);  // the font's downward offset
    EXPECT_DOUBLE_EQ(c.superscript_shift_up.get(), 0.35);
    EXPECT_DOUBLE_EQ(c.space_width.get(), 0.25);  // the space glyph's advance
    EXPECT_DOUBLE_EQ(c.radical_degree_bottom_raise_percent, 0.6);

    TestFont bare;
    bare.os2.reset();
    // The character map covers 0x41 alone, so there is no space glyph to measure, and the space
    // width falls back to 5/18 em, about 0.278.
    bare.segments = {{0x41, 0x41, 2}};
    // The reference outlives the Font handle it came from, which goes away at the end of this
    // statement. The checks below count on the constants being kept alive by something other than
    // that handle.
    const MathConstants& d = font_with_variations(data_of(bare), variant(), Abs::pt(11), {}).math();
    // Without an OS/2 table there are no script offsets to take over, so fixed shifts of 0.2 em
    // down and 0.5 em up are used.
    EXPECT_DOUBLE_EQ(d.subscript_shift_down.get(), 0.2);
    EXPECT_DOUBLE_EQ(d.superscript_shift_up.get(), 0.5);
    EXPECT_DOUBLE_EQ(d.space_width.get(), 5.0 / 18.0);
}

TEST(FontMath, FromTheTableAndTruncated) {
    TestFont f;
    f.math = sfnt_test::math_constants();
    const MathConstants& c = font_with_variations(data_of(f), variant(), Abs::pt(11), {}).math();
    // The two script scales are whole percentages, here 80, while
    // radical_degree_bottom_raise_percent is a fraction, 0.55 for 55 percent. Code that uses them
    // must not scale both alike.
    EXPECT_EQ(c.script_percent_scale_down, 80);
    EXPECT_DOUBLE_EQ(c.display_operator_min_height.get(), 1.3);
    EXPECT_DOUBLE_EQ(c.axis_height.get(), 0.012);  // each record holds its own offset
    EXPECT_DOUBLE_EQ(c.fraction_numerator_shift_up.get(), 0.120);
    EXPECT_DOUBLE_EQ(c.radical_kern_after_degree.get(), 0.208);
    EXPECT_DOUBLE_EQ(c.radical_degree_bottom_raise_percent, 0.55);

    // The subtable ends right after AxisHeight.
    f.math = sfnt_test::math_constants(16);
    const MathConstants& t = font_with_variations(data_of(f), variant(), Abs::pt(11), {}).math();
    EXPECT_DOUBLE_EQ(t.axis_height.get(), 0.012);
    // The AxisHeight record starts at offset 12 and takes four bytes, so it still fits into 16.
    // What lies past the end reads as 0 and does not get the values used without a table: the
    // degree raise is 0 here but 0.6 there.
    EXPECT_EQ(t.accent_base_height.get(), 0);
    EXPECT_EQ(t.radical_kern_after_degree.get(), 0);
    EXPECT_EQ(t.radical_degree_bottom_raise_percent, 0);

    // The full table is put back so that the PostScript name is the one difference from the first
    // font. With this name the minimum height is 1.5 instead of the table's 1.3, so the name can
    // override what the table says.
    f.math = sfnt_test::math_constants();
    f.postscript = u"CambriaMath";
    const MathConstants& cambria = font_with_variations(data_of(f), variant(), Abs::pt(11), {}).math();
    EXPECT_DOUBLE_EQ(cambria.display_operator_min_height.get(), 1.5);
}

TEST(FontMath, OneRecordUnderConcurrentFirstRequests) {
    TestFont f;
    // Equal files share one instance, so the file has to be new to the process. Otherwise its
    // constants might exist before the threads start, and none of them would make a first request.
    f.full = u"Concurrent";
    f.os2->x_height = 432;  // a font no other test made
    const Font font = font_with_variations(data_of(f), variant(), Abs::pt(11), {});
    std::vector<const MathConstants*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own slot of a vector sized beforehand, so no two writes meet. i is
    // captured by value because the loop moves on while the threads run.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &font.math(); });
    for (auto& t : threads) t.join();
    for (const MathConstants* p : seen) EXPECT_EQ(p, seen[0]);
}

// ---- glyph runs ----------------------------------------------------------------------------

morla_library::layout::frame::TextItem item_of(const Font& font, std::vector<std::uint16_t> ids,
                                               double advance, double size_pt) {
    morla_library::layout::frame::TextItem item{
        font, Abs::pt(size_pt), morla_library::visualize::Paint(), {}, {}, {}, {}, {}};
    // The glyphs get the advance passed in, in ems, whatever the font says for them, and their
    // offsets stay at the defaults. An empty list of ids gives a run without glyphs.
    for (std::uint16_t id : ids) {
        morla_library::layout::frame::Glyph g;
        g.id = id;
        g.x_advance = Em(advance);
        item.glyphs.push_back(g);
    }
    return item;
}

// A run's look is shared with a run made just before it when their colours
// are the same to the bit, not merely equal, and the rest is alike.
TEST(TextLook, RunsInARowShareOnlyTheSameColour) {
    namespace visualize = morla_library::visualize;
    using morla_library::layout::frame::TextItem;
    using visualize::Color;
    using visualize::ColorSpace;
    const Color red = Color::in_space(ColorSpace::Srgb, {1, 0, 0, 1});
    // Green differs from red's by 0.0001, little enough for paint_eq to call the two equal. If c
    // took over a's look on that ground, its green would read back as 0.
    const Color near = Color::in_space(ColorSpace::Srgb, {1, 0.0001f, 0, 1});
    const Font font = font_with_variations(data_of(TestFont{}), variant(), Abs::pt(11), {});
    const TextItem a(font, Abs::pt(10), visualize::Paint{red});
    const TextItem b(font, Abs::pt(10), visualize::Paint{red});
    EXPECT_EQ(&a.look(), &b.look());
    const TextItem c(font, Abs::pt(10), visualize::Paint{near});
    EXPECT_TRUE(visualize::paint_eq(a.fill(), c.fill()));  // equal as colours go
    EXPECT_NE(&a.look(), &c.look());
    EXPECT_EQ(std::get<Color>(c.fill()).components()[1], 0.0001f);
    // A stroke, or another language, is a look of its own.
    const TextItem stroked(font, Abs::pt(10), visualize::Paint{near},
                           visualize::FixedStroke::layout_default());
    EXPECT_NE(&stroked.look(), &c.look());
    EXPECT_TRUE(stroked.stroke());
    // The colour is that of c and there is no stroke, so the language alone sets this run apart
    // from c. The stroked run above likewise differs from c in its stroke alone.
    const TextItem german(font, Abs::pt(10), visualize::Paint{near}, {},
                          morla_library::text::lang::Lang::from_code("de"));
    EXPECT_NE(&german.look(), &c.look());
    EXPECT_EQ(german.lang().as_str(), "de");
    // Changing one item's look leaves the other's.
    TextItem d = c;
    // d starts out with the look of c, so set_fill has to give d one of its own. Writing into the
    // shared look would turn c red as well.
    d.set_fill(visualize::Paint{red});
    EXPECT_TRUE(visualize::paint_eq(d.fill(), visualize::Paint{red}));
    EXPECT_EQ(std::get<Color>(c.fill()).components()[1], 0.0001f);
}

// A run's font is kept in its shared look: runs taking turns between fonts
// share a look for each, every run reads its own font, and a change to one
// run (in place, or to a copy of a shared item) leaves the font and the
// other runs as they were.
TEST(TextLook, HoldsTheRunsFontAndSize) {
    namespace visualize = morla_library::visualize;
    using morla_library::layout::frame::FrameItem;
    using morla_library::layout::frame::TextItem;
    using visualize::Color;
    using visualize::ColorSpace;
    TestFont other;
    // Another glyph list makes another file. With equal files the two fonts would be one instance,
    // and the checks on separate looks would mean nothing.
    other.glyphs = {sfnt_test::GlyphBox{}, sfnt_test::rect(0, 0, 500, 700, 600)};
    const Font regular = font_with_variations(data_of(TestFont{}), variant(), Abs::pt(11), {});
    const Font second = font_with_variations(data_of(other), variant(), Abs::pt(11), {});
    ASSERT_FALSE(regular.ptr_eq(second));
    const visualize::Paint red{Color::in_space(ColorSpace::Srgb, {1, 0, 0, 1})};

    const TextItem a(regular, Abs::pt(10), red);
    const TextItem b(second, Abs::pt(10), red);
    // b was made in between, yet this run finds the look of a again. The search for a look to
    // share therefore reaches back further than the last run.
    const TextItem a2(regular, Abs::pt(10), red);
    const TextItem b2(second, Abs::pt(10), red);
    EXPECT_EQ(&a.look(), &a2.look());
    EXPECT_EQ(&b.look(), &b2.look());
    EXPECT_NE(&a.look(), &b.look());
    // The size is the look's: another is another look, of the same font.
    const TextItem a12(regular, Abs::pt(12), red);
    EXPECT_NE(&a12.look(), &a.look());
    for (const auto& [item, font] :
         {std::pair{&a, &regular}, {&b, &second}, {&a2, &regular}, {&b2, &second}, {&a12, &regular}})
        EXPECT_TRUE(item->font().ptr_eq(*font));
    EXPECT_EQ(a.size(), Abs::pt(10));
    EXPECT_EQ(a12.size(), Abs::pt(12));

    // Past the few looks kept, a run of a font seen long ago has a look of
    // its own, and still its font.
    for (int i = 1; i <= 6; ++i) {
        // Green goes from 0.1 to 0.6, which makes six looks unlike the earlier ones. They push out
        // the look of a, so the next red run cannot find it even though a is still alive.
        const visualize::Paint c{Color::in_space(ColorSpace::Srgb, {0, i / 10.0f, 0, 1})};
        (void)TextItem(second, Abs::pt(10), c);
    }
    const TextItem a3(regular, Abs::pt(10), red);
    EXPECT_NE(&a3.look(), &a.look());
    EXPECT_TRUE(a3.font().ptr_eq(regular));

    // The items hash by their font.
    const auto hash = [](const TextItem& t) {
        return morla_utils::hash128_with([&](morla_utils::Hasher& h) { t.hash_into(h); });
    };
    // a and a3 have separate looks with the same content, so equal hashes show that the hash
    // follows the content and not the address. The next two checks change the font and the size,
    // and the hash has to change with them.
    EXPECT_EQ(hash(a), hash(a3));
    EXPECT_NE(hash(a), hash(TextItem(second, Abs::pt(10), red)));
    EXPECT_NE(hash(a), hash(a12));

    // Another fill or a stroke keeps the font and the size.
    TextItem c = b;
    // Font, size, fill and stroke sit together in the look, so a setter that makes a new look has
    // to carry the other values over.
    c.set_fill(visualize::Paint{Color::in_space(ColorSpace::Srgb, {0, 0, 1, 1})});
    c.set_stroke(visualize::FixedStroke::layout_default());
    EXPECT_TRUE(c.font().ptr_eq(second));
    EXPECT_EQ(c.size(), Abs::pt(10));
    EXPECT_TRUE(c.stroke());
    EXPECT_FALSE(b.stroke());

    // A shared item changed through one holder is copied first.
    const FrameItem held(a);
    FrameItem copy = held;
    EXPECT_EQ(held.shared_if<TextItem>().use_count(), 3u);  // two holders and the answer
    // Asking copy for an item it may change makes it take its own item first. That leaves held as
    // the one holder of the old item, and with the handle from shared_if the count is 2.
    copy.get_if<TextItem>()->set_fill(visualize::Paint{Color::in_space(ColorSpace::Srgb, {0, 0, 1, 1})});
    EXPECT_EQ(held.shared_if<TextItem>().use_count(), 2u);
    // std::as_const picks the read-only get_if, so this access does not ask for an item to change
    // and cannot itself cause a copy.
    const TextItem* mine = std::as_const(copy).get_if<TextItem>();
    ASSERT_NE(mine, held.get_if<TextItem>());
    EXPECT_TRUE(mine->font().ptr_eq(regular));
    EXPECT_TRUE(held.get_if<TextItem>()->font().ptr_eq(regular));
    EXPECT_EQ(std::get<Color>(held.get_if<TextItem>()->fill()).components()[0], 1.0f);
}

// Threads make runs of their own looks and share items made elsewhere: each
// run keeps its font, and the shared item's count comes back to its one
// holder.
TEST(TextLook, RunsAcrossThreads) {
    namespace visualize = morla_library::visualize;
    using morla_library::layout::frame::FrameItem;
    using morla_library::layout::frame::TextItem;
    TestFont other;
    other.glyphs = {sfnt_test::GlyphBox{}, sfnt_test::rect(0, 0, 500, 700, 600)};
    const Font regular = font_with_variations(data_of(TestFont{}), variant(), Abs::pt(11), {});
    const Font second = font_with_variations(data_of(other), variant(), Abs::pt(11), {});
    const visualize::Paint red{visualize::Color::in_space(visualize::ColorSpace::Srgb, {1, 0, 0, 1})};
    const FrameItem shared(TextItem(regular, Abs::pt(10), red));
    std::vector<std::thread> threads;
    // There is one counter per thread, read after the joins, so no two threads write the same
    // element.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<FrameItem> held;
            for (int i = 0; i < 2000; ++i) {
                // The fonts alternate with i, and neighbouring threads are out of step: at i = 0
                // thread 0 takes regular and thread 1 takes second. Looks of both fonts are in use
                // across the threads together.
                const Font& font = (i + t) % 2 ? second : regular;
                const TextItem run(font, Abs::pt(10), red);
                wrong[t] += !run.font().ptr_eq(font);
                held.push_back(shared);
                // This adds the thread's own run for i = 0, 3, 6 and so on. At the end held has
                // 2000 copies of the shared item and 667 runs of its own.
                if (i % 3 == 0) held.emplace_back(run);
            }
            // The fonts are read once more after all rounds, when later runs have had their chance
            // to disturb earlier ones. held is destroyed as the thread function ends, which gives
            // back its share of the count before the join returns.
            for (const FrameItem& h : held)
                if (const TextItem* r = h.get_if<TextItem>()) wrong[t] += !(r->font().ptr_eq(regular) ||
                                                                           r->font().ptr_eq(second));
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    // The two are the holder in this test and the handle returned by shared_if. A copy not
    // released or an update lost between threads would show as another number.
    EXPECT_EQ(shared.shared_if<TextItem>().use_count(), 2u);
}

TEST(GlyphRun, WidthAndBox) {
    using morla_library::text::text_item_bbox;
    using morla_library::text::text_item_width;
    TestFont f;
    // Glyph 0 is empty, glyph 1 has an advance of 250 but no outline, and glyph 2 is a rectangle
    // 500 wide and 700 high with an advance of 600.
    f.glyphs = {sfnt_test::GlyphBox{}, sfnt_test::GlyphBox{true, 0, 0, 0, 0, 250},
                sfnt_test::rect(0, 0, 500, 700, 600)};
    const Font font = font_with_variations(data_of(f), variant(), Abs::pt(10), {});

    const auto empty = item_of(font, {}, 0, 10);
    EXPECT_EQ(text_item_width(empty).to_raw(), 0);
    // No glyph widens the box, so it keeps its infinite starting corner. Callers have to expect
    // this for an empty run, although its width is plain 0.
    EXPECT_TRUE(std::isinf(text_item_bbox(empty).min.x.to_raw()));

    // Half an em at 10pt is 5pt, and a point is 127 raw units. The font's own advance of 600 would
    // give 6pt, so the width is taken from the item's glyphs.
    EXPECT_DOUBLE_EQ(text_item_width(item_of(font, {2}, 0.5, 10)).to_raw(), 635);

    const auto two = item_of(font, {2, 2}, 0.6, 10);
    const auto box = text_item_bbox(two);
    EXPECT_DOUBLE_EQ(box.min.x.to_pt(), 0);
    EXPECT_DOUBLE_EQ(box.min.y.to_pt(), 0);
    // The second glyph starts at 0.6 * 10 = 6pt and its outline is 5pt wide, so the box ends at
    // 11pt and not at the run's width of 12pt.
    EXPECT_DOUBLE_EQ(box.max.x.to_pt(), 11);
    EXPECT_DOUBLE_EQ(box.max.y.to_pt(), 7);

    const auto space = item_of(font, {1}, 0.25, 10);
    // A glyph without an outline leaves the box empty, with its minimum above its maximum, while
    // its advance still counts towards the width.
    EXPECT_GT(text_item_bbox(space).min.x.to_raw(), text_item_bbox(space).max.x.to_raw());
    EXPECT_DOUBLE_EQ(text_item_width(space).to_pt(), 2.5);

    auto raised = item_of(font, {2}, 0.6, 10);
    // The change is made in an unpacked copy and reaches the run when assign puts the glyphs back.
    // An offset of 0.1 em at 10pt lifts the box by 1pt, from 0..7 to 1..8.
    std::vector<morla_library::layout::frame::Glyph> glyphs = raised.glyphs.to_vector();
    glyphs[0].y_offset = Em(0.1);
    raised.glyphs.assign(glyphs);
    EXPECT_DOUBLE_EQ(text_item_bbox(raised).min.y.to_pt(), 1);
    EXPECT_DOUBLE_EQ(text_item_bbox(raised).max.y.to_pt(), 8);
}

// A font of many glyphs whose advances differ, in `upem` units an em.
Font many_glyph_font(std::uint16_t upem, const char16_t* name) {
    TestFont f;
    f.full = name;
    f.units_per_em = upem;
    f.glyphs.clear();
    // 37 shares no factor with 900, so the 700 advances are all distinct and lie between 100 and
    // 999: glyph 30 gets 100 + 1110 % 900 = 310. A glyph read back with another one's advance is
    // therefore noticed.
    for (std::uint16_t id = 0; id < 700; ++id)
        f.glyphs.push_back(
            sfnt_test::GlyphBox{true, 0, 0, 0, 0, static_cast<std::uint16_t>(100 + (id * 37) % 900)});
    return font_with_variations(data_of(f), variant(), Abs::pt(10), {});
}

// A glyph run filled with its font's advance table leaves out the advances
// equal to the font's own and gives every glyph back bit for bit: random
// runs of nominal, kerned and justified advances (and the odd zero and NaN),
// ids in one or two windows or spread, read by iteration, by index and in
// bulk, copied, refilled in another font, cut into pieces and changed.
TEST(GlyphRun, NominalAdvancesGiveBackTheGlyphs) {
    using morla_library::layout::frame::Glyph;
    using morla_library::layout::frame::GlyphRun;
    const Font fonts[] = {many_glyph_font(1000, u"Nominal 1000"), many_glyph_font(2048, u"Nominal 2048")};
    // The fixed start repeats the same runs on each execution, so a failing round can be found
    // again. It must not be 0, since the shifts and xors would then stay at 0 forever.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&](std::uint64_t below) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % below;
    };
    // Comparing bits lets a NaN match itself and tells -0.0 from 0.0; comparing doubles would do
    // neither.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    // Whatever the run held before is replaced, which the refill below relies on. The table is
    // what allows advances to be left out; without a font, the filler gets 0 units per em and no
    // table.
    const auto fill = [](GlyphRun& run, const std::vector<Glyph>& glyphs, const Font* font) {
        const auto upem = font ? static_cast<std::uint16_t>(font->units_per_em()) : std::uint16_t{0};
        GlyphRun::Filler filler(run, glyphs.size(), upem, font ? font->advance_table() : nullptr);
        for (const Glyph& g : glyphs) filler.push_back(g);
    };
    // An ASSERT returns from the lambda it stands in, not from the test, so later rounds still run
    // after a failure. The round goes into the messages to tell which case failed.
    const auto same = [&](const GlyphRun& run, const std::vector<Glyph>& glyphs, int round) {
        ASSERT_EQ(run.size(), glyphs.size()) << round;
        std::size_t i = 0;
        for (const Glyph& g : run) {
            EXPECT_EQ(g.id, glyphs[i].id) << round << " " << i;
            EXPECT_EQ(bits(g.x_advance.get()), bits(glyphs[i].x_advance.get())) << round << " " << i;
            EXPECT_EQ(g.range, glyphs[i].range) << round << " " << i;
            ++i;
        }
        // Access by index is sampled at seven places at most: 300 glyphs give a step of 43 and the
        // indexes 0, 43 and so on up to 258.
        for (std::size_t k = 0; k < glyphs.size(); k += 1 + glyphs.size() / 7)
            EXPECT_EQ(bits(run[k].x_advance.get()), bits(glyphs[k].x_advance.get())) << round << " " << k;
        i = 0;
        run.for_each_placement([&](std::uint16_t id, double x_advance, double, double, double,
                                   std::uint16_t start, std::uint16_t end) {
            // The bound is checked before glyphs[i] is read, in case the run hands out too many
            // glyphs. Too few are caught by comparing i with the size afterwards.
            ASSERT_LT(i, glyphs.size());
            EXPECT_EQ(id, glyphs[i].id) << round << " " << i;
            EXPECT_EQ(bits(x_advance), bits(glyphs[i].x_advance.get())) << round << " " << i;
            EXPECT_EQ(std::pair(start, end), glyphs[i].range) << round << " " << i;
            ++i;
        });
        EXPECT_EQ(i, glyphs.size()) << round;
        const GlyphRun::Parts p = run.parts();
        EXPECT_EQ(p.total() - p.rare, run.heap_bytes()) << round;
    };
    std::size_t nominal_blocks = 0;
    for (int round = 0; round < 600; ++round) {
        const Font& font = fonts[round % 2];
        const double upem = font.units_per_em();
        // The inner call picks the limit: one time in four a run may have up to 300 glyphs,
        // otherwise up to 90. Adding 1 rules out an empty run, which n - 1 and next(n) below could
        // not take.
        const std::size_t n = 1 + next(next(4) == 0 ? 300 : 90);
        // Ids near one base, in two windows, or anywhere (some past the
        // font's glyphs, whose advance is what the font gives for them).
        const std::size_t spread = next(3);
        const auto base = static_cast<std::uint16_t>(next(5) * 128);
        const std::size_t share = next(101);  // percent of nominal advances
        std::vector<Glyph> glyphs;
        std::uint16_t at = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Glyph g;
            // The first two choices stay within the 700 glyphs: the highest base is 512, giving at
            // most 611, and the second window is 640 to 699. The third takes any 16-bit id.
            g.id = static_cast<std::uint16_t>(spread == 0   ? base + next(100)
                                              : spread == 1 ? (next(2) == 0 ? base : 640) + next(60)
                                                            : next(65536));
            const double own = font.glyph_advance(g.id) / upem;
            const std::uint64_t kind = next(100);
            // share splits the range of kind. With share = 40, kinds 0 to 39 take the font's own
            // advance, 40 to 69 are 1 to 40 units narrower, and of the rest 85 gives -0.0, 76 and
            // 95 give NaN, and the others are wider by an amount that is no whole number of units.
            g.x_advance =
                Em(kind < share                       ? own
                   : kind < share + (100 - share) / 2 ? (font.glyph_advance(g.id) - 1 - next(40)) / upem
                   : kind % 17 == 0                   ? -0.0
                   : kind % 19 == 0                   ? std::nan("")
                                    : own + 0.0123456789 * static_cast<double>(1 + next(3)));
            const auto length = static_cast<std::uint16_t>(next(9) == 0 ? 2 : 1);
            g.range = {at, static_cast<std::uint16_t>(at + length)};
            g.span = {morla_syntax::Span(3), at};
            at = static_cast<std::uint16_t>(at + length);
            glyphs.push_back(g);
        }
        // The number of holders is taken before the run exists. A run that leaves out advances
        // needs the table to restore them and so holds it, which the later checks see as a higher
        // count.
        const std::size_t held = font.advance_table()->arc_count();
        GlyphRun run;
        fill(run, glyphs, &font);
        same(run, glyphs, round);
        // Never larger than the run that keeps every code.
        GlyphRun plain;
        {
            // No table is passed, so this run cannot leave out advances and serves as the
            // yardstick for the size. The block ends the filler before the run is measured.
            GlyphRun::Filler filler(plain, glyphs.size(), static_cast<std::uint16_t>(upem));
            for (const Glyph& g : glyphs) filler.push_back(g);
        }
        EXPECT_LE(run.heap_bytes(), plain.heap_bytes()) << round;
        const bool nominal = run.parts().nominal != 0;
        nominal_blocks += nominal;
        EXPECT_EQ(font.advance_table()->arc_count(), held + (nominal ? 1 : 0)) << round;
        {
            const GlyphRun copy = run;
            same(copy, glyphs, round);
            EXPECT_EQ(copy.heap_bytes(), run.heap_bytes()) << round;
            // A copy needs the table as long as it lives, so it counts as a second holder. The
            // same check after the block expects the count to be one lower again.
            EXPECT_EQ(font.advance_table()->arc_count(), held + (nominal ? 2 : 0)) << round;
        }
        EXPECT_EQ(font.advance_table()->arc_count(), held + (nominal ? 1 : 0)) << round;
        // Refilled in the other font, whose own advances differ.
        const Font& other = fonts[(round + 1) % 2];
        // The refill has to let go of the first font's table, which brings the count back to held.
        // The advances were made for the first font, so here most of the nominal ones no longer
        // match and still have to come back bit for bit.
        GlyphRun moved = std::move(run);
        fill(moved, glyphs, &other);
        same(moved, glyphs, round);
        EXPECT_EQ(font.advance_table()->arc_count(), held) << round;
        // A piece of it filled anew, as a line takes part of a paragraph's glyphs.
        const std::size_t from = next(n), to = from + next(n - from + 1);
        std::vector<Glyph> piece(glyphs.begin() + static_cast<std::ptrdiff_t>(from),
                                 glyphs.begin() + static_cast<std::ptrdiff_t>(to));
        std::vector<Glyph> read;
        // These glyphs have already been through one run and go through a second, then are
        // compared with the untouched originals. Rounding in either pass would add up and show.
        for (std::size_t k = from; k < to; ++k) read.push_back(moved[k]);
        GlyphRun cut;
        fill(cut, read, &other);
        same(cut, piece, round);
        // Changed, so back in the wide form.
        GlyphRun changed;
        fill(changed, glyphs, &font);
        // The new advance is no whole number of font units. The expected list gets the same change
        // on the next line, which is fine this late because the round does not use the old values
        // again.
        changed.set_x_advance(n - 1, Em(0.3330001));
        glyphs.back().x_advance = Em(0.3330001);
        same(changed, glyphs, round);
        EXPECT_EQ(font.advance_table()->arc_count(), held) << round;
    }
    // Most rounds have enough nominal advances to leave them out.
    EXPECT_GT(nominal_blocks, 200u);
}

// A line whose advances are its font's takes a bit for each, not a code.
TEST(GlyphRun, NominalAdvancesTakeABitEach) {
    using morla_library::layout::frame::Glyph;
    using morla_library::layout::frame::GlyphRun;
    const Font font = many_glyph_font(1000, u"Nominal line");
    std::vector<Glyph> glyphs;
    for (std::uint16_t i = 0; i < 64; ++i) {
        Glyph g;
        // 7 and 64 share no factor, so the 64 glyphs take the ids 30 to 93 once each, out of
        // order. The advances below are the font's own, which makes the whole line nominal.
        g.id = static_cast<std::uint16_t>(30 + (i * 7) % 64);
        g.x_advance = Em(font.glyph_advance(g.id) / 1000);
        g.range = {i, static_cast<std::uint16_t>(i + 1)};
        glyphs.push_back(g);
    }
    const auto filled = [&](const morla_library::text::font::AdvanceTable* table) {
        GlyphRun run;
        GlyphRun::Filler filler(run, glyphs.size(), 1000, table);
        for (const Glyph& g : glyphs) filler.push_back(g);
        return run;
    };
    const GlyphRun kept = filled(nullptr);
    const GlyphRun left = filled(font.advance_table());
    // 64 codes of 2 bytes against the table's address and 8 bytes of bits.
    EXPECT_EQ(kept.heap_bytes() - left.heap_bytes(), 2 * 64 - 8 - 8);
    // The 16 bytes are 8 for the table's address and 8 for 64 bits. No advance codes remain beside
    // them, so the saving is 128 - 16 = 112 bytes.
    EXPECT_EQ(left.parts().nominal, 16u);
    EXPECT_EQ(left.parts().advances, 0u);
    // Equality compares the glyphs and not the way they are stored, so the short and the long form
    // are equal.
    EXPECT_EQ(left, kept);
}

// The table is filled block by block at first request, the same from every
// thread, and agrees with the font's advances.
TEST(AdvanceTable, OneFillUnderConcurrentFirstRequests) {
    // The name sets this font apart from those of the other tests, so that its table is still
    // unfilled when the threads start.
    const Font font = many_glyph_font(1000, u"Nominal threads");
    const morla_library::text::font::AdvanceTable& table = *font.advance_table();
    std::vector<std::thread> threads;
    std::vector<int> wrong(6, 0);
    for (std::size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&, t] {
            // 5 shares no factor with 1024, so each thread asks for the ids 0 to 1023 once,
            // starting 128 further on than the thread before. The threads thus reach the same
            // entries in a different order, and ids from 700 up lie past the font's glyphs.
            for (unsigned id = 0; id < 1024; ++id)
                if (table.units(static_cast<std::uint16_t>((id * 5 + t * 128) % 1024)) !=
                    font.glyph_advance(static_cast<std::uint16_t>((id * 5 + t * 128) % 1024)))
                    ++wrong[t];
        });
    for (auto& t : threads) t.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
    // The largest possible id lies far past the font's glyphs, and the table still has to answer
    // as the font does.
    EXPECT_EQ(table.units(65535), font.glyph_advance(65535));
}

TEST(BytesHash, CachedAndForgottenOnChange) {
    using morla_library::foundations::bytes::bytes_join;
    Bytes a(std::vector<std::uint8_t>{1, 2, 3});
    // The hash is asked for before the join so that a already has one stored. A join that kept it
    // would hand the hash of {1, 2, 3} to the four joined bytes.
    const auto h = a.content_hash();
    EXPECT_EQ(Bytes(std::vector<std::uint8_t>{1, 2, 3}).content_hash(), h);
    Bytes joined = bytes_join(std::move(a), Bytes(std::vector<std::uint8_t>{4}));
    EXPECT_EQ(joined.content_hash(), Bytes(std::vector<std::uint8_t>{1, 2, 3, 4}).content_hash());
}

}  // namespace
