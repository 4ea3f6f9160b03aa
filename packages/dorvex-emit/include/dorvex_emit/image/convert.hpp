#pragma once
// A pasted picture's pixels as a PNG file.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "morla_utils/result.hpp"

namespace dorvex_emit::image::convert {

// `rgba`: 4 bytes a pixel (red, green, blue, alpha), rows top to bottom,
// read in place. The PNG is 8-bit RGBA with no ancillary chunk, so it
// states no resolution. The one error is a buffer that is not exactly
// 4 x width x height bytes (or an empty image): "W × H pixels need N bytes,
// not M".
morla_utils::Result<std::vector<std::uint8_t>, std::string> convert_image(std::uint32_t width,
                                                                          std::uint32_t height,
                                                                          std::span<const std::uint8_t> rgba);

}  // namespace dorvex_emit::image::convert
