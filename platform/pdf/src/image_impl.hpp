#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform_pdf/image.hpp"
#include "platform_pdf/reader.hpp"

namespace platform_pdf {

struct Image::Impl {
    enum class Kind : uint8_t { Jpeg, Pixels, PdfPage };
    Kind kind = Kind::Pixels;
    uint32_t width = 0, height = 0;
    bool interpolate = false;
    morla_utils::Hash128 identity;

    // JPEG: the file, its components and whether its CMYK is stored
    // inverted (as Adobe's encoders do).
    morla_utils::Arc<Blob> jpeg;
    uint8_t components = 3;
    bool inverted_cmyk = false;

    // Pixels.
    morla_utils::Arc<PixelSource> source;
    ImageColorSpace space = ImageColorSpace::Rgb;
    bool alpha = false;
    uint8_t bits = 8;  // per component, of the colour and the alpha samples

    morla_utils::Arc<Blob> icc;

    // Pixels: the compressed samples and alpha of the last compression
    // level, kept so that writing the image again costs no compression.
    struct Compressed {
        int level = -1;
        int bits = 8;
        std::shared_ptr<const std::string> color, alpha;
        morla_utils::Hash128 color_id, alpha_id;  // of the compressed bytes
    };
    mutable std::mutex compressed_mutex;
    mutable Compressed compressed;

    // A page of a PDF file: the file, the page's index and its box.
    morla_utils::Arc<Blob> pdf;
    uint32_t page = 0;
    std::shared_ptr<const reader::Opened> opened;
    PdfPageOrigin origin = PdfPageOrigin::File;
};

namespace detail {

struct JpegInfo {
    uint32_t width = 0, height = 0;
    uint8_t components = 0;
    bool adobe = false;
};

// Reads the frame header of a JPEG file; fails with a reason.
morla_utils::Result<JpegInfo, std::string> read_jpeg_info(std::span<const uint8_t> data);

}  // namespace detail

}  // namespace platform_pdf
