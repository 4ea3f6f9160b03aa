#pragma once
// Reading a face's metadata into a `FontInfo`: typographic family, variant,
// flags, variation axes and coverage; the name-record lookup; the standard
// variation axes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morla_library/text/font/face.hpp"
#include "morla_library/text/font/model.hpp"

namespace morla_library::text::font {

// The face's metadata, or nothing when it has no usable family name.
std::optional<FontInfo> font_info_from_font(const FontFace& face);

// The first decodable name record with this id, in table order (Unicode and
// Windows Unicode records as strict UTF-16BE, Macintosh Roman records
// through Mac OS Roman); the language is not looked at.
std::optional<std::string> font_name_record(const FontFace& face, std::uint16_t name_id);

// The family with style words removed from its end ("Noto Sans Bold" ->
// "Noto Sans").
std::string typographic_family(std::string_view name);

// The axes tagged ital, opsz, slnt, wdth and wght (the later one of a tag
// that occurs twice); null for a missing one.
struct StandardAxes {
    const FontAxis* ital = nullptr;
    const FontAxis* opsz = nullptr;
    const FontAxis* slnt = nullptr;
    const FontAxis* wdth = nullptr;
    const FontAxis* wght = nullptr;
};
StandardAxes font_variation_axes_pick(const std::vector<FontAxis>& axes) noexcept;

// The glyph of a code point in the first Unicode subtable that maps it.
std::optional<std::uint16_t> font_glyph_index(const FontFace& face, std::uint32_t codepoint);

// The PostScript names whose metadata is overridden, with their overrides.
struct FontException {
    std::string_view postscript_name;
    std::optional<std::string_view> family;
    std::optional<FontWeight> weight;
    std::optional<FontStretch> stretch;
    std::optional<FontStyle> style;
};
std::optional<FontException> font_exception(std::string_view postscript_name);
std::size_t font_exception_count() noexcept;

}  // namespace morla_library::text::font
