#pragma once
// Crafted math fonts for the glyph-stretch tests and benchmarks: 1000 units
// per em, boxes of known size, and the MATH variants the test asks for.
#include <cstdlib>
#include <optional>
#include <vector>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/text/font/font.hpp"
#include "sfnt_builder.hpp"

namespace stretch_test {

namespace font = morla_library::text::font;

// Glyph i (1..n) is a box from y = -10 i to 100 i, advance 300 + i.
inline std::vector<sfnt_test::GlyphBox> glyphs(std::size_t n = 12) {
    std::vector<sfnt_test::GlyphBox> g = {sfnt_test::rect(0, 0, 500, 700, 500)};
    for (std::size_t i = 1; i <= n; ++i)
        g.push_back(sfnt_test::rect(0, std::int16_t(-10 * int(i)), 300, std::int16_t(100 * i),
                                    std::uint16_t(300 + i)));
    return g;
}

inline font::Font make(const sfnt_test::MathVariants& variants, std::size_t glyph_count = 12,
                       std::optional<std::vector<std::uint16_t>> vertical_advances = std::nullopt) {
    sfnt_test::TestFont f;
    f.glyphs = glyphs(glyph_count);
    sfnt_test::Tables t = sfnt_test::font_tables(f);
    t["MATH"] = sfnt_test::math_table(sfnt_test::math_constants(), {}, sfnt_test::math_variants(variants));
    if (vertical_advances) {
        auto [vhea, vmtx] = sfnt_test::vhea_vmtx(*vertical_advances);
        t["vhea"] = vhea;
        t["vmtx"] = vmtx;
    }
    auto data = font::FontData::make(morla_library::foundations::bytes::Bytes(sfnt_test::font_file({t})), 0);
    if (!data) std::abort();
    return font::font_instance(*data, {});
}

}  // namespace stretch_test
