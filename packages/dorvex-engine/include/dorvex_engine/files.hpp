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
    };
    struct Failed {
        events::ErrorView error;
    };
    struct Skipped {
        std::optional<events::ErrorView> reason;
    };
    struct NotSaved {};
    std::variant<Saved, Failed, Skipped, NotSaved> value;
};

struct FileResult {
    ids::FileId id;
    std::string name;
    FileOutcome outcome;
};

}  // namespace dorvex_engine::files
