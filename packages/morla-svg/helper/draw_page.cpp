// Fonts the document does not embed are resolved by poppler's own
// substitutes; cairo writes every glyph as an outline, so the SVG needs
// nothing else.
#include "draw_page.hpp"

#include <cairo-svg.h>
#include <cairo.h>
#include <poppler.h>

namespace morla_svg::pdf_svg {

namespace {

// Opens a PDF held in memory, picks one page and has poppler draw it through cairo, whose SVG
// output arrives in pieces at write_svg. That callback counts the bytes in a Writer on draw_page's
// stack and hands them to the caller's sink while they fit under the cap. Pieces already sent are
// not taken back, so the caller must discard its output when draw_page returns false.
struct Writer {
    Sink out;
    void* closure;
    size_t written = 0;
    size_t max_bytes;
    bool over = false;
};

cairo_status_t write_svg(void* p, const unsigned char* data, unsigned int length) {
    auto* w = static_cast<Writer*>(p);
    // written never passes max_bytes, so the subtraction cannot wrap: with a cap of 100 and 80
    // written, a piece of 30 is refused because 30 > 20. over stays set, so a smaller piece cannot
    // follow the gap.
    if (w->over || length > w->max_bytes - w->written) {
        w->over = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    w->written += length;
    w->out(w->closure, reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool draw_page(std::span<const std::uint8_t> pdf, int page_index, std::size_t max_bytes, Sink out,
               void* closure, std::string& error) {
    // Not copied: the document reads straight from pdf, so it is released before draw_page
    // returns.
    GBytes* bytes = g_bytes_new_static(pdf.data(), pdf.size());
    GError* gerror = nullptr;
    PopplerDocument* doc = poppler_document_new_from_bytes(bytes, nullptr, &gerror);
    g_bytes_unref(bytes);
    if (!doc) {
        error = std::string("the PDF could not be opened") +
                (gerror && gerror->message ? std::string(" (") + gerror->message + ")" : "");
        if (gerror) g_error_free(gerror);
        return false;
    }
    // Asked only within the count: out of range, poppler complains on stderr.
    PopplerPage* page = page_index >= 0 && page_index < poppler_document_get_n_pages(doc)
                            ? poppler_document_get_page(doc, page_index)
                            : nullptr;
    if (!page) {
        g_object_unref(doc);
        error = "the PDF has no page " + std::to_string(page_index + 1);
        return false;
    }
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    Writer writer{out, closure, 0, max_bytes};
    cairo_surface_t* svg = cairo_svg_surface_create_for_stream(&write_svg, &writer, width, height);
    cairo_svg_surface_set_document_unit(svg, CAIRO_SVG_UNIT_PT);
    cairo_t* cr = cairo_create(svg);
    poppler_page_render_for_printing(page, cr);
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing makes cairo write out what it still holds through write_svg, so the surface's
    // status is read only afterwards.
    cairo_surface_finish(svg);
    const cairo_status_t written = cairo_surface_status(svg);
    cairo_surface_destroy(svg);
    g_object_unref(page);
    g_object_unref(doc);
    // Checked first, since the refused write also reaches cairo as a write error, which would hide
    // the real reason.
    if (writer.over) {
        error = "the page's drawing is larger than " + std::to_string(max_bytes >> 20) + " MiB";
        return false;
    }
    if (drawn != CAIRO_STATUS_SUCCESS || written != CAIRO_STATUS_SUCCESS) {
        error = std::string("the page could not be drawn (") +
                cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : written) + ")";
        return false;
    }
    return true;
}

}  // namespace morla_svg::pdf_svg
