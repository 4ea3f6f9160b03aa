// PNG writing through libpng, into memory.
#include "platform_pdf/png.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <png.h>

namespace platform_pdf::png {

namespace {

// libpng's callbacks reach this through both the error pointer and the I/O pointer, so it must
// outlive the png_struct.
struct PngWriter {
    std::vector<uint8_t> out;
    std::jmp_buf jump;
    std::string message;
};

// libpng requires that its error handler never return. The message is copied first, as its text
// may not outlive the jump.
void png_fail(png_structp png, png_const_charp msg) {
    auto* w = static_cast<PngWriter*>(png_get_error_ptr(png));
    w->message = msg ? msg : "unknown error";
    std::longjmp(w->jump, 1);
}
void png_quiet(png_structp, png_const_charp) {}

void png_write_mem(png_structp png, png_bytep data, png_size_t n) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    w->out.insert(w->out.end(), data, data + n);
}
// The bytes are already in the vector, so there is nothing to flush.
void png_flush_mem(png_structp) {}

}  // namespace

morla_utils::Result<std::vector<uint8_t>, std::string> encode_rgba(const uint8_t* pixels, std::size_t stride,
                                                                   uint32_t have_w, uint32_t have_h,
                                                                   uint32_t width, uint32_t height,
                                                                   PixelOrder order) {
    PngWriter writer;
    // A first guess of a quarter byte a pixel, a sixteenth of the raw size; the vector grows if
    // that is too little.
    writer.out.reserve(std::size_t{height} * width / 4 + 1024);
    // Set before the jump point so that the clean-up sees them.
    std::vector<uint8_t> row(std::size_t{width} * 4, 0xff);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, &png_fail, &png_quiet);
    if (!png) return morla_utils::err(std::string("out of memory"));
    png_infop info = png_create_info_struct(png);
    if (setjmp(writer.jump)) {
        png_destroy_write_struct(&png, &info);
        return morla_utils::err(std::move(writer.message));
    }
    // Raised only now that the jump point is set, so that the clean-up above frees `png`.
    if (!info) png_error(png, "out of memory");
    png_set_write_fn(png, &writer, &png_write_mem, &png_flush_mem);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The fastest level and no row filters: speed is taken over a smaller file.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    if (order == PixelOrder::Bgra) png_set_bgr(png);
    const uint32_t rows = std::min(have_h, height);
    const std::size_t copied = std::size_t{std::min(have_w, width)} * 4;
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* line = pixels + y * stride;
        // A source row that is wide enough is written in place, its extra pixels ignored. A
        // narrower one is copied over the left of `row`, whose right stays opaque white: with 3 of
        // 5 pixels, 12 bytes are copied and 8 stay 0xff.
        if (have_w < width) {
            std::memcpy(row.data(), line, copied);
            line = row.data();
        }
        png_write_row(png, const_cast<png_bytep>(line));
    }
    // `row` may still hold the last copied pixels, so it is made white again before it stands for
    // the missing rows.
    if (rows < height) std::fill(row.begin(), row.end(), 0xff);
    for (uint32_t y = rows; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::move(writer.out);
}

}  // namespace platform_pdf::png
