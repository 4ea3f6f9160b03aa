// Font files: any bytes give font information (and a usable instance with
// metrics, math constants and outlines) or an error, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/text/font/face.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/font/info.hpp"
#include "morla_library/text/font/math.hpp"
#include "platform_memo/memo.hpp"

using namespace morla_library::text::font;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input is a new font: caching would only grow.
    platform_memo::set_enabled(false);
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint32_t faces = font_face_count(bytes);
    for (std::uint32_t index = 0; index < faces && index < 3; ++index) {
        auto face = FontFace::parse(bytes, index);
        if (face.is_err()) continue;
        (void)font_name_record(face.value(), 6);
        (void)font_glyph_index(face.value(), 0x20);
        (void)font_glyph_index(face.value(), 0x1F600);
        const auto info = font_info_from_font(face.value());
        if (!info) continue;
        (void)info->coverage.contains('a');
        auto font_data = FontData::make(morla_library::foundations::bytes::Bytes(bytes), index);
        if (!font_data) continue;
        const FontVariant variant{FontStyle::Italic, FontWeight::from_number(700), FontStretch()};
        const Font font = font_with_variations(*font_data, variant, morla_library::layout::Abs::pt(11),
                                               {{font_tag("wght"), 300}});
        (void)font.math().axis_height;
        for (std::uint16_t g = 0; g < 4; ++g) {
            (void)font.glyph_bounds(g);
            (void)font.glyph_advance(g);
        }
    }
    return 0;
}
