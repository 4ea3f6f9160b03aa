#pragma once
// The engine: the job table and render queue behind one lock, the preview
// and scaled-image caches behind their own, and the render workers that
// take queued jobs.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_engine/convert.hpp"
#include "dorvex_engine/error_view.hpp"
#include "dorvex_engine/events.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/info.hpp"
#include "dorvex_engine/intake.hpp"
#include "dorvex_engine/job.hpp"
#include "dorvex_engine/paste.hpp"
#include "dorvex_engine/preview.hpp"
#include "dorvex_engine/save/atomic.hpp"
#include "dorvex_engine/save/flow.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_engine {

class Engine;

using InfoResult = morla_utils::Result<info::JobInfo, EngineError>;
// A job change: checks first, then changes; answers whether the job must be
// queued (what bump_rev or check_render said).
using JobChange = std::function<morla_utils::Result<bool, EngineError>(Job&)>;

// One render of one request: the document or the view of why it failed.
using RenderAttempt = morla_utils::Result<convert::RenderedDoc, events::ErrorView>;
using RenderStep = std::function<RenderAttempt(const Engine&, ids::JobId, const convert::RenderRequest&)>;

struct EngineConfig {
    std::uint64_t workers = 1;
    std::uint64_t preview_budget = 268'435'456;
    dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
    // The bytes all loaded sources may hold; default_load_budget() when none.
    std::optional<std::uint64_t> load_budget;
};

// What the engine's surroundings provide; tools and tests fill them.
struct EngineSeams {
    std::shared_ptr<events::EventSink> sink;
    std::filesystem::path home;  // shown as "~" in displayed paths
    std::filesystem::path data;  // settings and crash records
    std::function<std::chrono::system_clock::time_point()> clock = [] {
        return std::chrono::system_clock::now();
    };
    TypesetSettings typeset;
    // The render of one request; render_revision unless a test says otherwise.
    RenderStep render;
    // Listing folders and telling them from files; the real one when null.
    std::shared_ptr<const intake::scan::FileSystem> file_system;
    // The calls saving a PDF makes; the real ones when null.
    std::shared_ptr<save::atomic::FileSystem> save_file_system;
};

// max(1, logical processors / 2).
std::uint64_t worker_count(std::uint64_t logical_processors) noexcept;

struct EngineState {
    EngineState(EngineConfig config, EngineSeams seams);

    // The engine lock and what it guards.
    mutable std::mutex lock;
    std::deque<ids::JobId> queue;
    JobTable jobs;
    std::uint32_t next_job = 1;
    bool stopping = false;
    dorvex_core::i18n::Lang lang;
    std::uint32_t running_workers = 0;
    // Callers of `stop_workers` waiting for the workers; each holds a handle.
    std::uint32_t stoppers_waiting = 0;
    // Raised with every waiter woken when an outcome is stored, a job is
    // closed or the workers stop.
    std::uint32_t render_done_word = 0;
    std::condition_variable work;
    std::condition_variable render_done;

    const EngineSeams seams;
    preview::PreviewCache previews;
    images::ScaledImageCache scaled_images;
    intake::LoadBudget loaded_bytes;

    const intake::scan::FileSystem& file_system() const noexcept;
    save::atomic::FileSystem& save_file_system() const noexcept;
};

class Engine {
public:
    explicit Engine(std::shared_ptr<EngineState> state) : state_(std::move(state)) {}

    EngineState& state() const noexcept { return *state_; }
    const std::shared_ptr<EngineState>& shared() const noexcept { return state_; }

    // Gives the job the next id, takes the engine's language and queues it
    // when it wants a render.
    ids::JobId insert_job(Job job) const;
    // A new job from dropped or chosen paths: folders walked, files read,
    // mode and selection chosen, the first revision queued.
    InfoResult open_paths(std::span<const std::string> paths,
                                                            const settings::JobDefaults& defaults,
                                                            intake::scan::ProgressReporter& reporter) const;
    // More files and folders for a job; paths it lists already add nothing.
    InfoResult add_paths(ids::JobId job, std::span<const std::string> paths,
                                                           intake::scan::ProgressReporter& reporter) const;
    // Walks a folder job's folders again with new options; of two rescans
    // that overlap the later one wins.
    InfoResult rescan(ids::JobId job, dorvex_core::scan::ScanOptions options,
                                                        intake::scan::ProgressReporter& reporter) const;

