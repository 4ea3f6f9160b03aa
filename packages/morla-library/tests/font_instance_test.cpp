// Font instances, their coordinates, metrics and math constants, and the
// measurement of glyph runs.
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

FontData data_of(const TestFont& f) {
    auto data = FontData::make(Bytes(sfnt_test::build(f)), 0);
    if (!data) ADD_FAILURE() << "font did not load";
    return *data;
}

FontVariant variant(FontStyle style = FontStyle::Normal, std::uint16_t weight = 400,
                    std::uint16_t stretch = 1000) {
    return {style, FontWeight::from_number(weight), FontStretch::from_per_mille(stretch)};
}

std::vector<std::pair<std::string, float>> coords_of(const VariationCoords& c) {
    std::vector<std::pair<std::string, float>> out;
    for (const VariationCoord& x : c) out.emplace_back(std::string(x.tag.begin(), x.tag.end()), x.value);
    return out;
}

using Coords = std::vector<std::pair<std::string, float>>;

TEST(FontInstance, VariationCoords) {
    const std::vector<FontAxis> full = {{font_tag("wght"), 100, 900, 400},
                                        {font_tag("wdth"), 75, 125, 100},
                                        {font_tag("slnt"), -12, 0, 0},
                                        {font_tag("ital"), 0, 1, 0},
                                        {font_tag("opsz"), 8, 144, 12}};
    const std::vector<FontAxis> slant_zero = {{font_tag("slnt"), 0, 0, 0}};
    struct Case {
        const char* what;
        const std::vector<FontAxis>* axes;
        FontVariant variant;
        double size_pt;
        FontVariations user;
        Coords want;
    };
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
    f.axes = {{"wght", 100, 400, 900}};
    const FontData data = data_of(f);
    const Font a = font_with_variations(data, variant(FontStyle::Normal, 900), Abs::pt(11), {});
    const Font b = font_with_variations(data, variant(FontStyle::Normal, 900), Abs::pt(12), {});
    const Font c =
        font_with_variations(data, variant(FontStyle::Normal, 500), Abs::pt(12), {{font_tag("wght"), 900}});
    EXPECT_TRUE(a.ptr_eq(b));
    EXPECT_TRUE(a.ptr_eq(c));
    EXPECT_FALSE(a.ptr_eq(font_with_variations(data, variant(FontStyle::Normal, 500), Abs::pt(12), {})));
}

TEST(FontInstance, CoordsSpillPastTwo) {
    VariationCoords c;
    for (int i = 0; i < 5; ++i) c.push_back({font_tag("wght"), float(i)});
    EXPECT_EQ(c.size(), 5u);
    EXPECT_EQ(c[4].value, 4.0f);
    c.truncate(2);
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].value, 1.0f);
}

TEST(FontMetrics, FromTheTables) {
    TestFont f;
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
    EXPECT_DOUBLE_EQ(m.overline.position.get(), 0.45);
    ASSERT_TRUE(m.subscript);
    EXPECT_DOUBLE_EQ(m.subscript->vertical_offset.get(), -0.0375);  // the font counts downward
    EXPECT_DOUBLE_EQ(m.superscript->vertical_offset.get(), 0.175);
}

TEST(FontMetrics, Fallbacks) {
    TestFont f;
    f.os2.reset();
    f.post.reset();
    FontMetrics m = font_with_variations(data_of(f), variant(), Abs::pt(11), {}).metrics();
    EXPECT_DOUBLE_EQ(m.ascender.get(), 0.9);  // hhea
    EXPECT_EQ(m.strikethrough, (LineMetrics{Em(0.25), Em(0.06)}));
    EXPECT_EQ(m.underline, (LineMetrics{Em(-0.2), Em(0.06)}));
    EXPECT_EQ(m.overline, (LineMetrics{Em(0.9 + 0.1), Em(0.06)}));
    EXPECT_FALSE(m.subscript);
    EXPECT_FALSE(m.superscript);

    TestFont g;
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
    EXPECT_EQ(&c, &font.math());
    EXPECT_DOUBLE_EQ(c.axis_height.get(), 0.25);
    EXPECT_DOUBLE_EQ(c.fraction_rule_thickness.get(), 0.05);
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
    bare.segments = {{0x41, 0x41, 2}};
    const MathConstants& d = font_with_variations(data_of(bare), variant(), Abs::pt(11), {}).math();
    EXPECT_DOUBLE_EQ(d.subscript_shift_down.get(), 0.2);
    EXPECT_DOUBLE_EQ(d.superscript_shift_up.get(), 0.5);
    EXPECT_DOUBLE_EQ(d.space_width.get(), 5.0 / 18.0);
}

