#pragma once
// The save commands' bodies, on the blocking pool: a save, the answers to
// its questions and the end of a batch, each answered with the reply the
// finishing step builds; and what the save commands take of their own.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"
#include "dorvex_desktop_lib/save_actions.hpp"
#include "dorvex_engine/batch.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/save/flow.hpp"

namespace dorvex_desktop_lib::commands {
struct Context;
}  // namespace dorvex_desktop_lib::commands

namespace dorvex_desktop_lib::commands::save {

// Where the folder dialog opens: the folder the PDF would go to now, or
// Documents after the chosen folder turned out to be unwritable. Read from
// its name in a string; any other text is refused.
enum class FolderStart : std::uint8_t { Current, Documents };

DORVEX_DESCRIBED(FolderStart)

using dorvex_engine::ids::JobId;
using save_actions::AppResult;
using save_actions::SaveResult;

// One PDF, or a Separate job's batch: blocks until the batch asks or ends.
AppResult<SaveResult> job_save(const Context& app, JobId job);
// A one-PDF question answered (no question needed: it saves at once).
AppResult<SaveResult> job_save_with(const Context& app, JobId job,
                                    dorvex_engine::save::flow::SaveDecision decision);
// A batch question answered; blocks until the next question or the end.
AppResult<SaveResult> job_save_answer(const Context& app, JobId job,
                                      dorvex_engine::batch::BatchAnswer answer);
// Another folder for the asking file (or, `apply_to_all`, every remaining
// one), picked in the folder dialog at Documents; none when the dialog was
// cancelled, and the question stays open.
AppResult<std::optional<SaveResult>> job_save_choose_folder(const Context& app, JobId job, bool apply_to_all);
// Stops the job's batch. A waiting batch's summary comes back here, without
// the finishing step; none when there is no batch or the body saving it
// answers the summary.
AppResult<std::optional<SaveResult>> job_save_cancel(const Context& app, JobId job);

// The user's Documents folder; none when it can't be named.
std::optional<std::filesystem::path> documents_folder();

// The folder dialog for the job, titled in the interface language, over the
// window that shows the job, starting in `start` when that is a folder.
// Waits for the answer (never on the main thread); none when cancelled.
std::optional<std::filesystem::path> pick_folder(const Context& app, JobId job,
                                                 const std::optional<std::filesystem::path>& start);

}  // namespace dorvex_desktop_lib::commands::save

namespace dorvex_core {
DORVEX_VARIANT_NAMES(dorvex_desktop_lib::commands::save::FolderStart, "Current", "Documents")
}  // namespace dorvex_core
