#pragma once
// Images embedded in web pages as data URLs: the image in a format that
// browsers show (its own file for PNG, JPEG, GIF and WebP, a PNG of raw or
// repaired pixels, the SVG text, an SVG drawing of a PDF page), then that
// file in base64. Both steps are memoised process-wide.
#include <cstddef>
#include <cstdint>
#include <string>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/visualize/image.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/result.hpp"

namespace morla_svg::image {

using morla_library::foundations::bytes::Bytes;

// In the order of the raster exchange formats, then SVG.
enum class WebImageFormat : std::uint8_t { Png = 0, Jpeg = 1, Gif = 2, Webp = 3, Svg = 4 };

struct WebImageData : morla_utils::RefCounted {
    WebImageFormat format;
    Bytes data;
    WebImageData(WebImageFormat f, Bytes d) noexcept : format(f), data(std::move(d)) {}
};
using WebImage = morla_utils::Arc<WebImageData>;

// The most a PDF page's drawing may take, in bytes and in seconds.
inline constexpr std::size_t kMaxPageSvgBytes = 64u * 1024 * 1024;
inline constexpr double kMaxPageSvgSeconds = 10.0;

std::string_view web_image_mime(WebImageFormat format) noexcept;

// The web form, cached by the image's hash. The error is a sentence for
// the image's diagnostic: a page that cannot be drawn, or pixels that
// cannot be decoded again.
morla_utils::Result<WebImage, std::string> web_image(const morla_library::visualize::image::Image& image);

// "data:" + MIME type + ";base64," + the bytes, cached by the web image's
// format and bytes.
morla_utils::CompactStr image_data_url(const WebImage& image);

// Without the caches, for tests and benchmarks.
morla_utils::Result<WebImage, std::string> web_image_uncached(
    const morla_library::visualize::image::Image& image);
morla_utils::CompactStr image_data_url_uncached(const WebImage& image);

// The page in `pdf` (from 0) as SVG text, within the limits.
morla_utils::Result<std::string, std::string> pdf_page_svg(std::span<const std::uint8_t> pdf,
                                                           std::size_t page,
                                                           std::size_t max_bytes = kMaxPageSvgBytes,
                                                           double max_seconds = kMaxPageSvgSeconds);

}  // namespace morla_svg::image
