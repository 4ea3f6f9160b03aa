// BMP decoding: every header from the 12-byte core header to the 124-byte
// fifth version, palettes of 1 to 8 bits, bit fields of any width, RLE4 and
// RLE8 with their deltas, bottom-up and top-down rows. Memory is checked
// from the header before anything is allocated.
#include <algorithm>
#include <bit>
#include <cstring>

#include "dorvex_emit/image/pages.hpp"

namespace dorvex_emit::image {

namespace {

namespace vi = morla_library::visualize::image;
using Span = std::span<const std::uint8_t>;
using Fail = morla_utils::Err<std::string>;

Fail fail(std::string message) { return morla_utils::err(std::move(message)); }

std::uint32_t le16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::int32_t sle32(const std::uint8_t* p) { return static_cast<std::int32_t>(le32(p)); }

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// One channel of a bit-field pixel: the bits from the mask's lowest to its
// highest set bit, scaled to 0..255.
struct Field {
    // A channel without a mask keeps `max` at 0, which `get` takes as its sign to return 0 rather
    // than divide by it.
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;  // the field's largest value
    explicit Field(std::uint32_t m = 0) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        // For mask 0x03E0 the lowest set bit is 5 and the highest 9, so `shift` is 5, `bits` 5 and
        // `max` 31. A full 32-bit mask gives a shift by 32, hence the 64-bit one.
        const int bits = 32 - std::countl_zero(m) - shift;
        max = (std::uint64_t{1} << bits) - 1;
    }
    std::uint8_t get(std::uint32_t v) const noexcept {
        if (max == 0) return 0;
        const std::uint64_t f = (v & mask) >> shift;
        // Adding half of `max` rounds to the nearest value. With `max` 31, a field of 16 gives
        // (4080 + 15) / 31 = 132, and 31 gives 255. The product needs 64 bits for wide fields.
        return static_cast<std::uint8_t>((f * 255 + max / 2) / max);
    }
};

// The header in one form for all versions. Width and height are 64 bits wide so that a negative
// height can be negated without overflow.
struct Header {
    std::uint32_t size = 0;  // of the bitmap header
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = kRgb, colors_used = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    bool core = false;                      // 3-byte palette entries
    std::size_t palette_at = 0;             // where the palette starts
};

// Needs at least 18 bytes in `d`, which decode_bmp_page checks first, since the header's size is
// read before the length is compared with it. On success the width is above 0, the height is not
// 0, and the bits a pixel fit the compression.
morla_utils::Result<Header, std::string> read_header(Span d) {
    Header h;
    h.size = le32(d.data() + 14);
    if (h.size < 12 || h.size > 124)
        return fail("BMP header of " + std::to_string(h.size) + " bytes is not supported");
    if (d.size() < 14 + std::size_t{h.size}) return fail("BMP header is cut short");
    const std::uint8_t* p = d.data() + 14;
    if (h.size == 12) {
        h.core = true;
        h.width = le16(p + 4);
        // Read as signed, so a negative height means top-down rows here as it does in the longer
        // headers.
        h.height = static_cast<std::int16_t>(le16(p + 6));
        h.bits = le16(p + 10);
    } else {
        // Headers of 16 to 64 bytes (OS/2) and 40 to 124 bytes share this
        // layout as far as they go; fields beyond a short header are 0.
        auto field = [&](std::size_t at) -> std::uint32_t { return at + 4 <= h.size ? le32(p + at) : 0; };
        // Sizes 13 to 15 pass the range check above, but the bits a pixel at offset 14 need 16
        // bytes.
        if (h.size < 16) return fail("BMP header of " + std::to_string(h.size) + " bytes is not supported");
        h.width = sle32(p + 4);
        h.height = sle32(p + 8);
        h.bits = le16(p + 14);
        h.compression = field(16);
        h.colors_used = field(32);
        // OS/2 headers (16 to 64 bytes, but not Windows' 40, 52 and 56)
        // number other compressions (Huffman, RLE24) where Windows has its
        // bit fields.
        const bool os2 = h.size < 40 || h.size == 64;
        if (os2 && h.compression >= 3)
            return fail("BMP compression " + std::to_string(h.compression) + " is not supported");
        if (!os2 && h.size >= 52)
            for (int k = 0; k < 3; ++k) h.masks[k] = field(40 + 4 * k);
        if (h.size >= 56) h.masks[3] = field(52);
    }
    h.palette_at = 14 + std::size_t{h.size};
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        // With a 40-byte header the masks start at byte 54. Three of them move the palette to byte
        // 66, four to byte 70; without that step the masks would be read as colours.
        if (h.size < 52) {  // the masks follow the header
            const int n = h.compression == kAlphaBitFields ? 4 : 3;
            if (d.size() < h.palette_at + 4 * n) return fail("BMP bit masks are cut short");
            for (int k = 0; k < n; ++k) h.masks[k] = le32(d.data() + h.palette_at + 4 * k);
            h.palette_at += 4 * n;
        }
        if (h.bits != 16 && h.bits != 32)
            return fail("BMP bit fields of " + std::to_string(h.bits) + " bits a pixel are not supported");
        if (h.compression == kBitFields && h.size < 56) h.masks[3] = 0;
        // An alpha mask alone does not count: there would be no colour to show.
        if (h.masks[0] == 0 && h.masks[1] == 0 && h.masks[2] == 0) return fail("BMP bit masks are empty");
    } else if (h.compression == kRle8) {
        if (h.bits != 8) return fail("BMP RLE8 needs 8 bits a pixel");
    } else if (h.compression == kRle4) {
        if (h.bits != 4) return fail("BMP RLE4 needs 4 bits a pixel");
    } else if (h.compression == kRgb) {
        // Plain 16-bit pixels hold 5 bits a channel and plain 32-bit ones 8, with the rest unused.
        // Setting the masks here, over any that the header brought, lets both go through the same
        // Field code as real bit fields.
        if (h.bits == 16) h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F, h.masks[3] = 0;
        if (h.bits == 32) h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF, h.masks[3] = 0;
        if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 &&
            h.bits != 32)
            return fail("BMP of " + std::to_string(h.bits) + " bits a pixel is not supported");
    } else {
        return fail("BMP compression " + std::to_string(h.compression) + " is not supported");
    }
    // A negative width has no meaning, unlike a negative height. INT32_MIN is refused because its
    // magnitude does not fit a signed 32-bit height.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return fail("BMP has no image size");
    return h;
}

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// Up to 2^bits entries, as far as the file holds them before the pixels.
std::vector<Rgb> read_palette(Span d, const Header& h, std::size_t pixels_at) {
    std::size_t count = std::size_t{1} << h.bits;
    // A count of 0 means all of them, and one above 2^bits is cut to it. With 8 bits and
    // `colors_used` 16, entries 16 to 255 stay black.
    if (h.colors_used > 0 && h.colors_used < count) count = h.colors_used;
    const std::size_t entry = h.core ? 3 : 4;
    // The palette stops where the pixels start. If the pixels are said to start at or before the
    // palette, the end of the file is the bound instead.
    const std::size_t end = pixels_at > h.palette_at ? pixels_at : d.size();
    std::vector<Rgb> pal(std::size_t{1} << h.bits);  // indices past the palette are black
    for (std::size_t i = 0; i < count && h.palette_at + (i + 1) * entry <= end; ++i) {
        const std::uint8_t* e = d.data() + h.palette_at + i * entry;
        // The file stores blue, green, red; a fourth byte, where there is one, is skipped.
        pal[i] = Rgb{e[2], e[1], e[0]};
    }
    return pal;
}

