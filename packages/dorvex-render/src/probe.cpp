#include "dorvex_render/probe.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string_view>

namespace dorvex_render {

namespace reader = platform_pdf::reader;
using morla_utils::err;

namespace {

// A password no user sets: a file that needs any password, the empty one
// included, fails to open with it.
const std::string kProbePassword =
    "\x01"
    "dorvex: wrong-key-marker"
    "\x01";

constexpr float kEmptySide = 1.0f / 4096.0f;
constexpr float kA4Width = 595.2756f;
constexpr float kA4Height = 841.8898f;
constexpr uint32_t kMaxSide = 65535;
// One preview's pixmap is 4 bytes a pixel: at most 256 MiB.
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

double overlap(double a0, double a1, double b0, double b1) {
    const double length = std::min(a1, b1) - std::max(a0, b0);
    // A box with a NaN or infinite corner shows nothing.
    return std::isfinite(length) && length > 0 ? length : 0;
}

bool has_end_marker(std::span<const uint8_t> bytes) {
    const std::size_t tail = std::min<std::size_t>(bytes.size(), 1024);
    const std::string_view last(reinterpret_cast<const char*>(bytes.data() + bytes.size() - tail), tail);
    return last.find("%%EOF") != std::string_view::npos;
}

}  // namespace

PageSize page_size(const reader::PageInfo& page) {
    const double width = overlap(page.media[0], page.media[2], page.crop[0], page.crop[2]);
    const double height = overlap(page.media[1], page.media[3], page.crop[1], page.crop[3]);
    float w = kA4Width;
    float h = kA4Height;
    if (static_cast<float>(width) > kEmptySide && static_cast<float>(height) > kEmptySide) {
        w = static_cast<float>(std::max(width, 1.0));
        h = static_cast<float>(std::max(height, 1.0));
    }
    if (page.rotate == 90 || page.rotate == 270) std::swap(w, h);
    return {w, h};
}

morla_utils::Result<std::vector<PageSize>, ProbeError> probe_pdf(
    const morla_utils::Arc<platform_pdf::Blob>& bytes) {
    const std::span<const uint8_t> data = bytes->bytes();
    if (!has_end_marker(data)) return err(ProbeError::Damaged);
    // A sound file opens without recovery; only one that fails so goes
    // through the slower recovering open.
    reader::OpenOptions options{kProbePassword, false};
    reader::Opened opened = reader::open(data.data(), data.size(), options);
    if (opened.status == reader::OpenStatus::Encrypted) return err(ProbeError::Protected);
    if (opened.status == reader::OpenStatus::Unavailable) return err(ProbeError::Unavailable);
    if (opened.status != reader::OpenStatus::Ok) {
        options.recover = true;
        opened = reader::open(data.data(), data.size(), options);
        if (opened.status != reader::OpenStatus::Ok) return err(ProbeError::Damaged);
    }
    // The reader's own word, not a scan of the bytes for "/Encrypt": a
    // page may show that text.
    if (opened.encrypted) return err(ProbeError::Protected);
    if (opened.pages.empty()) return err(ProbeError::Damaged);
    std::vector<PageSize> sizes;
    sizes.reserve(opened.pages.size());
    for (const reader::PageInfo& page : opened.pages) sizes.push_back(page_size(page));
    return sizes;
}

struct PreviewPdf::Opened {
    std::once_flag once;
    bool rendered = false;  // a render's own file
    bool readable = false;
    std::size_t count = 0;
    // A file from outside: every page's boxes, from the reader. A render's
    // own: each page's read from the renderer when first asked for (all at
    // the opening took a 781-page file's first preview 5 to 8 ms), `known`
    // saying which are: 0 not yet, 1 read, 2 unreadable.
    std::mutex boxes;
    std::vector<reader::PageInfo> pages;
    std::vector<std::uint8_t> known;
    std::shared_ptr<platform_pdf::preview::Document> document;
};

PreviewPdf::PreviewPdf(morla_utils::Arc<platform_pdf::Blob> bytes)
    : bytes_(std::move(bytes)), opened_(std::make_shared<Opened>()) {}

PreviewPdf PreviewPdf::of_render(morla_utils::Arc<platform_pdf::Blob> bytes) {
    PreviewPdf pdf(std::move(bytes));
    pdf.opened_->rendered = true;
    return pdf;
}

const PreviewPdf::Opened& PreviewPdf::opened() const {
    std::call_once(opened_->once, [this] {
        const std::span<const uint8_t> data = bytes_->bytes();
        if (opened_->rendered) {
            // Ours, so readable; without the renderer it cannot be drawn.
            opened_->readable = true;
            opened_->document = platform_pdf::preview::open_own(data.data(), data.size());
            if (!opened_->document) return;
            opened_->count = platform_pdf::preview::page_count(*opened_->document);
            opened_->pages.resize(opened_->count);
            opened_->known.assign(opened_->count, 0);
            return;
        }
        reader::Opened read = reader::open(data.data(), data.size());
        if (read.status != reader::OpenStatus::Ok) return;
        opened_->readable = true;
        opened_->pages = std::move(read.pages);
        opened_->count = opened_->pages.size();
        opened_->document = platform_pdf::preview::open(data.data(), data.size());
    });
    return *opened_;
}

std::size_t PreviewPdf::page_count() const { return opened().count; }

std::optional<reader::PageInfo> PreviewPdf::page(std::size_t index) const {
    const Opened& o = opened();
    if (index >= o.count) return std::nullopt;
    if (!o.rendered) return o.pages[index];
    std::lock_guard<std::mutex> lock(opened_->boxes);
    if (opened_->known[index] == 0) {
        const std::optional<reader::PageInfo> box = platform_pdf::preview::page(*o.document, index);
        if (box) opened_->pages[index] = *box;
        opened_->known[index] = box ? 1 : 2;
    }
    if (opened_->known[index] == 2) return std::nullopt;
    return opened_->pages[index];
}

std::vector<reader::PageInfo> PreviewPdf::pages() const {
    std::vector<reader::PageInfo> out;
    out.reserve(page_count());
    for (std::size_t i = 0; i < page_count(); ++i) {
        std::optional<reader::PageInfo> box = page(i);
        if (!box) return {};
        out.push_back(*box);
    }
    return out;
}

platform_pdf::preview::Document* PreviewPdf::document() const { return opened().document.get(); }

namespace {

// "the PDF can't be read" or "rendered": the file's fault, or this
// installation's when a module could not be loaded (its reason follows).
std::string cannot(const char* what, const std::string& module_reason) {
    std::string out = std::string("the PDF can't be ") + what;
    if (!module_reason.empty()) out += " (" + module_reason + ")";
    return out;
}

std::string cannot_read() { return cannot("read", reader::unavailable_reason()); }
std::string cannot_render() { return cannot("rendered", platform_pdf::preview::unavailable_reason()); }

}  // namespace

morla_utils::Result<PreviewPdf, std::string> open_preview_pdf(morla_utils::Arc<platform_pdf::Blob> bytes) {
    PreviewPdf pdf(std::move(bytes));
    if (!pdf.opened().readable) return err(cannot_read());
    if (!pdf.document()) return err(cannot_render());
    return pdf;
}

morla_utils::Result<std::vector<uint8_t>, std::string> rasterise_pdf_page(const PreviewPdf& pdf,
                                                                          uint32_t index, uint32_t width) {
    if (!pdf.opened().readable) return err(cannot_read());
    platform_pdf::preview::Document* document = pdf.document();
    if (!document) return err(cannot_render());
    if (index >= pdf.page_count()) {
        return err("page " + std::to_string(uint64_t{index} + 1) + " of " + std::to_string(pdf.page_count()) +
                   " doesn't exist");
    }
    const std::optional<reader::PageInfo> box = pdf.page(index);
    if (!box) return err(cannot_render());
    const PageSize size = page_size(*box);
    if (width < 1 || width > kMaxSide || !(size.width > 0) || !(size.height > 0))
        return err("can't paint " + std::to_string(width) + " px wide");
    const float scale = static_cast<float>(width) / static_cast<float>(size.width);
    const float rounded = std::max(std::round(static_cast<float>(size.height) * scale), 1.0f);
    const uint32_t height =
        rounded >= 4294967296.0f ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(rounded);
    if (height > kMaxSide || uint64_t{width} * height > kMaxPixels)
        return err("page too tall at " + std::to_string(width) + " px wide");
    auto png = platform_pdf::preview::render_png(*document, index, scale, width, height);
    if (png.is_err()) return err("PNG encoding failed: " + png.error());
    return std::move(png).value();
}

}  // namespace dorvex_render
