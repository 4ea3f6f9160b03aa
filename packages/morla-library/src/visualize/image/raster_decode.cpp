// Decoding of raster files into pixels: PNG (libpng), JPEG (libjpeg-turbo),
// GIF (giflib) and WebP (libwebp), and raw pixels. Every decoder checks the
// size the header announces against the memory limit before it allocates.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "morla_library/visualize/raster.hpp"
#include "raster_internal.hpp"

namespace morla_library::visualize::image {

namespace {

using morla_utils::err;

// Returned as it stands, without the wrapper that decode_failure adds, so a size refusal reads
// differently from a broken file.
constexpr std::string_view kTooLarge = "file is too large";

std::string decode_failure(std::string_view why) {
    return "failed to decode image (" + std::string(why) + ")";
}

// Whether `w` x `h` pixels of `bpp` bytes fit the memory limit.
bool fits_limit(std::uint64_t w, std::uint64_t h, std::uint64_t bpp) noexcept {
    // A zero side needs no memory and passes here; a decoder that can't handle empty images has to
    // reject them itself, as decode_webp does after this check.
    if (w == 0 || h == 0) return true;
    // Each side is bounded before the multiplication, because the product of two huge 64-bit
    // values could wrap round to a small number.
    if (w > kRasterMemoryLimit || h > kRasterMemoryLimit) return false;
    // Dividing the limit keeps `bpp` out of the product: 1000 x 1000 pixels at 4 bytes compares
    // 1,000,000 with a quarter of the limit. `bpp` must not be zero.
    return w * h <= kRasterMemoryLimit / bpp;
}

// Without `keep`, room for one row, which every row is decoded into.
morla_utils::Arc<DecodedPixels> new_pixels(std::uint32_t w, std::uint32_t h, PixelLayout layout,
                                           bool keep = true) {
    auto px = morla_utils::make_arc<DecodedPixels>();
    px->width = w;
    px->height = h;
    px->layout = layout;
    // For 100 x 50 pixels of Rgba8 this is 20,000 bytes, or 400 without `keep`. Width and height
    // hold the full size in both cases, so code that writes rows must not use them to work out
    // offsets when `keep` is false. The layout has to be set first, as the pixel size depends on
    // it.
    px->samples.resize(std::size_t{w} * (keep ? h : 1) * px->bytes_per_pixel());
    return px;
}

// The facts of pixels decoded without `keep`: no samples.
void drop_samples(DecodedPixels& px) {
    // Clearing alone would keep the capacity; the shrink asks for the memory back. Width, height
    // and layout stay readable.
    px.samples.clear();
    px.samples.shrink_to_fit();
}

// ---- PNG -------------------------------------------------------------------------

struct PngReader {
    // Borrowed from the caller. One PngReader serves libpng both as error pointer and as read
    // source, so it has to outlive the png struct.
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
    std::jmp_buf jump;
    std::string message;
};

// libpng requires that an error handler never returns. The text is stored in the reader first,
// since `msg` may not outlast the jump.
void png_fail(png_structp png, png_const_charp msg) {
    auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
    r->message = msg ? msg : "unknown error";
    // The value 1 makes the setjmp in decode_png return non-zero, which selects its clean-up
    // branch.
    std::longjmp(r->jump, 1);
}
// Replaces libpng's default handler, which would print warnings to stderr; decoding simply goes
// on.
void png_quiet(png_structp, png_const_charp) {}

void png_read_mem(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    // All or nothing: with 100 bytes, `pos` at 90 and 20 wanted, 10 < 20 fails and png_error
    // leaves by the jump. `pos` never passes the size, so the subtraction can't wrap.
    if (r->data.size() - r->pos < n) png_error(png, "unexpected end of file");
    std::memcpy(out, r->data.data() + r->pos, n);
    r->pos += n;
}

// libpng pulls bytes through png_read_mem while the transformations set up here turn every colour
// type into 8 or 16-bit gray or RGB, with or without alpha. From the setjmp on, each failure goes
// through png_error or libpng itself and ends in the one clean-up branch.
Decoded decode_png(std::span<const std::uint8_t> data, bool keep) {
    PngReader reader;
    reader.data = data;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, &png_fail, &png_quiet);
    if (!png) return err(decode_failure("out of memory"));
    png_infop info = png_create_info_struct(png);
    // Set before the jump point so that the clean-up sees them.
    morla_utils::Arc<DecodedPixels> px;
    std::optional<Bytes> icc;
    // Changed after setjmp and read after the jump back; without volatile its value would be
    // indeterminate there.
    volatile bool too_large = false;
    if (setjmp(reader.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (too_large) return err(std::string(kTooLarge));
        return err(decode_failure(reader.message));
    }
    // Checked only now because png_error needs the jump point to be in place.
    if (!info) png_error(png, "out of memory");
    png_set_read_fn(png, &reader, &png_read_mem);
    // libpng's default cap of a million pixels a side is raised to the largest side PNG permits,
    // so that fits_limit decides instead.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    // Ancillary chunks (profiles, text) are held to a sane size.
    png_set_chunk_malloc_max(png, 64u * 1024 * 1024);
    png_read_info(png, info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, color = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &color, &interlace, nullptr, nullptr);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // A palette image or an opaque colour type gains an alpha channel when a tRNS chunk is
    // present; line up any change here with png_set_tRNS_to_alpha below.
    bool alpha = (color & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    // Palette images carry the colour bit, so they count as RGB and not as gray.
    const bool gray = (color & PNG_COLOR_MASK_COLOR) == 0;
    const bool wide = depth == 16;
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Scales the samples to the full range: a 2-bit value of 1 becomes 85, and 3 becomes 255.
    if (gray && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (wide) {
        // PNG stores 16-bit samples with the high byte first. On a little-endian machine the first
        // byte of the probe is 1, and the samples are swapped into native order.
        const std::uint16_t probe = 1;
        if (*reinterpret_cast<const std::uint8_t*>(&probe) == 1) png_set_swap(png);
    }
    // Seven passes for an Adam7 image, one otherwise. It has to be requested before
    // png_read_update_info.
    const int passes = png_set_interlace_handling(png);
    PixelLayout layout = gray ? (alpha ? PixelLayout::LumaA8 : PixelLayout::Luma8)
                              : (alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8);
    if (wide) {
        layout = gray ? (alpha ? PixelLayout::LumaA16 : PixelLayout::Luma16)
                      : (alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16);
    }
    const std::uint64_t bpp =
        std::uint64_t{pixel_layout_channels(layout)} * pixel_layout_sample_bytes(layout);
    if (!fits_limit(w, h, bpp)) {
        // The flag makes the clean-up branch return kTooLarge in place of the text passed to
        // png_error.
        too_large = true;
        png_error(png, "too large");
    }
    // Applies the requested transformations to `info`; only after this does png_get_rowbytes
    // report the size of the converted rows.
    png_read_update_info(png, info);
    // png_read_row writes as many bytes as libpng computes, so a mismatch with the layout chosen
    // above would overrun the buffer.
    if (png_get_rowbytes(png, info) != w * bpp) png_error(png, "unexpected row size");

    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profile_len = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profile_len) == PNG_INFO_iCCP &&
        profile_len > 0) {
        // Copied because the profile belongs to libpng and goes away with the read struct.
        icc = Bytes(std::vector<std::uint8_t>(profile, profile + profile_len));
    }

    px = new_pixels(w, h, layout, keep);
    // Row by row, pass by pass: a table of row pointers would cost eight
    // bytes a row, 4 GB for a one-pixel-wide image of 500 million rows.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < h; ++y) {
            // Later interlace passes fill in pixels of rows begun by earlier ones, so with `keep`
            // a row must get the same address in every pass: row 10 of a 100-pixel Rgba8 image is
            // at byte 4000. Without it all rows overwrite one buffer.
            png_read_row(png, px->samples.data() + (keep ? std::size_t{y} * w * bpp : 0), nullptr);
        }
    }
    // Reads on to the end chunk, so a file cut off after its last row still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!keep) drop_samples(*px);
    return DecodedFile{std::move(px), std::move(icc)};
}