// Palette indices of the RLE4 or RLE8 stream into `idx` (w x h, top row
// first). Pixels it skips by deltas or line ends keep index 0; a stream cut
// short leaves the rest so.
void decode_rle(Span src, const Header& h, std::uint32_t w, std::uint32_t ht, bool top_down,
                std::vector<std::uint8_t>& idx) {
    const bool four = h.compression == kRle4;
    std::uint64_t x = 0, r = 0;  // r: row in storage order
    std::size_t i = 0;
    auto put = [&](std::uint8_t v) {
        // Pixels outside the picture are dropped, but `x` still moves on, so an overlong run does
        // not wrap into the next row. Storage row 0 is the bottom one unless `top_down` is set:
        // with 3 rows it lands in row 2.
        if (x < w && r < ht) idx[(top_down ? r : ht - 1 - r) * std::size_t{w} + x] = v;
        ++x;
    };
    // Each step needs a pair of bytes. The loop also ends once `r` is past the last row, whether
    // by line ends or by a delta.
    while (i + 2 <= src.size() && r < ht) {
        const std::uint8_t n = src[i], v = src[i + 1];
        i += 2;
        if (n > 0) {
            // In RLE4 the two halves of `v` take turns, high half first: a count of 5 with 0x3A
            // gives 3, 10, 3, 10, 3.
            for (std::uint32_t k = 0; k < n; ++k) put(four ? ((k & 1) ? v & 15 : v >> 4) : v);
            continue;
        }
        if (v == 0) {  // end of line
            x = 0, ++r;
        } else if (v == 1) {  // end of bitmap
            break;
        } else if (v == 2) {  // delta
            if (i + 2 > src.size()) break;
            // A delta moves right and onward in storage order, without going back to the start of
            // the row. What it passes over keeps index 0.
            x += src[i], r += src[i + 1];
            i += 2;
        } else {  // an absolute run of v pixels, padded to 16 bits
            // Five RLE4 pixels take 3 bytes, and the step below moves on by 4 to stay on a 16-bit
            // boundary. An odd RLE8 run is padded the same way.
            const std::size_t bytes = four ? (v + 1u) / 2 : v;
            // A run that is not wholly there is dropped, not drawn in part.
            if (i + bytes > src.size()) break;
            for (std::uint32_t k = 0; k < v; ++k) {
                const std::uint8_t b = src[i + (four ? k / 2 : k)];
                put(four ? ((k & 1) ? b & 15 : b >> 4) : b);
            }
            i += (bytes + 1) & ~std::size_t{1};
        }
    }
}

}  // namespace

