/*
 * Turns plain descriptions of pages into complete image files held in byte vectors. For TIFF,
 * tiff_file opens libtiff on a MemFile through the mem_ callbacks, sets each page's tags, has
 * piece cut its samples into rows or tiles, and writes one directory per page; the bytes are
 * complete once the handle is closed. For BMP, bmp_file needs no library and appends little-endian
 * fields with le: file header, info header, palette, then pixels. The fields of a description are
 * written as given, so a test can describe unusual files, but a TiffPage's data must hold as many
 * bytes as its size and sample fields imply.
 */
#pragma once
// TIFF files written with libtiff into memory and BMP files built byte by
// byte, for the page converters' tests, benchmarks and fuzz seeds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <tiffio.h>

namespace page_fixtures {

using Buf = std::vector<std::uint8_t>;

// ---- TIFF ----

struct TiffPage {
    // The defaults describe one 8-bit grey pixel, so a test sets just what it varies. The data has
    // no default content and must be filled.
    std::uint32_t width = 1, height = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t bits = 8, samples = 1;
    std::uint16_t sample_format = SAMPLEFORMAT_UINT;
    // Interleaved rows of ceil(width x samples x bits / 8) bytes; 16-bit
    // samples in native order.
    Buf data;
    int orientation = -1;  // -1: no tag
    std::optional<float> xres, yres;
    int unit = -1;                     // -1: no tag
    // TIFF requires tile sides to be multiples of 16.
    std::uint32_t tile = 0;            // tile side, 0 for strips
    std::uint32_t rows_per_strip = 0;  // 0: libtiff's choice
    // Changes just how the file stores the samples: data stays interleaved, and piece picks each
    // plane out of it.
    bool planar = false;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t predictor = 1;
    // These are part of samples, not added to it: RGB with alpha is samples 4 and extra 1. At most
    // 4 fit the type list in tiff_file.
    std::uint16_t extra = 0;  // extra samples, unassociated alpha
};

// The file that libtiff sees. The position may lie past the end: reading there gives nothing, and
// writing there grows the data.
struct MemFile {
    Buf data;
    toff_t pos = 0;
};

inline tsize_t mem_read(thandle_t h, tdata_t b, tsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    // The comparison comes first because the subtraction is unsigned and would wrap past the end.
    // With 10 bytes, position 8 and n = 5, the result is 2.
    const std::size_t k = f->pos >= f->data.size() ? 0 : std::min<std::size_t>(n, f->data.size() - f->pos);
    std::memcpy(b, f->data.data() + f->pos, k);
    f->pos += k;
    return static_cast<tsize_t>(k);
}
inline tsize_t mem_write(thandle_t h, tdata_t b, tsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    // Growing fills any gap left by a seek with zeros: 10 bytes, position 12 and n = 4 give 16
    // bytes, with bytes 10 and 11 zero. Writes inside the data overwrite it, as when libtiff goes
    // back to patch an offset.
    if (f->pos + n > f->data.size()) f->data.resize(f->pos + n);
    std::memcpy(f->data.data() + f->pos, b, n);
    f->pos += n;
    return n;
}
inline toff_t mem_seek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemFile*>(h);
    // The offset type is unsigned, so a negative offset arrives as a huge value and the sum wraps
    // round to the right position.
    f->pos = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->data.size()) + off;
    return f->pos;
}
// There is nothing to release: the MemFile belongs to the caller and must outlive the handle.
inline int mem_close(thandle_t) { return 0; }
inline toff_t mem_size(thandle_t h) { return static_cast<MemFile*>(h)->data.size(); }
// Zero tells libtiff that the file can't be mapped, so it goes through mem_read instead.
inline int mem_map(thandle_t, tdata_t*, toff_t*) { return 0; }
inline void mem_unmap(thandle_t, tdata_t, toff_t) {}

// Rounds up to whole bytes: 10 one-bit pixels take (10 + 7) / 8 = 2 bytes. The width is widened
// first so that the product is computed in std::size_t.
inline std::size_t row_bytes(const TiffPage& p, std::uint16_t samples) {
    return (std::size_t{p.width} * samples * p.bits + 7) / 8;
}

