// JPEG files are outside input: any bytes give an image or an error, and
// an image that is made can be drawn and written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform_pdf/document.hpp"

using namespace platform_pdf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image =
        Image::from_jpeg(make_blob(std::string(reinterpret_cast<const char*>(data), size)), {}, false);
    if (image.is_err()) return 0;
    Document doc;
    auto page = doc.start_page(PageSettings{});
    page.draw_image(image.value(), 100, 100);
    doc.finish_page(std::move(page));
    (void)doc.finish();
    return 0;
}
