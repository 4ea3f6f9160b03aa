#pragma once
// The PDF of a compiled document, with the standards the job asks for, and
// what a standards failure was about.
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_render/compile.hpp"
#include "morla_pdf/options.hpp"

namespace dorvex_render {

struct ExportSwitches {
    bool deterministic = false;
    bool pdf_a = false;
    bool pdf_ua = false;
};

// The identifier and date of a deterministic export.
inline constexpr std::string_view kDeterministicIdent = "dorvex-deterministic";

// The options of an export: always tagged, the application as creator.
morla_pdf::PdfOptions export_options(const ExportSwitches& switches);

morla_utils::Result<std::string, RenderFailure> export_pdf(const Compiled& compiled,
                                                           const ExportSwitches& switches);
// The same from a compiled document given up: each page's frames go once
// the page is written.
morla_utils::Result<std::string, RenderFailure> export_pdf(Compiled&& compiled,
                                                           const ExportSwitches& switches);

// None unless PDF/A or PDF/UA was asked for.
std::optional<ExportIssue> classify_export_error(std::string_view message, const ExportSwitches& switches);

}  // namespace dorvex_render
