// The poppler side of the previews.
#include "platform_pdf/preview.hpp"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <mutex>

#include <png.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

namespace platform_pdf::preview {

class Document {
public:
    std::unique_ptr<poppler::document> doc;
    std::mutex mutex;
};

namespace {

// Poppler reports every problem of a page on stderr; the page renders anyway.
void quiet(const std::string&, void*) {}

void silence_poppler() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(&quiet, nullptr); });
}

struct PngWriter {
    std::vector<uint8_t> out;
    std::jmp_buf jump;
    std::string message;
};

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
void png_flush_mem(png_structp) {}

// BGRA pixels (poppler's ARGB32 in memory), `have_w` × `have_h` of them
// at `stride` bytes a row, as a `width` × `height` RGBA PNG, white where
// they fall short; speed over size: level 1 and no row filters.
morla_utils::Result<std::vector<uint8_t>, std::string> encode_png(const uint8_t* pixels, std::size_t stride,
                                                                  uint32_t have_w, uint32_t have_h,
                                                                  uint32_t width, uint32_t height) {
    PngWriter writer;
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
    if (!info) png_error(png, "out of memory");
    png_set_write_fn(png, &writer, &png_write_mem, &png_flush_mem);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_set_bgr(png);
    const uint32_t rows = std::min(have_h, height);
    const std::size_t copied = std::size_t{std::min(have_w, width)} * 4;
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* line = pixels + y * stride;
        if (have_w < width) {
            std::memcpy(row.data(), line, copied);
            line = row.data();
        }
        png_write_row(png, const_cast<png_bytep>(line));
    }
    if (rows < height) std::fill(row.begin(), row.end(), 0xff);
    for (uint32_t y = rows; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::move(writer.out);
}

}  // namespace

std::shared_ptr<Document> open(const uint8_t* data, std::size_t size) {
    silence_poppler();
    if (size > static_cast<std::size_t>(INT_MAX)) return nullptr;
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    if (!doc || doc->is_locked()) return nullptr;
    auto out = std::make_shared<Document>();
    out->doc = std::move(doc);
    return out;
}

morla_utils::Result<std::vector<uint8_t>, std::string> render_png(Document& document, std::size_t index,
                                                                  double scale, uint32_t width,
                                                                  uint32_t height) {
    poppler::image image;
    {
        std::lock_guard<std::mutex> lock(document.mutex);
        std::unique_ptr<poppler::page> page;
        if (index < static_cast<std::size_t>(std::max(0, document.doc->pages())))
            page.reset(document.doc->create_page(static_cast<int>(index)));
        if (page) {
            poppler::page_renderer renderer;
            renderer.set_render_hints(poppler::page_renderer::antialiasing |
                                      poppler::page_renderer::text_antialiasing);
            renderer.set_paper_color(0xffffffff);
            renderer.set_image_format(poppler::image::format_argb32);
            const double dpi = 72.0 * scale;
            image = renderer.render_page(page.get(), dpi, dpi, 0, 0, static_cast<int>(width),
                                         static_cast<int>(height));
        }
    }
    // The renderer's image may be a pixel short of the asked size (or missing
    // for a page it cannot read): what it lacks stays white.
    if (!image.is_valid() || image.format() != poppler::image::format_argb32)
        return encode_png(nullptr, 0, 0, 0, width, height);
    return encode_png(reinterpret_cast<const uint8_t*>(image.const_data()),
                      static_cast<std::size_t>(image.bytes_per_row()), static_cast<uint32_t>(image.width()),
                      static_cast<uint32_t>(image.height()), width, height);
}

}  // namespace platform_pdf::preview
