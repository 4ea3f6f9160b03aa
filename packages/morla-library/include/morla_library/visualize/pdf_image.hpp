#pragma once
// PDF documents placed as images: the document opened once from its bytes,
// and one of its pages with its size.
#include <cstdint>
#include <optional>
#include <vector>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"
#include "platform_pdf/reader.hpp"

namespace morla_library::visualize::image {

using foundations::bytes::Bytes;

// Invalid (255): not a PDF the reader can open, even after repair.
// ReaderUnavailable (254): no PDF can be read, the reader's module is
// missing (`platform_pdf::reader::unavailable_reason`).
// Encrypted (any other value, the reader's reason): it needs a password or
// uses an encryption that is not supported.
enum class PdfLoadError : std::uint8_t { Encrypted = 1, ReaderUnavailable = 254, Invalid = 255 };

// The boxes and rotation of one page, read when the document is opened.
using PdfPageInfo = platform_pdf::reader::PageInfo;

struct PdfDocumentData : morla_utils::RefCounted {
    Bytes data;  // before `opened`, which reads it in place
    platform_pdf::reader::Opened opened;
};

// Shared and immutable; copies are one document.
class PdfDocument {
public:
    explicit PdfDocument(morla_utils::Arc<PdfDocumentData> p) noexcept : p_(std::move(p)) {}

    // Memoised on the contents of `data`; failures are cached too.
    static morla_utils::Result<PdfDocument, PdfLoadError> load(Bytes data);

    const Bytes& data() const noexcept;
    std::size_t page_count() const noexcept;
    const PdfPageInfo& page(std::size_t index) const;
    // Whether the document declares optional content groups.
    bool has_optional_content() const noexcept;
    // The reader's opened document, for copying its pages.
    const platform_pdf::reader::Opened& opened() const noexcept;

    morla_utils::Hash128 hash() const noexcept { return data().content_hash(); }
    bool ptr_eq(const PdfDocument& o) const noexcept { return p_.ptr_eq(o.p_); }

private:
    morla_utils::Arc<PdfDocumentData> p_;
};

// The opening itself, without the cache.
morla_utils::Result<PdfDocument, PdfLoadError> pdf_document_open(Bytes data);

// One page of a document with its size in points.
struct PdfImageData : morla_utils::RefCounted {
    PdfDocument document;
    std::size_t page = 0;
    float width = 0;
    float height = 0;
    explicit PdfImageData(PdfDocument d) noexcept : document(std::move(d)) {}
};

class PdfImage {
public:
    explicit PdfImage(morla_utils::Arc<PdfImageData> p) noexcept : p_(std::move(p)) {}
    // Memoised on the document and the page; none past the last page.
    static std::optional<PdfImage> create(const PdfDocument& document, std::size_t page);

    const PdfDocument& document() const noexcept { return p_->document; }
    std::size_t page() const noexcept { return p_->page; }
    float width() const noexcept { return p_->width; }
    float height() const noexcept { return p_->height; }
    morla_utils::Hash128 identity() const;
    bool ptr_eq(const PdfImage& o) const noexcept { return p_.ptr_eq(o.p_); }

private:
    morla_utils::Arc<PdfImageData> p_;
};

// The size of a page: media and crop box intersected, A4 when they do not
// meet, the sides swapped for a quarter rotation.
void pdf_page_size(const PdfPageInfo& page, float& width, float& height) noexcept;

}  // namespace morla_library::visualize::image