// ---- JPEG ------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: libjpeg only knows the address of `mgr`, and the handlers cast
    // it back to JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    std::string message;
    bool limit = false;
    // The first warning about corrupt or missing image data.
    std::optional<std::string> damage;
    // Freed on every way out, the jump included.
    cmsHPROFILE in_profile = nullptr;
    cmsHPROFILE srgb = nullptr;
    cmsHTRANSFORM transform = nullptr;
    JOCTET* profile = nullptr;
};

// libjpeg requires error_exit not to return. The message is formatted while `cinfo` is still
// intact, before the jump leads to its destruction.
void jpeg_fail(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    char buf[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buf);
    e->message = buf;
    const int code = cinfo->err->msg_code;
    // Running into a memory cap or libjpeg's own dimension limit is reported as a file that is too
    // large, not as a corrupt one.
    e->limit = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE || code == JERR_IMAGE_TOO_BIG;
    std::longjmp(e->jump, 1);
}
// Warnings about the image data mean the decoder made up what it could not
// read; the other warnings (and trace messages) are not about the pixels.
void jpeg_warning(j_common_ptr cinfo, int level) {
    // libjpeg passes -1 for warnings and zero or more for trace messages.
    if (level >= 0) return;
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    const int code = cinfo->err->msg_code;
    const bool damaged = code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC ||
                         code == JWRN_HUFF_BAD_CODE || code == JWRN_NOT_SEQUENTIAL ||
                         code == JWRN_BOGUS_PROGRESSION || code == JWRN_EXTRANEOUS_DATA;
    if (!damaged || e->damage) return;
    char buf[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buf);
    e->damage = buf;
}

