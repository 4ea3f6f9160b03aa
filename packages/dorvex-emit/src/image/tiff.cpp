// TIFF pages through libtiff, opened from memory with an error handler of
// their own (probes run in parallel), read strip by strip or tile by tile:
// never through its RGBA reader, which would take palette and YCbCr pages
// and hide 16-bit samples. Every page's size is checked from its directory
// before its pixels are allocated, and its pixels are freed once encoded.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <tiffio.h>

#include "dorvex_emit/image/pages.hpp"
#include "system_library.hpp"

namespace dorvex_emit::image {

// The functions used, bound by name when the library is first needed.
// clang-format off
#define DORVEX_TIFF_FUNCTIONS(X) \
    X(TIFFClientOpenExt) X(TIFFClose) X(TIFFComputeStrip) X(TIFFComputeTile) X(TIFFCurrentDirOffset) \
    X(TIFFGetField) X(TIFFIsBigEndian) X(TIFFIsTiled) X(TIFFLastDirectory) X(TIFFNumberOfDirectories) \
    X(TIFFOpenOptionsAlloc) X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetErrorHandlerExtR) \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc) X(TIFFOpenOptionsSetWarningHandlerExtR) X(TIFFReadDirectory) \
    X(TIFFReadEncodedStrip) X(TIFFReadEncodedTile) X(TIFFSetDirectory)
// clang-format on

namespace {

// libtiff, opened on the first TIFF file.
struct TiffLibrary {
    // The same list declares the function slots here and binds them in tiff(), so a function added
    // to it gets both.
    DORVEX_TIFF_FUNCTIONS(DORVEX_LIBRARY_SLOT)
    std::string error;  // why it can't be used; empty when it can
};

// Runs the binding once, even when several threads ask at the same time. The result, including a
// failure, stays for the life of the process, so `error` has to be checked before any function is
// called; decode_tiff_pages does this first.
const TiffLibrary& tiff() {
    static const TiffLibrary lib = [] {
        TiffLibrary out;
        system_library::Opened opened = system_library::open(DORVEX_TIFF_LIBRARY);
        DORVEX_TIFF_FUNCTIONS(DORVEX_LIBRARY_BIND)
        out.error = opened.error;
        return out;
    }();
    return lib;
}

namespace vi = morla_library::visualize::image;
using Span = std::span<const std::uint8_t>;
using Fail = morla_utils::Err<std::string>;

Fail fail(std::string message) { return morla_utils::err(std::move(message)); }

// The state behind libtiff's callbacks, passed to them as the handle. It only views the file's
// bytes, and both it and those bytes must outlive the TIFF handle.
struct Source {
    Span data;
    toff_t pos = 0;
    std::string error;  // libtiff's first error
};

// Gives what is left when fewer than `n` bytes remain, and 0 at or past the end, so a truncated
// file shows up as a short read.
tsize_t read_proc(thandle_t h, tdata_t buf, tsize_t n) {
    auto* s = static_cast<Source*>(h);
    if (n <= 0 || s->pos >= s->data.size()) return 0;
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), s->data.size() - s->pos);
    std::memcpy(buf, s->data.data() + s->pos, k);
    s->pos += k;
    return static_cast<tsize_t>(k);
}
// The file is opened for reading only, so any attempt to write is answered with an error.
tsize_t write_proc(thandle_t, tdata_t, tsize_t) { return -1; }
// SEEK_SET leaves the base at 0. A sum that would pass 64 bits returns -1 and leaves the position
// alone. A position beyond the data is accepted; the next read then returns 0 bytes.
toff_t seek_proc(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<Source*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = s->pos;
    if (whence == SEEK_END) base = s->data.size();
    if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
    s->pos = base + off;
    return s->pos;
}
// There is nothing to release, as the caller owns the bytes; unmap_proc is empty for the same
// reason.
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t h) { return static_cast<Source*>(h)->data.size(); }
// Lends libtiff the bytes themselves, so no second copy is made for mapping. The const is cast
// away only to fit the signature.
int map_proc(thandle_t h, tdata_t* base, toff_t* size) {
    auto* s = static_cast<Source*>(h);
    *base = const_cast<std::uint8_t*>(s->data.data());
    *size = s->data.size();
    return 1;
}
void unmap_proc(thandle_t, tdata_t, toff_t) {}

