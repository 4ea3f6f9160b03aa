// Previews drawn through the previews' module (preview_module.hpp), loaded
// at the first file opened; the PNG is written here.
#include "platform_pdf/preview.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>

#include <dlfcn.h>

#include "morla_utils/module.hpp"
#include "platform_pdf/png.hpp"
#include "preview_module.hpp"

namespace platform_pdf::preview {

namespace module {

namespace {

constexpr std::string_view kWhat = "previews";

std::optional<std::vector<std::string>>& chosen_folders() {
    static std::optional<std::vector<std::string>> folders;
    return folders;
}

// The loader words its errors for readers ("… cannot be read: …"); a
// preview is drawn.
std::string drawn(std::string error) {
    const std::string read = std::string(kWhat) + " cannot be read: ";
    if (error.compare(0, read.size(), read) == 0) error.replace(0, read.size(), "previews cannot be drawn: ");
    return error;
}

}  // namespace

Module load_from(const std::vector<std::string>& folders) {
    Module m;
    const morla_utils::module::Opened opened = morla_utils::module::open_first(folders, kFileName, kWhat);
    if (!opened.handle) {
        m.error = drawn(opened.error);
        return m;
    }
    void* lib = opened.handle;
    const auto version = reinterpret_cast<PdfPreviewVersionFn>(dlsym(lib, "platform_pdf_preview_version"));
    m.open = reinterpret_cast<PdfPreviewOpenFn>(dlsym(lib, "platform_pdf_preview_open"));
    m.render = reinterpret_cast<PdfPreviewRenderFn>(dlsym(lib, "platform_pdf_preview_render"));
    m.page_count = reinterpret_cast<PdfPreviewPageCountFn>(dlsym(lib, "platform_pdf_preview_page_count"));
    m.page_box = reinterpret_cast<PdfPreviewPageBoxFn>(dlsym(lib, "platform_pdf_preview_page_box"));
    m.release = reinterpret_cast<PdfPreviewReleaseFn>(dlsym(lib, "platform_pdf_preview_release"));
    m.close = reinterpret_cast<PdfPreviewCloseFn>(dlsym(lib, "platform_pdf_preview_close"));
    if (!version || version() != PDF_PREVIEW_MODULE_VERSION || !m.open || !m.render || !m.page_count ||
        !m.page_box || !m.release || !m.close) {
        dlclose(lib);
        m = Module{};
        m.error = drawn(morla_utils::module::other_version(kWhat, opened.path));
    }
    return m;
}

void use_folders(std::vector<std::string> folders) { chosen_folders() = std::move(folders); }

const Module& get() {
    // Never a folder named by the environment or a document: only our own.
    static const Module loaded = load_from(chosen_folders().value_or(
        std::vector<std::string>{morla_utils::module::executable_folder(), DORVEX_MODULE_DIR}));
    return loaded;
}

}  // namespace module

class Document {
public:
    explicit Document(void* handle) : handle(handle) {}
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() { module::get().close(handle); }

    void* const handle;
    std::mutex mutex;
};

const std::string& unavailable_reason() { return module::get().error; }

std::shared_ptr<Document> open(const uint8_t* data, std::size_t size) {
    const module::Module& m = module::get();
    if (!m.open) return nullptr;
    void* handle = m.open(data, size);
    if (!handle) return nullptr;
    return std::make_shared<Document>(handle);
}

std::size_t page_count(Document& document) {
    std::lock_guard<std::mutex> lock(document.mutex);
    return module::get().page_count(document.handle);
}

std::optional<reader::PageInfo> page(Document& document, std::size_t index) {
    std::lock_guard<std::mutex> lock(document.mutex);
    PdfPreviewPageBox box;
    if (!module::get().page_box(document.handle, index, &box)) return std::nullopt;
    reader::PageInfo out;
    std::copy(box.media, box.media + 4, out.media);
    std::copy(box.crop, box.crop + 4, out.crop);
    out.rotate = box.rotate;
    return out;
}

namespace {

// A drawn page, released by the module that made it.
struct Image {
    void* handle = nullptr;
    PdfPreviewPixels pixels{};
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() {
        if (handle) module::get().release(handle);
    }
};

}  // namespace

morla_utils::Result<std::vector<uint8_t>, std::string> render_png(Document& document, std::size_t index,
                                                                  double scale, uint32_t width,
                                                                  uint32_t height) {
    Image image;
    {
        std::lock_guard<std::mutex> lock(document.mutex);
        image.handle = module::get().render(document.handle, index, scale, width, height, &image.pixels);
    }
    // The renderer's image may be a pixel short of the asked size (or missing
    // for a page it cannot read): what it lacks stays white.
    if (!image.handle || !image.pixels.data)
        return png::encode_rgba(nullptr, 0, 0, 0, width, height, png::PixelOrder::Rgb);
    return png::encode_rgba(image.pixels.data, image.pixels.stride, image.pixels.width, image.pixels.height,
                            width, height, png::PixelOrder::Rgb);
}

}  // namespace platform_pdf::preview
