/*
 * Builds PNG, JPEG, WebP, GIF, EXIF and gzip byte buffers in memory, with no state kept between
 * calls. The byte writers at the top feed the hand-built parts, while whole pictures come from
 * packed sample buffers such as the gradient run through an encoder. An EXIF block is made once
 * and then wrapped to suit its host: as a chunk handed to the PNG builder, through the JPEG
 * options, or as the last argument of the WebP builder. The orientation mapping at the end is the
 * other half of those fixtures, giving a test the stored pixel to expect at each upright position.
 */
#pragma once
// Small image files made on the spot with the encoders of the decoding
// libraries, plus hand-written EXIF blocks and PNG chunks, so that every
// fixture shows exactly the one property a test is about.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>
#include <zlib.h>

namespace image_fixtures {

using Buf = std::vector<std::uint8_t>;

// Big-endian, the order PNG uses: 0x01020304 becomes 01 02 03 04. The shift counter is signed
// because the loop ends when it drops to -8.
inline void put_be32(Buf& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
// Low byte first: the tag 0x0112 becomes 12 01. The casts keep just the low eight bits of each
// shifted value.
inline void put_le16(Buf& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_le32(Buf& b, std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// One PNG chunk with its length and CRC.
inline Buf png_chunk(std::string_view type, const Buf& body) {
    Buf out;
    // The length field counts the body alone, so an empty body gives 0 although the chunk still
    // takes 12 bytes.
    put_be32(out, static_cast<std::uint32_t>(body.size()));
    Buf typed(type.begin(), type.end());
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    // The CRC covers the type and the body but not the length, which is why those two are joined
    // in one buffer first.
    put_be32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    return out;
}

// A little-endian TIFF block with one IFD: orientation (SHORT) and the two
// resolutions (RATIONAL) when given; a denominator of 0 is allowed.
struct ExifFields {
    // A negative value leaves the entry out. Zero and values above 8 are written as they are, so a
    // test can store an orientation outside the defined 1 to 8.
    int orientation = -1;
    std::uint32_t xres_num = 0, xres_den = 0;  // den 0 and num 0: absent
    std::uint32_t yres_num = 0, yres_den = 0;
    // These flags alone decide whether a resolution entry is written, so 0/1 and 300/0 can both be
    // stored on purpose.
    bool has_x = false, has_y = false;
};
// Lays out an 8-byte header, the entry count, 12 bytes per entry, the next-IFD offset and then the
// rationals. With all three fields set the rationals start at 8 + 2 + 36 + 4 = 50, x at 50 and y
// at 58, and the block is 66 bytes long.
inline Buf exif_tiff(const ExifFields& f) {
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
        std::uint32_t num = 0, den = 0;
    };
    // TIFF wants the entries in ascending tag order, so the three pushes below must stay in this
    // order.
    std::vector<Entry> entries;
    if (f.orientation >= 0) entries.push_back({0x0112, 3, 1, static_cast<std::uint32_t>(f.orientation)});
    if (f.has_x) entries.push_back({0x011A, 5, 1, 0, f.xres_num, f.xres_den});
    if (f.has_y) entries.push_back({0x011B, 5, 1, 0, f.yres_num, f.yres_den});
    Buf b = {'I', 'I', 42, 0};
    // Offsets count from the start of the TIFF block, and the IFD follows the 8-byte header
    // directly.
    put_le32(b, 8);
    put_le16(b, static_cast<std::uint16_t>(entries.size()));
    std::uint32_t data_at = 8 + 2 + static_cast<std::uint32_t>(entries.size()) * 12 + 4;
    Buf tail;
    for (const Entry& e : entries) {
        put_le16(b, e.tag);
        put_le16(b, e.type);
        put_le32(b, e.count);
        if (e.type == 5) {
            // A rational takes 8 bytes and does not fit the 4-byte value field, so the entry holds
            // its offset instead. The tail is empty for the first rational and 8 bytes long for
            // the second.
            put_le32(b, data_at + static_cast<std::uint32_t>(tail.size()));
            put_le32(tail, e.num);
            put_le32(tail, e.den);
        } else {
            // A SHORT sits in the first two bytes of the value field, and the other two are
            // padding that keeps the entry at 12 bytes.
            put_le16(b, static_cast<std::uint16_t>(e.value));
            put_le16(b, 0);
        }
    }
    // A next-IFD offset of 0 ends the chain.
    put_le32(b, 0);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// RGB8 pixels whose every sample says where it is.
inline Buf gradient_rgb(std::uint32_t w, std::uint32_t h) {
    // Tightly packed rows from the top down, the layout the encoders below take. Widening the
    // width first keeps the product out of 32-bit arithmetic.
    Buf px(std::size_t{w} * h * 3);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (std::size_t{y} * w + x) * 3;
            // Pixel (2, 1) is 20, 10, 3. The products wrap at 256, so column 26 has red 4, and
            // blue still tells it from its neighbours.
            p[0] = static_cast<std::uint8_t>(x * 10);
            p[1] = static_cast<std::uint8_t>(y * 10);
            p[2] = static_cast<std::uint8_t>(x + y);
        }
    return px;
}

// A PNG through libpng; `before_idat` chunks are spliced in after IHDR.
inline Buf png_file(std::uint32_t w, std::uint32_t h, const Buf& samples, int color = PNG_COLOR_TYPE_RGB,
                    int depth = 8, const std::vector<Buf>& before_idat = {},
                    const std::vector<Buf>& after_idat = {}, bool interlaced = false) {
    Buf out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over the file piece by piece, and each piece is appended to the buffer whose
    // address is registered here.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto* o = static_cast<Buf*>(png_get_io_ptr(p));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, depth, color, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // For Adam7 this returns 7 and makes libpng pick each pass's pixels out of full rows. That is
    // why the loop below sends the whole picture once per pass.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    // A colour type not named here counts as two samples per pixel, which fits gray with alpha.
    const int channels = color == PNG_COLOR_TYPE_RGB    ? 3
                         : color == PNG_COLOR_TYPE_RGBA ? 4
                         : color == PNG_COLOR_TYPE_GRAY ? 1
                                                        : 2;
    // Whole bytes per sample, so the depth must be 8 or 16. Two RGB pixels at 16 bits make a row
    // of 12 bytes.
    const std::size_t stride = std::size_t{w} * channels * (depth / 8);
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < h; ++y)
            png_write_row(png, const_cast<png_bytep>(samples.data() + y * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Splice: signature (8) + IHDR (25), then ours, then the rest.
    if (before_idat.empty() && after_idat.empty()) return out;
    // The IEND chunk is the last 12 bytes.
    const std::span<const std::uint8_t> all(out);
    // A second buffer is needed because the span above views the first one, which must not change
    // while parts are copied.
    Buf spliced;
    auto append = [&](std::span<const std::uint8_t> part) {
        const std::size_t at = spliced.size();
        spliced.resize(at + part.size());
        // An empty part may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (!part.empty()) std::memcpy(spliced.data() + at, part.data(), part.size());
    };
    // IHDR is 4 + 4 + 13 + 4 = 25 bytes, so the first 33 bytes end exactly at its CRC.
    append(all.first(33));
    for (const Buf& c : before_idat) append(c);
    // The middle is everything but the 33 bytes in front and the 12 of IEND: of a 100-byte file,
    // 55 bytes from offset 33.
    append(all.subspan(33, all.size() - 45));
    for (const Buf& c : after_idat) append(c);
    append(all.last(12));
    return spliced;
}

// Pixels per unit across and down, then the unit: 1 is the metre, 0 gives no more than the ratio
// of the axes. 11811 per metre times 0.0254 is 299.9994 per inch.
inline Buf phys_chunk(std::uint32_t x, std::uint32_t y, std::uint8_t unit) {
    Buf body;
    put_be32(body, x);
    put_be32(body, y);
    body.push_back(unit);
    return png_chunk("pHYs", body);
}

// A PNG whose header claims the given size and holds no image data.
inline Buf png_header_only(std::uint32_t w, std::uint32_t h) {
    Buf out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Buf ihdr;
    put_be32(ihdr, w);
    put_be32(ihdr, h);
    // Depth 8, colour type 6 (RGBA), then the standard compression and filter methods and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Buf c = png_chunk("IHDR", ihdr);
    out.insert(out.end(), c.begin(), c.end());
    // An empty IDAT keeps the chunk sequence complete, so the file is 57 bytes long whatever size
    // it claims.
    Buf d = png_chunk("IDAT", {});
    out.insert(out.end(), d.begin(), d.end());
    Buf e = png_chunk("IEND", {});
    out.insert(out.end(), e.begin(), e.end());
    return out;
}

// The density fields travel in the JFIF header, so they reach the file only while that header is
// written. Unit 1 is the inch, 2 the centimetre, and 0 means a bare ratio.
struct JpegOptions {
    bool cmyk = false;
    bool jfif = true;
    bool arithmetic = false;
    std::uint8_t density_unit = 0;
    std::uint16_t x_density = 1, y_density = 1;
    Buf exif;  // a TIFF block for an APP1 segment
};

// A JPEG through libjpeg: RGB samples (or CMYK ones, four per pixel).
inline Buf jpeg_file(std::uint32_t w, std::uint32_t h, const Buf& samples, const JpegOptions& o = {}) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager must be in place before the compressor is created, since creating it can
    // already report an error.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With a null pointer and size 0 libjpeg allocates the buffer itself, and the caller releases
    // it with free.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = o.cmyk ? 4 : 3;
    c.in_color_space = o.cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on the input colour space, so that is set before. They also reset the
    // coding, JFIF and density fields, so those are set after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    c.arith_code = o.arithmetic ? TRUE : FALSE;
    c.write_JFIF_header = o.jfif ? TRUE : FALSE;
    c.density_unit = o.density_unit;
    c.X_density = o.x_density;
    c.Y_density = o.y_density;
    jpeg_start_compress(&c, TRUE);
    if (!o.exif.empty()) {
        Buf app1 = {'E', 'x', 'i', 'f', 0, 0};
        app1.insert(app1.end(), o.exif.begin(), o.exif.end());
        // Extra markers may only be written between the start of compression and the first
        // scanline. In JPEG the TIFF block needs the six-byte Exif prefix, which the PNG and WebP
        // containers do without.
        jpeg_write_marker(&c, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    }
    const std::size_t stride = std::size_t{w} * c.input_components;
    // libjpeg advances next_scanline itself with each row it accepts.
    while (c.next_scanline < h) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + c.next_scanline * stride);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing flushes the last bytes and sets the final pointer and size, so the copy has to
    // wait for it.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Buf out(mem, mem + size);
    std::free(mem);
    return out;
}

// A lossless WebP; with `exif`, in an extended container with an EXIF chunk.
inline Buf webp_file(std::uint32_t w, std::uint32_t h, const Buf& rgb, const Buf& exif = {}) {
    std::uint8_t* out = nullptr;
    const std::size_t n = WebPEncodeLosslessRGB(rgb.data(), static_cast<int>(w), static_cast<int>(h),
                                                static_cast<int>(w * 3), &out);
    // Copied out first because the encoder's memory must go back through WebPFree.
    Buf simple(out, out + n);
    WebPFree(out);
    if (exif.empty()) return simple;
    // RIFF, size, WEBP, then VP8X, the image chunk and EXIF.
    Buf chunks;
    chunks.insert(chunks.end(), {'V', 'P', '8', 'X'});
    // The VP8X payload is 10 bytes: one of flags, three reserved, and two 24-bit sizes.
    put_le32(chunks, 10);
    chunks.push_back(0x08);  // EXIF present
    chunks.insert(chunks.end(), {0, 0, 0});
    auto put24 = [&](std::uint32_t v) {
        chunks.push_back(static_cast<std::uint8_t>(v));
        chunks.push_back(static_cast<std::uint8_t>(v >> 8));
        chunks.push_back(static_cast<std::uint8_t>(v >> 16));
    };
    // The canvas sizes are stored less one, so a 5 x 2 picture writes 4 and 1.
    put24(w - 1);
    put24(h - 1);
    // Skips RIFF, its size and WEBP, 12 bytes in all, which leaves the image chunk with its own
    // header and padding.
    chunks.insert(chunks.end(), simple.begin() + 12, simple.end());
    chunks.insert(chunks.end(), {'E', 'X', 'I', 'F'});
    put_le32(chunks, static_cast<std::uint32_t>(exif.size()));
    chunks.insert(chunks.end(), exif.begin(), exif.end());
    // RIFF chunks are padded to an even length, and the size field written above does not count
    // the pad byte.
    if (exif.size() & 1) chunks.push_back(0);
    Buf file = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after itself: the four letters WEBP and all the chunks.
    put_le32(file, static_cast<std::uint32_t>(chunks.size() + 4));
    file.insert(file.end(), {'W', 'E', 'B', 'P'});
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

// A GIF of two frames: the first a w x h field of colour index 1 with index
// 0 transparent in its top-left pixel, the second all index 2.
inline Buf gif_file(int w, int h) {
    Buf out;
    int error = 0;
    GifFileType* g = EGifOpen(
        &out,
        [](GifFileType* f, const GifByteType* d, int n) {
            // Returning the full count tells giflib that the write succeeded.
            auto* o = static_cast<Buf*>(f->UserData);
            o->insert(o->end(), d, d + n);
            return n;
        },
        &error);
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Selects GIF89a, the version with graphics control extensions. It must come before the screen
    // descriptor, which writes the file header.
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, w, h, 2, 0, map);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 0;
    gcb.DelayTime = 10;
    GifByteType ext[4];
    const std::size_t len = EGifGCBToExtension(&gcb, ext);
    // A graphics control block applies to the next image only, so index 0 is transparent in the
    // first frame and the second has no such block.
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
    // Without a colour map of its own the frame uses the global one, where index 1 is red and
    // index 2 green.
    EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) line[x] = (x == 0 && y == 0) ? 0 : 1;
        EGifPutLine(g, line.data(), w);
    }
    EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
    for (int y = 0; y < h; ++y) {
        std::fill(line.begin(), line.end(), 2);
        EGifPutLine(g, line.data(), w);
    }
    // Closing writes the trailer and frees the handle, so the buffer is complete only after this
    // call. The colour map made above is still this function's to free.
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
    return out;
}

// The pixel of a stored W x H picture that shows at (x, y) once it is
// turned upright by EXIF orientation `o`.
inline std::pair<std::uint32_t, std::uint32_t> stored_pixel(int o, std::uint32_t x, std::uint32_t y,
                                                            std::uint32_t w, std::uint32_t h) {
    // The sizes are those of the stored picture. For 5 to 8 the upright one is h wide and w tall,
    // so x runs below h. With orientation 6 and 4 x 3 stored, upright (0, 0) comes from stored (0,
    // 2), the bottom-left corner. Values outside 2 to 8 leave the position alone.
    switch (o) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, h - 1 - x};
        case 7:
            return {w - 1 - y, h - 1 - x};
        case 8:
            return {w - 1 - y, x};
        default:
            return {x, y};
    }
}

inline Buf gzip(std::string_view text) {
    z_stream z{};
    // Adding 16 to the window bits asks zlib for a gzip wrapper in place of its own.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings chosen above, so it is asked after the init. With that
    // much room a single finishing call takes the whole text.
    Buf out(deflateBound(&z, static_cast<uLong>(text.size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer from its upper bound to the bytes really written.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace image_fixtures
