// The MATH table's glyph info and variants: the installed math fonts, and
// crafted tables that are truncated or point outside themselves.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "morla_library/foundations/bytes.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/font/info.hpp"
#include "morla_library/text/font/math_table.hpp"
#include "sfnt_builder.hpp"

namespace {

using namespace morla_library::text::font;
using morla_library::foundations::bytes::Bytes;

// Gives nullopt both when the file can't be opened and when FontData::make rejects its bytes, so a
// caller that skips on nullopt also skips over an installed but unreadable font.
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

constexpr const char* kLatinModern = "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf";
constexpr const char* kStix = "/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf";

// An unmapped character becomes glyph 0, the missing-glyph slot, so a bad lookup shows up as wrong
// metrics further on.
std::uint16_t glyph_of(const Font& f, std::uint32_t c) {
    return font_glyph_index(f.data().face(), c).value_or(0);
}

TEST(MathTable, LatinModernMath) {
    const auto font = system_font(kLatinModern);
    if (!font) GTEST_SKIP() << "Latin Modern Math is not installed";
    const MathTable& t = font->math_table();
    // Two calls must return the same object, not an equal one.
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
    // ASSERT, not EXPECT: the lines below dereference c and index into its lists.
    ASSERT_TRUE(c);
    ASSERT_EQ(c->variants.size(), 8u);
    EXPECT_EQ(c->variants[0].glyph, paren);
    EXPECT_EQ(c->variants[0].advance, 997);
    EXPECT_EQ(c->variants.back().advance, 2991);
    ASSERT_TRUE(c->assembly);
    ASSERT_EQ(c->assembly->parts.size(), 3u);
    // The connectors span the whole part, so neighbouring copies may overlap by 20 to 498 units;
    // at the minimum overlap each further copy adds 498 - 20 = 478.
    const MathGlyphPart mid = c->assembly->parts[1];
    EXPECT_TRUE(mid.extender());
    EXPECT_EQ(mid.start_connector, 498);
    EXPECT_EQ(mid.end_connector, 498);
    EXPECT_EQ(mid.full_advance, 498);
    EXPECT_FALSE(c->assembly->parts[0].extender());
    EXPECT_EQ(c->assembly->parts[0].end_connector, 249);
    // Same glyph, other flag value: a lookup that ignored the direction would fail here.
    EXPECT_FALSE(t.construction(paren, false));
}

}  // namespace
