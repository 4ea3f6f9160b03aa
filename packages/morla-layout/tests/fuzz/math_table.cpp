// Any bytes as a font's MATH table, read by the glyph info and variants
// reader and stretched by the glyph construction. Input: two bytes of
// target (in units of 1/16 pt), then the table. Checks that every lookup
// stays inside the table (the sanitizers' job) and that each stretch is
// sound: a run within the glyph budget, a ratio in [0, 1], advances that
// add up to the run's size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "math/fragment/assembly.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "platform_memo/memo.hpp"
#include "sfnt_builder.hpp"

namespace {

namespace font = morla_library::text::font;
using morla_library::layout::Abs;

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Every input is a new font: caching would only grow.
    platform_memo::set_enabled(false);
    const double target_pt = ((data[0] << 8) | data[1]) / 16.0;
    sfnt_test::TestFont f;
    f.glyphs = {sfnt_test::rect(0, 0, 500, 700, 500)};
    for (int i = 1; i < 16; ++i)
        f.glyphs.push_back(sfnt_test::rect(0, std::int16_t(-20 * i), 400, std::int16_t(60 * i), 300 + i));
    sfnt_test::Tables tables = sfnt_test::font_tables(f);
    tables["MATH"] = sfnt_test::Bytes(data + 2, data + size);
    auto font_data =
        font::FontData::make(morla_library::foundations::bytes::Bytes(sfnt_test::font_file({tables})), 0);
    if (!font_data) return 0;
    const font::Font font = font::font_instance(*font_data, {});
    const font::MathTable& t = font.math_table();
    (void)t.min_connector_overlap();
    for (std::uint16_t g = 0; g < 20; ++g) {
        (void)t.italic_correction(g);
        (void)t.top_accent_attachment(g);
        (void)t.is_extended_shape(g);
        for (int c = 0; c < 4; ++c) {
            if (const auto k = t.kern(g, font::MathKernCorner(c))) {
                for (double h : {-1.0, 0.0, 0.3, 1e9}) (void)k->at_height(h, 1000);
            }
        }
        for (bool vertical : {true, false}) {
            const auto c = t.construction(g, vertical);
            if (!c) continue;
            for (const font::MathGlyphVariant v : c->variants) (void)v;
            if (c->assembly) {
                check(!c->assembly->parts.empty());
                // Asked for nothing, an assembly still has glyphs.
                morla_layout::math::GlyphStretchWarnings w;
                const auto none =
                    morla_layout::math::glyph_assembly(font, *c->assembly, vertical, Abs(), Abs::pt(10), w);
                check(!none || !none->glyphs.empty());
            }
            const morla_layout::math::GlyphStretch s = morla_layout::math::glyph_stretch(
                font, g, vertical, Abs::pt(1), Abs::pt(target_pt), Abs::pt(0.5), Abs::pt(10));
            if (s.kind != morla_layout::math::GlyphStretch::Kind::Assembly) continue;
            const auto& run = s.assembly;
            check(!run.glyphs.empty() && run.glyphs.size() <= morla_layout::math::kAssemblyGlyphBudget);
            check(run.ratio >= 0 && run.ratio <= 1);
            check(run.repeats <= morla_layout::math::kAssemblyMaxRepeats);
            double total = 0;
            for (const auto& g : run.glyphs) total += g.advance * 10;
            check(std::isfinite(total) &&
                  std::fabs(total - run.full.to_pt()) <= 1e-6 * (1 + std::fabs(total)));
        }
    }
    return 0;
}