// Keeps the first message, since later ones are often just consequences of it. Text beyond 511
// characters is cut. Returning 1 tells libtiff the message is handled, so its global handler is
// not called.
int on_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* s = static_cast<Source*>(user);
    if (s->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        s->error = module && *module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;
}
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Closes the handle on every way out of decode_tiff_pages, including the early error returns.
struct Closer {
    TIFF* tif;
    ~Closer() {
        if (tif) tiff().TIFFClose(tif);
    }
};

// Includes models that supported() turns down, so that the error message can name them. The order
// must match `kNames` and `Multiband` must stay last, because name() uses the value as an index
// and has no entry for it.
enum class Model : std::uint8_t { Gray, GrayA, Rgb, Rgba, Cmyk, Cmyka, Palette, YCbCr, Lab, Multiband };

struct ColourType {
    Model model = Model::Gray;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::string name() const {
        static constexpr const char* kNames[] = {"Gray",  "GrayA",   "RGB",   "RGBA", "CMYK",
                                                 "CMYKA", "Palette", "YCbCr", "Lab"};
        if (model == Model::Multiband)
            return "Multiband(" + std::to_string(bits) + " bits, " + std::to_string(samples) + " samples)";
        return std::string(kNames[static_cast<int>(model)]) + "(" + std::to_string(bits) + ")";
    }
};

// TIFFGetField is variadic, so the compiler can't check the pointer's type. `T` has to be exactly
// the type libtiff writes for the tag; a narrower one would let it write past `v`.
template <class T>
T field_or(TIFF* tif, ttag_t tag, T fallback) {
    T v{};
    return tiff().TIFFGetField(tif, tag, &v) == 1 ? v : fallback;
}

// Combines the photometric tag with the number of samples. An RGB page with 5 samples fits neither
// Rgb nor Rgba and becomes Multiband, which supported() refuses.
ColourType colour_type(TIFF* tif, std::uint16_t photometric) {
    ColourType t;
    t.bits = field_or<std::uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
    t.samples = field_or<std::uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    const std::uint16_t s = t.samples;
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            t.model = s == 1 ? Model::Gray : s == 2 ? Model::GrayA : Model::Multiband;
            break;
        case PHOTOMETRIC_RGB:
            t.model = s == 3 ? Model::Rgb : s == 4 ? Model::Rgba : Model::Multiband;
            break;
        case PHOTOMETRIC_PALETTE:
            t.model = Model::Palette;
            break;
        case PHOTOMETRIC_SEPARATED:
            // A page that names no ink set counts as CMYK; any other set has inks that the CMYK
            // formula would misread.
            if (field_or<std::uint16_t>(tif, TIFFTAG_INKSET, INKSET_CMYK) != INKSET_CMYK) {
                t.model = Model::Multiband;
            } else {
                t.model = s == 4 ? Model::Cmyk : s == 5 ? Model::Cmyka : Model::Multiband;
            }
            break;
        case PHOTOMETRIC_YCBCR:
            t.model = Model::YCbCr;
            break;
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB:
            t.model = Model::Lab;
            break;
        default:
            t.model = Model::Multiband;
            break;
    }
    return t;
}

// This is the gate for the unpacking code: sub-byte samples only for plain grey, otherwise 8 or 16
// bits, all unsigned integers. Unpacker::row and the layout table in read_page rely on it, so a
// new entry here needs support in both.
bool supported(const ColourType& t, std::uint16_t sample_format) {
    if (sample_format != SAMPLEFORMAT_UINT) return false;
    switch (t.model) {
        case Model::Gray:
            return t.bits == 1 || t.bits == 2 || t.bits == 4 || t.bits == 8 || t.bits == 16;
        case Model::GrayA:
        case Model::Rgb:
        case Model::Rgba:
        case Model::Cmyk:
        case Model::Cmyka:
            return t.bits == 8 || t.bits == 16;
        default:
            return false;
    }
}

// XResolution and YResolution, the larger, by ResolutionUnit (none: inch).
std::optional<double> resolution(TIFF* tif) {
    float x = 0, y = 0;
    if (tiff().TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) != 1) return std::nullopt;
    // A missing YResolution counts as 0, so the larger of the two is then XResolution.
    if (tiff().TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) != 1) y = 0;
    double dpi = std::max<double>(x, y);
    const std::uint16_t unit = field_or<std::uint16_t>(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (unit == RESUNIT_CENTIMETER) {
        // Pixels per centimetre to pixels per inch: 100 becomes 254. A unit that is neither inch
        // nor centimetre only gives a ratio, so no density is reported.
        dpi *= 2.54;
    } else if (unit != RESUNIT_INCH) {
        return std::nullopt;
    }
    if (!(dpi > 0) || !std::isfinite(dpi)) return std::nullopt;
    return dpi;
}