TEST(FontMath, FromTheTableAndTruncated) {
    TestFont f;
    f.math = sfnt_test::math_constants();
    const MathConstants& c = font_with_variations(data_of(f), variant(), Abs::pt(11), {}).math();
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
    EXPECT_EQ(t.accent_base_height.get(), 0);
    EXPECT_EQ(t.radical_kern_after_degree.get(), 0);
    EXPECT_EQ(t.radical_degree_bottom_raise_percent, 0);

    f.math = sfnt_test::math_constants();
    f.postscript = u"CambriaMath";
    const MathConstants& cambria = font_with_variations(data_of(f), variant(), Abs::pt(11), {}).math();
    EXPECT_DOUBLE_EQ(cambria.display_operator_min_height.get(), 1.5);
}

TEST(FontMath, OneRecordUnderConcurrentFirstRequests) {
    TestFont f;
    f.full = u"Concurrent";
    f.os2->x_height = 432;  // a font no other test made
    const Font font = font_with_variations(data_of(f), variant(), Abs::pt(11), {});
    std::vector<const MathConstants*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &font.math(); });
    for (auto& t : threads) t.join();
    for (const MathConstants* p : seen) EXPECT_EQ(p, seen[0]);
}

// ---- glyph runs ----------------------------------------------------------------------------

morla_library::layout::frame::TextItem item_of(const Font& font, std::vector<std::uint16_t> ids,
                                               double advance, double size_pt) {
    morla_library::layout::frame::TextItem item{
        font, Abs::pt(size_pt), morla_library::visualize::Paint(), {}, {}, {}, {}, {}};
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
    const Color near = Color::in_space(ColorSpace::Srgb, {1, 0.0001f, 0, 1});
    const Font font = font_with_variations(data_of(TestFont{}), variant(), Abs::pt(11), {});
    const TextItem a(font, Abs::pt(10), visualize::Paint{red});
    const TextItem b(font, Abs::pt(12), visualize::Paint{red});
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
    const TextItem german(font, Abs::pt(10), visualize::Paint{near}, {},
                          morla_library::text::lang::Lang::from_code("de"));
    EXPECT_NE(&german.look(), &c.look());
    EXPECT_EQ(german.lang().as_str(), "de");
    // Changing one item's look leaves the other's.
    TextItem d = c;
    d.set_fill(visualize::Paint{red});
    EXPECT_TRUE(visualize::paint_eq(d.fill(), visualize::Paint{red}));
    EXPECT_EQ(std::get<Color>(c.fill()).components()[1], 0.0001f);
}

