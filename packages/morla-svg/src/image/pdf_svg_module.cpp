// The PDF-to-SVG module: poppler draws the page onto cairo's SVG surface.
// Fonts the document does not embed are resolved by poppler's own
// substitutes; cairo writes every glyph as an outline, so the SVG needs
// nothing else.
#include "pdf_svg_module.hpp"

#include <chrono>
#include <string>

#include <cairo-svg.h>
#include <cairo.h>
#include <poppler.h>

namespace {

struct Writer {
    MorlaPdfSvgSink out;
    void* closure;
    size_t written = 0;
    size_t max_bytes;
    bool over = false;
};

cairo_status_t write_svg(void* p, const unsigned char* data, unsigned int length) {
    auto* w = static_cast<Writer*>(p);
    if (w->over || length > w->max_bytes - w->written) {
        w->over = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    w->written += length;
    w->out(w->closure, reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void fail(MorlaPdfSvgSink error, void* closure, const std::string& text) {
    error(closure, text.data(), text.size());
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int morla_pdf_svg_module_version(void) {
    return MORLA_PDF_SVG_MODULE_VERSION;
}

__attribute__((visibility("default"))) int morla_pdf_svg_page(const uint8_t* data, size_t size,
                                                              int page_index, size_t max_bytes,
                                                              double max_seconds, MorlaPdfSvgSink out,
                                                              MorlaPdfSvgSink error, void* closure) {
    GBytes* bytes = g_bytes_new_static(data, size);
    GError* gerror = nullptr;
    PopplerDocument* doc = poppler_document_new_from_bytes(bytes, nullptr, &gerror);
    g_bytes_unref(bytes);
    if (!doc) {
        fail(error, closure,
             std::string("the PDF could not be opened") +
                 (gerror && gerror->message ? std::string(" (") + gerror->message + ")" : ""));
        if (gerror) g_error_free(gerror);
        return 0;
    }
    // Asked only within the count: out of range, poppler complains on stderr.
    PopplerPage* page = page_index >= 0 && page_index < poppler_document_get_n_pages(doc)
                            ? poppler_document_get_page(doc, page_index)
                            : nullptr;
    if (!page) {
        g_object_unref(doc);
        fail(error, closure, "the PDF has no page " + std::to_string(page_index + 1));
        return 0;
    }
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    Writer writer{out, closure, 0, max_bytes};
    cairo_surface_t* svg = cairo_svg_surface_create_for_stream(&write_svg, &writer, width, height);
    cairo_svg_surface_set_document_unit(svg, CAIRO_SVG_UNIT_PT);
    // poppler cannot be stopped while it draws; a page that took too long
    // is refused once drawn, and cairo writes nothing before it finishes.
    const auto start = std::chrono::steady_clock::now();
    cairo_t* cr = cairo_create(svg);
    poppler_page_render_for_printing(page, cr);
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    const bool expired =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > max_seconds;
    if (expired) writer.max_bytes = 0;  // nothing of it is handed on
    cairo_surface_finish(svg);
    const cairo_status_t written = cairo_surface_status(svg);
    cairo_surface_destroy(svg);
    g_object_unref(page);
    g_object_unref(doc);
    if (expired) {
        fail(error, closure, "the page took too long to draw");
        return 0;
    }
    if (writer.over) {
        fail(error, closure, "the page's drawing is larger than " + std::to_string(max_bytes >> 20) + " MiB");
        return 0;
    }
    if (drawn != CAIRO_STATUS_SUCCESS || written != CAIRO_STATUS_SUCCESS) {
        fail(error, closure,
             std::string("the page could not be drawn (") +
                 cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : written) + ")");
        return 0;
    }
    return 1;
}
}