// Samples of one row piece into the 8-bit page: `n` pixels from column
// `x0` of row `y`, `per` samples a pixel in `src` (all of them, or one
// plane's), landing at channel `first`.
struct Unpacker {
    // Writes into the page without owning it; the page's samples must not be resized while this is
    // in use.
    std::uint8_t* page;  // w x h x samples
    std::size_t width, samples;
    std::uint16_t bits;
    bool invert;  // WhiteIsZero: the grey channel counts down

    void row(const std::uint8_t* src, std::size_t avail, std::size_t y, std::size_t x0, std::size_t n,
             std::size_t per, std::size_t first) const {
        // With interleaved data `first` is 0 and `per` equals `samples`. With separate planes
        // `per` is 1, and each plane fills its own channel, stepping over the others. `avail` is
        // the number of bytes really present in `src`; samples beyond it are written as 0.
        std::uint8_t* out = page + (y * width + x0) * samples + first;
        const std::size_t count = n * per;
        if (bits == 8) {
            if (per == samples) {
                std::memcpy(out, src, std::min(count, avail));
                if (avail < count) std::memset(out + avail, 0, count - avail);
            } else {
                for (std::size_t i = 0; i < n; ++i) out[i * samples] = i < avail ? src[i] : 0;
            }
        } else if (bits == 16) {
            std::uint16_t v;
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t o = per == samples ? i : i * samples;
                if (2 * i + 2 <= avail) {
                    std::memcpy(&v, src + 2 * i, 2);  // libtiff gives native order
                    // Keeps the high byte, so 0x12FF becomes 0x12; the value is cut, not rounded.
                    out[o] = static_cast<std::uint8_t>(v >> 8);
                } else {
                    out[o] = 0;
                }
            }
        } else {  // 1, 2 or 4 bits of grey, from the most significant bit down
            // Scales the small range to 0..255. With 2 bits and the byte 0xB4 (10 11 01 00), the
            // first pixel is 2 and becomes 2 * 255 / 3 = 170, and the second is 3 and becomes 255.
            const std::uint32_t max = (1u << bits) - 1;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t bit = i * bits;
                const std::uint32_t byte = bit / 8 < avail ? src[bit / 8] : 0;
                const std::uint32_t s = (byte >> (8 - bits - bit % 8)) & max;
                out[i * samples] = static_cast<std::uint8_t>(s * 255 / max);
            }
        }
        // Only channel 0 is flipped, so an alpha channel keeps its meaning. Samples missing from a
        // short piece were set to 0 above and turn white here.
        if (invert && first == 0) {
            for (std::size_t i = 0; i < n; ++i)
                out[i * samples] = static_cast<std::uint8_t>(255 - out[i * samples]);
        }
    }
};

// The directory entry of `tag` as the file states it: libtiff drops
// orientations above 8 and takes a YResolution for both.
struct RawEntry {
    std::uint16_t type = 0;
    std::uint32_t value = 0;  // a SHORT or LONG value
};
// Reads the current directory straight from the file: a 2-byte count, then entries of 12 bytes
// holding tag, type, count and value. The byte order is the file's, not the machine's. A directory
// that runs past the end of the data is searched only as far as it goes.
std::optional<RawEntry> raw_entry(TIFF* tif, Span data, std::uint16_t tag) {
    const bool big = tiff().TIFFIsBigEndian(tif) != 0;
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return big ? (std::uint32_t{data[at]} << 8) | data[at + 1]
                   : data[at] | (std::uint32_t{data[at + 1]} << 8);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return big ? (u16(at) << 16) | u16(at + 2) : u16(at) | (u16(at + 2) << 16);
    };
    const std::uint64_t off = tiff().TIFFCurrentDirOffset(tif);
    if (off + 2 > data.size()) return std::nullopt;
    const std::size_t n = u16(static_cast<std::size_t>(off));
    for (std::size_t e = 0; e < n; ++e) {
        const std::size_t at = static_cast<std::size_t>(off) + 2 + 12 * e;
        if (at + 12 > data.size()) break;
        if (u16(at) != tag) continue;
        RawEntry r;
        r.type = static_cast<std::uint16_t>(u16(at + 2));
        // A SHORT sits in the first two bytes of the 4-byte value field. In a big-endian file 00
        // 06 00 00 is therefore 6, while reading all four bytes would give 0x60000. For types that
        // don't fit in the field the result is an offset, so callers must look at `type` before
        // using the value.
        r.value = r.type == TIFF_SHORT ? u16(at + 8) : u32(at + 8);
        return r;
    }
    return std::nullopt;
}