// Adobe writers store CMYK inverted (0 is full ink).
void cmyk_to_rgb(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool inverted,
                 cmsHTRANSFORM transform) {
    // The transform was created for the right ink direction already, so `inverted` matters only to
    // the formula below.
    if (transform) {
        cmsDoTransform(transform, in, out, static_cast<cmsUInt32Number>(n));
        return;
    }
    // After the flip, 255 means no ink, and each colour is scaled by what black lets through, with
    // rounding. Ink values C = 55 and K = 155 become 200 and 100, giving red (20000 + 127) / 255 =
    // 78.
    for (std::size_t i = 0; i < n; ++i) {
        unsigned c = in[4 * i], m = in[4 * i + 1], y = in[4 * i + 2], k = in[4 * i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[3 * i] = static_cast<std::uint8_t>((c * k + 127) / 255);
        out[3 * i + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[3 * i + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    }
}

// The override profile is used only for converting CMYK pixels; for gray and RGB files the file's
// own profile is returned. Corrupt data that libjpeg can patch over doesn't fail the decode but
// travels back as the damage text.
Decoded decode_jpeg(std::span<const std::uint8_t> data, const std::optional<Bytes>& override_icc, bool keep) {
    jpeg_decompress_struct cinfo{};
    JpegError jerr{};
    // Fills in all default handlers, so the two replacements have to be assigned after it.
    cinfo.err = jpeg_std_error(&jerr.mgr);
    jerr.mgr.error_exit = &jpeg_fail;
    jerr.mgr.emit_message = &jpeg_warning;
    morla_utils::Arc<DecodedPixels> px;
    std::vector<std::uint8_t> cmyk_row;
    std::optional<Bytes> icc;
    // Runs exactly once on each way out. The handles start as null, so it copes with a failure at
    // any stage, and the transform goes before the profiles it was built from.
    auto clean = [&] {
        if (jerr.transform) cmsDeleteTransform(jerr.transform);
        if (jerr.in_profile) cmsCloseProfile(jerr.in_profile);
        if (jerr.srgb) cmsCloseProfile(jerr.srgb);
        std::free(jerr.profile);
        jpeg_destroy_decompress(&cinfo);
    };
    if (setjmp(jerr.jump)) {
        clean();
        if (jerr.limit) return err(std::string(kTooLarge));
        return err(decode_failure(jerr.message));
    }
    jpeg_create_decompress(&cinfo);
    // Caps libjpeg's working memory too, such as the coefficients of a progressive file; exceeding
    // it arrives in jpeg_fail as one of the limit codes.
    cinfo.mem->max_memory_to_use = static_cast<long>(kRasterMemoryLimit);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    // ICC profiles sit in APP2 markers, which libjpeg discards unless asked to save them before
    // the header is read.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    unsigned int profile_len = 0;
    // Joins the profile's marker segments into one malloc'ed buffer. `jerr` owns it, so `clean`
    // frees it even if a later call jumps.
    if (jpeg_read_icc_profile(&cinfo, &jerr.profile, &profile_len) && profile_len > 0) {
        icc = Bytes(std::vector<std::uint8_t>(jerr.profile, jerr.profile + profile_len));
    }
    // YCCK counts as CMYK because libjpeg converts it to CMYK on output.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // jpeg_read_header sets a default here, so the choice must come after it and before
    // jpeg_start_decompress.
    cinfo.out_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_RGB;
    const PixelLayout layout = gray ? PixelLayout::Luma8 : PixelLayout::Rgb8;
    // CMYK needs a row of four samples beside the output.
    if (!fits_limit(cinfo.image_width, cinfo.image_height, cmyk ? 7 : gray ? 1 : 3)) {
        jerr.limit = true;
        clean();
        return err(std::string(kTooLarge));
    }
    jpeg_start_decompress(&cinfo);
    const std::uint32_t w = cinfo.output_width, h = cinfo.output_height;
    if (cmyk) {
        // The pixels become RGB; a CMYK profile (the override or the file's)
        // converts them, and is then no longer the pixels' profile.
        const std::optional<Bytes>& source = override_icc ? override_icc : icc;
        // An override that is present but empty still wins over the file's profile, and leads to
        // the plain formula.
        if (source && !source->empty()) {
            jerr.in_profile = cmsOpenProfileFromMem(source->as_slice().data(),
                                                    static_cast<cmsUInt32Number>(source->size()));
            // A profile for another colour space can't describe these samples; it is left unused
            // and the formula applies, while `clean` still closes it.
            if (jerr.in_profile && cmsGetColorSpace(jerr.in_profile) == cmsSigCmykData) {
                jerr.srgb = cmsCreate_sRGBProfile();
                jerr.transform = cmsCreateTransform(jerr.in_profile,
                                                    cinfo.saw_Adobe_marker ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                                    jerr.srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
            }
        }
        // `source` may refer to `icc`, so the reset has to wait until the transform exists.
        icc.reset();
        cmyk_row.resize(std::size_t{w} * 4);
    }
    px = new_pixels(w, h, layout, keep);
    const std::size_t stride = std::size_t{w} * px->bytes_per_pixel();
    while (cinfo.output_scanline < h) {
        // Worked out before the read, because jpeg_read_scanlines advances output_scanline; that
        // is also what ends the loop.
        std::uint8_t* out = px->samples.data() + (keep ? stride * cinfo.output_scanline : 0);
        // Gray and RGB rows decode straight into the output; CMYK rows need four bytes a pixel and
        // go through `cmyk_row` first.
        JSAMPROW row = cmyk ? cmyk_row.data() : out;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) cmyk_to_rgb(cmyk_row.data(), out, w, cinfo.saw_Adobe_marker, jerr.transform);
    }
    jpeg_finish_decompress(&cinfo);
    const bool dropped_icc = cmyk;
    clean();
    if (!keep) drop_samples(*px);
    return DecodedFile{std::move(px), std::move(icc), dropped_icc, std::move(jerr.damage)};
}

// ---- GIF -------------------------------------------------------------------------

struct GifMem {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
};

int gif_read(GifFileType* gif, GifByteType* out, int n) {
    auto* m = static_cast<GifMem*>(gif->UserData);
    if (n <= 0) return 0;
    // Hands out what is left when less than asked remains: with 100 bytes and `pos` at 96, a
    // request for 10 gets 4. giflib takes a short count as a read error.
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), m->data.size() - m->pos);
    // An empty file has no buffer to copy from.
    if (take == 0) return 0;
    std::memcpy(out, m->data.data() + m->pos, take);
    m->pos += take;
    return static_cast<int>(take);
}

std::string gif_reason(int code) {
    // giflib returns null for codes it doesn't know, which std::string must not be given.
    const char* s = GifErrorString(code);
    return s ? std::string(s) : std::string("unknown error");
}

// The first frame, drawn onto a transparent canvas of the screen's size.
Decoded decode_gif(std::span<const std::uint8_t> data, bool keep) {
    GifMem mem{data};
    int code = 0;
    GifFileType* gif = DGifOpen(&mem, &gif_read, &code);
    if (!gif) return err(decode_failure(gif_reason(code)));
    // Closes the file on every return below; it is created only once `gif` is known not to be
    // null.
    struct Closer {
        GifFileType* g;
        ~Closer() {
            int e = 0;
            DGifCloseFile(g, &e);
        }
    } closer{gif};
    const std::uint32_t sw = static_cast<std::uint32_t>(std::max(gif->SWidth, 0));
    const std::uint32_t sh = static_cast<std::uint32_t>(std::max(gif->SHeight, 0));
    if (!fits_limit(sw, sh, 4)) return err(std::string(kTooLarge));
    // Matches no colour index, so without a graphics control block no pixel counts as transparent.
    int transparent = -1;
    // Walks the records up to the first image, which always returns from the loop. Extensions
    // before it only matter for the transparent index.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return err(decode_failure(gif_reason(gif->Error)));
        if (type == TERMINATE_RECORD_TYPE) return err(decode_failure("no image frame"));
        if (type == EXTENSION_RECORD_TYPE) {
            int ext_code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &ext_code, &ext) == GIF_ERROR)
                return err(decode_failure(gif_reason(gif->Error)));
            // giflib puts the block's length in the first byte and its data after it; a graphics
            // control block needs four data bytes.
            if (ext_code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                DGifExtensionToGCB(ext[0], ext + 1, &gcb);
                transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks must be read until `ext` is null, or the next record type
            // would be taken from the middle of the extension.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return err(decode_failure(gif_reason(gif->Error)));
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return err(decode_failure(gif_reason(gif->Error)));
        const GifImageDesc& d = gif->Image;
        // A frame's own colour map takes precedence over the screen's.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (!map) return err(decode_failure("image has no color map"));
        // Five bytes a frame pixel are counted: one for its index and four for RGBA.
        if (d.Width <= 0 || d.Height <= 0 ||
            !fits_limit(static_cast<std::uint64_t>(d.Width), static_cast<std::uint64_t>(d.Height), 5))
            return err(d.Width <= 0 || d.Height <= 0 ? decode_failure("invalid frame size")
                                                     : std::string(kTooLarge));
        const std::size_t fw = static_cast<std::size_t>(d.Width), fh = static_cast<std::size_t>(d.Height);
        std::vector<GifByteType> indices(fw * fh);
        if (d.Interlace) {
            // Each pass fills every eighth, eighth, fourth or second row. With 10 rows the order
            // is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so each row is read once.
            static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (std::size_t y = kStart[pass]; y < fh; y += kStep[pass]) {
                    if (DGifGetLine(gif, indices.data() + y * fw, static_cast<int>(fw)) == GIF_ERROR)
                        return err(decode_failure(gif_reason(gif->Error)));
                }
            }
        } else {
            for (std::size_t y = 0; y < fh; ++y) {
                if (DGifGetLine(gif, indices.data() + y * fw, static_cast<int>(fw)) == GIF_ERROR)
                    return err(decode_failure(gif_reason(gif->Error)));
            }
        }
        // The indices were decoded all the same, so a damaged stream fails with or without `keep`;
        // only the canvas is skipped. The size reported is the screen's, not the frame's.
        if (!keep) {
            auto px = morla_utils::make_arc<DecodedPixels>();
            px->width = sw;
            px->height = sh;
            px->layout = PixelLayout::Rgba8;
            return DecodedFile{std::move(px), std::nullopt};
        }
        auto px = new_pixels(sw, sh, PixelLayout::Rgba8);
        for (std::size_t y = 0; y < fh; ++y) {
            const std::size_t cy = static_cast<std::size_t>(d.Top) + y;
            // A frame may reach past the screen; rows below it and, in the inner loop, columns to
            // its right are cut off.
            if (cy >= sh) break;
            for (std::size_t x = 0; x < fw; ++x) {
                const std::size_t cx = static_cast<std::size_t>(d.Left) + x;
                if (cx >= sw) break;
                const int i = indices[y * fw + x];
                // Skipped pixels, including indices beyond the colour map, keep the canvas's
                // initial transparent value.
                if (i == transparent || i >= map->ColorCount) continue;
                // On a screen 100 wide, row 2 and column 5 give (2 * 100 + 5) * 4 = byte 820.
                std::uint8_t* o = px->samples.data() + (cy * sw + cx) * 4;
                o[0] = map->Colors[i].Red;
                o[1] = map->Colors[i].Green;
                o[2] = map->Colors[i].Blue;
                o[3] = 255;
            }
        }
        return DecodedFile{std::move(px), std::nullopt};
    }
}

