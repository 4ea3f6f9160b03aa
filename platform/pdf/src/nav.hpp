#pragma once
// The parts of a document around its pages: link annotations, named
// destinations, the outline, page labels, attached files, the information
// dictionary and the XMP metadata.
#include "doc_impl.hpp"

namespace platform_pdf::detail {

struct CatalogParts {
    Ref outlines, dests, files, page_labels;
    std::vector<Ref> associated_files;
};

// The annotations of one page.
std::vector<Ref> write_links(DocumentImpl& d, uint32_t page);
CatalogParts write_navigation(DocumentImpl& d);
void write_catalog_entries(DocumentImpl& d, Dict& catalog, const CatalogParts& parts);
// The information dictionary, or no object when there is no metadata.
Ref write_info(DocumentImpl& d);
void write_xmp(DocumentImpl& d, Ref ref, morla_utils::Hash128 content);

// Dates as the information dictionary and XMP write them.
std::string pdf_date_text(const PdfDate& date);
std::string xmp_date_text(const PdfDate& date);

}  // namespace platform_pdf::detail
