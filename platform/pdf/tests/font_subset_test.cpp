// Subset font programs: a CFF font's program is its bare CFF table, the
// same bytes whether the subsetter is given the whole font or the table
// alone; a TrueType font's is the same whether the subsetter is given the
// font's character map or one cut down to the glyphs kept.
#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <hb-subset.h>

#include "fixtures.hpp"
#include "font_impl.hpp"

namespace {

using namespace pdf_test;

// The CFF table of the subset font with every table but those that widen
// the glyphs kept (layout, math, colour) and the hinting ones.
std::string cff_of_whole_subset(hb_face_t* face, const std::vector<uint16_t>& glyphs) {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    for (uint16_t g : glyphs) hb_set_add(hb_subset_input_glyph_set(input), g);
    hb_set_clear(hb_subset_input_unicode_set(input));
    hb_subset_input_set_flags(
        input, HB_SUBSET_FLAGS_NOTDEF_OUTLINE | HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* t :
         {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "COLR", "CPAL", "SVG ", "fpgm", "prep", "cvt "})
        hb_set_add(drop, hb_tag_from_string(t, 4));
    hb_face_t* result = hb_subset_or_fail(face, input);
    hb_subset_input_destroy(input);
    EXPECT_NE(result, nullptr);
    if (!result) return {};
    hb_blob_t* blob = hb_face_reference_table(result, HB_TAG('C', 'F', 'F', ' '));
    unsigned len = 0;
    const char* data = hb_blob_get_data(blob, &len);
    std::string out(data ? data : "", data ? len : 0);
    hb_blob_destroy(blob);
    hb_face_destroy(result);
    return out;
}

// The built-in CFF fonts, every other CFF font of the packages they come
// from and the fuzzer's seed.
std::vector<std::string> cff_fonts() {
    std::vector<std::string> paths = {
        "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf",
        "/usr/share/fonts/opentype/linux-libertine/LinLibertine_RI.otf",
        "/usr/share/fonts/opentype/linux-libertine/LinLibertine_RB.otf",
        "/usr/share/fonts/opentype/linux-libertine/LinLibertine_RBI.otf",
        "/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf",
        "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf",
        std::string(DORVEX_SOURCE_DIR) + "/platform/pdf/tests/fuzz/font_file/cff.otf"};
    for (const char* dir :
         {"/usr/share/fonts/opentype/linux-libertine", "/usr/share/fonts/opentype/stix-word",
          "/usr/share/fonts/opentype/stix", "/usr/share/fonts/opentype/noto"}) {
        if (!fs::is_directory(dir)) continue;
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".otf" &&
                std::find(paths.begin(), paths.end(), e.path().string()) == paths.end())
                found.push_back(e.path().string());
        std::sort(found.begin(), found.end());
        paths.insert(paths.end(), found.begin(), found.end());
    }
    return paths;
}

TEST(FontSubset, CffProgramIsTheTableOfTheWholeSubset) {
    for (const std::string& p : cff_fonts()) {
        const char* path = p.c_str();
        const Arc<Font> font = load_font(path);
        ASSERT_TRUE(font) << path;
        if (font->impl().embedding != platform_pdf::FontEmbedding::Cff) continue;
        const platform_pdf::Font::Impl& f = font->impl();
        const auto n = static_cast<uint16_t>(f.glyph_count);
        // The missing glyph alone, a run of letters, glyphs spread over the
        // font (accents and composites among them), ids past its end, all.
        std::vector<std::vector<uint16_t>> sets = {{0}, {}, {}, {}, {}};
        for (uint16_t g = 1; g < 120 && g < n; ++g) sets[1].push_back(g);
        for (uint32_t g = 3; g < n; g += 37) sets[2].push_back(static_cast<uint16_t>(g));
        sets[3] = {1, 2, static_cast<uint16_t>(n - 1), n, static_cast<uint16_t>(n + 40)};
        for (uint16_t g = 0; g < n; ++g) sets[4].push_back(g);
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const platform_pdf::detail::Subset s = platform_pdf::detail::subset_font(f, sets[k], true);
            ASSERT_TRUE(s.ok) << path << " set " << k;
            EXPECT_EQ(s.program, cff_of_whole_subset(f.face, sets[k])) << path << " set " << k;
        }
    }
}

