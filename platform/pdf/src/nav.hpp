#pragma once
// The parts of a document around its pages: link annotations, named
// destinations, the outline, page labels, attached files, the information
// dictionary and the XMP metadata.
#include <functional>

#include "doc_impl.hpp"

namespace platform_pdf::detail {

struct CatalogParts {
    Ref outlines, dests, files, page_labels;
    std::vector<Ref> associated_files;
};

// The annotations of one page, by link (no object for a link that has no
// area); `struct_parent` gives each link's key in the parent tree, or -1.
std::vector<Ref> write_links(DocumentImpl& d, uint32_t page, const std::vector<int64_t>& struct_parent);

// Number and name trees, their entries sorted by key.
using NumberEntries = std::vector<std::pair<int64_t, std::function<void(Obj)>>>;
using NameEntries = std::vector<std::pair<std::string, std::function<void(Obj)>>>;
Ref write_number_tree(DocumentImpl& d, NumberEntries entries);
Ref write_name_tree(DocumentImpl& d, NameEntries entries);
CatalogParts write_navigation(DocumentImpl& d);
void write_catalog_entries(DocumentImpl& d, Dict& catalog, const CatalogParts& parts);
// The information dictionary, or no object when there is no metadata.
Ref write_info(DocumentImpl& d);
void write_xmp(DocumentImpl& d, Ref ref, morla_utils::Hash128 content);

// Dates as the information dictionary and XMP write them.
std::string pdf_date_text(const PdfDate& date);
std::string xmp_date_text(const PdfDate& date);

}  // namespace platform_pdf::detail
