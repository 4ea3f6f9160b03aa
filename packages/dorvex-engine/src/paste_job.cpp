// Paste jobs: made from a paste, their text shown and edited, and whether
// an edit is still unsaved.
#include "dorvex_core/options_check.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_text/decode.hpp"

namespace dorvex_engine {

using morla_utils::err;

namespace {

// The first file's source when it is loaded and the job a paste job.
const source::LoadedSource* pasted_source(const Job& job) {
    // The pointer belongs to the job's file, so use it only while the state lock is held and
    // before set_pasted_source swaps the source.
    if (!job.paste || job.files.empty()) return nullptr;
    return job.files[0].loaded();
}

}  // namespace

// Options are checked before the payload is consumed, so bad defaults fail without any reading.
// The job is built completely, revision included, before insert_job lets other threads find it;
// the lock is taken afterwards just for the answer.
InfoResult Engine::open_paste(paste::PastePayload payload, const settings::JobDefaults& defaults,
                              std::string paste_folder) const {
    if (auto valid = dorvex_core::options_check::validate_options(defaults.options); !valid)
        return err(EngineError::options(std::move(valid).error()));
    const auto* text = std::get_if<paste::PastedText>(&payload);
    // Read now, because the payload is moved into paste_source on the next line and text must not
    // be used after that.
    const bool image_too = text && text->image_too;
    source::SourceResult made = paste::paste_source(std::move(payload));
    if (made.is_err()) return err(std::move(made).error());
    source::SharedSource source = std::move(made).value();

    Job job({}, defaults.options, defaults.keep_original_extension, lang());
    files::JobFile file;
    file.id = ids::FileId{job.next_file++};
    job.files.push_back(std::move(file));
    job.selected = job.files[0].id;
    // The text as first pasted is the baseline for has_unsaved_edits, and with nothing saved yet a
    // new job starts without unsaved edits. It is copied here because the source is moved away
    // below.
    job.paste = paste::PasteText{source->text, std::nullopt, image_too};
    // Takes the source and names the output after it.
    job.set_pasted_source(std::move(source));
    job.output.folder = std::move(paste_folder);
    job.refresh_held_files();
    job.bump_rev();
    const ids::JobId id = insert_job(std::move(job));
    std::unique_lock lock(state_->lock);
    return answer_info(lock, id);
}

morla_utils::Result<std::string, EngineError> Engine::paste_text(ids::JobId job) const {
    std::lock_guard lock(state_->lock);
    const auto it = state_->jobs.find(job);
    if (it == state_->jobs.end()) return err(EngineError::no_job());
    const source::LoadedSource* s = pasted_source(it->second);
    if (!s) return err(EngineError::not_pasted());
    // The text is copied into the result while the lock is still held.
    return s->text;
}

// Works in two locked parts with the slow work between them: the first reads what the edit must
// keep, then the text is cleaned and its heading found without the lock, and the second looks the
// job up again and swaps the source.
morla_utils::Result<paste::TextUpdate, EngineError> Engine::update_text(ids::JobId job,
                                                                        std::string text) const {
    if (text.size() > source::MAX_PASTE_BYTES)
        return err(EngineError::paste_too_large(source::MAX_PASTE_BYTES));
    EngineState& s = *state_;
    source::SourceKind kind{};
    source::PasteTime pasted_at;
    {
        std::lock_guard lock(s.lock);
        const auto it = s.jobs.find(job);
        if (it == s.jobs.end()) return err(EngineError::no_job());
        const source::LoadedSource* src = pasted_source(it->second);
        const auto* origin = src ? std::get_if<source::PastedOrigin>(&src->origin) : nullptr;
        if (!origin || src->kind == source::SourceKind::Image) return err(EngineError::not_pasted());
        // Copied out because src and origin may no longer exist once the lock is released.
        kind = src->kind;
        pasted_at = origin->pasted_at;
    }

    auto [cleaned, removed] = dorvex_text::clean_text(std::move(text));
    source::LoadedSource edited;
    edited.kind = kind;
    // The heading is found again from the edited text, as pasted_default_name prefers it, while
    // the paste time is kept so the date in the name doesn't move.
    edited.origin = source::PastedOrigin{dorvex_emit::markdown::first_heading_text(cleaned), pasted_at};
    edited.removed_controls = removed;
    edited.text = std::move(cleaned);

    std::unique_lock lock(s.lock);
    // The job may have been removed while the lock was free, so the earlier iterator can't be
    // reused.
    const auto it = s.jobs.find(job);
    if (it == s.jobs.end()) return err(EngineError::no_job());
    Job& j = it->second;
    const source::LoadedSource* current = pasted_source(j);
    if (!current) return err(EngineError::not_pasted());
    // The comparison uses the cleaned text. An edit that changes nothing keeps the revision,
    // queues no render and succeeds even while a batch is running, since busy is tested only for a
    // real change.
    if (current->text != edited.text) {
        if (j.batch) return err(EngineError::busy());
        j.set_pasted_source(morla_utils::make_arc<source::LoadedSource>(std::move(edited)));
        if (j.bump_rev().second) queue_render(job);
    }
    // Revision and name part are taken under the lock so that they belong together; the folder
    // text is put together after unlocking.
    const ids::Rev rev = j.rev;
    const output::NamePart half = output::name_part(j);
    lock.unlock();
    const std::string home = s.seams.home.string();
    return paste::TextUpdate{
        rev, output::folder_part(half, home.empty() ? std::nullopt : std::optional<std::string_view>(home))};
}

// Compares the current text with the last saved text, or with the pasted text if nothing was
// saved. Paste "a" and edit to "b": true. Save "b": false. Edit back to "a": true again. An
// unknown job, or one without a loaded paste, gives false.
bool Engine::has_unsaved_edits(ids::JobId job) const {
    std::lock_guard lock(state_->lock);
    const auto it = state_->jobs.find(job);
    if (it == state_->jobs.end()) return false;
    const source::LoadedSource* s = pasted_source(it->second);
    // paste can be dereferenced here because pasted_source returns null for a job without one.
    return s && s->text != it->second.paste->saved.value_or(it->second.paste->pasted);
}

bool Engine::is_paste_job(ids::JobId job) const {
    std::lock_guard lock(state_->lock);
    const auto it = state_->jobs.find(job);
    // Asks only whether the job came from a paste, not whether its source is loaded.
    return it != state_->jobs.end() && it->second.paste.has_value();
}

}  // namespace dorvex_engine

