// Saving a Single or Merge job's PDF: the render of the revision current at
// the call, never over one of the job's own files.
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/folder.hpp"
#include "dorvex_engine/save.hpp"
#include "dorvex_engine/save/one.hpp"
#include "dorvex_engine/source.hpp"

namespace dorvex_engine::save {

// Takes two forms of the same list: the path set that answers by name without touching the disk,
// and the plain paths, kept for contains() in case it has to compare inodes.
SourceIndex::SourceIndex(const std::vector<files::JobFile>& files) : lower_(folder::source_path_set(files)) {
    paths_.reserve(files.size());
    for (const files::JobFile& f : files) paths_.push_back(f.path);
}

// Asks by name first, with case ignored, then by device and inode. With /a/report.pdf in the set,
// the target /a/Report.PDF matches on the name alone, even where the disk keeps the two apart.
bool SourceIndex::contains(std::string_view target) {
    if (lower_.contains(dorvex_core::unicode_text::lower(source::lossy_text(target)))) return true;
    struct stat want;
    // A target that can't be looked up has no inode to compare, so a new file name ends here. stat
    // follows links, so a link that leads to a job file goes on to the comparison.
    if (::stat(std::string(target).c_str(), &want) != 0) return false;
    // Filled on the first target that exists, then kept for later calls on this index. A job file
    // that can't be looked up is left out.
    if (!inodes_) {
        inodes_.emplace();
        for (const std::string& p : paths_) {
            struct stat st;
            if (::stat(p.c_str(), &st) == 0) inodes_->emplace(st.st_dev, st.st_ino);
        }
    }
    return inodes_->contains({want.st_dev, want.st_ino});
}

}  // namespace dorvex_engine::save

namespace dorvex_engine {

using morla_utils::err;
using SaveResult = morla_utils::Result<save::flow::SaveOutcome, EngineError>;

namespace {

// The longest a save sleeps before it looks at its job again.
constexpr auto RECHECK = std::chrono::milliseconds(100);

// What the wait for the render found.
struct Taken {
    // A shared hold, so the PDF outlives the job's own result once the lock is gone.
    morla_utils::Arc<worker::RenderedPdf> render;
    output::OutputName output;
};

}  // namespace

// The file list is indexed under the lock, but the disk lookups in contains() run after it is
// released, so a slow disk doesn't hold up the engine.
morla_utils::Result<bool, EngineError> Engine::is_source_path(ids::JobId job, std::string_view path) const {
    std::optional<save::SourceIndex> sources;
    {
        std::lock_guard lock(state_->lock);
        const auto it = state_->jobs.find(job);
        if (it == state_->jobs.end()) return err(EngineError::no_job());
        sources.emplace(it->second.files);
    }
    return sources->contains(path);
}

// Works in three stages: wait for the render under the lock, check and write with the lock
// released, then record the path under it again. Trouble with the job comes back as an error; a
// bad target comes back as a Failed outcome.
SaveResult Engine::save_one(ids::JobId job, std::optional<save::flow::SaveDecision> decision) const {
    EngineState& s = *state_;
    // The paste's text as it stood at the call. It reaches the job only after a write, so edits
    // made meanwhile aren't taken for saved.
    std::optional<std::string> kept_text;
    morla_utils::Result<Taken, EngineError> taken = [&]() -> morla_utils::Result<Taken, EngineError> {
        std::unique_lock lock(s.lock);
        auto it = s.jobs.find(job);
        if (it == s.jobs.end()) return err(EngineError::no_job());
        // A Separate job saves through its batch, which asks its own
        // questions; its one-PDF output names nothing.
        if (it->second.mode == files::JobMode::Separate) return err(EngineError::not_asking());
        // Fixed once, so later edits can't prolong the wait. With 5 wanted, a result for revision
        // 4 is passed over and one for 6 is taken.
        const ids::Rev wanted = it->second.rev;
        if (const Job& j = it->second; j.paste && !j.files.empty())
            if (const source::LoadedSource* src = j.files[0].loaded()) kept_text = src->text;
        const std::optional<ids::DocId> doc = it->second.current_doc();
        if (!doc) return err(EngineError::not_rendered());
        for (;;) {
            // The wait releases the lock, so the job may have closed and the old iterator may be
            // stale.
            it = s.jobs.find(job);
            if (it == s.jobs.end()) return err(EngineError::no_job());
            Job& j = it->second;
            // Looked at before the checks below, so a finished render can be saved even when the
            // job is now held or the engine is stopping.
            if (const auto r = j.results.find(*doc); r != j.results.end() && r->second.rev() >= wanted) {
                if (const auto* done = std::get_if<worker::RenderOutcome::Rendered>(&r->second.value))
                    return Taken{done->render, j.output};
                return err(EngineError::not_rendered());
            }
            // A job that can no longer render this document would keep the
            // save waiting until it closes.
            if (!j.held.empty()) return err(EngineError::held());
            if (j.current_doc() != doc || s.stopping) return err(EngineError::not_rendered());
            if (j.check_render()) queue_render(job);
            // Edits that hold the files or drop the document raise no word:
            // a quiet wait looks again after a while.
            const std::uint32_t word = s.render_done_word;
            // The word was read under this same lock, so a render that ends before the sleep
            // begins still shows as a change.
            s.render_done.wait_for(lock, RECHECK, [&] { return s.render_done_word != word; });
        }
    }();
    if (taken.is_err()) return err(std::move(taken).error());
    const Taken& t = taken.value();

    const dorvex_core::i18n::Lang lang = this->lang();
    const std::string target = output::join_path(t.output.folder, t.output.stem + ".pdf");
    // Without a folder the PDF would land wherever the process happens to
    // run: refused, nothing written.
    if (!std::filesystem::path(t.output.folder).is_absolute())
        return save::flow::SaveOutcome{save::flow::Failed{events::ErrorView::from_error(
            EngineError::save_failed(target, std::make_error_code(std::errc::no_such_file_or_directory)),
            lang)}};
    // Takes the lock itself, and can still fail because the job may have closed since the render
    // was taken.
    morla_utils::Result<bool, EngineError> is_input = is_source_path(job, target);
    if (is_input.is_err()) return err(std::move(is_input).error());
    if (*is_input)
        return save::flow::SaveOutcome{
            save::flow::Failed{events::ErrorView::from_error(EngineError::output_is_input(), lang)}};

    save::flow::Home home;
    if (!s.seams.home.empty()) home = s.seams.home.string();
    const std::span<const std::uint8_t> bytes = t.render->doc.pdf->bytes();
    save::flow::SaveStep step = save::save_pdf(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        save::flow::SaveTarget{t.output.folder, t.output.stem}, decision, home, lang, s.save_file_system());
    if (step.written) {
        std::lock_guard lock(s.lock);
        // A job closed during the write leaves the PDF on disk with nothing to record.
        if (const auto it = s.jobs.find(job); it != s.jobs.end()) {
            it->second.saved_path = step.written->string();
            if (kept_text && it->second.paste) it->second.paste->saved = std::move(kept_text);
        }
    }
    return std::move(step.outcome);
}

std::optional<std::string> Engine::saved_paste_folder(ids::JobId job) const {
    std::lock_guard lock(state_->lock);
    const auto it = state_->jobs.find(job);
    if (it == state_->jobs.end() || !it->second.paste || !it->second.saved_path) return std::nullopt;
    return output::parent_folder(*it->second.saved_path);
}

}  // namespace dorvex_engine