    // Removes the job, wakes the render-done waiters and drops its previews.
    void close_job(ids::JobId job) const;
    // Runs `edit` on the job under the lock; queues it when `edit` answers
    // true (the answer of bump_rev or check_render). False when the job is
    // gone.
    bool with_job(ids::JobId job, const std::function<bool(Job&)>& edit) const;
    // Pushes the job on the queue and wakes one worker; the lock is held.
    void queue_render(ids::JobId job) const;
    dorvex_core::i18n::Lang lang() const;
    // Every job whose language differs takes `lang` (and is queued when it
    // then wants a render); the ids of the jobs that changed.
    std::vector<ids::JobId> set_language(dorvex_core::i18n::Lang lang) const;

    // The answer of every operation that changes a job, after its change
    // and any queueing, with `lock` holding the engine's lock and the job in
    // the table: the name half of the output view from the job, the lock
    // released for the folder half, then the job looked up again for its
    // info (engine.no_job when it was closed meanwhile). Leaves `lock`
    // released.
    // With `stamp`, it also learns the path the view looked at and, when
    // the job did not change between the two looks, its `changes`.
    struct InfoStamp {
        std::optional<std::uint64_t> changes;
        std::optional<std::string> target;
    };
    InfoResult answer_info(std::unique_lock<std::mutex>& lock, ids::JobId job,
                           InfoStamp* stamp = nullptr) const;
    // Finds the job (engine.no_job), refuses it during a batch save when
    // `refuse_busy` (engine.busy), runs `change`, queues the job when it
    // says so, and answers its info (`stamp` as answer_info's).
    InfoResult edit_job(ids::JobId job, bool refuse_busy, const JobChange& change,
                        InfoStamp* stamp = nullptr) const;
    // The job's info; a job whose shown document has no current render gets
    // one queued by being looked at.
    InfoResult job_info(ids::JobId job) const;
    // The same as JSON (`JobInfo`'s), kept in the job while nothing had it
    // to change: only whether its PDF exists is then looked at again.
    morla_utils::Result<std::string, EngineError> job_info_json(ids::JobId job) const;

    // Edits of a job's list, mode, names and options.
    InfoResult select_file(ids::JobId job, ids::FileId file) const;
    InfoResult remove_file(ids::JobId job, ids::FileId file) const;
    InfoResult sort_by_name(ids::JobId job) const;
    InfoResult reorder(ids::JobId job, const std::vector<ids::FileId>& order) const;
    InfoResult set_mode(ids::JobId job, files::JobMode mode) const;
    InfoResult use_source_folders(ids::JobId job) const;
    InfoResult set_file_output_name(ids::JobId job, ids::FileId file, std::string_view name) const;
    // true converts the held files, false skips them.
    InfoResult answer_large(ids::JobId job, bool render) const;
    // Validated first; equal options keep the revision, even during a batch.
    morla_utils::Result<ids::Rev, EngineError> apply_options(
        ids::JobId job, dorvex_core::options::ConvertOptions options) const;
    morla_utils::Result<readable::OptionsSet, EngineError> set_options(
        ids::JobId job, dorvex_core::options::ConvertOptions options) const;
    InfoResult set_mirror(ids::JobId job, bool mirror) const;

    // The Output section and its edits.
    morla_utils::Result<output::OutputView, EngineError> output_view(ids::JobId job) const;
    morla_utils::Result<output::OutputView, EngineError> set_output_name(ids::JobId job,
                                                                         std::string_view text) const;
    morla_utils::Result<output::OutputView, EngineError> set_output_folder(ids::JobId job,
                                                                           std::string folder) const;
    morla_utils::Result<std::string, EngineError> folder_dialog_start(ids::JobId job) const;
    morla_utils::Result<std::optional<std::string>, EngineError> saved_pdf(ids::JobId job) const;

