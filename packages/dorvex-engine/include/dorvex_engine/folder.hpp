#pragma once
// The order of files found in folders, and plain files.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dorvex_core/kinds.hpp"
#include "dorvex_core/naming/plan.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/ids.hpp"

namespace dorvex_engine {
class Job;
}

namespace dorvex_engine::folder {

// What a file of a folder job is ordered by: its root's display name, its
// subfolders and its file name; a loose file has its file name alone.
struct SortKey {
    std::vector<std::string> parts;
    std::string_view path;
};

// File names in natural order, then whole paths.
bool compare_names(std::string_view a, std::string_view b);

// Whether `a` comes before `b`: at every level files before subfolders, loose
// files first, each level in natural order, ties by compare_names.
bool folder_order(const SortKey& a, const SortKey& b);

// The scan section of a job opened from folders.
struct ScanView {
    dorvex_core::scan::ScanOptions options;
    std::vector<dorvex_core::SourceKind> kinds;  // the kinds offered, in table order
};

// One file's PDF in Separate mode.
struct PlannedOutput {
    ids::FileId id;
    dorvex_core::naming::plan::PlannedFile planned;
};
using SeparatePlan = std::vector<PlannedOutput>;

// Every converting file's PDF folder and stem in Separate mode, in list
// order; a name that would overwrite a source of the job keeps its
// extension (notes.md.pdf beside notes.pdf).
SeparatePlan plan_separate_outputs(const Job& job, const std::optional<std::string>& separate_folder);

// plan_separate_outputs with the job's own Separate folder, made again only
// when the files, their names or places, or a choice the plan reads changed.
std::shared_ptr<const SeparatePlan> separate_plan(const Job& job);

// Each file's path as text in Unicode lower case.
std::unordered_set<std::string> source_path_set(const std::vector<files::JobFile>& files);

// Whether the rows of a folder job name their scanned folder: all but a job
// of one folder and nothing else.
bool names_root(const Job& job);
// The folder names a file is shown under: its root's display name (when
// `root_named`), then its subfolders; empty for a loose file.
std::vector<std::string> relative_parts(const Job& job, const files::JobFile& file, bool root_named);
// Those names joined with '/', or none when there are none.
std::optional<std::string> relative_folder(const Job& job, const files::JobFile& file, bool root_named);

// A regular file reached without following a final link.
bool is_plain_file(std::string_view path);

}  // namespace dorvex_engine::folder
