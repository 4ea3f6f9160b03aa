#pragma once
// BMP and TIFF pages decoded and re-encoded as 8-bit PNG, for the
// typesetter, which reads neither format.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "morla_library/visualize/raster.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit::image {

using morla_library::visualize::image::DecodedPixels;

struct ConvertedPage {
    std::optional<double> dpi;  // positive and finite only
    std::vector<std::uint8_t> png;
    std::uint32_t width = 0;  // after turning upright
    std::uint32_t height = 0;
    bool converted = false;  // 16-bit samples narrowed or CMYK made RGB
};

// The most a page's pixels may take while it is decoded, and what a whole
// TIFF file may give.
inline constexpr std::uint64_t kPagePixelLimit = 512ull << 20;
inline constexpr std::uint32_t kMaxTiffPages = 10'000;
inline constexpr std::uint64_t kTiffPngLimit = 1ull << 30;
inline constexpr std::uint64_t kTiffSampleLimit = 4ull << 30;

// 8-bit grey, grey with alpha, RGB or RGBA pixels as PNG: adaptive row
// filters and fast deflate, stored blocks when those would be smaller.
morla_utils::Result<std::vector<std::uint8_t>, std::string> encode_png(const DecodedPixels& image);
// The same for pixels the caller keeps: `channels` bytes a pixel (1 to 4),
// rows top to bottom without padding.
morla_utils::Result<std::vector<std::uint8_t>, std::string> encode_png(std::span<const std::uint8_t> pixels,
                                                                       std::uint32_t width,
                                                                       std::uint32_t height,
                                                                       std::uint32_t channels);

// One page; messages in English.
morla_utils::Result<ConvertedPage, std::string> decode_bmp_page(std::span<const std::uint8_t> data);
// Every page in file order, or the first failure: no partial result.
morla_utils::Result<std::vector<ConvertedPage>, std::string> decode_tiff_pages(
    std::span<const std::uint8_t> data);

}  // namespace dorvex_emit::image