// The TrueType fonts built in and of the packages they come from (of the
// many Noto fonts every fifteenth), the variable ones also at coordinates,
// and the fuzzers' seeds.
std::vector<std::pair<std::string, std::vector<platform_pdf::Variation>>> truetype_fonts() {
    std::vector<std::string> paths;
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/jetbrains-mono",
                            "/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype/inter-vf"}) {
        if (!fs::is_directory(dir)) continue;
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".ttf") found.push_back(e.path().string());
        std::sort(found.begin(), found.end());
        for (std::size_t i = 0; i < found.size(); ++i)
            if (found.size() < 50 || i % 15 == 0 || found[i].find("Symbols2") != std::string::npos)
                paths.push_back(found[i]);
    }
    const std::string src = DORVEX_SOURCE_DIR;
    for (const char* f : {"/node_modules/source-sans/VF/SourceSans3VF-Upright.ttf",
                          "/node_modules/source-sans/VF/SourceSans3VF-Italic.ttf",
                          "/node_modules/source-serif/VAR/SourceSerif4Variable-Roman.ttf",
                          "/node_modules/source-serif/VAR/SourceSerif4Variable-Italic.ttf"})
        paths.push_back(src + f);
    for (const char* dir :
         {"/platform/pdf/tests/fuzz/font_file", "/packages/morla-fonts/tests/fuzz/font_info"}) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(src + dir))
            if (e.path().extension() == ".ttf") found.push_back(e.path().string());
        std::sort(found.begin(), found.end());
        paths.insert(paths.end(), found.begin(), found.end());
    }
    std::vector<std::pair<std::string, std::vector<platform_pdf::Variation>>> out;
    for (const std::string& p : paths) {
        out.push_back({p, {}});
        out.push_back({p,
                       {{platform_pdf::font_tag('w', 'g', 'h', 't'), 700},
                        {platform_pdf::font_tag('o', 'p', 's', 'z'), 15.4f}}});
    }
    return out;
}

TEST(FontSubset, TrueTypeProgramIsTheSameWithTheKeptCharactersAlone) {
    std::mt19937 random(7);
    std::size_t cut = 0;
    for (const auto& [path, coords] : truetype_fonts()) {
        const Arc<Font> font = load_font(path.c_str(), coords);
        if (!font) continue;
        const platform_pdf::Font::Impl& f = font->impl();
        if (f.embedding != platform_pdf::FontEmbedding::TrueType || (!coords.empty() && !f.variable))
            continue;
        const auto n = static_cast<uint16_t>(f.glyph_count);
        // The missing glyph alone, glyphs of accented letters (composites
        // in most fonts), a run of letters, glyphs spread over the font,
        // ids past its end, random ones, all.
        std::vector<std::vector<uint16_t>> sets = {{0}, {0}, {}, {}, {}, {}, {}};
        for (char32_t c : {U'A', U'\u00C0', U'\u00E9', U'\u00F1', U'\u0151', U'\u1EA0', U'\u2192'}) {
            hb_codepoint_t g = 0;
            if (hb_font_get_nominal_glyph(f.font, c, &g)) sets[1].push_back(static_cast<uint16_t>(g));
        }
        for (uint16_t g = 1; g < 120 && g < n; ++g) sets[2].push_back(g);
        for (uint32_t g = 3; g < n; g += 37) sets[3].push_back(static_cast<uint16_t>(g));
        sets[4] = {1, 2, static_cast<uint16_t>(n - 1), n, static_cast<uint16_t>(n + 40)};
        for (int i = 0; i < 60; ++i) sets[5].push_back(static_cast<uint16_t>(random() % (n + 1u)));
        for (uint16_t g = 0; g < n; ++g) sets[6].push_back(g);
        for (auto& set : sets) {
            std::sort(set.begin(), set.end());
            set.erase(std::unique(set.begin(), set.end()), set.end());
        }
        hb_blob_t* cmap = hb_face_reference_table(f.face, HB_TAG('c', 'm', 'a', 'p'));
        unsigned len = 0;
        const char* data = hb_blob_get_data(cmap, &len);
        if (platform_pdf::detail::kept_cmap({reinterpret_cast<const uint8_t*>(data), data ? len : 0},
                                            std::vector<bool>(n, false), n))
            ++cut;
        hb_blob_destroy(cmap);
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const auto whole = platform_pdf::detail::subset_font(f, sets[k], false, true);
            const auto kept = platform_pdf::detail::subset_font(f, sets[k], false);
            ASSERT_EQ(kept.ok, whole.ok) << path << " set " << k;
            EXPECT_TRUE(kept.program == whole.program) << path << " set " << k;
            EXPECT_EQ(kept.new_gid, whole.new_gid) << path << " set " << k;
        }
    }
    // The fonts built in are cut (else the test proves nothing).
    EXPECT_GT(cut, 20u);
}