// One plane's (or all samples') rows `y0`.. of the page, `cols` wide from
// `x0`, padded to `tw` x `th`; only whole bytes (8 and 16 bits) or x0 = 0.
inline Buf piece(const TiffPage& p, int plane, std::uint32_t x0, std::uint32_t y0, std::uint32_t tw,
                 std::uint32_t th) {
    // A negative plane means all samples interleaved; otherwise the piece holds one sample per
    // pixel.
    const std::uint16_t per = plane < 0 ? p.samples : 1;
    const std::size_t out_row = (std::size_t{tw} * per * p.bits + 7) / 8;
    Buf out(out_row * th, 0);
    const std::size_t sb = p.bits / 8;
    // Rows and columns past the page's edge are skipped and keep the zeros from the allocation. On
    // a page 20 wide with tiles of 16, the second tile has 4 real columns and 12 of padding.
    for (std::uint32_t r = 0; r < th && y0 + r < p.height; ++r) {
        const std::uint8_t* src = p.data.data() + (y0 + r) * row_bytes(p, p.samples);
        // Below 8 bits several pixels share a byte, so the row is copied whole. The smaller length
        // guards both buffers: a 20-pixel one-bit row has 3 bytes, and a 32-wide tile row has room
        // for 4.
        if (p.bits < 8) {
            std::memcpy(out.data() + r * out_row, src, std::min(out_row, row_bytes(p, p.samples)));
            continue;
        }
        for (std::uint32_t x = 0; x < tw && x0 + x < p.width; ++x) {
            for (std::uint16_t c = 0; c < per; ++c) {
                const std::size_t sc = plane < 0 ? c : static_cast<std::size_t>(plane);
                // The source steps over all samples of a pixel, the target over those kept. For
                // sample 1 of pixel 2 in 16-bit RGB, the source offset is (2 x 3 + 1) x 2 = 14.
                std::memcpy(out.data() + r * out_row + (x * per + c) * sb,
                            src + ((x0 + x) * std::size_t{p.samples} + sc) * sb, sb);
            }
        }
    }
    return out;
}

inline Buf tiff_file(const std::vector<TiffPage>& pages, bool big_endian = false) {
    MemFile f;
    // The mode letter fixes the file's byte order, whatever the machine's. libtiff swaps 16-bit
    // samples itself where needed, so the page data stays in native order.
    TIFF* t = TIFFClientOpen("mem", big_endian ? "wb" : "wl", &f, mem_read, mem_write, mem_seek, mem_close,
                             mem_size, mem_map, mem_unmap);
    for (const TiffPage& p : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, p.sample_format);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
        // The predictor belongs to the codec, so libtiff knows this tag just after a compression
        // that supports it has been set.
        if (p.predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, p.predictor);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, p.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        if (p.extra > 0) {
            // The first extra sample is marked as unassociated alpha, any further ones as
            // unspecified. The sample count has to be set before, as libtiff checks against it.
            std::uint16_t types[4] = {EXTRASAMPLE_UNASSALPHA, 0, 0, 0};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, p.extra, types);
        }
        if (p.orientation >= 0)
            TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(p.orientation));
        if (p.xres) TIFFSetField(t, TIFFTAG_XRESOLUTION, *p.xres);
        if (p.yres) TIFFSetField(t, TIFFTAG_YRESOLUTION, *p.yres);
        if (p.unit >= 0) TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, static_cast<std::uint16_t>(p.unit));
        if (p.photometric == PHOTOMETRIC_PALETTE) {
            // An all-black palette with one entry per pixel value, 256 for 8 bits. libtiff takes
            // the length from the bits per sample, which must therefore be set already.
            std::vector<std::uint16_t> map(std::size_t{1} << p.bits, 0);
            TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        }
        const int planes = p.planar ? p.samples : 1;
        if (p.tile > 0) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, p.tile);
            TIFFSetField(t, TIFFTAG_TILELENGTH, p.tile);
            for (int pl = 0; pl < planes; ++pl)
                for (std::uint32_t y = 0; y < p.height; y += p.tile)
                    for (std::uint32_t x = 0; x < p.width; x += p.tile) {
                        // A fresh copy for each tile, since libtiff may swap or encode the buffer
                        // in place; the page's own data stays as it was.
                        Buf b = piece(p, p.planar ? pl : -1, x, y, p.tile, p.tile);
                        TIFFWriteTile(t, b.data(), x, y, 0, static_cast<std::uint16_t>(pl));
                    }
        } else {
            // The default depends on the row size, so it can be asked for just after the size,
            // sample and layout tags are set.
            const std::uint32_t rps = p.rows_per_strip ? p.rows_per_strip : TIFFDefaultStripSize(t, 0);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
            // The plane loop is outermost so that the rows of each strip arrive in order, which
            // compressed strips need.
            for (int pl = 0; pl < planes; ++pl)
                for (std::uint32_t y = 0; y < p.height; ++y) {
                    Buf b = piece(p, p.planar ? pl : -1, 0, y, p.width, 1);
                    TIFFWriteScanline(t, b.data(), y, static_cast<std::uint16_t>(pl));
                }
        }
        // Finishes this page and starts an empty directory, which is why the loop sets the tags
        // anew for each page.
        TIFFWriteDirectory(t);
    }
    // Closing flushes what libtiff still holds, so the data must not be taken before.
    TIFFClose(t);
    return f.data;
}

