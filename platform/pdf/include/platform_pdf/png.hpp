#pragma once
// PNG images written into memory: previews, and pixels of one to four
// channels with a colour profile (converted pages, pasted pictures, images
// in web pages).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "morla_utils/result.hpp"

namespace platform_pdf::png {

// Rgb: 3 bytes a pixel, opaque; Grey: 1, opaque; the others 4.
enum class PixelOrder : std::uint8_t { Rgba, Bgra, Rgb, Grey };

// `have_w` × `have_h` pixels in `order`, `stride` bytes a row, as
// a `width` × `height` PNG, white where they fall short, in grey, RGB or
// RGBA: the fewest channels that hold the pixels unchanged. Speed over
// size: no row filters, and a deflate stream of fixed codes whose matches
// are runs of the byte, the pixel or the row before. The writer's error
// text on failure.
morla_utils::Result<std::vector<std::uint8_t>, std::string> encode_rgba(
    const std::uint8_t* pixels, std::size_t stride, std::uint32_t have_w, std::uint32_t have_h,
    std::uint32_t width, std::uint32_t height, PixelOrder order);

// 8-bit grey, grey with alpha, RGB or RGBA pixels (`channels` 1 to 4, rows
// top to bottom without padding) as PNG, with the ICC profile when one of
// the pixels' colour space is given: adaptive row filters and fast deflate, stored blocks when those
// would be smaller.
morla_utils::Result<std::vector<std::uint8_t>, std::string> encode(std::span<const std::uint8_t> pixels,
                                                                   std::uint32_t width, std::uint32_t height,
                                                                   std::uint32_t channels,
                                                                   std::span<const std::uint8_t> icc = {});

}  // namespace platform_pdf::png
