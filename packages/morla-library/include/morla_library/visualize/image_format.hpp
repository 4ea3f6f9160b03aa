#pragma once
// The formats an image's bytes can be read in, and how a format is
// recognised when the document does not state it.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_syntax/path.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::visualize::image {

using foundations::elem_casts::PixelFormat;
using foundations::enums::ExchangeFormat;
using foundations::enums::PixelEncoding;
using foundations::enums::VectorFormat;

// An encoded file (PNG, JPEG, GIF, WebP) or raw pixels.
struct RasterFormat {
    std::variant<ExchangeFormat, PixelFormat> v;
    friend bool operator==(const RasterFormat&, const RasterFormat&) = default;
};

// A raster format or a vector one (SVG, PDF).
struct ImageFormat {
    std::variant<RasterFormat, VectorFormat> v;
    friend bool operator==(const ImageFormat&, const ImageFormat&) = default;

    const RasterFormat* raster() const noexcept { return std::get_if<RasterFormat>(&v); }
    const VectorFormat* vector() const noexcept { return std::get_if<VectorFormat>(&v); }
};

inline ImageFormat image_format_of(ExchangeFormat f) { return ImageFormat{RasterFormat{f}}; }
inline ImageFormat image_format_of(VectorFormat f) { return ImageFormat{f}; }

// Bytes per pixel: 3, 4, 1, 2.
std::uint32_t pixel_encoding_bytes(PixelEncoding e) noexcept;

// Variant first, then the payload.
void raster_format_hash(const RasterFormat& f, morla_utils::Hasher& h);
void image_format_hash(const ImageFormat& f, morla_utils::Hasher& h);

// By the path's extension, compared exactly: "png", "jpg", "jpeg", "gif",
// "webp", "svg", "svgz", "pdf".
std::optional<ImageFormat> image_format_from_extension(const morla_syntax::path::VirtualPath& path);
std::optional<ImageFormat> image_format_from_extension_text(std::string_view extension);

// By the signature at the start of the bytes.
std::optional<ExchangeFormat> exchange_format_detect(std::span<const std::uint8_t> data) noexcept;

// Raster signatures, then gzip (SVG), then the SVG namespace within the first
// 2,048 bytes, then "%PDF-" within them.
std::optional<ImageFormat> image_format_sniff(std::span<const std::uint8_t> data) noexcept;

}  // namespace morla_library::visualize::image
