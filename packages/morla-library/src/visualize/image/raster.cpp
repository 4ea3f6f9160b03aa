// Raster images: the memoised loader, raw pixels, the EXIF orientation and
// the pixel density.
#include "morla_library/visualize/raster.hpp"

#include <cmath>
#include <cstring>

#include <libexif/exif-data.h>

#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"
#include "raster_internal.hpp"

namespace morla_library::visualize::image {

using morla_utils::err;
using Loaded = morla_utils::Result<RasterImage, std::string>;

// Loads raster images and hands out their pixels upright. RasterImage::load memoises
// raster_image_decode, which checks the data and records size, layout, density, orientation and
// profile but keeps the encoded bytes; decode_pixels later decodes those bytes again and applies
// the recorded orientation. The size stored at load time already allows for a quarter turn, so
// both steps must agree on what an orientation means. The EXIF block is located here by walking
// the JPEG, PNG or WebP container, and libexif then parses it.
std::uint32_t pixel_layout_channels(PixelLayout l) noexcept {
    switch (l) {
        case PixelLayout::Luma8:
        case PixelLayout::Luma16:
            return 1;
        case PixelLayout::LumaA8:
        case PixelLayout::LumaA16:
            return 2;
        case PixelLayout::Rgb8:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgb32F:
            return 3;
        case PixelLayout::Rgba8:
        case PixelLayout::Rgba16:
        case PixelLayout::Rgba32F:
            return 4;
    }
    return 4;
}

// Bytes of one sample, not of a pixel: Rgba16 has 4 channels of 2 bytes, so 8 bytes a pixel.
std::uint32_t pixel_layout_sample_bytes(PixelLayout l) noexcept {
    switch (l) {
        case PixelLayout::Luma8:
        case PixelLayout::LumaA8:
        case PixelLayout::Rgb8:
        case PixelLayout::Rgba8:
            return 1;
        case PixelLayout::Luma16:
        case PixelLayout::LumaA16:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgba16:
            return 2;
        case PixelLayout::Rgb32F:
        case PixelLayout::Rgba32F:
            return 4;
    }
    return 1;
}

bool pixel_layout_has_alpha(PixelLayout l) noexcept {
    // Alpha is read off the channel count: 2 is gray with alpha and 4 is colour with alpha. A
    // layout with another meaning for 2 or 4 channels would break this.
    const std::uint32_t c = pixel_layout_channels(l);
    return c == 2 || c == 4;
}

morla_utils::Hash128 RasterImage::identity() const {
    morla_utils::Hasher h;
    // Combines content, format and profile. The flag byte keeps an image without a profile apart
    // from one that has it.
    h.write_hash(p_->data.content_hash());
    raster_format_hash(p_->format, h);
    h.write_u8(p_->icc ? 1 : 0);
    if (p_->icc) h.write_hash(p_->icc->content_hash());
    return h.finish128();
}

// ---- containers: where the EXIF block lies ------------------------------------------

namespace {

std::uint32_t be32(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t le32(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}
std::uint16_t be16(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

bool has_prefix(std::span<const std::uint8_t> d, std::string_view p) noexcept {
    return d.size() >= p.size() && std::memcmp(d.data(), p.data(), p.size()) == 0;
}

std::span<const std::uint8_t> strip_exif_header(std::span<const std::uint8_t> block) noexcept {
    // The literal contains zero bytes, so its length is given explicitly. With the header removed,
    // blocks from all containers begin at the TIFF header, which is what exif_read expects.
    if (has_prefix(block, std::string_view("Exif\0\0", 6))) return block.subspan(6);
    return block;
}

std::optional<std::span<const std::uint8_t>> jpeg_exif(std::span<const std::uint8_t> d) noexcept {
    // Skips the two-byte start marker; from here pos stands on the 0xFF of a segment.
    std::size_t pos = 2;
    while (pos + 4 <= d.size()) {
        if (d[pos] != 0xFF) return std::nullopt;
        const std::uint8_t marker = d[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // image data or the end
        // The length counts its own two bytes but not the marker. A length of 16 means 14 bytes of
        // body, and the next segment starts 18 bytes after this one. Anything below 2 or past the
        // end stops the walk.
        const std::size_t len = be16(d.data() + pos + 2);
        if (len < 2 || pos + 2 + len > d.size()) return std::nullopt;
        const auto body = d.subspan(pos + 4, len - 2);
        // The same segment type also carries other metadata, so the header decides, and a segment
        // without it is skipped.
        if (marker == 0xE1 && has_prefix(body, std::string_view("Exif\0\0", 6))) return body.subspan(6);
        pos += 2 + len;
    }
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> png_exif(std::span<const std::uint8_t> d) noexcept {
    // Chunks start after the 8-byte signature. Each has a length, a type, the body and a checksum,
    // so 12 bytes besides the body.
    std::size_t pos = 8;
    while (pos + 12 <= d.size()) {
        const std::uint32_t len = be32(d.data() + pos);
        // Comparing with what remains avoids adding to an untested length; the loop condition
        // ensures the subtraction doesn't wrap.
        if (len > d.size() - pos - 12) return std::nullopt;
        const auto type = d.subspan(pos + 4, 4);
        if (std::memcmp(type.data(), "eXIf", 4) == 0) return strip_exif_header(d.subspan(pos + 8, len));
        if (std::memcmp(type.data(), "IEND", 4) == 0) return std::nullopt;
        pos += 12 + std::size_t{len};
    }
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> webp_exif(std::span<const std::uint8_t> d) noexcept {
    // Skips "RIFF", the file size and "WEBP". Unlike PNG, a chunk has its type before a
    // little-endian length and no checksum.
    std::size_t pos = 12;
    while (pos + 8 <= d.size()) {
        const std::uint32_t len = le32(d.data() + pos + 4);
        if (len > d.size() - pos - 8) return std::nullopt;
        if (std::memcmp(d.data() + pos, "EXIF", 4) == 0) return strip_exif_header(d.subspan(pos + 8, len));
        // A chunk with 5 bytes of body takes 8 + 5 + 1 = 14 bytes, as the padding isn't counted in
        // its length.
        pos += 8 + std::size_t{len} + (len & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

}  // namespace

// The result points into the given data and is valid only as long as that is. The signature picks
// the walker, and a bare TIFF block is returned whole; GIF has no branch and yields nothing.
std::optional<std::span<const std::uint8_t>> exif_block(std::span<const std::uint8_t> d) noexcept {
    if (has_prefix(d, "\xff\xd8\xff")) return jpeg_exif(d);
    if (has_prefix(d, "\x89PNG\r\n\x1a\n")) return png_exif(d);
    if (has_prefix(d, "RIFF") && d.size() >= 12 && std::memcmp(d.data() + 8, "WEBP", 4) == 0)
        return webp_exif(d);
    if (has_prefix(d, std::string_view("II*\0", 4)) || has_prefix(d, std::string_view("MM\0*", 4))) return d;
    return std::nullopt;
}

// ---- EXIF fields ----------------------------------------------------------------

namespace {

std::optional<double> exif_rational(ExifContent* ifd, ExifTag tag, ExifByteOrder order) {
    ExifEntry* e = exif_content_get_entry(ifd, tag);
    // Format and size are checked before the read, because exif_get_rational takes a bare pointer
    // and reads 8 bytes.
    if (!e || e->format != EXIF_FORMAT_RATIONAL || e->components < 1 || !e->data || e->size < 8)
        return std::nullopt;
    const ExifRational r = exif_get_rational(e->data, order);
    // A zero denominator gives infinity or NaN here instead of failing; density_of rejects both.
    return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}

}  // namespace

std::optional<ExifInfo> exif_read(std::span<const std::uint8_t> file) {
    const auto block = exif_block(file);
    // A TIFF header alone takes 8 bytes, so anything shorter can't hold a field.
    if (!block || block->size() < 8) return std::nullopt;
    // libexif wants the block behind its "Exif" header.
    std::vector<std::uint8_t> buf(6 + block->size());
    std::memcpy(buf.data(), "Exif\0\0", 6);
    std::memcpy(buf.data() + 6, block->data(), block->size());
    ExifData* ed = exif_data_new();
    if (!ed) return std::nullopt;
    // Both options are on in a new ExifData and must be cleared before the load. Following the
    // specification would let libexif alter entries and add mandatory ones, so a resolution could
    // appear that the file doesn't have.
    exif_data_unset_option(ed, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(ed, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(ed, buf.data(), static_cast<unsigned int>(buf.size()));
    ExifContent* ifd = ed->ifd[EXIF_IFD_0];
    if (!ifd || ifd->count == 0) {
        // The entries belong to ed, so each way out after its creation releases it, and the values
        // are copied into info before that.
        exif_data_unref(ed);
        return std::nullopt;
    }
    // The block states its own byte order, which the getters for multi-byte values need.
    const ExifByteOrder order = exif_data_get_byte_order(ed);
    ExifInfo info;
    if (ExifEntry* e = exif_content_get_entry(ifd, EXIF_TAG_ORIENTATION);
        e && e->components >= 1 && e->data) {
        // Accepts the three integer widths, each only with enough bytes behind the pointer. An
        // entry in another format leaves the orientation as it was.
        if (e->format == EXIF_FORMAT_BYTE && e->size >= 1) {
            info.orientation = e->data[0];
        } else if (e->format == EXIF_FORMAT_SHORT && e->size >= 2) {
            info.orientation = exif_get_short(e->data, order);
        } else if (e->format == EXIF_FORMAT_LONG && e->size >= 4) {
            info.orientation = exif_get_long(e->data, order);
        }
    }
    info.x_resolution = exif_rational(ifd, EXIF_TAG_X_RESOLUTION, order);
    info.y_resolution = exif_rational(ifd, EXIF_TAG_Y_RESOLUTION, order);
    exif_data_unref(ed);
    return info;
}

// ---- densities ------------------------------------------------------------------

std::optional<double> jfif_density(std::span<const std::uint8_t> d) noexcept {
    // The literal takes in the zero high byte of the segment length, so only a first segment
    // shorter than 256 bytes matches.
    if (d.size() < 18 || !has_prefix(d, std::string_view("\xff\xd8\xff\xe0\x00", 5))) return std::nullopt;
    if (std::memcmp(d.data() + 6, "JFIF\0", 5) != 0 || d[11] != 1 || be16(d.data() + 4) < 16)
        return std::nullopt;
    // Takes the larger of the two axes; the unit decides what it means. Unit 1 is per inch, unit 2
    // per centimetre, so 100 becomes 254 dpi. Other units give only an aspect ratio and no
    // density.
    const double density = std::max(be16(d.data() + 14), be16(d.data() + 16));
    if (d[13] == 1) return density;
    if (d[13] == 2) return density * 2.54;
    return std::nullopt;
}

std::optional<double> png_density(std::span<const std::uint8_t> d) noexcept {
    if (!has_prefix(d, "\x89PNG\r\n\x1a\n")) return std::nullopt;
    std::size_t pos = 8;
    while (pos + 12 <= d.size()) {
        const std::uint32_t len = be32(d.data() + pos);
        if (len > 0x7fffffffu || len > d.size() - pos - 12) return std::nullopt;
        const std::uint8_t* type = d.data() + pos + 4;
        // A pHYs chunk has to come before the image data, so the walk can end at the first IDAT.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return std::nullopt;
        if (std::memcmp(type, "pHYs", 4) == 0) {
            if (len != 9) return std::nullopt;
            const std::uint8_t* body = d.data() + pos + 8;
            // Unit 1 means pixels per metre, and 0.0254 metres make an inch: 2835 gives about 72
            // dpi. Any other unit says nothing about real size.
            if (body[8] != 1) return std::nullopt;
            return static_cast<double>(std::max(be32(body), be32(body + 4))) * 0.0254;
        }
        pos += 12 + std::size_t{len};
    }
    return std::nullopt;
}

namespace {

// The first source with a value decides. A value that is not a positive,
// finite number (a resolution of x/0 among them) means no density.
std::optional<double> density_of(std::span<const std::uint8_t> data, const std::optional<ExifInfo>& exif) {
    std::optional<double> found;
    // With both axes present the larger counts, so 300 by 72 gives 300; with one, that one is
    // used.
    if (exif && (exif->x_resolution || exif->y_resolution)) {
        if (exif->x_resolution && exif->y_resolution) {
            found = *exif->x_resolution > *exif->y_resolution ? *exif->x_resolution : *exif->y_resolution;
        } else {
            found = exif->x_resolution ? exif->x_resolution : exif->y_resolution;
        }
    }
    // Each function tests the signature itself, so both can be tried on any data. An EXIF value,
    // even an unusable one, keeps them from being asked.
    if (!found) found = jfif_density(data);
    if (!found) found = png_density(data);
    if (found && std::isfinite(*found) && *found > 0) return found;
    return std::nullopt;
}

}  // namespace

std::optional<double> raster_density(std::span<const std::uint8_t> data) {
    return density_of(data, exif_read(data));
}

// ---- orientation ----------------------------------------------------------------

namespace {

void mirror_x(DecodedPixels& p) {
    const std::size_t bpp = p.bytes_per_pixel();
    for (std::uint32_t y = 0; y < p.height; ++y) {
        std::uint8_t* row = p.samples.data() + std::size_t{y} * p.width * bpp;
        // Swaps whole pixels from both ends inwards; the middle one of an odd width stays. The
        // width must not be 0, or b would wrap around, which apply_orientation rules out.
        for (std::uint32_t a = 0, b = p.width - 1; a < b; ++a, --b) {
            std::swap_ranges(row + a * bpp, row + (a + 1) * bpp, row + std::size_t{b} * bpp);
        }
    }
}

void mirror_y(DecodedPixels& p) {
    const std::size_t stride = std::size_t{p.width} * p.bytes_per_pixel();
    // The same scheme with whole rows, and the same need for a height above 0.
    for (std::uint32_t a = 0, b = p.height - 1; a < b; ++a, --b) {
        std::swap_ranges(p.samples.begin() + a * stride, p.samples.begin() + (a + 1) * stride,
                         p.samples.begin() + std::size_t{b} * stride);
    }
}

// A quarter turn: clockwise moves (x, y) to (H - 1 - y, x), counter-clockwise
// to (y, W - 1 - x).
void quarter_turn(DecodedPixels& p, bool clockwise) {
    const std::size_t bpp = p.bytes_per_pixel();
    const std::uint32_t w = p.width, h = p.height;
    // A turn can't be done in place like the mirrors, since rows and columns change length.
    std::vector<std::uint8_t> out(p.samples.size());
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t nx = clockwise ? h - 1 - y : y;
            const std::uint32_t ny = clockwise ? x : w - 1 - x;
            // The target rows are h pixels wide. In an image 3 wide and 2 high, pixel (0, 0)
            // turned clockwise goes to (1, 0), index 1, and pixel (2, 1) goes to (0, 2), index 4.
            std::memcpy(out.data() + (std::size_t{ny} * h + nx) * bpp,
                        p.samples.data() + (std::size_t{y} * w + x) * bpp, bpp);
        }
    }
    p.samples = std::move(out);
    p.width = h;
    p.height = w;
}

}  // namespace

void apply_orientation(DecodedPixels& p, std::uint32_t orientation) {
    // The mirrors compute width - 1 and height - 1 unsigned, so empty images must leave here.
    if (p.width == 0 || p.height == 0) return;
    switch (orientation) {
        case 2:
            mirror_x(p);
            break;
        case 3:
            mirror_x(p);
            mirror_y(p);
            break;
        case 4:
            mirror_y(p);
            break;
        case 5:
            // The order matters: the mirror sends (x, y) to (W - 1 - x, y), and the
            // counter-clockwise turn then to (y, x), a flip along the main diagonal. Orientation 7
            // turns the other way and flips along the other diagonal.
            mirror_x(p);
            quarter_turn(p, false);
            break;
        case 6:
            quarter_turn(p, true);
            break;
        case 7:
            mirror_x(p);
            quarter_turn(p, true);
            break;
        case 8:
            quarter_turn(p, false);
            break;
        // Value 1 and values outside the range leave the pixels as they are.
        default:
            break;
    }
}

// ---- loading --------------------------------------------------------------------

namespace {

PixelLayout layout_of(PixelEncoding e) noexcept {
    switch (e) {
        case PixelEncoding::Rgb8:
            return PixelLayout::Rgb8;
        case PixelEncoding::Rgba8:
            return PixelLayout::Rgba8;
        case PixelEncoding::Luma8:
            return PixelLayout::Luma8;
        case PixelEncoding::Lumaa8:
            return PixelLayout::LumaA8;
    }
    return PixelLayout::Rgb8;
}

// Raw pixels: their size against the format's.
Loaded decode_raw(Bytes data, const PixelFormat& f, std::optional<Bytes> icc) {
    if (f.width == 0 || f.height == 0) return err(std::string("zero-sized images are not allowed"));
    std::uint32_t count = 0, len = 0;
    // The products are formed in 32 bits with a check: 65536 by 65536 already overflows as a pixel
    // count, and 40000 by 40000 only once multiplied by 4 bytes.
    if (__builtin_mul_overflow(f.width, f.height, &count) ||
        __builtin_mul_overflow(count, pixel_encoding_bytes(f.encoding), &len))
        return err(std::string("pixel dimensions are too large"));
    // The match must be exact; 2 by 3 pixels of Rgb8 need 18 bytes, no more and no fewer.
    if (data.size() != len) return err(std::string("pixel dimensions and pixel data do not match"));
    auto out = morla_utils::make_arc<RasterImageData>();
    out->width = f.width;
    out->height = f.height;
    out->layout = layout_of(f.encoding);
    out->data = std::move(data);
    out->format = RasterFormat{f};
    out->icc = std::move(icc);
    return RasterImage(std::move(out));
}

bool turns_quarter(std::optional<std::uint32_t> orientation) noexcept {
    // Orientations 5 to 8 include a quarter turn in apply_orientation, so they are the ones that
    // swap width and height.
    return orientation && *orientation >= 5 && *orientation <= 8;
}

}  // namespace

Loaded raster_image_decode(Bytes data, RasterFormat format, std::optional<Bytes> icc) {
    if (const auto* pixel = std::get_if<PixelFormat>(&format.v))
        return decode_raw(std::move(data), *pixel, std::move(icc));
    const ExchangeFormat exchange = std::get<ExchangeFormat>(format.v);
    // Of the pixels, only width, height and layout are used below; the samples aren't kept. The
    // last argument is false here and true in decode_pixels, which needs the samples.
    Decoded decoded = decode_exchange(exchange, data.as_slice(), icc, false);
    if (decoded.is_err()) return err(std::move(decoded).error());
    DecodedFile file = std::move(decoded).value();
    if (file.pixels->width == 0 || file.pixels->height == 0)
        return err(std::string("zero-sized images are not allowed"));
    const std::optional<ExifInfo> exif = exif_read(data.as_slice());
    auto out = morla_utils::make_arc<RasterImageData>();
    if (exif && exif->orientation) out->orientation = exif->orientation;
    const bool turned = turns_quarter(out->orientation);
    // The stored size is that of the upright image: a file of 400 by 300 with orientation 6 is
    // recorded as 300 by 400, which is what decode_pixels returns after turning.
    out->width = turned ? file.pixels->height : file.pixels->width;
    out->height = turned ? file.pixels->width : file.pixels->height;
    out->layout = file.pixels->layout;
    out->dpi = density_of(data.as_slice(), exif);
    // Kept for decode_pixels, which must pass the decoder the same profile as here. The copy has
    // to be made before the next line moves icc away.
    out->override_icc = icc;
    // A given profile wins over the file's own. If the decoder has already consumed the profile,
    // none is recorded.
    if (!file.profile_consumed) out->icc = icc ? std::move(icc) : std::move(file.icc);
    // Moved only now, as the EXIF and density reads above still look at these bytes.
    out->data = std::move(data);
    out->format = format;
    out->damage = std::move(file.damage);
    return RasterImage(std::move(out));
}

morla_utils::Result<morla_utils::Arc<DecodedPixels>, std::string> RasterImage::decode_pixels() const {
    morla_timing::TimingScope scope("decode raster pixels");
    // Raw pixels are just copied: they have no container, and their size was checked against the
    // format at load time.
    if (const auto* pixel = std::get_if<PixelFormat>(&p_->format.v)) {
        auto px = morla_utils::make_arc<DecodedPixels>();
        px->width = pixel->width;
        px->height = pixel->height;
        px->layout = p_->layout;
        px->samples.assign(p_->data.as_slice().begin(), p_->data.as_slice().end());
        return px;
    }
    Decoded decoded =
        decode_exchange(std::get<ExchangeFormat>(p_->format.v), p_->data.as_slice(), p_->override_icc, true);
    if (decoded.is_err()) return err(std::move(decoded).error());
    morla_utils::Arc<DecodedPixels> px = std::move(decoded).value().pixels;
    // Turns the samples to match the width and height recorded at load time.
    if (p_->orientation) apply_orientation(*px, *p_->orientation);
    return px;
}

// Decodes straight from bytes, without a memo or a RasterImage. No profile can be passed in; the
// file's own is returned unless the decoder consumed it, and the orientation is applied before
// returning.
morla_utils::Result<FilePixels, std::string> decode_file_pixels(std::span<const std::uint8_t> data,
                                                                ExchangeFormat format) {
    Decoded decoded = decode_exchange(format, data, std::nullopt, true);
    if (decoded.is_err()) return err(std::move(decoded).error());
    DecodedFile file = std::move(decoded).value();
    if (file.pixels->width == 0 || file.pixels->height == 0)
        return err(std::string("zero-sized images are not allowed"));
    if (const std::optional<ExifInfo> exif = exif_read(data); exif && exif->orientation)
        apply_orientation(*file.pixels, *exif->orientation);
    FilePixels out;
    out.pixels = std::move(file.pixels);
    if (!file.profile_consumed) out.icc = std::move(file.icc);
    return out;
}

Loaded RasterImage::load(Bytes data, RasterFormat format, std::optional<Bytes> icc) {
    morla_timing::TimingScope scope("load raster image");
    static platform_memo::Memo<Loaded>& memo = *new platform_memo::Memo<Loaded>("load raster image");
    morla_utils::Hasher h;
    // The key covers every input of the decode: content, format, and the profile with a flag for
    // its absence. Errors are memoised too, as the memo holds the whole result.
    h.write_hash(data.content_hash());
    raster_format_hash(format, h);
    h.write_u8(icc ? 1 : 0);
    if (icc) h.write_hash(icc->content_hash());
    return memo.call(h.finish128(), [&] { return raster_image_decode(data, format, icc); });
}

}  // namespace morla_library::visualize::image
