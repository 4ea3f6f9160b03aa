// Font files are outside input: any bytes give a font or an error, and a
// font that is made can be drawn and written, whatever glyph ids it is
// given, without the process failing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform_pdf/document.hpp"

using namespace platform_pdf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<Variation> coords = {{font_tag('w', 'g', 'h', 't'), size % 2 ? 700.0f : 100.0f}};
    auto font = Font::create(make_blob(bytes), 0, coords);
    if (font.is_err()) return 0;
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < 8 && i < size; ++i)
        glyphs.push_back(
            {static_cast<uint16_t>(data[i] * 3 + i), 0.5f, 0, 0, 0, uint32_t(i), uint32_t(i + 1)});
    Document doc;
    auto page = doc.start_page(PageSettings{});
    page.set_fill(Fill{});
    page.draw_glyphs(font.value(), 12, glyphs, "abcdefgh");
    if (!glyphs.empty()) page.draw_glyph_outline(font.value(), glyphs[0].id, Transform{});
    doc.finish_page(std::move(page));
    (void)doc.finish();
    return 0;
}
