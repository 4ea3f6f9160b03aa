#pragma once
// The entries of the predefined colour maps, 0xRRGGBB each, in binding
// order (generated: scripts/gen_color_maps.py).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace morla_library::visualize::color_map_tables {

struct ColorMapTable {
    std::string_view name;
    std::span<const std::uint32_t> entries;
};

inline constexpr std::size_t kColorMapCount = 15;
extern const ColorMapTable kColorMapTables[kColorMapCount];

}  // namespace morla_library::visualize::color_map_tables
