#pragma once
// Small PDF files written out by hand, for the probe's and the previews'
// tests and benchmarks.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace probe_fixture {

struct TestPage {
    std::string media = "0 0 612 792";
    std::string crop;  // none when empty
    int rotate = 0;
    std::string content;
};

// A PDF with its cross-reference table; `trailer_extra` goes into the
// trailer, `break_xref` points every entry a few bytes past its object,
// `resources` (a dictionary) is every page's.
inline std::string make_pdf(const std::vector<TestPage>& pages, const std::string& trailer_extra = "",
                            bool break_xref = false, const std::string& resources = "") {
    std::vector<std::string> objects;
    std::string kids;
    const std::size_t first_page = 3;
    for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(first_page + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const TestPage& p = pages[i];
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [" + p.media + "]";
        if (!p.crop.empty()) page += " /CropBox [" + p.crop + "]";
        if (p.rotate) page += " /Rotate " + std::to_string(p.rotate);
        if (!resources.empty()) page += " /Resources " + resources;
        page += " /Contents " + std::to_string(first_page + 2 * i + 1) + " 0 R >>";
        objects.push_back(page);
        objects.push_back("<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n" + p.content +
                          "\nendstream");
    }
    std::string out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset + (break_xref ? 7 : 0));
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + trailer_extra +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace probe_fixture
