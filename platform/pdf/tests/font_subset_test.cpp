// Subset font programs: a CFF font's program is its bare CFF table, the
// same bytes whether the subsetter is given the whole font or the table
// alone.
#include <algorithm>
#include <filesystem>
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

}  // namespace
