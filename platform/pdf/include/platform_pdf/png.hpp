#pragma once
// 8-bit RGBA PNG images written into memory (libpng), for the previews and
// pasted pictures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "morla_utils/result.hpp"

namespace platform_pdf::png {

enum class PixelOrder : std::uint8_t { Rgba, Bgra };

// `have_w` × `have_h` pixels of 4 bytes in `order`, `stride` bytes a row, as
// a `width` × `height` RGBA PNG, white where they fall short; speed over
// size: level 1 and no row filters. The writer's error text on failure.
morla_utils::Result<std::vector<std::uint8_t>, std::string> encode_rgba(
    const std::uint8_t* pixels, std::size_t stride, std::uint32_t have_w, std::uint32_t have_h,
    std::uint32_t width, std::uint32_t height, PixelOrder order);

}  // namespace platform_pdf::png
