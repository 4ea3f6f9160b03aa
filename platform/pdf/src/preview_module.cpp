// The previews' module: pages of finished PDFs drawn by poppler. Built as a
// module of its own (see preview_module.hpp).
#include "preview_module.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

namespace {

// Poppler reports every problem of a page on stderr; the page renders anyway.
void quiet(const std::string&, void*) {}

void silence_poppler() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(&quiet, nullptr); });
}

// Poppler makes its global parameters (encodings, Unicode maps, font
// tables) when a first document opens and drops them when the last one
// closes: each render's first preview, the render before it closed, paid
// three quarters of its file's opening for them. One small document kept
// open for the process keeps them made; it is never freed, as at exit
// poppler's own statics may already be gone.
// The kept document, in memory that a leak checker reads (a local static
// that nothing reads may be compiled away, and the document then looks
// lost).
poppler::document* volatile g_kept_document = nullptr;

void keep_global_parameters() {
    static const bool kept = [] {
        std::string pdf = "%PDF-1.4\n";
        const std::string objects[] = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] >>",
        };
        std::string xref = "xref\n0 4\n0000000000 65535 f \n";
        for (std::size_t i = 0; i < std::size(objects); ++i) {
            char entry[24];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
            xref += entry;
            pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const std::size_t at = pdf.size();
        pdf += xref + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        // Poppler reads the bytes in place: they stay with the document.
        static const std::string bytes = std::move(pdf);
        g_kept_document = poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size()));
        return true;
    }();
    (void)kept;
}

void* open_document(const uint8_t* data, size_t size) {
    silence_poppler();
    keep_global_parameters();
    if (size > static_cast<size_t>(INT_MAX)) return nullptr;
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    if (!doc || doc->is_locked()) return nullptr;
    return doc.release();
}

void* render_page(poppler::document& doc, size_t index, double scale, uint32_t width, uint32_t height,
                  bool grey, PdfPreviewPixels* out) {
    if (index >= static_cast<size_t>(std::max(0, doc.pages()))) return nullptr;
    std::unique_ptr<poppler::page> page(doc.create_page(static_cast<int>(index)));
    if (!page) return nullptr;
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_paper_color(0xffffffff);
    // RGB rather than ARGB: the page is opaque, and its buffers (drawn, then
    // copied out by poppler) a quarter smaller take fewer page faults; grey
    // in one channel, its paper composited and its glyphs blended a third
    // as often.
    const poppler::image::format_enum format =
        grey ? poppler::image::format_gray8 : poppler::image::format_rgb24;
    renderer.set_image_format(format);
    const double dpi = 72.0 * scale;
    auto image = std::make_unique<poppler::image>(
        renderer.render_page(page.get(), dpi, dpi, 0, 0, static_cast<int>(width), static_cast<int>(height)));
    if (!image->is_valid() || image->format() != format) return nullptr;
    out->data = reinterpret_cast<const uint8_t*>(image->const_data());
    out->stride = static_cast<size_t>(image->bytes_per_row());
    out->width = static_cast<uint32_t>(image->width());
    out->height = static_cast<uint32_t>(image->height());
    return image.release();
}

bool page_box(poppler::document& doc, size_t index, PdfPreviewPageBox* out) {
    if (index >= static_cast<size_t>(std::max(0, doc.pages()))) return false;
    std::unique_ptr<poppler::page> page(doc.create_page(static_cast<int>(index)));
    if (!page) return false;
    // The page's own: its crop box already within its media box.
    const poppler::rectf media = page->page_rect(poppler::media_box);
    const poppler::rectf crop = page->page_rect(poppler::crop_box);
    const double m[4] = {media.left(), media.top(), media.right(), media.bottom()};
    const double c[4] = {crop.left(), crop.top(), crop.right(), crop.bottom()};
    std::copy(m, m + 4, out->media);
    std::copy(c, c + 4, out->crop);
    switch (page->orientation()) {
        case poppler::page::landscape:
            out->rotate = 90;
            break;
        case poppler::page::upside_down:
            out->rotate = 180;
            break;
        case poppler::page::seascape:
            out->rotate = 270;
            break;
        default:
            out->rotate = 0;
    }
    return true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int platform_pdf_preview_version(void) {
    return PDF_PREVIEW_MODULE_VERSION;
}

__attribute__((visibility("default"))) void* platform_pdf_preview_open(const uint8_t* data, size_t size) {
    try {
        return open_document(data, size);
    } catch (...) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) void* platform_pdf_preview_render(void* document, size_t index,
                                                                         double scale, uint32_t width,
                                                                         uint32_t height, int grey,
                                                                         PdfPreviewPixels* out) {
    *out = PdfPreviewPixels{nullptr, 0, 0, 0};
    try {
        return render_page(*static_cast<poppler::document*>(document), index, scale, width, height, grey != 0,
                           out);
    } catch (...) {
        *out = PdfPreviewPixels{nullptr, 0, 0, 0};
        return nullptr;
    }
}

__attribute__((visibility("default"))) size_t platform_pdf_preview_page_count(void* document) {
    return static_cast<size_t>(std::max(0, static_cast<poppler::document*>(document)->pages()));
}

__attribute__((visibility("default"))) int platform_pdf_preview_page_box(void* document, size_t index,
                                                                         PdfPreviewPageBox* out) {
    *out = PdfPreviewPageBox{{0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    try {
        return page_box(*static_cast<poppler::document*>(document), index, out) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) void platform_pdf_preview_release(void* image) {
    delete static_cast<poppler::image*>(image);
}

__attribute__((visibility("default"))) void platform_pdf_preview_close(void* document) {
    delete static_cast<poppler::document*>(document);
}
}
