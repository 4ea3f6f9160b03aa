#pragma once
// What a save step ended in, the questions it asks and their answers.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "dorvex_core/i18n.hpp"
#include "dorvex_engine/error_view.hpp"
#include "dorvex_engine/files.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_engine::save::flow {

using dorvex_core::i18n::Lang;

// The answer to a question; a first attempt has none.
enum class SaveDecision : std::uint8_t { KeepBoth, Replace };

// Collision: a file of the name exists (Keep Both, Replace, Cancel).
// Unwritable: the folder can't be written (another folder, Cancel).
// InUse: the file being replaced is held open (Try Again, Keep Both, Cancel).
enum class DecisionKind : std::uint8_t { Collision, Unwritable, InUse };

// Where a batch stands when it asks; filled in by the batch save.
struct BatchAsk {
    std::uint32_t done = 0;
    std::uint32_t total = 0;
    std::uint32_t remaining = 0;
    friend bool operator==(const BatchAsk&, const BatchAsk&) = default;
};

struct Saved {
    std::string file_name;  // the name written (numbered for Keep Both)
    std::string path;       // display form of the folder joined with it
    friend bool operator==(const Saved&, const Saved&) = default;
};

struct NeedsDecision {
    DecisionKind kind = DecisionKind::Collision;
    std::string file_name;  // the planned name, stem + ".pdf"
    std::string folder;     // display path of the output folder
    std::string folder_name;
    std::optional<std::string> keep_both_name;  // absent for Unwritable
    std::optional<BatchAsk> batch;
    friend bool operator==(const NeedsDecision&, const NeedsDecision&) = default;
};

// Nothing was written and nothing left behind.
struct Failed {
    events::ErrorView error;
    friend bool operator==(const Failed&, const Failed&) = default;
};

// A batch save ended (every file handled, or cancelled); only a batch
// gives it.
struct Finished {
    files::BatchSummary summary;
    friend bool operator==(const Finished&, const Finished&) = default;
};

using SaveOutcome = std::variant<Saved, NeedsDecision, Failed, Finished>;

// Where a PDF goes: the folder and the file name without ".pdf".
struct SaveTarget {
    std::filesystem::path folder;
    std::string stem;
};

// What a save step gives: the path written (only with Saved: the folder
// as the caller passed it, joined with the name written) and the outcome.
struct SaveStep {
    std::optional<std::filesystem::path> written;
    SaveOutcome outcome;
};

using Home = std::optional<std::string>;

SaveStep ask_decision(const SaveTarget& target, const Home& home, Lang lang, DecisionKind kind);

// Sorts the writer's answer for `attempted` into an outcome.
// `replacing_writable`: a Replace found the target present and writable.
SaveStep write_outcome(const SaveTarget& target, const Home& home, Lang lang,
                       const morla_utils::Result<void, std::error_code>& written,
                       const std::filesystem::path& attempted, bool replacing_writable);

}  // namespace dorvex_engine::save::flow
