#pragma once
// The parts of the file that the export builds from the whole document:
// page labels, the outline, the metadata and its dates.
#include <optional>
#include <vector>

#include "context.hpp"
#include "morla_library/model/numbering.hpp"
#include "platform_pdf/document.hpp"

namespace morla_pdf {

// The label viewers show for a page with this numbering, or none.
std::optional<platform_pdf::PageLabel> page_label(const morla_library::model::numbering::Numbering& numbering,
                                                  std::uint64_t number);

// The document date for the metadata and attachments: the document's own
// date, else the export's timestamp when the document leaves it automatic.
std::optional<platform_pdf::PdfDate> pdf_date(const morla_library::model::DocumentInfo& info,
                                              const PdfOptions& options);

platform_pdf::Metadata document_metadata(const morla_library::model::DocumentInfo& info,
                                         const PdfOptions& options,
                                         const std::optional<tags::Locale>& language);

// The bookmarks from the document's headings, nested by level; flat in
// document order with depths, as the writer takes them.
std::vector<platform_pdf::OutlineEntry> document_outline(ExportContext& ctx);

}  // namespace morla_pdf
