#pragma once
// The character map (private to the font code).
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "morla_library/text/font/face.hpp"

namespace morla_library::text::font::cmap {

// Appends the code points of every Unicode subtable as inclusive ranges,
// each count bounded by its subtable's length and each code by U+10FFFF.
void unicode_ranges(const FontFace& face, std::vector<std::pair<std::uint32_t, std::uint32_t>>& out);

// The glyph (not 0) of the first Unicode subtable that maps the code point.
std::optional<std::uint16_t> glyph_index(const FontFace& face, std::uint32_t c);

}  // namespace morla_library::text::font::cmap