// `index` counts from 0, the name from 1.
std::string page_name(std::size_t index) { return "TIFF page " + std::to_string(index + 1); }

Fail too_large(std::size_t index, std::uint32_t w, std::uint32_t h) {
    return fail(page_name(index) + " of " + std::to_string(w) + " \u00D7 " + std::to_string(h) +
                " pixels needs more than 512 MiB");
}

// Converts the directory that is current in `tif`, which the caller has to select first. It
// unpacks every strip or tile into an 8-bit page, turns CMYK into RGB, applies the orientation and
// encodes the result as PNG.
morla_utils::Result<ConvertedPage, std::string> read_page(TIFF* tif, Source& src, std::size_t index) {
    std::uint32_t w = 0, h = 0;
    if (tiff().TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) != 1 ||
        tiff().TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) != 1 || w == 0 || h == 0)
        return fail(page_name(index) + " has no image size");
    std::uint32_t orientation = ORIENTATION_TOPLEFT;
    if (std::uint16_t o = 0; tiff().TIFFGetField(tif, TIFFTAG_ORIENTATION, &o) == 1) {
        orientation = o;
    } else if (const auto raw = raw_entry(tif, src.data, TIFFTAG_ORIENTATION);
               raw && (raw->type == TIFF_SHORT || raw->type == TIFF_LONG)) {
        orientation = raw->value;
    }
    // Brings odd values into the valid range: 0 becomes 1, the upright position, and 9 or more
    // becomes 8.
    if (orientation == 0) orientation = 1;
    if (orientation > 8) orientation = 8;
    const std::uint16_t photometric =
        field_or<std::uint16_t>(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const ColourType type = colour_type(tif, photometric);
    const std::uint16_t sample_format = field_or<std::uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    if (!supported(type, sample_format)) return fail("TIFF colour type " + type.name() + " is not supported");
    // With a single sample the two arrangements are the same, so it is treated as interleaved.
    const bool planar =
        type.samples > 1 &&
        field_or<std::uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE;
    const std::size_t spp = type.samples;

    // The 8-bit page and one strip or tile of samples, from the directory.
    const bool tiled = tiff().TIFFIsTiled(tif) != 0;
    std::uint32_t tw = w, th = 0;
    if (tiled) {
        tw = field_or<std::uint32_t>(tif, TIFFTAG_TILEWIDTH, 0);
        th = field_or<std::uint32_t>(tif, TIFFTAG_TILELENGTH, 0);
        if (tw == 0 || th == 0) return fail(page_name(index) + " has no tile size");
    } else {
        // A missing or oversized RowsPerStrip means one strip for the whole page. Zero is replaced
        // too, since the row loop below advances by `th` and would never end.
        th = std::min(field_or<std::uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, h), h);
        if (th == 0) th = h;
    }
    const std::uint64_t per = planar ? 1 : spp;
    // The bits of a row are rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes. The
    // 128-bit type keeps products of sizes taken from the file from wrapping round before they are
    // compared with the limit.
    const unsigned __int128 piece_row = (static_cast<unsigned __int128>(tw) * per * type.bits + 7) / 8;
    const unsigned __int128 piece = piece_row * th;
    const unsigned __int128 pixels = static_cast<unsigned __int128>(w) * h * spp;
    // The page and one piece are in memory together, so they are limited together, before either
    // is allocated.
    if (pixels + piece > kPagePixelLimit) return too_large(index, w, h);
    const std::size_t row_bytes = static_cast<std::size_t>(piece_row);

    DecodedPixels image;
    image.width = w;
    image.height = h;
    image.samples.resize(static_cast<std::size_t>(pixels));
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(piece));
    const Unpacker unpack{image.samples.data(), w, spp, type.bits, photometric == PHOTOMETRIC_MINISWHITE};
    auto decoder_failed = [&](std::uint32_t at) {
        return fail(src.error.empty()
                        ? page_name(index) + " could not be decoded at piece " + std::to_string(at)
                        : src.error);
    };
    const std::size_t planes = planar ? spp : 1;
    for (std::size_t p = 0; p < planes; ++p) {
        for (std::uint32_t y0 = 0; y0 < h; y0 += th) {
            for (std::uint32_t x0 = 0; x0 < w; x0 += tw) {
                tmsize_t got;
                std::uint32_t at;
                if (tiled) {
                    // The plane number is part of the lookup, because separate planes have strips
                    // or tiles of their own.
                    at = tiff().TIFFComputeTile(tif, x0, y0, 0, static_cast<std::uint16_t>(p));
                    got = tiff().TIFFReadEncodedTile(tif, at, buf.data(), static_cast<tmsize_t>(buf.size()));
                } else {
                    at = tiff().TIFFComputeStrip(tif, y0, static_cast<std::uint16_t>(p));
                    got = tiff().TIFFReadEncodedStrip(tif, at, buf.data(), static_cast<tmsize_t>(buf.size()));
                }
                if (got < 0) return decoder_failed(at);
                // May be less than was asked for. A short piece is no error; its missing samples
                // are filled by the unpacker.
                const std::size_t have = static_cast<std::size_t>(got);
                // Tiles at the right and bottom edges reach beyond the page. On a page 100 wide
                // with tiles of 64, the second tile gives only 36 columns and the rest is padding.
                const std::uint32_t rows = std::min(th, h - y0), cols = std::min(tw, w - x0);
                for (std::uint32_t r = 0; r < rows; ++r) {
                    const std::size_t off = std::size_t{r} * row_bytes;
                    // When the piece ends before this row, the pointer stops at the end of the
                    // data and the available count is 0.
                    unpack.row(buf.data() + std::min(off, have), have > off ? have - off : 0, y0 + r, x0,
                               cols, per, planar ? p : 0);
                }
            }
        }
    }
    // Swapping with an empty vector really frees the memory, which clear() would not, before the
    // PNG encoder needs its own.
    std::vector<std::uint8_t>().swap(buf);

    // CMYK to RGB in place, front to back: each pixel only shrinks.
    ConvertedPage page;
    // Cutting 16 bits to 8 loses precision, so it counts as a conversion, as CMYK does below.
    // Widening small grey samples loses nothing and does not.
    page.converted = type.bits == 16;
    std::size_t channels = spp;
    if (type.model == Model::Cmyk || type.model == Model::Cmyka) {
        page.converted = true;
        const std::size_t n = std::size_t{w} * h;
        std::uint8_t* s = image.samples.data();
        const std::size_t out_ch = spp - 1;
        for (std::size_t i = 0; i < n; ++i) {
            // Input and output share the buffer and overlap, in the first pixel completely. All
            // samples are therefore read into locals before any is written.
            const std::uint8_t* c = s + i * spp;
            // The share of light that black lets through, scaling each colour. Inks of 0, 255, 255
            // with no black give 255, 0, 0; with black at 128, `k` is 127 and red drops to 127.
            const std::uint32_t k = 255u - c[3];
            const std::uint8_t r = static_cast<std::uint8_t>((255u - c[0]) * k / 255);
            const std::uint8_t g = static_cast<std::uint8_t>((255u - c[1]) * k / 255);
            const std::uint8_t b = static_cast<std::uint8_t>((255u - c[2]) * k / 255);
            const std::uint8_t a = spp == 5 ? c[4] : 0;
            std::uint8_t* o = s + i * out_ch;
            o[0] = r, o[1] = g, o[2] = b;
            if (out_ch == 4) o[3] = a;
        }
        channels = out_ch;
        image.samples.resize(n * channels);
    }
    static constexpr vi::PixelLayout kLayouts[] = {vi::PixelLayout::Luma8, vi::PixelLayout::LumaA8,
                                                   vi::PixelLayout::Rgb8, vi::PixelLayout::Rgba8};
    // `channels` is 1 to 4 here: supported() admits nothing wider than CMYK with alpha, which has
    // just lost one channel.
    image.layout = kLayouts[channels - 1];
    vi::apply_orientation(image, orientation);
    // Read after the orientation is applied, because orientations 5 to 8 swap width and height.
    // The density is the larger of both directions, so the swap doesn't affect it.
    page.width = image.width;
    page.height = image.height;
    if (raw_entry(tif, src.data, TIFFTAG_XRESOLUTION)) page.dpi = resolution(tif);
    auto png = encode_png(image);
    if (png.is_err()) return fail(std::move(png).error());
    page.png = std::move(png).value();
    return page;
}

}  // namespace