// A run's font is kept in its shared look: runs taking turns between fonts
// share a look for each, every run reads its own font, and a change to one
// run (in place, or to a copy of a shared item) leaves the font and the
// other runs as they were.
TEST(TextLook, HoldsTheRunsFont) {
    namespace visualize = morla_library::visualize;
    using morla_library::layout::frame::FrameItem;
    using morla_library::layout::frame::TextItem;
    using visualize::Color;
    using visualize::ColorSpace;
    TestFont other;
    other.glyphs = {sfnt_test::GlyphBox{}, sfnt_test::rect(0, 0, 500, 700, 600)};
    const Font regular = font_with_variations(data_of(TestFont{}), variant(), Abs::pt(11), {});
    const Font second = font_with_variations(data_of(other), variant(), Abs::pt(11), {});
    ASSERT_FALSE(regular.ptr_eq(second));
    const visualize::Paint red{Color::in_space(ColorSpace::Srgb, {1, 0, 0, 1})};

    const TextItem a(regular, Abs::pt(10), red);
    const TextItem b(second, Abs::pt(10), red);
    const TextItem a2(regular, Abs::pt(12), red);
    const TextItem b2(second, Abs::pt(10), red);
    EXPECT_EQ(&a.look(), &a2.look());
    EXPECT_EQ(&b.look(), &b2.look());
    EXPECT_NE(&a.look(), &b.look());
    for (const auto& [item, font] : {std::pair{&a, &regular}, {&b, &second}, {&a2, &regular}, {&b2, &second}})
        EXPECT_TRUE(item->font().ptr_eq(*font));
    EXPECT_EQ(a2.size, Abs::pt(12));

    // Past the few looks kept, a run of a font seen long ago has a look of
    // its own, and still its font.
    for (int i = 1; i <= 6; ++i) {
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
    EXPECT_EQ(hash(a), hash(a3));
    EXPECT_NE(hash(a), hash(TextItem(second, Abs::pt(10), red)));

    // Another fill or a stroke keeps the font.
    TextItem c = b;
    c.set_fill(visualize::Paint{Color::in_space(ColorSpace::Srgb, {0, 0, 1, 1})});
    c.set_stroke(visualize::FixedStroke::layout_default());
    EXPECT_TRUE(c.font().ptr_eq(second));
    EXPECT_TRUE(c.stroke());
    EXPECT_FALSE(b.stroke());

    // A shared item changed through one holder is copied first.
    const FrameItem held(a);
    FrameItem copy = held;
    EXPECT_EQ(held.shared_if<TextItem>().use_count(), 3u);  // two holders and the answer
    copy.get_if<TextItem>()->set_fill(visualize::Paint{Color::in_space(ColorSpace::Srgb, {0, 0, 1, 1})});
    EXPECT_EQ(held.shared_if<TextItem>().use_count(), 2u);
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
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<FrameItem> held;
            for (int i = 0; i < 2000; ++i) {
                const Font& font = (i + t) % 2 ? second : regular;
                const TextItem run(font, Abs::pt(10), red);
                wrong[t] += !run.font().ptr_eq(font);
                held.push_back(shared);
                if (i % 3 == 0) held.emplace_back(run);
            }
            for (const FrameItem& h : held)
                if (const TextItem* r = h.get_if<TextItem>()) wrong[t] += !(r->font().ptr_eq(regular) ||
                                                                           r->font().ptr_eq(second));
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_EQ(shared.shared_if<TextItem>().use_count(), 2u);
}

TEST(GlyphRun, WidthAndBox) {
    using morla_library::text::text_item_bbox;
    using morla_library::text::text_item_width;
    TestFont f;
    f.glyphs = {sfnt_test::GlyphBox{}, sfnt_test::GlyphBox{true, 0, 0, 0, 0, 250},
                sfnt_test::rect(0, 0, 500, 700, 600)};
    const Font font = font_with_variations(data_of(f), variant(), Abs::pt(10), {});

    const auto empty = item_of(font, {}, 0, 10);
    EXPECT_EQ(text_item_width(empty).to_raw(), 0);
    EXPECT_TRUE(std::isinf(text_item_bbox(empty).min.x.to_raw()));

    EXPECT_DOUBLE_EQ(text_item_width(item_of(font, {2}, 0.5, 10)).to_raw(), 635);

    const auto two = item_of(font, {2, 2}, 0.6, 10);
    const auto box = text_item_bbox(two);
    EXPECT_DOUBLE_EQ(box.min.x.to_pt(), 0);
    EXPECT_DOUBLE_EQ(box.min.y.to_pt(), 0);
    EXPECT_DOUBLE_EQ(box.max.x.to_pt(), 11);
    EXPECT_DOUBLE_EQ(box.max.y.to_pt(), 7);

    const auto space = item_of(font, {1}, 0.25, 10);
    EXPECT_GT(text_item_bbox(space).min.x.to_raw(), text_item_bbox(space).max.x.to_raw());
    EXPECT_DOUBLE_EQ(text_item_width(space).to_pt(), 2.5);

    auto raised = item_of(font, {2}, 0.6, 10);
    std::vector<morla_library::layout::frame::Glyph> glyphs = raised.glyphs.to_vector();
    glyphs[0].y_offset = Em(0.1);
    raised.glyphs.assign(glyphs);
    EXPECT_DOUBLE_EQ(text_item_bbox(raised).min.y.to_pt(), 1);
    EXPECT_DOUBLE_EQ(text_item_bbox(raised).max.y.to_pt(), 8);
}

TEST(BytesHash, CachedAndForgottenOnChange) {
    using morla_library::foundations::bytes::bytes_join;
    Bytes a(std::vector<std::uint8_t>{1, 2, 3});
    const auto h = a.content_hash();
    EXPECT_EQ(Bytes(std::vector<std::uint8_t>{1, 2, 3}).content_hash(), h);
    Bytes joined = bytes_join(std::move(a), Bytes(std::vector<std::uint8_t>{4}));
    EXPECT_EQ(joined.content_hash(), Bytes(std::vector<std::uint8_t>{1, 2, 3, 4}).content_hash());
}

}  // namespace
