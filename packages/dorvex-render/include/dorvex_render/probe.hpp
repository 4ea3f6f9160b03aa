#pragma once
// PDF files the user adds are probed before a job takes them; pages of a
// render's PDF become PNG previews. Both size a page by the same rule.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morla_utils/arc.hpp"
#include "morla_utils/result.hpp"
#include "platform_pdf/blob.hpp"
#include "platform_pdf/preview.hpp"
#include "platform_pdf/reader.hpp"

namespace dorvex_render {

// PostScript points.
struct PageSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

// Unavailable: the PDF reader itself could not be loaded (its reason is
// `platform_pdf::reader::unavailable_reason()`), whatever the file.
enum class ProbeError : uint8_t { Protected, Damaged, Unavailable };

// The visible part of a page (crop box within media box) as it shows,
// rotation applied; A4 for an empty one, at least 1 pt a side.
PageSize page_size(const platform_pdf::reader::PageInfo& page);

// Every page's size, or why the file can't be taken. Only reads the bytes.
morla_utils::Result<std::vector<PageSize>, ProbeError> probe_pdf(
    const morla_utils::Arc<platform_pdf::Blob>& bytes);

// A PDF as previews need it: its bytes, its pages' boxes and the
// renderer's document (rendered by one thread at a time), which reads the
// bytes in place. The file is opened on the first preview, not with the
// render: opening costs far more than the worker's whole bookkeeping, and a
// render superseded before anyone looks at it never needs it.
class PreviewPdf {
public:
    // A file from anywhere: the reader opens it first and gives the boxes;
    // the renderer opens it only once the reader could.
    explicit PreviewPdf(morla_utils::Arc<platform_pdf::Blob> bytes);
    // A render's own PDF: the renderer alone opens it and gives the boxes,
    // sparing the first preview the reader's parse of the whole file.
    static PreviewPdf of_render(morla_utils::Arc<platform_pdf::Blob> bytes);

    const morla_utils::Arc<platform_pdf::Blob>& bytes() const noexcept { return bytes_; }
    // 0 when the file can't be read, or is a render's own that the renderer
    // can't open.
    std::size_t page_count() const;
    // Page `index`'s boxes; none past the last or when they can't be read.
    std::optional<platform_pdf::reader::PageInfo> page(std::size_t index) const;
    // Every page's; empty when the file or one of them can't be read.
    std::vector<platform_pdf::reader::PageInfo> pages() const;
    // Null when the file can't be read or the renderer can't open it.
    platform_pdf::preview::Document* document() const;

private:
    friend morla_utils::Result<PreviewPdf, std::string> open_preview_pdf(
        morla_utils::Arc<platform_pdf::Blob> bytes);
    friend morla_utils::Result<std::vector<uint8_t>, std::string> rasterise_pdf_page(const PreviewPdf& pdf,
                                                                                     uint32_t index,
                                                                                     uint32_t width);
    struct Opened;
    const Opened& opened() const;

    morla_utils::Arc<platform_pdf::Blob> bytes_;
    std::shared_ptr<Opened> opened_;
};

// The PDF opened at once, or why it can't be.
morla_utils::Result<PreviewPdf, std::string> open_preview_pdf(morla_utils::Arc<platform_pdf::Blob> bytes);

// Page `index` (from 0) as a PNG `width` pixels wide, or an English error.
morla_utils::Result<std::vector<uint8_t>, std::string> rasterise_pdf_page(const PreviewPdf& pdf,
                                                                          uint32_t index, uint32_t width);

}  // namespace dorvex_render
