#pragma once
// The names of a batch of PDFs: one per input, never two in one folder that
// differ only in letter case.
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dorvex_core::naming::plan {

struct PlanSource {
    std::string source;                 // path of the input file
    std::optional<std::string> name;    // typed by the user for this file's PDF
    std::optional<std::string> folder;  // where this file's PDF goes
};

struct PlannedFile {
    std::string source;
    std::string folder;  // empty when the source has no parent and none is set
    std::string stem;    // the PDF's file name without ".pdf"
};

std::vector<PlannedFile> plan_names(std::span<const PlanSource> sources, bool keep_extension,
                                    const std::optional<std::string>& common_folder);

std::string pdf_path(const PlannedFile& file);

}  // namespace dorvex_core::naming::plan
