/*
 * Writes a render failure to standard output, one line for each part it carries, and returns the
 * exit code. The message line is printed in every case; the hint, ranges and issue lines depend on
 * what the failure holds.
 */
#include "failure.hpp"

#include <iostream>

namespace dvx_render_tool {

namespace {

// A value outside the listed cases leaves the switch too and reads as "other", so the result is
// never null.
const char* issue_kind(dorvex_render::ExportIssue::Kind kind) {
    using K = dorvex_render::ExportIssue::Kind;
    switch (kind) {
        case K::EmbeddedPdf:
            return "embedded_pdf";
        case K::MissingGlyph:
            return "missing_glyph";
        case K::MissingAltText:
            return "missing_alt_text";
        case K::Headings:
            return "headings";
        case K::Other:
            break;
    }
    return "other";
}

}  // namespace

int print_failure(const dorvex_render::RenderFailure& f) {
    std::cout << "error " << f.message << "\n";
    if (f.hint) std::cout << "hint " << *f.hint << "\n";
    if (!f.error_ranges.empty()) {
        std::cout << "ranges";
        // Ranges 3 to 7 and 10 to 12 print as "ranges 3-7 10-12".
        for (const auto& r : f.error_ranges) std::cout << " " << r.start << "-" << r.end;
        std::cout << "\n";
    }
    if (f.export_issue) {
        std::cout << "issue " << issue_kind(f.export_issue->kind) << " pdf_a=" << f.export_issue->pdf_a
                  << " pdf_ua=" << f.export_issue->pdf_ua;
        // The text goes last because it is written without quotes and may hold spaces.
        if (!f.export_issue->text.empty()) std::cout << " text=" << f.export_issue->text;
        std::cout << "\n";
    }
    return 1;
}

}  // namespace dvx_render_tool
