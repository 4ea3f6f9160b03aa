// The poppler side of the previews.
#include "platform_pdf/preview.hpp"

#include <algorithm>
#include <climits>
#include <mutex>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "platform_pdf/png.hpp"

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
        return png::encode_rgba(nullptr, 0, 0, 0, width, height, png::PixelOrder::Bgra);
    return png::encode_rgba(reinterpret_cast<const uint8_t*>(image.const_data()),
                            static_cast<std::size_t>(image.bytes_per_row()),
                            static_cast<uint32_t>(image.width()), static_cast<uint32_t>(image.height()),
                            width, height, png::PixelOrder::Bgra);
}

}  // namespace platform_pdf::preview