// Copies the values in native byte order, the form that TiffPage's data expects for 16-bit
// samples.
inline Buf samples16(std::initializer_list<std::uint16_t> v) {
    Buf out(v.size() * 2);
    std::memcpy(out.data(), std::data(v), out.size());
    return out;
}

// ---- BMP ----

struct Bmp {
    std::uint32_t header = 40;           // 12, 40, 52, 56, 108, 124 or any other size
    std::int32_t width = 1, height = 1;  // height < 0: top-down
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::int32_t xppm = 0, yppm = 0;
    std::vector<std::uint32_t> palette;   // 0x00RRGGBB
    std::vector<std::uint32_t> masks;     // in the header (52 and up) or after it (40)
    Buf pixels;                           // as stored, rows padded
    std::optional<std::uint32_t> offset;  // of the pixels, else right after the palette
};

// Writes the low byte first: 0x1234 with n = 2 gives 34 12. Signed fields are cast to unsigned 32
// bits by the callers, so a height of -1 becomes FF FF FF FF.
inline void le(Buf& b, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Buf bmp_file(const Bmp& m) {
    Buf h;
    if (m.header == 12) {
        // The 12-byte header has 16-bit sizes and no room for compression, resolution or masks, so
        // those fields are ignored.
        le(h, 12, 4), le(h, static_cast<std::uint16_t>(m.width), 2),
            le(h, static_cast<std::uint16_t>(m.height), 2);
        le(h, 1, 2), le(h, m.bits, 2);
    } else {
        le(h, m.header, 4), le(h, static_cast<std::uint32_t>(m.width), 4);
        le(h, static_cast<std::uint32_t>(m.height), 4), le(h, 1, 2), le(h, m.bits, 2);
        le(h, m.compression, 4), le(h, m.pixels.size(), 4);
        le(h, static_cast<std::uint32_t>(m.xppm), 4), le(h, static_cast<std::uint32_t>(m.yppm), 4);
        le(h, m.palette.size(), 4), le(h, 0, 4);
        // Writes as many masks as the header has room for: three at 52 bytes, four from 56 on.
        // Masks that weren't given become 0.
        if (m.header >= 52)
            for (std::size_t k = 0; k < 4 && 40 + 4 * k + 4 <= m.header; ++k)
                le(h, k < m.masks.size() ? m.masks[k] : 0, 4);
        // Fills longer headers with zeros up to their stated size, and cuts the 40 bytes just
        // written for a shorter size. The masks that follow a 40-byte header have to come after
        // this, or they would be cut off.
        h.resize(m.header, 0);
        if (m.header == 40)
            for (std::uint32_t v : m.masks) le(h, v, 4);
    }
    for (std::uint32_t c : m.palette) {
        // The low byte goes first, so 0x00RRGGBB is stored as blue, green, red; the old header has
        // no fourth, reserved byte.
        le(h, c & 0xFFFFFF, m.header == 12 ? 3 : 4);
    }
    // The file header takes 14 bytes, and h by now includes masks and palette: a plain 40-byte
    // header puts the pixels at 54.
    const std::uint32_t off = m.offset.value_or(14 + static_cast<std::uint32_t>(h.size()));
    Buf out = {'B', 'M'};
    le(out, 14 + h.size() + m.pixels.size(), 4);
    le(out, 0, 4);
    le(out, off, 4);
    out.insert(out.end(), h.begin(), h.end());
    // A larger offset gets zeros up to the pixels. A smaller one changes just the recorded value,
    // and the pixels still follow the palette.
    if (out.size() < off) out.resize(off, 0);
    out.insert(out.end(), m.pixels.begin(), m.pixels.end());
    return out;
}

}  // namespace page_fixtures
