// PDF documents opened with qpdf, and their pages as images.
#include "morla_library/visualize/pdf_image.hpp"

#include <algorithm>
#include <cmath>

#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::visualize::image {

// Opens PDF documents through the platform reader and exposes single pages as images with a size
// in points. PdfDocument::load memoises by content, and PdfImage::create memoises by document and
// page, so repeated use of a page shares one object. A page image is built from its document and
// takes its size from the page's boxes and rotation.
const Bytes& PdfDocument::data() const noexcept { return p_->data; }
std::size_t PdfDocument::page_count() const noexcept { return p_->opened.pages.size(); }
const PdfPageInfo& PdfDocument::page(std::size_t index) const {
    // An index out of range is a caller's mistake and panics; PdfImage::create compares with
    // page_count() first.
    if (index >= p_->opened.pages.size()) morla_utils::panic("PDF page index past the document's end");
    return p_->opened.pages[index];
}
bool PdfDocument::has_optional_content() const noexcept { return p_->opened.optional_content; }
const platform_pdf::reader::Opened& PdfDocument::opened() const noexcept { return p_->opened; }

namespace {

using morla_utils::err;
using Opened = morla_utils::Result<PdfDocument, PdfLoadError>;

}  // namespace

Opened pdf_document_open(Bytes data) {
    auto doc = morla_utils::make_arc<PdfDocumentData>();
    // The bytes move into the document before they are opened, so the slice handed to the reader
    // points into storage the document owns.
    doc->data = std::move(data);
    const auto bytes = doc->data.as_slice();
    doc->opened = platform_pdf::reader::open(bytes.data(), bytes.size());
    switch (doc->opened.status) {
        case platform_pdf::reader::OpenStatus::Ok:
            return PdfDocument(std::move(doc));
        case platform_pdf::reader::OpenStatus::Encrypted:
            return err(PdfLoadError::Encrypted);
        case platform_pdf::reader::OpenStatus::Unavailable:
            return err(PdfLoadError::ReaderUnavailable);
        case platform_pdf::reader::OpenStatus::Invalid:
            break;
    }
    // Invalid and any status not listed above end here.
    return err(PdfLoadError::Invalid);
}

Opened PdfDocument::load(Bytes data) {
    morla_timing::TimingScope scope("load pdf document");
    static platform_memo::Memo<Opened>& memo = *new platform_memo::Memo<Opened>("load pdf document");
    // The memo holds the whole result, so a failure to open is remembered for that content just
    // like a document.
    return memo.call(data.content_hash(), [&] { return pdf_document_open(data); });
}

void pdf_page_size(const PdfPageInfo& page, float& width, float& height) noexcept {
    // The visible area is the overlap of media and crop box. Media 0 to 612 with crop 10 to 500
    // gives a width of 490; boxes that don't overlap give 0.
    const double w =
        std::max(0.0, std::min(page.media[2], page.crop[2]) - std::max(page.media[0], page.crop[0]));
    const double h =
        std::max(0.0, std::min(page.media[3], page.crop[3]) - std::max(page.media[1], page.crop[1]));
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    constexpr float kTiny = 1.0f / 4096.0f;
    // If either side is practically zero, both are replaced by a default page size. The negated
    // comparison also catches NaN.
    if (!(std::fabs(fw) > kTiny) || !(std::fabs(fh) > kTiny)) {
        width = 595.2756f;
        height = 841.8898f;
    } else {
        width = std::max(fw, 1.0f);
        height = std::max(fh, 1.0f);
    }
    // Done last, so the default size is turned as well: 612 by 792 at 90 degrees becomes 792 by
    // 612.
    if (page.rotate == 90 || page.rotate == 270) std::swap(width, height);
}

morla_utils::Hash128 PdfImage::identity() const {
    morla_utils::Hasher h;
    // The same parts in the same order as the memo key in create.
    h.write_hash(p_->document.hash());
    h.write_usize(p_->page);
    return h.finish128();
}

std::optional<PdfImage> PdfImage::create(const PdfDocument& document, std::size_t page) {
    // Checked before the memo, since page() below would panic on such an index.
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
