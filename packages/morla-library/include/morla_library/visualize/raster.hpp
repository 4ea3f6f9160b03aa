#pragma once
// Raster images: PNG, JPEG, GIF and WebP files and raw pixels, known by
// their facts (upright size, sample layout, EXIF orientation, colour
// profile, pixel density, damage) and decoded again whenever the pixels are
// wanted, so that a document of many photos does not hold them all.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/visualize/image_format.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::visualize::image {

using foundations::bytes::Bytes;

// The sample layouts a decoder delivers; 16-bit samples are kept.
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

// Channels of a layout (1 to 4) and bytes of one sample (1, 2 or 4).
std::uint32_t pixel_layout_channels(PixelLayout l) noexcept;
std::uint32_t pixel_layout_sample_bytes(PixelLayout l) noexcept;
bool pixel_layout_has_alpha(PixelLayout l) noexcept;

// Row-major interleaved samples in native byte order, no padding between
// rows.
struct DecodedPixels : morla_utils::RefCounted {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::Rgba8;
    std::vector<std::uint8_t> samples;

    std::size_t bytes_per_pixel() const noexcept {
        return std::size_t{pixel_layout_channels(layout)} * pixel_layout_sample_bytes(layout);
    }
};

struct RasterImageData : morla_utils::RefCounted {
    Bytes data;
    RasterFormat format;
    // The decoded pixels' size (with the orientation applied) and layout.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::Rgba8;
    std::optional<std::uint32_t> orientation;
    std::optional<Bytes> icc;
    std::optional<double> dpi;
    // The decoder's account of damage it worked around (a JPEG cut or
    // corrupt inside its image data): the pixels are its repair, and the
    // file is not to be passed on as it is.
    std::optional<std::string> damage;
    // The profile given to the loader, which a CMYK JPEG's decode converts
    // through.
    std::optional<Bytes> override_icc;
};

// Shared and immutable; copies are one image.
class RasterImage {
public:
    explicit RasterImage(morla_utils::Arc<RasterImageData> p) noexcept : p_(std::move(p)) {}

    // Memoised on the contents of `data`, the format and the override
    // profile; failures are cached too. The file is decoded through (a row
    // at a time where the decoder allows) to learn its facts and its
    // failures; the pixels are not kept.
    static morla_utils::Result<RasterImage, std::string> load(Bytes data, RasterFormat format,
                                                              std::optional<Bytes> icc);

    const Bytes& data() const noexcept { return p_->data; }
    const RasterFormat& format() const noexcept { return p_->format; }
    // Decodes the pixels again, upright; nothing is kept, the caller owns them.
    morla_utils::Result<morla_utils::Arc<DecodedPixels>, std::string> decode_pixels() const;
    std::uint32_t width() const noexcept { return p_->width; }
    std::uint32_t height() const noexcept { return p_->height; }
    PixelLayout layout() const noexcept { return p_->layout; }
    std::optional<std::uint32_t> orientation() const noexcept { return p_->orientation; }
    const std::optional<Bytes>& icc() const noexcept { return p_->icc; }
    std::optional<double> dpi() const noexcept { return p_->dpi; }
    const std::optional<std::string>& damage() const noexcept { return p_->damage; }

    bool ptr_eq(const RasterImage& o) const noexcept { return p_.ptr_eq(o.p_); }
    // The contents' hash, the format and the profile: what the image is made of.
    morla_utils::Hash128 identity() const;

private:
    morla_utils::Arc<RasterImageData> p_;
};

// The decoding itself, without the cache.
morla_utils::Result<RasterImage, std::string> raster_image_decode(Bytes data, RasterFormat format,
                                                                  std::optional<Bytes> icc);

// The pixels of a file, upright, with its own colour profile (none when the
// decoder converted them out of it), for a caller that wants them once and
// not the image's facts.
struct FilePixels {
    morla_utils::Arc<DecodedPixels> pixels;
    std::optional<Bytes> icc;
};
morla_utils::Result<FilePixels, std::string> decode_file_pixels(std::span<const std::uint8_t> data,
                                                                ExchangeFormat format);

// The most memory one decode may take.
inline constexpr std::uint64_t kRasterMemoryLimit = 512ull * 1024 * 1024;

// ---- metadata readers, exposed for their tests ----

// The EXIF block (TIFF header onwards) of a JPEG, PNG (eXIf) or WebP (EXIF
// chunk) file; none for other containers.
std::optional<std::span<const std::uint8_t>> exif_block(std::span<const std::uint8_t> data) noexcept;

struct ExifInfo {
    std::optional<std::uint32_t> orientation;
    std::optional<double> x_resolution;
    std::optional<double> y_resolution;
};
// Orientation and resolutions of the primary image's IFD; none when the
// block does not parse.
std::optional<ExifInfo> exif_read(std::span<const std::uint8_t> data);

// Each answers whether its source had a value (outer optional) and the
// value (which may not be usable).
std::optional<double> jfif_density(std::span<const std::uint8_t> data) noexcept;
std::optional<double> png_density(std::span<const std::uint8_t> data) noexcept;
// The density a decode reports: EXIF's resolutions (the larger), else
// JFIF's, else PNG's; only a positive, finite number.
std::optional<double> raster_density(std::span<const std::uint8_t> data);

// Applies an EXIF orientation (2 to 8) to the pixels.
void apply_orientation(DecodedPixels& pixels, std::uint32_t orientation);

}  // namespace morla_library::visualize::image
