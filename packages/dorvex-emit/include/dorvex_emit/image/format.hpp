#pragma once
// Image formats by content.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dorvex_emit::image {

// The numbers are stored in probe results and compared by callers.
enum class ImageFileFormat : std::uint8_t {
    Png = 0,
    Jpeg = 1,
    Gif = 2,
    WebP = 3,
    Svg = 4,
    Bmp = 5,
    Tiff = 6
};

// By signature (PNG, JPEG, GIF, WebP, BMP, TIFF), else SVG when the first
// 4,096 bytes, as UTF-8 up to the first invalid sequence, begin with '<'
// after byte-order marks and white space and contain "<svg". Reads at most
// 4,096 bytes.
std::optional<ImageFileFormat> sniff_image_format(std::span<const std::uint8_t> data) noexcept;

// "png", "jpeg", "gif", "webp", "svg", "bmp", "tiff".
std::string_view format_name(ImageFileFormat format) noexcept;

}  // namespace dorvex_emit::image
