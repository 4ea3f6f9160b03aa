#pragma once
// A text form of laid-out pages for tests and for `mrl-compile --dump`: a
// page line with number, size, fill and bleed, then one line per item,
// indented per group. Lengths are in points with two decimals.
#include <span>
#include <string>

#include "morla_layout/pages/document.hpp"

namespace morla_layout {

std::string dump_frame(const morla_library::layout::frame::Frame& frame, int indent = 0);
std::string dump_pages(std::span<const pages::Page> pages);
inline std::string dump_document(const pages::PagedDocument& doc) {
    return dump_pages(std::span<const pages::Page>(doc.pages.data(), doc.pages.size()));
}

}  // namespace morla_layout