// ---- WebP ------------------------------------------------------------------------

std::string_view vp8_reason(VP8StatusCode code) {
    switch (code) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_INVALID_PARAM:
            return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "bitstream error";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "unsupported feature";
        case VP8_STATUS_SUSPENDED:
            return "suspended";
        case VP8_STATUS_USER_ABORT:
            return "aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "not enough data";
        default:
            return "unknown error";
    }
}

// The first frame (the only one of a still image).
Decoded decode_webp(std::span<const std::uint8_t> data, bool keep) {
    // Borrows the caller's bytes without copying, so `data` must outlive the demuxer and
    // everything read through it.
    WebPData whole{data.data(), data.size()};
    WebPDemuxer* demux = WebPDemux(&whole);
    if (!demux) return err(decode_failure("invalid WebP container"));
    struct Closer {
        WebPDemuxer* d;
        ~Closer() { WebPDemuxDelete(d); }
    } closer{demux};
    const std::uint32_t cw = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t ch = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
    if (!fits_limit(cw, ch, 4)) return err(std::string(kTooLarge));
    std::optional<Bytes> icc;
    WebPChunkIterator chunk;
    // Chunk numbers start at 1. The iterator has to be released after a successful lookup, so the
    // profile is copied first.
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        if (chunk.chunk.size > 0)
            icc = Bytes(std::vector<std::uint8_t>(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame)) return err(decode_failure("no image frame"));
    // These point into the caller's data, which is why they remain usable after the iterator is
    // released.
    const std::uint8_t* bits = frame.fragment.bytes;
    const std::size_t size = frame.fragment.size;
    WebPDemuxReleaseIterator(&frame);
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(bits, size, &features);
    if (status != VP8_STATUS_OK) return err(decode_failure(vp8_reason(status)));
    const bool alpha = features.has_alpha != 0;
    const std::uint64_t bpp = alpha ? 4 : 3;
    if (features.width <= 0 || features.height <= 0) return err(decode_failure("invalid image size"));
    if (!fits_limit(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height),
                    bpp))
        return err(std::string(kTooLarge));
    // Always full size, whatever `keep` says, because libwebp writes the whole image in one call;
    // the samples are dropped afterwards.
    auto px =
        new_pixels(static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height),
                   alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8);
    // WebP sides end at 16383 pixels, so the row size is at most 65,532 bytes and fits an int.
    const int stride = features.width * static_cast<int>(bpp);
    // libwebp checks the buffer size against the stride and height itself, and returns null on any
    // failure.
    const std::uint8_t* ok =
        alpha ? WebPDecodeRGBAInto(bits, size, px->samples.data(), px->samples.size(), stride)
              : WebPDecodeRGBInto(bits, size, px->samples.data(), px->samples.size(), stride);
    if (!ok) return err(decode_failure("bitstream error"));
    if (!keep) drop_samples(*px);
    return DecodedFile{std::move(px), std::move(icc)};
}

}  // namespace

// Only JPEG takes the override profile; for the other formats it has no effect.
Decoded decode_exchange(ExchangeFormat format, std::span<const std::uint8_t> data,
                        const std::optional<Bytes>& override_icc, bool keep) {
    switch (format) {
        case ExchangeFormat::Png:
            return decode_png(data, keep);
        case ExchangeFormat::Jpg:
            return decode_jpeg(data, override_icc, keep);
        case ExchangeFormat::Gif:
            return decode_gif(data, keep);
        case ExchangeFormat::Webp:
            return decode_webp(data, keep);
    }
    // Reached only by a value outside the enumerators handled above.
    return err(decode_failure("unknown format"));
}

}  // namespace morla_library::visualize::image
