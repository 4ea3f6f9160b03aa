/*
 * Reads whole files into strings and turns UTF-8 text into the glyph lists that the drawing calls
 * take. Each call of shape opens the font file anew and releases its HarfBuzz objects before
 * returning, so nothing is kept between calls. Advances and offsets come out in ems, text ranges
 * in bytes of the given text.
 */
#pragma once
// Reading files and shaping text with HarfBuzz, for the tests and the
// benchmarks.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <hb.h>

#include "platform_pdf/font.hpp"

namespace pdf_test {

using platform_pdf::Glyph;

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Shapes `text` with the font's own data and coordinates.
inline std::vector<Glyph> shape(const char* path, std::string_view text,
                                const std::vector<platform_pdf::Variation>& coords = {}) {
    hb_blob_t* blob = hb_blob_create_from_file(path);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    std::vector<hb_variation_t> vars;
    for (auto v : coords) vars.push_back({v.tag, v.value});
    if (!vars.empty()) hb_font_set_variations(font, vars.data(), static_cast<unsigned>(vars.size()));
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    unsigned n = 0;
    auto* info = hb_buffer_get_glyph_infos(buf, &n);
    auto* pos = hb_buffer_get_glyph_positions(buf, &n);
    // Font units become fractions of an em: an advance of 1024 in a font of 2048 units gives 0.5.
    float upem = static_cast<float>(hb_face_get_upem(face));
    std::vector<Glyph> out;
    for (unsigned i = 0; i < n; ++i) {
        // A cluster ends at the nearest larger start, sought among all glyphs because
        // right-to-left runs list them backwards: clusters 0, 0, 2 in 3 bytes give 0-2, 0-2, 2-3.
        uint32_t start = info[i].cluster;
        uint32_t end = static_cast<uint32_t>(text.size());
        for (unsigned k = 0; k < n; ++k)
            if (info[k].cluster > start && info[k].cluster < end) end = info[k].cluster;
        out.push_back({static_cast<uint16_t>(info[i].codepoint), pos[i].x_advance / upem,
                       pos[i].x_offset / upem, pos[i].y_advance / upem, pos[i].y_offset / upem, start, end});
    }
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return out;
}

}  // namespace pdf_test
