// Added PDF files are outside input: any bytes give page sizes or a
// verdict, and a file the probe takes previews page by page. Opened as a
// render's own file, by the renderer alone, it gives its boxes or none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dorvex_render/probe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = platform_pdf::make_blob(std::string(reinterpret_cast<const char*>(data), size));
    auto sizes = dorvex_render::probe_pdf(bytes);
    if (sizes.is_err()) return 0;
    for (const auto& page : dorvex_render::PreviewPdf::of_render(bytes).pages())
        (void)dorvex_render::page_size(page);
    auto pdf = dorvex_render::open_preview_pdf(bytes);
    if (pdf.is_err()) return 0;
    // Small images: the renderer's own speed is not what is tested here.
    const uint32_t pages = static_cast<uint32_t>(std::min<size_t>(pdf.value().pages().size(), 4));
    for (uint32_t i = 0; i < pages; ++i) (void)dorvex_render::rasterise_pdf_page(pdf.value(), i, 40);
    return 0;
}
