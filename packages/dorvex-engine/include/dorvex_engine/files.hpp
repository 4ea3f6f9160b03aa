#pragma once
// The files of a job and how a batch save left each of them.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dorvex_core/kinds.hpp"
#include "dorvex_engine/error_view.hpp"
#include "dorvex_engine/errors.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/source.hpp"
#include "morla_utils/arc.hpp"

namespace dorvex_engine {
class Job;
}

namespace dorvex_engine::files {

enum class JobMode : std::uint8_t { Single, Separate, Merge };

// Where a folder scan found a file: the scanned root and the subfolders
// between it and the file.
struct FilePlace {
    std::uint32_t root = 0;
    std::vector<std::string> subfolders;
};

struct Loaded {
    source::SharedSource source;
};
struct Refused {
    morla_utils::Arc<EngineError> error;
};

struct JobFile {
    std::variant<Loaded, Refused> state;
    std::string path;
    std::string name;  // the display name
    std::optional<std::string> output_name;
    std::optional<FilePlace> place;
    ids::FileId id;
    bool large_confirmed = false;
    std::optional<dorvex_core::SourceKind> known_kind;

    // The source of a loaded file, else null.
    const source::LoadedSource* loaded() const noexcept;
};

struct FileOutcome {
    struct Saved {
        std::string file_name;
        std::string path;
        friend bool operator==(const Saved&, const Saved&) = default;
    };
    struct Failed {
        events::ErrorView error;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Skipped {
        std::optional<events::ErrorView> reason;  // absent when the person chose Skip
        friend bool operator==(const Skipped&, const Skipped&) = default;
    };
    struct NotSaved {
        friend bool operator==(const NotSaved&, const NotSaved&) = default;
    };
    std::variant<Saved, Failed, Skipped, NotSaved> value;
    friend bool operator==(const FileOutcome&, const FileOutcome&) = default;
};

struct FileResult {
    ids::FileId id;
    std::string name;
    FileOutcome outcome;
    friend bool operator==(const FileResult&, const FileResult&) = default;
};

// The end of a batch save: the counts and every file's outcome in list
// order.
struct BatchSummary {
    std::uint32_t saved = 0;
    std::uint32_t failed = 0;
    std::uint32_t skipped = 0;
    std::uint32_t not_saved = 0;
    bool cancelled = false;
    std::vector<FileResult> files;
    friend bool operator==(const BatchSummary&, const BatchSummary&) = default;
};

enum class FileStatus : std::uint8_t { Ready, Rendering, Saved, Failed, Skipped };

// One row of the file list.
struct FileView {
    ids::FileId id;
    std::string name;
    std::optional<std::string> folder;  // folder::relative_folder
    std::optional<dorvex_core::SourceKind> kind;
    std::optional<std::uint32_t> pages;
    std::optional<dorvex_core::code_langs::DataFormat> data;
    bool converts = false;
    std::string output_name;  // the Separate-mode PDF, with ".pdf"
    bool renamed = false;
    FileStatus status = FileStatus::Ready;
    std::optional<events::ErrorView> reason;

    // `output_name` is the file's planned Separate name; a file without a
    // plan shows the stem of its own path. `root_named`: folder::names_root.
    static FileView build(const Job& job, const JobFile& file, std::optional<std::string> output_name,
                          bool root_named);
};

}  // namespace dorvex_engine::files

namespace dorvex_core {
DORVEX_VARIANT_NAMES(dorvex_engine::files::FileStatus, "Ready", "Rendering", "Saved", "Failed", "Skipped")
DORVEX_VARIANT_NAMES(dorvex_engine::files::JobMode, "Single", "Separate", "Merge")
}  // namespace dorvex_core