namespace dorvex_engine::paste {

namespace {

using Change = morla_utils::Result<bool, EngineError>;

}  // namespace

// First half of replacing a paste. A revision means go ahead, and is to be passed to replace_paste
// as seen; an empty optional means the user's edits would be lost and must be confirmed first.
morla_utils::Result<std::optional<ids::Rev>, EngineError> check_paste(const Engine& engine, ids::JobId job,
                                                                      bool replace_edits) {
    EngineState& s = engine.state();
    std::lock_guard lock(s.lock);
    const auto it = s.jobs.find(job);
    if (it == s.jobs.end()) return err(EngineError::no_job());
    const Job& j = it->second;
    const source::LoadedSource* current = pasted_source(j);
    if (!current) return err(EngineError::not_pasted());
    if (j.batch) return err(EngineError::busy());
    // Compared with the pasted text, not the saved one, so an edited text needs confirming even
    // after it was saved.
    if (!replace_edits && current->text != j.paste->pasted) return std::optional<ids::Rev>();
    return std::optional<ids::Rev>(j.rev);
}

morla_utils::Result<PasteResult, EngineError> replace_paste(const Engine& engine, ids::JobId job,
                                                            ids::Rev seen, source::SharedSource content,
                                                            bool image_too) {
    bool moved = false;
    InfoResult info = engine.edit_job(job, true, [&](Job& j) -> Change {
        if (!pasted_source(j)) return err(EngineError::not_pasted());
        // The lock was released after check_paste, so the job may have changed since. A different
        // revision leaves the job untouched and leads to ConfirmReplace.
        if (j.rev != seen) {
            moved = true;
            return false;
        }
        // The new text becomes the baseline and the saved text is forgotten, so the job has no
        // unsaved edits afterwards. This must come before content is moved on the next line.
        j.paste = PasteText{content->text, std::nullopt, image_too};
        j.set_pasted_source(std::move(content));
        return j.bump_rev().second;
    });
    if (info.is_err()) return err(std::move(info).error());
    // Tested after the error, because edit_job also returns a plain success when the revision had
    // moved.
    if (moved) return PasteResult{PasteResult::ConfirmReplace{}};
    return PasteResult{PasteResult::Replaced{std::move(info).value()}};
}

}  // namespace dorvex_engine::paste