morla_utils::Result<ConvertedPage, std::string> decode_bmp_page(Span d) {
    // 18 bytes reach to the end of the header's size field, which read_header reads unchecked; the
    // pixel offset at byte 10 is covered as well.
    if (d.size() < 18 || d[0] != 'B' || d[1] != 'M') return fail("not a BMP file");
    auto header = read_header(d);
    if (header.is_err()) return fail(std::move(header).error());
    const Header h = *header;
    const bool top_down = h.height < 0;
    const std::uint64_t w = static_cast<std::uint64_t>(h.width);
    const std::uint64_t ht = static_cast<std::uint64_t>(h.height < 0 ? -h.height : h.height);
    // Both sides are below 2^31 by now, so the product can't overflow 64 bits. The check comes
    // before the buffers below, whose sizes are multiples of it.
    if (w * ht > kPagePixelLimit / 4) {
        return fail("BMP of " + std::to_string(w) + " \u00D7 " + std::to_string(ht) +
                    " pixels needs more than 512 MiB");
    }
    const std::size_t pixels_at = le32(d.data() + 10);
    // The offset must lie inside the file before `subspan` takes it; read_palette relies on the
    // same bound.
    if (pixels_at >= d.size()) return fail("BMP pixel data is missing");
    const Span src = d.subspan(pixels_at);
    const std::size_t width = static_cast<std::size_t>(w), height = static_cast<std::size_t>(ht);

    DecodedPixels out;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(ht);
    const bool indexed = h.bits <= 8;
    const bool alpha = !indexed && h.masks[3] != 0;
    out.layout = alpha ? vi::PixelLayout::Rgba8 : vi::PixelLayout::Rgb8;
    const std::size_t ch = alpha ? 4 : 3;
    out.samples.resize(width * height * ch);
    // Start of the output row for storage row `r`. Output is top row first, so in a bottom-up file
    // of 3 rows storage row 0 goes to row 2.
    auto out_row = [&](std::size_t r) {
        return out.samples.data() + (top_down ? r : height - 1 - r) * width * ch;
    };

    if (h.compression == kRle8 || h.compression == kRle4) {
        const std::vector<Rgb> pal = read_palette(d, h, pixels_at);
        std::vector<std::uint8_t> idx(width * height, 0);
        decode_rle(src, h, out.width, out.height, top_down, idx);
        // `idx` is already top row first, so pixels are copied straight through without `out_row`.
        // Three samples a pixel is right here, since RLE has 4 or 8 bits and so no alpha.
        for (std::size_t i = 0; i < width * height; ++i) {
            const Rgb c = pal[idx[i]];
            std::uint8_t* o = out.samples.data() + i * 3;
            o[0] = c.r, o[1] = c.g, o[2] = c.b;
        }
    } else {
        // Rows are padded to 4 bytes. Five pixels of 24 bits use 15 bytes in a stride of 16.
        const std::size_t stride = (width * h.bits + 31) / 32 * 4;
        const std::size_t used = (width * h.bits + 7) / 8;
        // The last row's padding may be missing.
        if (src.size() < stride * (height - 1) + used) return fail("BMP pixel data is cut short");
        if (indexed) {
            const std::vector<Rgb> pal = read_palette(d, h, pixels_at);
            const std::uint32_t bits = h.bits, per_byte = 8 / bits, m = (1u << bits) - 1;
            for (std::size_t r = 0; r < height; ++r) {
                const std::uint8_t* s = src.data() + r * stride;
                std::uint8_t* o = out_row(r);
                for (std::size_t x = 0; x < width; ++x, o += 3) {
                    // The leftmost pixel sits in the highest bits. With 4 bits, pixel 0 is shifted
                    // by 4 and pixel 1 by 0; with 1 bit, pixel 0 is shifted by 7.
                    const std::uint32_t shift = 8 - bits * (1 + static_cast<std::uint32_t>(x % per_byte));
                    const Rgb c = pal[(s[x / per_byte] >> shift) & m];
                    o[0] = c.r, o[1] = c.g, o[2] = c.b;
                }
            }
        } else if (h.bits == 24) {
            for (std::size_t r = 0; r < height; ++r) {
                const std::uint8_t* s = src.data() + r * stride;
                std::uint8_t* o = out_row(r);
                for (std::size_t x = 0; x < width; ++x, s += 3, o += 3) o[0] = s[2], o[1] = s[1], o[2] = s[0];
            }
        } else {
            // Only 16 and 32 bits a pixel get here, so `bpp` is 2 or 4. The fields are built once,
            // outside the pixel loops.
            const Field f[4] = {Field(h.masks[0]), Field(h.masks[1]), Field(h.masks[2]), Field(h.masks[3])};
            const std::size_t bpp = h.bits / 8;
            bool any_alpha = false;
            for (std::size_t r = 0; r < height; ++r) {
                const std::uint8_t* s = src.data() + r * stride;
                std::uint8_t* o = out_row(r);
                for (std::size_t x = 0; x < width; ++x, s += bpp, o += ch) {
                    const std::uint32_t v = bpp == 2 ? le16(s) : le32(s);
                    o[0] = f[0].get(v), o[1] = f[1].get(v), o[2] = f[2].get(v);
                    if (alpha) {
                        o[3] = f[3].get(v);
                        any_alpha |= o[3] != 0;
                    }
                }
            }
            // An alpha field that is 0 everywhere is unused, not a
            // transparent picture.
            if (alpha && !any_alpha) {
                // Packs four samples into three in place. Going forward is needed: pixel `i` is
                // written at or before where it is read, so no pixel is overwritten before its
                // turn. Source and target overlap for the first pixels (pixel 1 moves from 4..6 to
                // 3..5), hence memmove.
                for (std::size_t i = 0; i < width * height; ++i) {
                    std::memmove(out.samples.data() + i * 3, out.samples.data() + i * 4, 3);
                }
                out.samples.resize(width * height * 3);
                out.samples.shrink_to_fit();
                out.layout = vi::PixelLayout::Rgb8;
            }
        }
    }

    auto png = encode_png(out);
    if (png.is_err()) return fail(std::move(png).error());
    ConvertedPage page;
    page.png = std::move(png).value();
    page.width = out.width;
    page.height = out.height;
    // The resolution fields take up bytes 38 to 45 of the file, and shorter headers don't have
    // them.
    if (d.size() >= 46 && sle32(d.data() + 14) >= 40) {
        // Pixels per metre across and down; the larger stands for both. 3780 gives 3780 * 0.0254,
        // about 96 dpi. When neither is above 0, `dpi` is left as ConvertedPage sets it.
        const std::int32_t ppm = std::max(sle32(d.data() + 38), sle32(d.data() + 42));
        if (ppm > 0) page.dpi = ppm * 0.0254;
    }
    return page;
}

}  // namespace dorvex_emit::image
