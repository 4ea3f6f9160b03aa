#pragma once
// The record a running batch save keeps in its job.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/folder.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/output.hpp"
#include "dorvex_engine/save/flow.hpp"
#include "dorvex_engine/source.hpp"
#include "morla_utils/arc.hpp"

namespace dorvex_engine {
class Job;
}

namespace dorvex_engine::batch_run {
class SourceIndex;
}

namespace dorvex_engine::batch {

struct BatchItem {
    ids::FileId id;
    std::string name;
    output::OutputName output;
    source::SharedSource source;
    bool mirrored = false;
    std::size_t position = 0;  // where the file was in the job's list at the start
};

// What a waiting batch was asked and the PDF it keeps for the answer, so
// that answering never renders again.
struct BatchQuestion {
    save::flow::DecisionKind kind = save::flow::DecisionKind::Collision;
    morla_utils::Arc<platform_pdf::Blob> pdf;
};

enum class BatchChoice : std::uint8_t { Skip, KeepBoth, Replace };

struct BatchAnswer {
    BatchChoice choice = BatchChoice::Skip;
    bool apply_to_all = false;  // counts for collisions only
    friend bool operator==(const BatchAnswer&, const BatchAnswer&) = default;
};

struct BatchState {
    dorvex_core::options::ConvertOptions options;
    std::vector<BatchItem> items;
    std::vector<files::FileResult> file_results;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::size_t index = 0;
    ids::Rev rev;
    dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
    std::optional<BatchQuestion> question;  // present while the batch waits
    std::optional<BatchChoice> choice_for_all;

    // Whether the rows name their scanned folder (folder::names_root); the
    // list can't change while a batch exists.
    bool root_named = false;
    // Where the latest result of each id is in `file_results`.
    std::unordered_map<ids::FileId, std::size_t> recorded;
    // The rows' Separate names: during a batch only the language and a
    // mirror parent chosen for all can change the plan.
    struct RowNames {
        dorvex_core::i18n::Lang lang;
        std::optional<std::string> mirror_parent;
        std::unordered_map<ids::FileId, std::string> names;
    };
    std::optional<RowNames> row_names;
    // The job's files as targets are compared with them.
    std::shared_ptr<batch_run::SourceIndex> sources;

    // Appends the current item's result and moves on; the engine's lock is
    // held.
    void push_result(files::FileOutcome outcome);
    // Appends a result (the first results go in this way).
    void add_result(files::FileResult result);
    // The latest result for the file, if any.
    const files::FileResult* result_for(ids::FileId id) const noexcept;
};

// A count or position as it goes out: at most 4,294,967,295, never wrapped.
inline std::uint32_t capped(std::uint64_t n) noexcept {
    return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
}

// The first results: refused files and added PDFs, Skipped with the reason
// in the job's language.
std::vector<files::FileResult> skipped_results(const Job& job);

// Takes the batch off the job, marks the items it never reached NotSaved,
// keeps every listed file's outcome on the job and gives the summary. The
// engine's lock is held.
save::flow::Finished finish_batch(Job& job);

// One line of the copied summary; groups 0 to 3: saved, failed, skipped,
// not saved.
struct SummaryLine {
    std::uint8_t group = 0;
    std::string text;
};

// A line for each listed file with an outcome in `save_outcomes`, in list
// order.
std::vector<SummaryLine> summary_lines(const Job& job, dorvex_core::i18n::Lang lang);

}  // namespace dorvex_engine::batch

namespace dorvex_engine::folder {

// The items of a batch in list order: every file with a planned output
// that isn't refused.
std::vector<batch::BatchItem> batch_files(const Job& job, const SeparatePlan& plan);

}  // namespace dorvex_engine::folder
