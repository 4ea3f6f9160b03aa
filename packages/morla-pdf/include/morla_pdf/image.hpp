#pragma once
// What the export needs of a picture: a raster image's encoded bytes and
// its decoded pixels, with the alternative text and the scaling of the
// image item. The export hands the writer JPEG files unchanged and every
// other raster image as 8-bit samples (and an alpha buffer) derived once.
#include <cstdint>
#include <optional>
#include <string>

#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "platform_pdf/blob.hpp"

namespace morla_pdf {

enum class RasterFormat : std::uint8_t { Png, Jpg, Gif, Webp, Raw };

// The layouts of decoded pixel buffers, rows top to bottom, channels
// interleaved, 16-bit samples in native byte order.
enum class PixelLayout : std::uint8_t {
    Luma8,
    LumaA8,
    Rgb8,
    Rgba8,
    Luma16,
    LumaA16,
    Rgb16,
    Rgba16,
    Rgb32F,
    Rgba32F,
};

struct RasterPayload : morla_utils::RefCounted {
    morla_utils::Arc<platform_pdf::Blob> encoded;  // the file's bytes (the pixels for raw data)
    RasterFormat format = RasterFormat::Raw;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::Rgb8;
    morla_utils::Arc<platform_pdf::Blob> pixels;  // the decoded buffer
    std::optional<std::uint8_t> orientation;      // EXIF, 1 to 8
    morla_utils::Arc<platform_pdf::Blob> icc;     // may be null

    // The encoded bytes, the format (and a raw buffer's shape) and the
    // profile.
    morla_utils::Hash128 identity() const;
};

enum class ImageSmoothing : std::uint8_t { Auto, Smooth, Pixelated };

struct PdfImage {
    morla_utils::Arc<RasterPayload> raster;
    std::optional<std::string> alt;
    ImageSmoothing scaling = ImageSmoothing::Auto;
};

}  // namespace morla_pdf
