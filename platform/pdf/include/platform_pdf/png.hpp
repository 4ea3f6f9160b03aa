#pragma once
// PNG images written into memory (libpng): 8-bit RGBA for the previews and
// pasted pictures, and 8-bit gray, gray with alpha, RGB or RGBA with a colour
// profile for images embedded in web pages.
#include <cstddef>
#include <cstdint>
#include <span>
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

enum class Channels : std::uint8_t { Gray = 1, GrayAlpha = 2, Rgb = 3, Rgba = 4 };

// `width` × `height` pixels of `channels` bytes each, rows `stride` bytes
// apart, with the ICC profile when one is given (a profile libpng refuses
// is left out). Fast compression (level 1) with every row filter, so that
// the adaptive choice keeps photographs and gradients small.
morla_utils::Result<std::vector<std::uint8_t>, std::string> encode(const std::uint8_t* pixels, std::size_t stride,
                                                                   std::uint32_t width, std::uint32_t height,
                                                                   Channels channels,
                                                                   std::span<const std::uint8_t> icc = {});

}  // namespace platform_pdf::png