// Maps the shortcut cannot read without doubt are left to the subsetter.
TEST(FontSubset, CharacterMapsNotReadWithoutDoubtAreNotCut) {
    auto u16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v >> 8);
        s += static_cast<char>(v & 0xFF);
    };
    // One (3,1) format 4 subtable with the segments given and the closing one.
    auto format4 = [&](std::vector<std::array<unsigned, 4>> segs) {
        segs.push_back({0xFFFF, 0xFFFF, 1, 0});
        std::string s;
        u16(s, 0), u16(s, 1), u16(s, 3), u16(s, 1), u16(s, 0), u16(s, 12);
        const unsigned n = static_cast<unsigned>(segs.size());
        unsigned search = 1, selector = 0;
        while (search * 2 <= n) search *= 2, ++selector;
        u16(s, 4), u16(s, 16 + 8 * n), u16(s, 0), u16(s, 2 * n);
        u16(s, 2 * search), u16(s, selector), u16(s, 2 * n - 2 * search);
        for (const auto& g : segs) u16(s, g[1]);
        u16(s, 0);
        for (const auto& g : segs) u16(s, g[0]);
        for (const auto& g : segs) u16(s, g[2]);
        for (const auto& g : segs) u16(s, g[3]);
        return s;
    };
    auto cut = [](const std::string& s) {
        return platform_pdf::detail::kept_cmap({reinterpret_cast<const uint8_t*>(s.data()), s.size()},
                                               std::vector<bool>(100, true), 100);
    };
    // 'A'..'Z' to glyphs 1..26.
    const auto good = cut(format4({{0x41, 0x5A, 0x10000 - 0x40, 0}}));
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, format4({{0x41, 0x5A, 0x10000 - 0x40, 0}}));
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"overlapping segments", format4({{0x41, 0x5A, 0x10000 - 0x40, 0}, {0x50, 0x60, 1, 0}})},
        {"segments out of order", format4({{0x61, 0x62, 1, 0}, {0x41, 0x42, 1, 0}})},
        {"glyphs past the end", format4({{0x41, 0x5A, 100, 0}})},
        {"a glyph array out of the table", format4({{0x41, 0x5A, 0, 400}})},
        {"an odd range offset", format4({{0x41, 0x5A, 0, 3}})},
        {"a truncated table", format4({{0x41, 0x5A, 1, 0}}).substr(0, 30)},
        {"no subtables", std::string("\0\0\0\0", 4)},
    };
    for (const auto& [what, table] : refused) EXPECT_FALSE(cut(table)) << what;
    // A record of another kind (here one of variation sequences) is not cut.
    std::string uvs = format4({{0x41, 0x5A, 0x10000 - 0x40, 0}});
    uvs[3] = 2;
    uvs.insert(12, std::string("\0\0\0\5\0\0\0\0", 8));
    EXPECT_FALSE(cut(uvs));
}

}  // namespace
