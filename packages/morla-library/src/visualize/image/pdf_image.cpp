// PDF documents opened with qpdf, and their pages as images.
#include "morla_library/visualize/pdf_image.hpp"

#define POINTERHOLDER_TRANSITION 4
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::visualize::image {

PdfDocumentData::~PdfDocumentData() { delete static_cast<QPDF*>(pdf); }

const Bytes& PdfDocument::data() const noexcept { return p_->data; }
std::size_t PdfDocument::page_count() const noexcept { return p_->pages.size(); }
const PdfPageInfo& PdfDocument::page(std::size_t index) const {
    if (index >= p_->pages.size()) morla_utils::panic("PDF page index past the document's end");
    return p_->pages[index];
}
bool PdfDocument::has_optional_content() const noexcept { return p_->optional_content; }
void* PdfDocument::reader() const noexcept { return p_->pdf; }
std::unique_lock<std::mutex> PdfDocument::lock() const { return std::unique_lock<std::mutex>(p_->mutex); }

namespace {

using morla_utils::err;
using Opened = morla_utils::Result<PdfDocument, PdfLoadError>;

void read_box(QPDFObjectHandle box, double out[4]) {
    if (!box.isRectangle()) return;
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    out[0] = std::min(r.llx, r.urx);
    out[1] = std::min(r.lly, r.ury);
    out[2] = std::max(r.llx, r.urx);
    out[3] = std::max(r.lly, r.ury);
}

bool mentions_encryption(const std::string& message) {
    std::string lower(message);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find("encrypt") != std::string::npos;
}

}  // namespace

Opened pdf_document_open(Bytes data) {
    auto doc = morla_utils::make_arc<PdfDocumentData>();
    doc->data = data;
    doc->pdf = new QPDF();
    QPDF& q = *static_cast<QPDF*>(doc->pdf);
    q.setSuppressWarnings(true);
    // A damaged cross-reference table is rebuilt from the objects.
    q.setAttemptRecovery(true);
    const auto bytes = data.as_slice();
    try {
        q.processMemoryFile("image.pdf", reinterpret_cast<const char*>(bytes.data()), bytes.size(), "");
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password) return err(PdfLoadError::Encrypted);
        if (e.getErrorCode() == qpdf_e_unsupported && mentions_encryption(e.what()))
            return err(static_cast<PdfLoadError>(2));
        return err(PdfLoadError::Invalid);
    } catch (const std::exception&) {
        return err(PdfLoadError::Invalid);
    }
    try {
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
        doc->pages.reserve(pages.size());
        for (QPDFPageObjectHelper& page : pages) {
            PdfPageInfo info;
            read_box(page.getMediaBox(), info.media);
            read_box(page.getCropBox(), info.crop);
            QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
            if (rotate.isInteger()) {
                const long long r = rotate.getIntValue() % 360;
                info.rotate = static_cast<int>(r < 0 ? r + 360 : r);
            }
            doc->pages.push_back(info);
        }
        doc->optional_content = q.getRoot().hasKey("/OCProperties");
    } catch (const std::exception&) {
        return err(PdfLoadError::Invalid);
    }
    return PdfDocument(std::move(doc));
}

Opened PdfDocument::load(Bytes data) {
    morla_timing::TimingScope scope("load pdf document");
    static platform_memo::Memo<Opened>& memo = *new platform_memo::Memo<Opened>("load pdf document");
    return memo.call(data.content_hash(), [&] { return pdf_document_open(data); });
}

void pdf_page_size(const PdfPageInfo& page, float& width, float& height) noexcept {
    const double w =
        std::max(0.0, std::min(page.media[2], page.crop[2]) - std::max(page.media[0], page.crop[0]));
    const double h =
        std::max(0.0, std::min(page.media[3], page.crop[3]) - std::max(page.media[1], page.crop[1]));
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    constexpr float kTiny = 1.0f / 4096.0f;
    if (!(std::fabs(fw) > kTiny) || !(std::fabs(fh) > kTiny)) {
        width = 595.2756f;
        height = 841.8898f;
    } else {
        width = std::max(fw, 1.0f);
        height = std::max(fh, 1.0f);
    }
    if (page.rotate == 90 || page.rotate == 270) std::swap(width, height);
}

morla_utils::Hash128 PdfImage::identity() const {
    morla_utils::Hasher h;
    h.write_hash(p_->document.hash());
    h.write_usize(p_->page);
    return h.finish128();
}

std::optional<PdfImage> PdfImage::create(const PdfDocument& document, std::size_t page) {
    if (page >= document.page_count()) return std::nullopt;
    static platform_memo::Memo<PdfImage>& memo = *new platform_memo::Memo<PdfImage>("PdfImage::new");
    morla_utils::Hasher h;
    h.write_hash(document.hash());
    h.write_usize(page);
    return memo.call(h.finish128(), [&] {
        auto data = morla_utils::make_arc<PdfImageData>(document);
        data->page = page;
        pdf_page_size(document.page(page), data->width, data->height);
        return PdfImage(std::move(data));
    });
}

}  // namespace morla_library::visualize::image