// Walks the directories twice: first to add up sizes against the limits without decoding, then to
// convert page by page. The first failure in the second walk discards the pages already made, so
// the result is the whole file or an error.
morla_utils::Result<std::vector<ConvertedPage>, std::string> decode_tiff_pages(Span data) {
    if (!tiff().error.empty()) return fail("TIFF files cannot be read: " + tiff().error);
    // Declared before `closer`, so it is destroyed after the handle is closed; libtiff may still
    // call back into it while closing.
    Source src{data, 0, {}};
    TIFFOpenOptions* opts = tiff().TIFFOpenOptionsAlloc();
    if (!opts) return fail("out of memory");
    // Limits a single allocation inside libtiff, whose size can come from the file.
    tiff().TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kPagePixelLimit));
    tiff().TIFFOpenOptionsSetErrorHandlerExtR(opts, on_error, &src);
    tiff().TIFFOpenOptionsSetWarningHandlerExtR(opts, on_warning, nullptr);
    TIFF* tif = tiff().TIFFClientOpenExt("TIFF", "r", &src, read_proc, write_proc, seek_proc, close_proc,
                                         size_proc, map_proc, unmap_proc, opts);
    // libtiff has taken over the settings when opening, so the options can go at once, whether or
    // not that worked.
    tiff().TIFFOpenOptionsFree(opts);
    if (!tif) return fail(src.error.empty() ? std::string("not a readable TIFF file") : src.error);
    Closer closer{tif};
    // Counted from the directory chain first: a file of many small pages
    // is refused before any is decoded.
    if (tiff().TIFFNumberOfDirectories(tif) > kMaxTiffPages) return fail("TIFF has more than 10,000 pages");
    // So are pages that each fit but together would take minutes: a small
    // file can repeat one directory's pixels many times.
    unsigned __int128 samples = 0;
    for (std::size_t index = 0;; ++index) {
        std::uint32_t w = 0, h = 0;
        // A missing size leaves 0 and adds nothing to the total; read_page reports such a page
        // when its turn comes.
        tiff().TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        tiff().TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        const unsigned __int128 page =
            static_cast<unsigned __int128>(w) * h * field_or<std::uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        if (page > kPagePixelLimit) return too_large(index, w, h);
        samples += page;
        if (samples > kTiffSampleLimit) return fail("TIFF pages hold more than 4 GiB of pixels");
        // A directory that can't be read merely ends the counting here. The second walk meets it
        // again and reports it.
        if (tiff().TIFFLastDirectory(tif) || tiff().TIFFReadDirectory(tif) != 1) break;
    }
    // Goes back to the first page, as the counting left the last directory current.
    if (tiff().TIFFSetDirectory(tif, 0) != 1)
        return fail(src.error.empty() ? std::string("TIFF page 1 could not be read") : src.error);
    // on_error keeps only the first message, so one left from the counting would hide the cause of
    // a later failure.
    src.error.clear();
    std::vector<ConvertedPage> pages;
    std::uint64_t png_bytes = 0;
    for (std::size_t index = 0;; ++index) {
        if (index == kMaxTiffPages) return fail("TIFF has more than 10,000 pages");
        auto page = read_page(tif, src, index);
        if (page.is_err()) return fail(std::move(page).error());
        // The encoded pages stay in memory until the end, so their running total has a limit of
        // its own.
        png_bytes += page->png.size();
        if (png_bytes > kTiffPngLimit) return fail("TIFF pages take more than 1 GiB as PNG");
        pages.push_back(std::move(page).value());
        // Asked before reading on, because TIFFReadDirectory gives the same answer for the end of
        // the chain as for a damaged directory. After this test, a failure to read is a real
        // error.
        if (tiff().TIFFLastDirectory(tif)) break;
        if (tiff().TIFFReadDirectory(tif) != 1)
            return fail(src.error.empty() ? page_name(index + 1) + " could not be read" : src.error);
    }
    return pages;
}

}  // namespace dorvex_emit::image