    // Batch saves
    // Save: a Separate job starts a batch; Single and Merge jobs save one PDF.
    morla_utils::Result<save::flow::SaveOutcome, EngineError> save(ids::JobId job) const;
    // Continues a waiting batch with the answer to its question.
    morla_utils::Result<save::flow::SaveOutcome, EngineError> answer_batch(ids::JobId job,
                                                                           batch::BatchAnswer answer) const;
    // Tries the waiting file again in `folder`; with `apply_to_all` every
    // remaining file goes there (a mirrored job keeps the folder for later).
    morla_utils::Result<save::flow::SaveOutcome, EngineError> batch_choose_folder(ids::JobId job,
                                                                                  std::string folder,
                                                                                  bool apply_to_all) const;
    // Stops a batch: a waiting one at once (its Finished), a running one
    // before its next file (none here; the running call gives Finished).
    morla_utils::Result<std::optional<save::flow::SaveOutcome>, EngineError> cancel_batch(
        ids::JobId job) const;
    // The last batch's outcomes as plain text, in the job's language.
    morla_utils::Result<std::string, EngineError> summary_text(ids::JobId job) const;

    // Saving one PDF and pasting
    // The PDF of the revision current at the call (waiting for its render)
    // saved where the Output section says; `decision` answers a question.
    morla_utils::Result<save::flow::SaveOutcome, EngineError> save_one(
        ids::JobId job, std::optional<save::flow::SaveDecision> decision) const;
    // Whether `path` names one of the job's files: by its text in lower
    // case, or by device and inode when it exists.
    morla_utils::Result<bool, EngineError> is_source_path(ids::JobId job, std::string_view path) const;
    // The folder of the PDF a paste job saved last; none for other jobs.
    std::optional<std::string> saved_paste_folder(ids::JobId job) const;
    // A new job holding the pasted content, its PDF named after it in
    // `paste_folder`; the first revision queued.
    InfoResult open_paste(paste::PastePayload payload, const settings::JobDefaults& defaults,
                          std::string paste_folder) const;
    // The text a paste job's editor shows.
    morla_utils::Result<std::string, EngineError> paste_text(ids::JobId job) const;
    // The editor's text cleaned and made the job's; a text equal to the
    // current one keeps the revision.
    morla_utils::Result<paste::TextUpdate, EngineError> update_text(ids::JobId job, std::string text) const;
    bool has_unsaved_edits(ids::JobId job) const;
    bool is_paste_job(ids::JobId job) const;

    // Waits, the lock released meanwhile, until `done` holds under the lock
    // or the workers stop; false when they stopped first.
    bool wait_rendered(const std::function<bool(const EngineState&)>& done) const;

    // Sets the stopping flag, wakes every waiter and waits (at most 10 s)
    // for the workers to finish the render they are in.
    void stop_workers() const;

private:
    std::shared_ptr<EngineState> state_;
};

}  // namespace dorvex_engine

namespace dorvex_engine::paste {

// The check before a new Paste in a paste job reads the clipboard, in this
// order: engine.no_job; engine.not_pasted (no paste record, or no first file
// holding its content); engine.busy while a batch save runs or waits,
// whatever `replace_edits` says. Then none when the text differs from the
// text as pasted and `replace_edits` is false: the page asks first. Else the
// revision the check saw, which the replacement must still find.
morla_utils::Result<std::optional<ids::Rev>, EngineError> check_paste(const Engine& engine, ids::JobId job,
                                                                      bool replace_edits);

// A paste job's content replaced by a new paste (`image_too`: the clipboard
// also held an image) while the job is still at revision `seen`; the text
// starts unedited and the job gets a new revision. A job that moved on since
// the check (its text may have been edited while the clipboard was read)
// keeps its content and answers ConfirmReplace. The check's errors again.
morla_utils::Result<PasteResult, EngineError> replace_paste(const Engine& engine, ids::JobId job,
                                                            ids::Rev seen, source::SharedSource content,
                                                            bool image_too);

}  // namespace dorvex_engine::paste

namespace dorvex_engine::worker {

// The engine and its workers "dorvex-render-<i>" (32 MiB stacks, detached),
// or the system's error when a thread can't be made.
morla_utils::Result<Engine, std::error_code> render_worker_start(EngineConfig config, EngineSeams seams);

void render_worker_loop(const Engine& engine);

// Typesets a tiny document once, and opens its PDF for previews, so that
// the first real render and its first preview are quick.
void warm_up(const TypesetSettings& settings);

}  // namespace dorvex_engine::worker

namespace dorvex_engine {

// Converts and typesets the request's document with no engine lock held.
// A panic or an exception becomes engine.render.
RenderAttempt render_revision(const Engine& engine, ids::JobId job, const convert::RenderRequest& request);

}  // namespace dorvex_engine
