#pragma once
// The export entry: a laid-out document written as the bytes of a PDF file,
// or the diagnostics of why it cannot be.
#include <span>
#include <string>
#include <string_view>

#include "morla_layout/pages/document.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_pdf/options.hpp"

namespace morla_pdf {

// A named destination asked for beside those of labelled headings.
struct ExtraDestination {
    morla_library::introspection::location::Location location;
    std::string name;
};

morla_library::diag::SourceResult<std::string> export_document(
    const morla_layout::pages::PagedDocument& document, const PdfOptions& options,
    std::span<const ExtraDestination> extra = {});
// The same from a document given up: each page's frame is dropped once the
// page is written, so that a long document's frames go as its PDF grows.
morla_library::diag::SourceResult<std::string> export_document(morla_layout::pages::PagedDocument&& document,
                                                               const PdfOptions& options,
                                                               std::span<const ExtraDestination> extra = {});

// Exports the document and writes the file at `path` (through a temporary
// file beside it, renamed over the target); a failure to write is an error
// without a span.
morla_library::diag::SourceResult<void> write_pdf_file(const morla_layout::pages::PagedDocument& document,
                                                       std::string_view path, const PdfOptions& options = {});
morla_library::diag::SourceResult<void> write_pdf_file(morla_layout::pages::PagedDocument&& document,
                                                       std::string_view path, const PdfOptions& options = {});

}  // namespace morla_pdf
