// A font's advances, made glyph by glyph as they are first asked for: the
// values every glyph had when all were asked of HarfBuzz at once.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <hb.h>

#include "fixtures.hpp"
#include "font_impl.hpp"

namespace {

using namespace pdf_test;
using platform_pdf::font_tag;
using platform_pdf::Variation;

struct Advances {
    std::vector<float> units, widths1000;
};

// Every glyph's advance in one call, and its width as the file states it.
Advances all_at_once(const platform_pdf::Font::Impl& f) {
    std::vector<hb_codepoint_t> gids(f.glyph_count);
    std::vector<hb_position_t> adv(f.glyph_count);
    for (uint32_t i = 0; i < f.glyph_count; ++i) gids[i] = i;
    hb_font_get_glyph_h_advances(f.font, f.glyph_count, gids.data(), sizeof(hb_codepoint_t), adv.data(),
                                 sizeof(hb_position_t));
    Advances out;
    for (hb_position_t a : adv) {
        out.units.push_back(static_cast<float>(a));
        out.widths1000.push_back(std::round(static_cast<float>(a) * 10000.0f / static_cast<float>(f.upem)) /
                                 10.0f);
    }
    return out;
}

// The built-in fonts (at their default instance and away from it), and
// fonts of other kinds: variable with metrics variations, CFF, bitmaps.
TEST(FontAdvances, GlyphsAskedOneByOneHaveTheAdvancesOfAllAskedAtOnce) {
    const std::string dir = std::string(DORVEX_SOURCE_DIR) + "/node_modules/";
    const Variation heavy{font_tag('w', 'g', 'h', 't'), 730};
    const Variation display{font_tag('o', 'p', 's', 'z'), 40};
    struct Case {
        std::string path;
        std::vector<Variation> coords;
    };
    std::vector<Case> cases;
    for (const std::string& variable :
         {dir + "source-sans/VF/SourceSans3VF-Upright.ttf", dir + "source-sans/VF/SourceSans3VF-Italic.ttf",
          dir + "source-serif/VAR/SourceSerif4Variable-Roman.ttf",
          dir + "source-serif/VAR/SourceSerif4Variable-Italic.ttf", std::string(kInterVariable)}) {
        cases.push_back({variable, {}});
        cases.push_back({variable, {heavy}});
        cases.push_back({variable, {heavy, display}});
    }
    for (const char* file :
         {"/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf",
          "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-BoldItalic.ttf",
          "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf", kEmoji,
          "/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-BoldOblique.ttf",
          "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf",
          "/usr/share/fonts/opentype/linux-libertine/LinLibertine_RBI.otf",
          "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf", kStix, kDejaVu})
        cases.push_back({file, {}});

    std::mt19937 order(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.coords.empty() ? "" : " at " + std::to_string(c.coords.size()) + " axes"));
        const Arc<Font> font = load_font(c.path.c_str(), c.coords);
        ASSERT_TRUE(font);
        const platform_pdf::Font::Impl& f = font->impl();
        const Advances expected = all_at_once(f);
        // Asked in a shuffled order, a few glyphs through their width first
        // and the rest through their advance, by four threads at once.
        std::vector<uint16_t> glyphs(f.glyph_count);
        for (uint32_t g = 0; g < f.glyph_count; ++g) glyphs[g] = static_cast<uint16_t>(g);
        std::shuffle(glyphs.begin(), glyphs.end(), order);
        std::vector<std::thread> askers;
        for (int t = 0; t < 4; ++t)
            askers.emplace_back([&, t] {
                for (std::size_t i = t; i < glyphs.size(); i += 3)
                    i % 2 ? static_cast<void>(f.width1000(glyphs[i]))
                          : static_cast<void>(f.advance(glyphs[i]));
            });
        for (std::thread& t : askers) t.join();
        std::size_t wrong = 0;
        for (uint32_t g = 0; g < f.glyph_count; ++g) {
            const auto gid = static_cast<uint16_t>(g);
            if (f.advance(gid) != expected.units[g] || f.width1000(gid) != expected.widths1000[g] ||
                font->advance(gid) != expected.units[g])
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "of " << f.glyph_count << " glyphs";
        // Glyph ids past the font's end stand for its missing glyph.
        EXPECT_EQ(font->advance(static_cast<uint16_t>(f.glyph_count + 3)), expected.units[0]);
    }
}

}  // namespace
