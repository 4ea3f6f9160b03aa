#pragma once
// The loop that saves a Separate job's files one after another, on the
// thread of the command that started or answered the batch.
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "dorvex_engine/batch.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/save/flow.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_engine::batch_run {

// How the current file goes on after an answer: the decision (none: try
// again as on a first attempt) and the PDF kept with the question.
struct Resume {
    std::optional<save::flow::SaveDecision> decision;
    morla_utils::Arc<platform_pdf::Blob> pdf;
};

// The job's files as a batch compares each target with them: by the path's
// text in lower case (folder::source_path_set), and when the target exists
// by device and inode, so `..`, a linked folder or another spelling can't
// name a source. Made once per batch (the list can't change while it runs);
// the inodes are read at the first target that exists.
class SourceIndex {
public:
    explicit SourceIndex(const std::vector<files::JobFile>& files);
    // Used by one batch call at a time.
    bool contains(std::string_view target);

private:
    std::unordered_set<std::string> lower_;
    std::vector<std::string> paths_;
    std::optional<std::set<std::pair<std::uint64_t, std::uint64_t>>> inodes_;
};

using BatchResult = morla_utils::Result<save::flow::SaveOutcome, EngineError>;

// Saves from the current item on until a question (NeedsDecision with its
// `batch`) or the end (Finished).
BatchResult run_batch_save(const Engine& engine, ids::JobId job, std::optional<Resume> resume);

// Records the outcome of the current item and reports the row.
morla_utils::Result<void, EngineError> record_outcome(const Engine& engine, ids::JobId job,
                                                      files::FileOutcome outcome);

// The body of a "dorvex-batch" thread: the render of one file, a panic in
// it turned into the failure the batch records.
RenderAttempt batch_render(const Engine& engine, ids::JobId job, const convert::RenderRequest& request);

}  // namespace dorvex_engine::batch_run
