#pragma once
// A checker (C++17, see CMakeLists.txt) of the PDF/A-2b and PDF/UA-1 rules that the writer claims to
// keep, reading the file back with qpdf: XMP identification, Info and XMP
// agreeing, the file identifier, the output profile, font widths, image
// smoothing, device CMYK, graphics-state nesting, annotation flags, and for
// tagged files the structure tree: alternative text, the parent tree and
// marked page content.
#include <string>
#include <vector>

namespace pdf_test {

struct Claims {
    bool pdfa2b = false;
    bool ua1 = false;
    bool tagged = false;  // check the structure tree (implied by ua1)
};

// Every rule the file breaks, one line each; empty when it conforms.
std::vector<std::string> check_conformance(const std::string& pdf, const Claims& claims);

}  // namespace pdf_test
