#pragma once
// The text item of frames: a run of shaped glyphs in one font at one size.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "morla_library/foundations/enums.hpp"
#include "morla_library/layout/units.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/compact_str.hpp"

namespace morla_library::layout::frame {

// One positioned glyph of a text item.
struct Glyph {
    std::uint16_t id = 0;
    Em x_advance;
    Em x_offset;
    Em y_advance;
    Em y_offset;
    // The glyph's cluster in the item's text, in bytes.
    std::pair<std::uint16_t, std::uint16_t> range{0, 0};
    // The source span and the byte offset within it.
    std::pair<morla_syntax::Span, std::uint16_t> span{morla_syntax::Span(), 0};

    friend bool operator==(const Glyph&, const Glyph&) = default;
    void hash_into(morla_utils::Hasher& h) const;
};

struct TextItem {
    text::font::Font font;
    Abs size;
    visualize::Paint fill;
    text::lang::Lang lang;
    std::optional<foundations::enums::Region> region;
    // The source text that the glyphs cover.
    morla_utils::CompactStr text;
    std::vector<Glyph> glyphs;

    void hash_into(morla_utils::Hasher& h) const;
};

}  // namespace morla_library::layout::frame
