/*
 * Answers questions about an image from its bytes: its size, whether it fits the decoder's memory
 * limit, whether it was cut off, whether a GIF moves, and what an SVG says of itself. raster_size,
 * fits_decode_limit and cut_short sniff the format and then call a small walker for it, which
 * relies on the signature having matched. Unreadable headers give no size, but they pass the limit
 * check, which refuses only what it can work out. SVG goes through expat, with one SvgScan
 * gathering the findings. Nothing is kept between calls, so their order is free.
 */
#include "dorvex_emit/image/info.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <expat.h>
#include <gif_lib.h>
// After <cstdio>, which it needs; only for the largest side it decodes.
#include <jpeglib.h>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/image/format.hpp"
#include "dorvex_emit/number_list.hpp"
#include "morla_library/visualize/raster.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::image::info {

namespace {

using Span = std::span<const std::uint8_t>;

// Each byte is widened before its shift; as an int, a byte of 0x80 or more moved up by 24 would
// land in the sign bit.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
// The caller makes sure that the bytes exist. 0x01 0x2C is 300 here and 11265 in le16.
std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t le16(const std::uint8_t* p) { return (std::uint32_t{p[1]} << 8) | p[0]; }
std::uint32_t le24(const std::uint8_t* p) {
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// The sides as the file stores them, before any EXIF orientation.
struct Dims {
    std::uint64_t w = 0, h = 0;
};

std::optional<Dims> png_dims(Span d) {
    // IHDR has to be the first chunk: after 8 bytes of signature and 4 of length, its type stands
    // at 12, the width at 16 and the height at 20.
    if (d.size() < 24 || std::memcmp(d.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return Dims{be32(d.data() + 16), be32(d.data() + 20)};
}

std::optional<Dims> gif_dims(Span d) {
    if (d.size() < 10) return std::nullopt;
    // This is the logical screen, not the first frame, which may be smaller.
    return Dims{le16(d.data() + 6), le16(d.data() + 8)};
}

// The first start-of-frame segment's size.
std::optional<Dims> jpeg_dims(Span d) {
    // Past the start-of-image marker, which the sniffing has already matched.
    std::size_t i = 2;
    while (i + 4 <= d.size()) {
        if (d[i] != 0xFF) return std::nullopt;
        std::uint8_t m = d[i + 1];
        if (m == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {  // no length
            i += 2;
            continue;
        }
        if (m == 0xD9 || m == 0xDA) return std::nullopt;  // end, or scan data before any frame
        const std::size_t len = be16(d.data() + i + 2);
        // The length counts its own two bytes but not the marker, hence the step of 2 + len below.
        if (len < 2) return std::nullopt;
        // 0xC4, 0xC8 and 0xCC lie among the frame markers without being frames, so their contents
        // must not be read as a size.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            if (i + 9 > d.size()) return std::nullopt;
            // The height comes before the width, behind one byte of sample precision.
            return Dims{be16(d.data() + i + 7), be16(d.data() + i + 5)};
        }
        i += 2 + len;
    }
    return std::nullopt;
}

std::optional<Dims> webp_dims(Span d) {
    if (d.size() < 30) return std::nullopt;
    const std::uint8_t* c = d.data() + 12;
    if (std::memcmp(c, "VP8 ", 4) == 0) {
        // The key frame's start code; without it the size fields that follow cannot be relied on.
        if (d[23] != 0x9D || d[24] != 0x01 || d[25] != 0x2A) return std::nullopt;
        // The low 14 bits are the size, the two above them a scaling hint.
        return Dims{le16(d.data() + 26) & 0x3FFF, le16(d.data() + 28) & 0x3FFF};
    }
    if (std::memcmp(c, "VP8L", 4) == 0) {
        if (d[20] != 0x2F) return std::nullopt;
        const std::uint32_t bits =
            d[21] | (std::uint32_t{d[22]} << 8) | (std::uint32_t{d[23]} << 16) | (std::uint32_t{d[24]} << 24);
        // Both sides are stored less one: a field of 99 is a side of 100, and 0 cannot occur.
        return Dims{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    // The extended header holds the canvas size, 24 bits a side and again less one.
    if (std::memcmp(c, "VP8X", 4) == 0)
        return Dims{std::uint64_t{le24(d.data() + 24)} + 1, std::uint64_t{le24(d.data() + 27)} + 1};
    return std::nullopt;
}

using morla_library::visualize::image::kRasterMemoryLimit;

// What the typesetter's decoder checks before it allocates: `w` x `h`
// pixels of `bpp` bytes within its memory limit.
bool pixels_fit(std::uint64_t w, std::uint64_t h, std::uint64_t bpp) noexcept {
    // An empty image needs no memory; raster_size is where a zero side is refused.
    if (w == 0 || h == 0) return true;
    if (w > kRasterMemoryLimit || h > kRasterMemoryLimit) return false;
    // Dividing the limit spares a further multiplication that could overflow. Rounding down does
    // no harm, as the pixel count is a whole number.
    return w * h <= kRasterMemoryLimit / bpp;
}

// PNG: the decoded samples per pixel follow the colour type, the depth and
// a transparency chunk before the image data.
bool png_fits(Span d) {
    // 33 bytes are the signature and the complete IHDR chunk. A shorter file passes here; missing
    // bytes are the business of png_cut_short.
    if (d.size() < 33) return true;
    const std::uint64_t w = be32(d.data() + 16), h = be32(d.data() + 20);
    const std::uint8_t depth = d[24], color = d[25];
    bool alpha = (color & 4) != 0;
    for (std::size_t i = 33; !alpha && i + 8 <= d.size();) {
        const std::uint64_t len = be32(d.data() + i);
        const std::uint8_t* type = d.data() + i + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
        alpha = std::memcmp(type, "tRNS", 4) == 0;
        // A length beyond the whole file ends the walk before it is used as a step.
        if (len > d.size()) break;
        i += 12 + static_cast<std::size_t>(len);
    }
    // A palette image has colour type 3, so it counts as the RGB it expands to, and takes 4 bytes
    // a pixel with tRNS. 16-bit RGB with alpha takes 8.
    const std::uint64_t channels = ((color & 2) ? 3 : 1) + (alpha ? 1 : 0);
    return pixels_fit(w, h, channels * (depth == 16 ? 2 : 1));
}

// JPEG: the output pixels (CMYK with a row beside them), the dimension the
// library takes, and for a file of several scans (progressive, or
// components in scans of their own) the coefficients of the whole image,
// which the library holds within the same limit.
bool jpeg_fits(Span d) {
    std::size_t i = 2;
    const std::uint8_t* sof = nullptr;
    bool progressive = false;
    std::size_t scan_components = 0;
    // Ends after the first scan header, whose component count decides further down whether the
    // coefficients must be counted.
    while (i + 4 <= d.size() && scan_components == 0) {
        if (d[i] != 0xFF) break;
        const std::uint8_t m = d[i + 1];
        if (m == 0xFF) {
            ++i;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
            i += 2;
            continue;
        }
        if (m == 0xD9) break;
        const std::size_t len = be16(d.data() + i + 2);
        if (len < 2 || i + 2 + len > d.size()) break;
        if (!sof && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            // A frame header takes 8 bytes and 3 more per component, 17 for three. This makes the
            // later reads through sof stay inside the segment.
            if (len < 8 || len < 8 + 3 * std::size_t{d[i + 9]}) return true;
            sof = d.data() + i;
            // Low bits of 2 mean progressive: 0xC2, 0xC6, 0xCA and 0xCE.
            progressive = (m & 3) == 2;
        }
        if (m == 0xDA && len >= 3) scan_components = d[i + 4];
        i += 2 + len;
    }
    if (!sof) return true;
    const std::uint64_t h = be16(sof + 5), w = be16(sof + 7);
    const std::size_t n = sof[9];
    if (w > JPEG_MAX_DIMENSION || h > JPEG_MAX_DIMENSION) return false;
    if (!pixels_fit(w, h, n == 4 ? 7 : n == 1 ? 1 : 3)) return false;
    // A sequential file whose first scan carries all components needs no coefficients of the whole
    // image. Finding no scan counts the same.
    if (!progressive && (scan_components == 0 || scan_components >= n)) return true;
    std::uint64_t hmax = 1, vmax = 1;
    for (std::size_t c = 0; c < n; ++c) {
        hmax = std::max<std::uint64_t>(hmax, sof[11 + 3 * c] >> 4);
        vmax = std::max<std::uint64_t>(vmax, sof[11 + 3 * c] & 15);
    }
    // Rounds a up to a multiple of b; a sampling factor of 0 would otherwise divide by zero.
    auto up = [](std::uint64_t a, std::uint64_t b) { return b == 0 ? a : (a + b - 1) / b * b; };
    std::uint64_t coefficients = 0;
    for (std::size_t c = 0; c < n; ++c) {
        const std::uint64_t hs = sof[11 + 3 * c] >> 4, vs = sof[11 + 3 * c] & 15;
        // Counts blocks of 8 x 8 samples, then pads them to whole sampling units. For 100 x 100
        // pixels with factors 2x2, 1x1 and 1x1 the first component has 200 / 16, rounded up to 13
        // blocks a side and padded to 14; the others have 7. At 128 bytes a block that makes 25088
        // + 2 * 6272 = 37632 bytes.
        const std::uint64_t blocks_w = (w * hs + 8 * hmax - 1) / (8 * hmax);
        const std::uint64_t blocks_h = (h * vs + 8 * vmax - 1) / (8 * vmax);
        coefficients += up(blocks_w, hs) * up(blocks_h, vs) * 64 * sizeof(std::int16_t);
    }
    // The library's other buffers share the limit; they stay within this.
    constexpr std::uint64_t kOtherBuffers = 16u << 20;
    return coefficients + kOtherBuffers <= kRasterMemoryLimit;
}

// GIF: the screen as a canvas of four bytes a pixel, then the first frame
// at five (its indices beside it).
bool gif_fits(Span d) {
    if (d.size() < 13) return true;
    if (!pixels_fit(le16(d.data() + 6), le16(d.data() + 8), 4)) return false;
    std::size_t i = 13;
    // The global colour table, if bit 7 announces one: 3 bytes for each of 2^(n+1) colours, so n =
    // 7 skips 768 bytes.
    if (d[10] & 0x80) i += 3u << ((d[10] & 7) + 1);
    while (i < d.size()) {
        if (d[i] == 0x2C) {
            if (i + 9 > d.size()) return true;
            return pixels_fit(le16(d.data() + i + 5), le16(d.data() + i + 7), 5);
        }
        // Only extensions are stepped over on the way to the first frame. At anything else the
        // screen, which has already passed, settles the answer.
        if (d[i] != 0x21 || i + 2 > d.size()) return true;
        // Past the introducer and the label. Sub-blocks follow, each a length byte and that many
        // bytes, up to a length of 0.
        i += 2;
        while (i < d.size() && d[i] != 0) i += 1 + std::size_t{d[i]};
        ++i;
    }
    return true;
}

// PNG: every chunk whole, up to IEND.
bool png_cut_short(Span d) {
    std::size_t i = 8;
    while (true) {
        // The arithmetic is unsigned, so i is compared before d.size() - i is formed, and 12 bytes
        // of length, type and checksum are known to exist before they are subtracted below.
        if (d.size() < i || d.size() - i < 12) return true;
        const std::uint64_t len = be32(d.data() + i);
        if (len > d.size() - i - 12) return true;
        // Whatever follows IEND is ignored.
        if (std::memcmp(d.data() + i + 4, "IEND", 4) == 0) return false;
        i += 12 + len;
    }
}

// GIF: the extensions before the first frame and that frame's data, each
// up to its terminator. Later frames are not shown.
bool gif_cut_short(Span d) {
    if (d.size() < 13) return true;
    std::size_t i = 13;
    if (d[10] & 0x80) i += 3u << ((d[10] & 7) + 1);
    // Over data sub-blocks and their terminator; false when they run out.
    const auto blocks = [&](std::size_t& at) {
        while (at < d.size() && d[at] != 0) at += 1 + std::size_t{d[at]};
        if (at >= d.size()) return false;
        ++at;
        return true;
    };
    while (i < d.size()) {
        if (d[i] == 0x2C) {
            // The image descriptor takes 10 bytes and the LZW code size one more.
            if (d.size() - i < 11) return true;
            const std::uint8_t packed = d[i + 9];
            i += 10;
            // A local colour table can carry i past the end, so the next line tests it before
            // going on.
            if (packed & 0x80) i += 3u << ((packed & 7) + 1);
            if (i >= d.size()) return true;
            ++i;  // the LZW code size
            return !blocks(i);
        }
        // Anything else is the decoder's to refuse.
        if (d[i] != 0x21) return false;
        i += 2;
        if (!blocks(i)) return true;
    }
    // The bytes ran out before a frame began.
    return true;
}

// "xlink:href" gives "href", so the prefix plays no part. The result points into qname and lives
// no longer than it.
std::string_view local_name(const char* qname) {
    std::string_view n(qname);
    const auto colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Collects what on_start finds during one parse. The strings are copies, because expat's attribute
// memory is only valid during the callback.
struct SvgScan {
    bool root_seen = false;
    std::optional<std::string> width, height, view_box;
    bool external = false;
};

// Called for each start tag. Size attributes count on the root alone, since root_seen is set at
// the end of the first call; references are looked for on every element until one is external.
void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attrs) {
    (void)name;
    auto* scan = static_cast<SvgScan*>(user);
    for (const XML_Char** a = attrs; *a; a += 2) {
        const std::string_view local = local_name(a[0]);
        if (!scan->root_seen) {
            if (local == "width" && !scan->width) scan->width = a[1];
            if (local == "height" && !scan->height) scan->height = a[1];
            if (local == "viewBox" && !scan->view_box) scan->view_box = a[1];
        }
        if (!scan->external && local == "href") {
            const std::string_view v = dorvex_core::unicode_text::trim(a[1]);
            // An empty reference or "#id" points into the document itself.
            if (v.empty() || v.starts_with('#')) continue;
            if (v.size() >= 5) {
                // Compared in lower case, so "DATA:" is inline data too. Other references,
                // relative paths included, are external.
                std::string head(v.substr(0, 5));
                for (char& c : head) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
                if (head == "data:") continue;
            }
            scan->external = true;
        }
    }
    scan->root_seen = true;
}

// pos never exceeds data.size(), which keeps the subtraction in gif_read from wrapping.
struct GifReader {
    Span data;
    std::size_t pos = 0;
};

int gif_read(GifFileType* gif, GifByteType* buf, int len) {
    auto* r = static_cast<GifReader*>(gif->UserData);
    // Near the end fewer bytes than asked for are returned, down to 0, and giflib treats the short
    // count as a read error.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), r->data.size() - r->pos);
    std::memcpy(buf, r->data.data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

// Frames above this many pixels are taken as not decoding: a small file
// must not cost seconds here.
constexpr std::uint64_t kMaxGifFramePixels = 1ull << 27;

}  // namespace

std::uint32_t exif_orientation(Span data) {
    const auto exif = morla_library::visualize::image::exif_read(data);
    // A missing or out-of-range value counts as upright, so callers only ever see 1 to 8.
    if (!exif || !exif->orientation) return 1;
    const std::uint32_t o = *exif->orientation;
    return o >= 1 && o <= 8 ? o : 1;
}

std::optional<PixelSize> raster_size(Span data) {
    std::optional<Dims> d;
    // Unknown bytes are treated as Svg, which has no case here; like BMP and TIFF they give no
    // size.
    switch (sniff_image_format(data).value_or(ImageFileFormat::Svg)) {
        case ImageFileFormat::Png:
            d = png_dims(data);
            break;
        case ImageFileFormat::Jpeg:
            d = jpeg_dims(data);
            break;
        case ImageFileFormat::Gif:
            d = gif_dims(data);
            break;
        case ImageFileFormat::WebP:
            d = webp_dims(data);
            break;
        default:
            break;
    }
    if (!d || d->w == 0 || d->h == 0 || d->w > 0xFFFFFFFFull || d->h > 0xFFFFFFFFull) return std::nullopt;
    const std::uint32_t o = exif_orientation(data);
    // Orientations 5 to 8 swap the axes: 4000 x 3000 stored with 6 is shown as 3000 x 4000.
    if (o >= 5) std::swap(d->w, d->h);
    return PixelSize{static_cast<double>(d->w), static_cast<double>(d->h)};
}

// False means that the image would exceed the limit. True is weaker: it is also the answer for
// formats without a check and for headers that cannot be read.
bool fits_decode_limit(Span data) {
    switch (sniff_image_format(data).value_or(ImageFileFormat::Svg)) {
        case ImageFileFormat::Png:
            return png_fits(data);
        case ImageFileFormat::Jpeg:
            return jpeg_fits(data);
        case ImageFileFormat::Gif:
            return gif_fits(data);
        case ImageFileFormat::WebP: {
            // The canvas at four bytes a pixel; no frame is larger.
            const std::optional<Dims> d = webp_dims(data);
            return !d || pixels_fit(d->w, d->h, 4);
        }
        default:
            return true;
    }
}

// False for a format without a walker, JPEG included, does not mean that the file is whole.
bool cut_short(Span data) {
    switch (sniff_image_format(data).value_or(ImageFileFormat::Svg)) {
        case ImageFileFormat::Png:
            return png_cut_short(data);
        case ImageFileFormat::Gif:
            return gif_cut_short(data);
        // The stored size leaves out the first 8 bytes: a header that says 1000 needs a file of
        // 1008. Extra bytes at the end are accepted, and the length test comes first so that the
        // subtraction cannot wrap.
        case ImageFileFormat::WebP:
            // The RIFF header's size of what follows it.
            return data.size() < 12 ||
                   data.size() - 8 < (std::uint32_t{data[4]} | std::uint32_t{data[5]} << 8 |
                                      std::uint32_t{data[6]} << 16 | std::uint32_t{data[7]} << 24);
        default:
            return false;
    }
}

std::optional<double> density_dpi(Span data) { return morla_library::visualize::image::raster_density(data); }

// True only once two frames have decoded to their last row, so a GIF with a damaged second frame
// counts as still. The pixels themselves are dropped.
bool gif_is_animated(Span data) {
    GifReader reader{data, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, gif_read, &error);
    if (!gif) return false;
    int decoded = 0;
    bool failed = false;
    std::vector<GifByteType> line;
    // No path returns from inside the loop, so once the file is open DGifCloseFile is always
    // reached.
    while (!failed && decoded < 2) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) break;
            // An extension has to be read until ext turns null before the next record can be asked
            // for.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
                    failed = true;
                    break;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) break;
        if (DGifGetImageDesc(gif) == GIF_ERROR) break;
        const std::uint64_t w = static_cast<std::uint64_t>(std::max(gif->Image.Width, 0));
        const std::uint64_t h = static_cast<std::uint64_t>(std::max(gif->Image.Height, 0));
        // The bound is 2^27 pixels: 11000 x 11000 is 121 million and passes, 12000 x 12000 is 144
        // million and ends the search.
        if (w == 0 || h == 0 || w * h > kMaxGifFramePixels) break;
        line.resize(w);
        for (std::uint64_t y = 0; y < h && !failed; ++y) {
            failed = DGifGetLine(gif, line.data(), static_cast<int>(w)) == GIF_ERROR;
        }
        if (!failed) ++decoded;
    }
    DGifCloseFile(gif, &error);
    return decoded >= 2;
}

// Reads a number and its unit at 96 px to the inch: "72pt" and "1in" are both 96. Percentages and
// unlisted units give nothing, which lets svg_info keep the side from the view box.
std::optional<double> svg_length_px(std::string_view text) {
    text = dorvex_core::unicode_text::trim(text);
    std::size_t i = 0;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '+' || text[i] == '-' ||
                               text[i] == '.' || text[i] == 'e')) {
        ++i;
    }
    const auto number = parse_decimal(text.substr(0, i));
    if (!number) return std::nullopt;
    const std::string_view unit = dorvex_core::unicode_text::trim(text.substr(i));
    double factor;
    if (unit.empty() || unit == "px") {
        factor = 1;
    } else if (unit == "pt") {
        factor = 4.0 / 3.0;
    } else if (unit == "pc") {
        factor = 16;
    } else if (unit == "in") {
        factor = 96;
    } else if (unit == "cm") {
        factor = 96 / 2.54;
    } else if (unit == "mm") {
        factor = 96 / 25.4;
    } else {
        return std::nullopt;
    }
    // 1e308in is no length, though each part reads.
    const double px = *number * factor;
    if (!std::isfinite(px)) return std::nullopt;
    return px;
}

// Text that is not valid UTF-8 or does not parse gives no result at all. An SVG that parses but
// has no two positive sides still gives one, with size left empty and external_refs filled in.
std::optional<SvgInfo> svg_info(Span data) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (!morla_utils::utf8::is_valid(text)) return std::nullopt;
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    SvgScan scan;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return std::nullopt;
    XML_SetUserData(parser, &scan);
    XML_SetStartElementHandler(parser, on_start);
    bool ok = true;
    // expat takes an int length: feed large texts in pieces.
    constexpr std::size_t kChunk = 1 << 30;
    // The <= lets an empty text reach expat once, which rejects it for lack of a root. Only the
    // last piece is flagged as final; that flag is what makes expat refuse a document that stops
    // halfway.
    for (std::size_t i = 0; ok && i <= text.size(); i += kChunk) {
        const std::size_t n = std::min(kChunk, text.size() - i);
        const bool last = i + n >= text.size();
        ok = XML_Parse(parser, text.data() + i, static_cast<int>(n), last) == XML_STATUS_OK;
        if (last) break;
    }
    XML_ParserFree(parser);
    if (!ok || !scan.root_seen) return std::nullopt;

    std::optional<double> w, h;
    // The view box supplies both sides first, then each attribute replaces its own side if it can
    // be read. viewBox "0 0 200 100" with width "50%" and height "50" gives 200 x 50.
    if (scan.view_box) {
        const std::vector<double> nums = [&] {
            std::vector<double> out;
            for (double v : NumberList(*scan.view_box)) {
                out.push_back(v);
                // A fifth number already shows that the list is no view box, so the rest is not
                // read.
                if (out.size() > 4) break;
            }
            return out;
        }();
        if (nums.size() == 4) {
            w = nums[2];
            h = nums[3];
        }
    }
    if (scan.width) {
        if (auto v = svg_length_px(*scan.width)) w = v;
    }
    if (scan.height) {
        if (auto v = svg_length_px(*scan.height)) h = v;
    }
    SvgInfo info;
    info.external_refs = scan.external;
    if (w && h && *w > 0 && *h > 0) info.size = PixelSize{*w, *h};
    return info;
}

}  // namespace dorvex_emit::image::info
