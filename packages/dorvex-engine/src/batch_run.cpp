// The batch save: the loop over a Separate job's files, its questions and
// their answers, cancelling, and the Save button's dispatch.
#include "dorvex_engine/batch_run.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unordered_map>

#include <sys/stat.h>

#include "dorvex_core/naming.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_engine/job.hpp"
#include "dorvex_engine/save.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"
#include "threads.hpp"

namespace dorvex_engine {

// A file system set in the seams replaces the system's own, so saving can be run against a
// substitute.
save::atomic::FileSystem& EngineState::save_file_system() const noexcept {
    return seams.save_file_system ? *seams.save_file_system : save::atomic::system_file_system();
}

}  // namespace dorvex_engine

namespace dorvex_engine::batch_run {

namespace {

using files::FileOutcome;
using morla_utils::err;
using save::flow::DecisionKind;
using save::flow::SaveDecision;
using save::flow::SaveOutcome;
using SharedPdf = morla_utils::Arc<platform_pdf::Blob>;

// Shared by render_file, for a thread that left no result, and batch_render, for a caught
// exception, so both read the same to the user.
constexpr std::string_view kThreadStopped = "the batch render thread stopped";

// Call with the state lock held. The pointer must not be kept past the lock, which is why the code
// below looks the job up again each time it locks.
Job* find_job(EngineState& s, ids::JobId id) {
    const auto it = s.jobs.find(id);
    return it == s.jobs.end() ? nullptr : &it->second;
}

// The file at its place at the start, else looked for.
const files::JobFile* locate(const Job& job, ids::FileId id, std::size_t hint) {
    // The hint is the index from the batch's start. If the file list has shifted since, the id no
    // longer matches and the search by id takes over.
    if (hint < job.files.size() && job.files[hint].id == id) return &job.files[hint];
    return job.file(id);
}

std::optional<files::FileView> row_of(const Job& job, ids::FileId id, std::size_t hint,
                                      std::optional<std::string> output_name) {
    const files::JobFile* f = locate(job, id, hint);
    if (!f) return std::nullopt;
    // During a batch the flag fixed at its start is used, so the rows name their roots the same
    // way from first to last.
    const bool root_named = job.batch ? job.batch->root_named : folder::names_root(job);
    return files::FileView::build(job, *f, std::move(output_name), root_named);
}

// Both callers release the state lock before they report, so the sink does not run under it.
// Without a sink the event is dropped.
void report(const EngineState& s, events::SaveProgressEvent event) {
    if (s.seams.sink) s.seams.sink->save_progress(std::move(event));
}

save::flow::Home home_of(const EngineState& s) {
    const std::string home = s.seams.home.string();
    // An empty path becomes no home at all, so later code need not tell an empty string from a
    // missing one.
    return home.empty() ? std::nullopt : save::flow::Home(home);
}

// The view borrows the blob's bytes, so the shared PDF has to stay alive while it is in use.
std::string_view bytes_of(const SharedPdf& pdf) {
    const auto b = pdf->bytes();
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// What one pass copies of the batch under the lock.
struct Pass {
    ids::FileId id;
    std::size_t position = 0;
    output::OutputName output;
    bool mirrored = false;
    // The pass holds its own handle to the source, because the render runs after the lock is
    // released.
    source::SharedSource source;
    std::optional<SharedPdf> current;  // the job's render of the batch's revision
    dorvex_core::options::ConvertOptions options;
    dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
    ids::Rev rev;
};

// The render of one file on a "dorvex-batch" thread, waited for.
morla_utils::Result<SharedPdf, events::ErrorView> render_file(const Engine& engine, ids::JobId job,
                                                              const Pass& pass) {
    const convert::RenderRequest request{pass.options, pass.source, ids::DocId::file(pass.id), pass.rev,
                                         pass.lang};
    // Stays empty if the thread ends without storing a result. The thread writes to it by
    // reference, so the join below has to come before it is read and before this function returns.
    std::optional<RenderAttempt> attempt;
    auto started = worker::start_thread(
        "dorvex-batch", [&] { attempt.emplace(batch_render(engine, job, request)); }, false);
    // Nothing was started in this case, so there is no thread to join.
    if (started.is_err())
        return err(events::ErrorView::from_error(EngineError::render(started.error().message()), pass.lang));
    ::pthread_join(started.value(), nullptr);
    if (!attempt)
        return err(
            events::ErrorView::from_error(EngineError::render(std::string(kThreadStopped)), pass.lang));
    if (attempt->is_err()) return err(std::move(*attempt).error());
    return std::move(*attempt).value().pdf;
}

// stat follows symbolic links, so a link to a folder counts as one. A path that can't be examined
// counts as no folder.
bool is_folder(const std::filesystem::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The output folder or its nearest parent that exists.
std::optional<std::string> nearest_folder(const std::string& folder) {
    // Climbs one parent at a time. For /a/b/c with only /a existing, it tries /a/b/c and /a/b and
    // returns /a.
    std::filesystem::path p(dorvex_core::naming::long_path(folder));
    for (;;) {
        if (!p.empty() && is_folder(p)) return p.string();
        // Stops at the root, which has no relative part, and at an empty path, which a relative
        // path such as x reaches after one step. Without this the loop would not end.
        if (!p.has_relative_path() || p == p.parent_path()) return std::nullopt;
        p = p.parent_path();
    }
}

// The question stored on the batch and given back with where it stands.
BatchResult ask(const Engine& engine, ids::JobId id, save::flow::NeedsDecision question, const Pass& pass,
                SharedPdf pdf, const save::flow::Home& home) {
    // A mirrored item's folder may not exist yet, because the loop tries to create it just before
    // saving. The question then names the nearest folder the user can actually find. This touches
    // the disk, so it is done before the lock is taken.
    if (question.kind == DecisionKind::Unwritable && pass.mirrored)
        if (const std::optional<std::string> near = nearest_folder(pass.output.folder)) {
            const std::optional<std::string_view> h =
                home ? std::optional<std::string_view>(*home) : std::nullopt;
            question.folder = dorvex_core::naming::display_path(*near, h);
            question.folder_name = dorvex_core::naming::display_folder_name(*near, h);
        }
    EngineState& s = engine.state();
    std::lock_guard lock(s.lock);
    Job* job = find_job(s, id);
    // The lock was free during the save, so the job or its batch may have gone in the meantime.
    if (!job) return err(EngineError::no_job());
    if (!job->batch) return err(EngineError::not_asking());
    batch::BatchState& b = *job->batch;
    // The finished PDF is kept with the question, so that an answer can go straight to saving
    // without another render.
    b.question = batch::BatchQuestion{question.kind, std::move(pdf)};
    const std::size_t total = b.items.size();
    // With 5 items and index 1 this is {1, 5, 3}: one settled, five in all, three after the one
    // asked about. At the last item, index 4, the remainder is 0. The comparison guards the
    // unsigned subtraction.
    question.batch = save::flow::BatchAsk{batch::capped(b.index), batch::capped(total),
                                          batch::capped(total > b.index ? total - b.index - 1 : 0)};
    return SaveOutcome{std::move(question)};
}

}  // namespace

// Copies the paths so that the index can be used without the lock, independent of the job's own
// file list.
SourceIndex::SourceIndex(const std::vector<files::JobFile>& files) : lower_(folder::source_path_set(files)) {
    paths_.reserve(files.size());
    for (const files::JobFile& f : files) paths_.push_back(f.path);
}

// Tells whether a target is one of the job's inputs, in two steps. The lowercased path catches the
// same spelling in another case; device and inode catch another route to the same file, such as a
// link. A target that can't be examined, for instance because it doesn't exist yet, has no inode
// to compare and gives false.
bool SourceIndex::contains(std::string_view target) {
    if (lower_.contains(dorvex_core::unicode_text::lower(source::lossy_text(target)))) return true;
    struct stat want;
    if (::stat(std::string(target).c_str(), &want) != 0) return false;
    // The inodes are gathered at the first target that exists, then kept. A batch whose targets
    // are all new skips this work. Inputs that can't be examined are left out.
    if (!inodes_) {
        inodes_.emplace();
        for (const std::string& p : paths_) {
            struct stat st;
            if (::stat(p.c_str(), &st) == 0) inodes_->emplace(st.st_dev, st.st_ino);
        }
    }
    return inodes_->contains({want.st_dev, want.st_ino});
}

// Runs on the batch thread. Everything thrown is turned into an error here, because an exception
// that left the thread's function would end the whole process. A render step set in the seams
// takes the place of render_revision.
RenderAttempt batch_render(const Engine& engine, ids::JobId job, const convert::RenderRequest& request) {
    morla_utils::CaughtPanicScope caught;
    try {
        const RenderStep& step = engine.state().seams.render;
        RenderAttempt attempt = step ? step(engine, job, request) : render_revision(engine, job, request);
        if (attempt.is_ok()) platform_memo::evict(10);
        return attempt;
    } catch (...) {
        // The payload is dropped: a panic's text may hold document text.
        return err(
            events::ErrorView::from_error(EngineError::render(std::string(kThreadStopped)), request.lang));
    }
}

// Settles the current item and reports the new count with the file's updated row. The outcome is
// refused when the job, its batch or a current item is missing, which also keeps push_result from
// reaching its panic.
morla_utils::Result<void, EngineError> record_outcome(const Engine& engine, ids::JobId id,
                                                      FileOutcome outcome) {
    EngineState& s = engine.state();
    events::SaveProgressEvent event;
    {
        std::lock_guard lock(s.lock);
        Job* job = find_job(s, id);
        if (!job) return err(EngineError::no_job());
        if (!job->batch) return err(EngineError::not_asking());
        batch::BatchState& b = *job->batch;
        if (b.index >= b.items.size()) return err(EngineError::not_asking());
        // Read before push_result, which advances index; afterwards the same expression would name
        // the next item or run past the end.
        const ids::FileId file = b.items[b.index].id;
        const std::size_t position = b.items[b.index].position;
        b.push_result(std::move(outcome));

        // The row with the file's name in the plan as it stands now.
        const std::optional<std::string> parent = job->scan ? job->scan->mirror_parent : std::nullopt;
        // Planning covers the whole job, so the names are kept between files and rebuilt when the
        // language or the mirror parent changes. batch_choose_folder can change the latter in
        // mid-batch.
        if (!b.row_names || b.row_names->lang != job->lang || b.row_names->mirror_parent != parent) {
            b.row_names = batch::BatchState::RowNames{job->lang, parent, {}};
            const folder::SeparatePlan plan = folder::plan_separate_outputs(*job, job->separate_folder);
            b.row_names->names.reserve(plan.size());
            for (const folder::PlannedOutput& p : plan)
                b.row_names->names.emplace(p.id, p.planned.stem + ".pdf");
        }
        std::optional<std::string> name;
        if (const auto at = b.row_names->names.find(file); at != b.row_names->names.end()) name = at->second;
        // index has already advanced, so after the first of 5 files the event carries 1 and 5. No
        // current file is named, and the output name stays empty if the file is no longer in the
        // plan.
        event = {id, batch::capped(b.index), batch::capped(b.items.size()), std::nullopt,
                 row_of(*job, file, position, std::move(name))};
    }
    report(s, std::move(event));
    return {};
}

// Each turn of the loop works on the item at index. It copies what it needs under the lock,
// renders and saves without it, and locks again to record. A turn ends by recording an outcome, by
// returning a question that waits for an answer, or by repeating the item with the choice made for
// all. A given resume belongs to the first turn.
BatchResult run_batch_save(const Engine& engine, ids::JobId id, std::optional<Resume> resume) {
    EngineState& s = engine.state();
    const save::flow::Home home = home_of(s);
    for (;;) {
        Pass pass;
        std::shared_ptr<SourceIndex> sources;
        events::SaveProgressEvent progress;
        {
            std::lock_guard lock(s.lock);
            Job* job = find_job(s, id);
            if (!job) return err(EngineError::no_job());
            if (!job->batch) return err(EngineError::not_asking());
            batch::BatchState& b = *job->batch;
            // An answered item is carried through even if a cancel has come in, because resume
            // skips that test. The next turn without a resume sees the flag and finishes. Running
            // out of items ends the batch either way.
            if ((!resume && b.cancel->load()) || b.index >= b.items.size())
                return SaveOutcome{batch::finish_batch(*job)};
            const batch::BatchItem& item = b.items[b.index];
            pass.id = item.id;
            pass.position = item.position;
            pass.output = item.output;
            pass.mirrored = item.mirrored;
            pass.source = item.source;
            // The job's own render is reused only when it has the batch's revision. A render made
            // after a later change has another revision and would not match the rest of the batch.
            if (const auto r = job->results.find(ids::DocId::file(item.id)); r != job->results.end())
                if (const auto* done = std::get_if<worker::RenderOutcome::Rendered>(&r->second.value);
                    done && done->render->doc.rev == b.rev)
                    pass.current = done->render->doc.pdf;
            pass.options = b.options;
            pass.lang = b.lang;
            pass.rev = b.rev;
            // The shared pointer keeps the index alive after the lock is released.
            sources = b.sources;
            // Sent before the work, so index counts the files already settled: the first of 5
            // reports 0 and 5 along with its id.
            progress = {id, batch::capped(b.index), batch::capped(b.items.size()), item.id,
                        row_of(*job, item.id, item.position, item.output.stem + ".pdf")};
        }
        report(s, std::move(progress));

        // Once outcome is set, the remaining steps are passed over and the turn goes straight to
        // recording. Otherwise pdf is filled by one of the three branches below.
        std::optional<SaveDecision> decision;
        std::optional<SharedPdf> pdf;
        std::optional<FileOutcome> outcome;
        if (resume) {
            decision = resume->decision;
            pdf = std::move(resume->pdf);
            // Cleared so that the decision does not carry over to the next file and the cancel
            // test applies again. The decision itself may be empty, as after a new folder is
            // chosen.
            resume.reset();
        } else if (pass.current) {
            pdf = std::move(pass.current);
        } else {
            auto rendered = render_file(engine, id, pass);
            // A failed render settles this file alone; the loop goes on with the next one.
            if (rendered.is_ok())
                pdf = std::move(rendered).value();
            else
                outcome = FileOutcome{FileOutcome::Failed{std::move(rendered).error()}};
        }

        if (!outcome) {
            // A turn with a decision follows an earlier one for the same item that already tried
            // to create the folder. A newly chosen folder comes without a decision, so it is
            // created here.
            if (!decision && pass.mirrored) {
                std::error_code ignored;  // the probe asks about a folder that can't be made
                std::filesystem::create_directories(dorvex_core::naming::long_path(pass.output.folder),
                                                    ignored);
            }
            const std::string target = output::join_path(pass.output.folder, pass.output.stem + ".pdf");
            // Tested in each turn that has a PDF, because an answer may have moved the output to
            // another folder. A match fails the file before save_pdf is called, even when the
            // decision is Replace.
            if (sources->contains(target)) {
                outcome = FileOutcome{FileOutcome::Failed{
                    events::ErrorView::from_error(EngineError::output_is_input(), pass.lang)}};
            }
        }

        if (!outcome) {
            save::flow::SaveStep step = save::save_pdf(bytes_of(*pdf), {pass.output.folder, pass.output.stem},
                                                       decision, home, pass.lang, s.save_file_system());
            if (auto* saved = std::get_if<save::flow::Saved>(&step.outcome)) {
                {
                    std::lock_guard lock(s.lock);
                    Job* job = find_job(s, id);
                    if (!job) return err(EngineError::no_job());
                    // Keeps the first path written in the batch; save cleared the old one at the
                    // start.
                    if (!job->saved_path && step.written) job->saved_path = step.written->string();
                }
                outcome =
                    FileOutcome{FileOutcome::Saved{std::move(saved->file_name), std::move(saved->path)}};
            } else if (auto* failed = std::get_if<save::flow::Failed>(&step.outcome)) {
                outcome = FileOutcome{FileOutcome::Failed{std::move(failed->error)}};
            } else if (auto* question = std::get_if<save::flow::NeedsDecision>(&step.outcome)) {
                // A choice for all can answer a first collision and nothing else. If the save asks
                // again despite a decision, the question goes to the user, since applying the same
                // choice once more could repeat without end.
                if (question->kind != DecisionKind::Collision || decision)
                    return ask(engine, id, std::move(*question), pass, std::move(*pdf), home);
                std::optional<batch::BatchChoice> for_all;
                {
                    std::lock_guard lock(s.lock);
                    Job* job = find_job(s, id);
                    if (!job) return err(EngineError::no_job());
                    if (job->batch) for_all = job->batch->choice_for_all;
                }
                if (!for_all) return ask(engine, id, std::move(*question), pass, std::move(*pdf), home);
                if (*for_all == batch::BatchChoice::Skip) {
                    // Left without a reason, which is how summary_lines knows the user skipped it.
                    outcome = FileOutcome{FileOutcome::Skipped{}};
                } else {
                    // index has not moved, so the next turn takes the same item with this decision
                    // and the PDF already made.
                    resume = Resume{*for_all == batch::BatchChoice::KeepBoth ? SaveDecision::KeepBoth
                                                                             : SaveDecision::Replace,
                                    std::move(*pdf)};
                    continue;
                }
            } else {
                morla_utils::panic("one file's save never finishes a batch");
            }
        }

        // Recording advances index, which is what brings the loop to its end.
        if (auto recorded = record_outcome(engine, id, std::move(*outcome)); recorded.is_err())
            return err(std::move(recorded).error());
    }
}

}  // namespace dorvex_engine::batch_run

namespace dorvex_engine {

using batch_run::find_job;
using morla_utils::err;
using save::flow::SaveOutcome;

// Jobs in other modes go to save_one; a Separate job gets a new batch, which then runs on the
// calling thread until it finishes or has a question.
morla_utils::Result<SaveOutcome, EngineError> Engine::save(ids::JobId id) const {
    EngineState& s = state();
    files::JobMode mode;
    {
        std::lock_guard lock(s.lock);
        Job* job = find_job(s, id);
        if (!job) return err(EngineError::no_job());
        if (job->batch) return err(EngineError::busy());
        if (!job->held.empty()) return err(EngineError::held());
        mode = job->mode;
    }
    if (mode != files::JobMode::Separate) return save_one(id, std::nullopt);
    {
        std::lock_guard lock(s.lock);
        Job* job = find_job(s, id);
        if (!job) return err(EngineError::no_job());
        // Tested again because the lock was released after the first look, and another call may
        // have started a batch in between.
        if (job->batch) return err(EngineError::busy());
        const folder::SeparatePlan plan = folder::plan_separate_outputs(*job, job->separate_folder);
        batch::BatchState b;
        b.items = folder::batch_files(*job, plan);
        // These files are not among the items, so add_result is used: push_result would advance
        // index and pass over a real item.
        for (files::FileResult& r : batch::skipped_results(*job)) b.add_result(std::move(r));
        // Options, revision and language are copied, so later changes to the job do not alter how
        // the remaining files are rendered.
        b.options = job->options;
        b.rev = job->rev;
        b.lang = job->lang;
        b.root_named = folder::names_root(*job);
        // Built from all of the job's files, not just the items, so that no output lands on an
        // input that isn't being converted.
        b.sources = std::make_shared<batch_run::SourceIndex>(job->files);
        job->batch = std::move(b);
        job->saved_path.reset();
    }
    // Called after the block has released the lock, because the loop takes it itself.
    return batch_run::run_batch_save(*this, id, std::nullopt);
}

// Takes the waiting question off the batch and starts the loop again. A second answer to the same
// question finds none and gets not_asking.
morla_utils::Result<SaveOutcome, EngineError> Engine::answer_batch(ids::JobId id,
                                                                   batch::BatchAnswer answer) const {
    EngineState& s = state();
    std::optional<batch_run::Resume> resume;
    {
        std::lock_guard lock(s.lock);
        Job* job = find_job(s, id);
        if (!job) return err(EngineError::no_job());
        if (!job->batch) return err(EngineError::not_asking());
        batch::BatchState& b = *job->batch;
        if (!b.question) return err(EngineError::not_asking());
        batch::BatchQuestion question = std::move(*b.question);
        b.question.reset();
        // Kept for collisions alone. An answer to another kind of question, such as an unwritable
        // folder, applies to the current file even with apply_to_all set.
        if (answer.apply_to_all && question.kind == save::flow::DecisionKind::Collision)
            b.choice_for_all = answer.choice;
        switch (answer.choice) {
            case batch::BatchChoice::Skip:
                // Recorded directly, since the lock is already held. With resume left empty, the
                // loop starts at the next item.
                b.push_result(files::FileOutcome{files::FileOutcome::Skipped{}});
                break;
            case batch::BatchChoice::KeepBoth:
                resume = batch_run::Resume{save::flow::SaveDecision::KeepBoth, std::move(question.pdf)};
                break;
            case batch::BatchChoice::Replace:
                resume = batch_run::Resume{save::flow::SaveDecision::Replace, std::move(question.pdf)};
                break;
        }
    }
    return batch_run::run_batch_save(*this, id, std::move(resume));
}

// Redirects the current item, or all that remain, and tries the current one again with the PDF
// kept in the question.
morla_utils::Result<SaveOutcome, EngineError> Engine::batch_choose_folder(ids::JobId id, std::string chosen,
                                                                          bool apply_to_all) const {
    EngineState& s = state();
    std::optional<batch_run::Resume> resume;
    {
        std::lock_guard lock(s.lock);
        Job* job = find_job(s, id);
        if (!job) return err(EngineError::no_job());
        // Nothing changes unless a question waits.
        if (!job->batch || !job->batch->question) return err(EngineError::not_asking());
        batch::BatchState& b = *job->batch;
        const bool mirror = job->scan && job->scan->mirror;
        // Stored before the plan is made below, so that the plan uses the new parent. It also
        // makes record_outcome rebuild its row names.
        if (apply_to_all && mirror) job->scan->mirror_parent = chosen;

        // Each placed file's mirror folder under the chosen one.
        std::unordered_map<ids::FileId, std::string> mirrored;
        if (mirror) {
            // One entry per root, empty where there is no mirror folder, so that a file's root
            // number still fits as an index.
            std::vector<std::optional<std::string>> roots;
            roots.reserve(job->scan->roots.size());
            for (const std::string& root : job->scan->roots)
                roots.push_back(output::mirror_folder(root, chosen, job->lang));
            for (const files::JobFile& f : job->files) {
                if (!f.place || f.place->root >= roots.size() || !roots[f.place->root]) continue;
                // With a root mirrored at /out/R and subfolders a and b, the result is /out/R/a/b.
                std::string folder = *roots[f.place->root];
                for (const std::string& sub : f.place->subfolders) folder = output::join_path(folder, sub);
                mirrored.emplace(f.id, std::move(folder));
            }
        }
        if (b.index >= b.items.size()) return err(EngineError::not_asking());
        batch::BatchItem& current = b.items[b.index];
        if (apply_to_all) {
            // When mirroring, the new place comes from the scan's parent, so the job's own folder
            // is passed unchanged. Otherwise the chosen folder is given to this plan without being
            // stored on the job.
            const folder::SeparatePlan plan =
                folder::plan_separate_outputs(*job, mirror ? job->separate_folder : std::optional(chosen));
            std::unordered_map<ids::FileId, const dorvex_core::naming::plan::PlannedFile*> targets;
            targets.reserve(plan.size());
            for (const folder::PlannedOutput& p : plan) targets.emplace(p.id, &p.planned);
            // Starts at the current item, as the earlier ones are already settled. An item no
            // longer in the plan keeps its old output.
            for (std::size_t i = b.index; i < b.items.size(); ++i) {
                batch::BatchItem& item = b.items[i];
                const auto t = targets.find(item.id);
                if (t == targets.end()) continue;
                item.output.stem = t->second->stem;
                item.output.name_input = t->second->stem;
                // While mirroring, a file without a mirror folder goes directly into the chosen
                // one.
                item.output.folder = mirror && !mirrored.contains(item.id) ? chosen : t->second->folder;
            }
        } else {
            // Just the folder changes for a single file; its stem stays as planned.
            const auto m = mirrored.find(current.id);
            current.output.folder = m != mirrored.end() ? m->second : chosen;
        }
        batch::BatchQuestion question = std::move(*b.question);
        b.question.reset();
        // No decision is passed on, so a name already taken in the new folder raises a collision
        // of its own.
        resume = batch_run::Resume{std::nullopt, std::move(question.pdf)};
    }
    return batch_run::run_batch_save(*this, id, std::move(resume));
}

// With a question waiting, the loop has already returned, so the batch is finished here and its
// summary given back. The item asked about counts as NotSaved, since index still points to it.
// Otherwise the flag is set and the result is empty: the loop completes the file in hand, then
// returns the summary from its own call.
morla_utils::Result<std::optional<SaveOutcome>, EngineError> Engine::cancel_batch(ids::JobId id) const {
    EngineState& s = state();
    std::lock_guard lock(s.lock);
    Job* job = find_job(s, id);
    if (!job) return err(EngineError::no_job());
    if (!job->batch) return std::optional<SaveOutcome>();
    job->batch->cancel->store(true);
    if (!job->batch->question) return std::optional<SaveOutcome>();
    return std::optional<SaveOutcome>(batch::finish_batch(*job));
}

}  // namespace dorvex_engine
