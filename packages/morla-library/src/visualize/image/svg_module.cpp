// The SVG renderer's module: librsvg parses the checked text and draws it
// on a cairo PDF surface. Built as a module of its own (see svg_module.hpp).
#include "visualize/image/svg_module.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <cairo-pdf.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>

namespace {

struct GErrorFree {
    void operator()(GError* e) const noexcept {
        if (e) g_error_free(e);
    }
};

void send(MorlaSvgSink sink, void* closure, const char* text) { sink(closure, text, std::strlen(text)); }

// librsvg sets text with the default font map of the rendering thread, which
// pango makes on first use and keeps with its fontconfig patterns until the
// thread ends or the map is dropped. The export renders on the main thread,
// so the map made for us there is dropped at exit; what the libraries keep
// for good (fontconfig's configuration) is theirs and is named in the leak
// checker's suppressions (cmake/lsan.supp). The function is looked up from
// here, where the lookup sees the pango that librsvg loaded with this
// module: we link no pango of our own.
void drop_font_map_at_exit() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            using SetDefault = void (*)(void*);
            if (auto set_default =
                    reinterpret_cast<SetDefault>(dlsym(RTLD_DEFAULT, "pango_cairo_font_map_set_default")))
                set_default(nullptr);
        });
    });
}

struct Stream {
    MorlaSvgSink sink;
    void* closure;
};

cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
    auto* s = static_cast<Stream*>(closure);
    s->sink(s->closure, reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int morla_svg_module_version(void) { return MORLA_SVG_MODULE_VERSION; }

__attribute__((visibility("default"))) void* morla_svg_open(const char* text, size_t size, double* width,
                                                            double* height, MorlaSvgSink error,
                                                            void* closure) {
    GError* raw_error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text), size, &raw_error);
    const std::unique_ptr<GError, GErrorFree> failure(raw_error);
    if (!handle) {
        send(error, closure, failure && failure->message ? failure->message : "unknown error");
        return nullptr;
    }
    rsvg_handle_set_dpi(handle, 96.0);
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        gboolean has_w = FALSE, has_h = FALSE, has_vb = FALSE;
        RsvgLength lw, lh;
        RsvgRectangle vb;
        rsvg_handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_vb, &vb);
        // Relative sizes without a view box: the renderer's default.
        w = has_vb ? vb.width : 100.0;
        h = has_vb ? vb.height : 100.0;
    }
    *width = w;
    *height = h;
    return handle;
}

__attribute__((visibility("default"))) void morla_svg_render_pdf(void* document, double width, double height,
                                                                 MorlaSvgSink out, void* closure) {
    drop_font_map_at_exit();
    Stream stream{out, closure};
    const double wpt = width * 0.75, hpt = height * 0.75;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(&append_to, &stream, wpt, hpt);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 0.75, 0.75);
    const RsvgRectangle viewport{0, 0, width, height};
    GError* raw_error = nullptr;
    rsvg_handle_render_document(static_cast<RsvgHandle*>(document), cr, &viewport, &raw_error);
    const std::unique_ptr<GError, GErrorFree> error(raw_error);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

__attribute__((visibility("default"))) void morla_svg_close(void* document) {
    if (document) g_object_unref(static_cast<RsvgHandle*>(document));
}
}
