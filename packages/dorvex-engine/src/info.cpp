// A job's info as the window shows it.
#include "dorvex_engine/info.hpp"

#include <algorithm>

#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_engine::info {

using dorvex_core::SourceKind;

namespace {

// Falls back to the first file when nothing is selected or the selected id is no longer in the
// job; null only for a job without files.
const files::JobFile* chosen_file(const Job& job) {
    if (job.selected)
        if (const files::JobFile* f = job.file(*job.selected)) return f;
    return job.files.empty() ? nullptr : &job.files.front();
}

// Tries the chosen file's loaded kind, then its known kind, then the first loaded file, and
// settles on Markdown so that a kind always exists.
SourceKind info_kind(const Job& job, const files::JobFile* chosen) {
    if (chosen) {
        if (const source::LoadedSource* s = chosen->loaded()) return s->kind;
        if (chosen->known_kind) return *chosen->known_kind;
    }
    for (const files::JobFile& f : job.files)
        if (const source::LoadedSource* s = f.loaded()) return s->kind;
    return SourceKind::Markdown;
}

bool is_loaded_pdf(const files::JobFile& f) {
    const source::LoadedSource* s = f.loaded();
    return s && s->kind == SourceKind::Pdf;
}

// Says why there is nothing to convert. In a merge that is so only when the single loaded file is
// a PDF: one PDF beside a refused file counts as one, while two PDFs give no reason.
std::optional<events::ErrorView> skipped_view(const Job& job) {
    if (job.mode == files::JobMode::Merge) {
        const files::JobFile* only = nullptr;
        std::size_t loaded = 0;
        for (const files::JobFile& f : job.files)
            if (f.loaded()) {
                ++loaded;
                only = &f;
            }
        if (loaded == 1 && is_loaded_pdf(*only))
            return events::ErrorView::from_error(EngineError::already_pdf(), job.lang);
        return std::nullopt;
    }
    // Unlike chosen_file there is no fallback to the first file: without a selection nothing is
    // reported.
    const files::JobFile* f = job.selected ? job.file(*job.selected) : nullptr;
    if (!f) return std::nullopt;
    if (const auto* refused = std::get_if<files::Refused>(&f->state))
        return events::ErrorView::from_error(*refused->error, job.lang);
    if (is_loaded_pdf(*f)) return events::ErrorView::from_error(EngineError::already_pdf(), job.lang);
    return std::nullopt;
}

}  // namespace

// Collects the whole view of a job. Though the job is const, this call updates its kept plan and
// options text, so it must run under the lock that guards the job.
JobInfo JobInfo::build(ids::JobId id, const Job& job, output::OutputView output) {
    JobInfo info;
    info.job = id;
    info.mode = job.mode;
    info.selected = job.selected;

    const std::optional<ids::DocId> d = job.current_doc();
    // Without a current document the selected file's id is used, and with no selection the merged
    // document's.
    info.doc = d ? d->wire() : job.selected ? job.selected->value : ids::MERGED_DOC;
    if (d)
        if (const auto it = job.results.find(*d); it != job.results.end()) {
            events::RenderEvent e = events::render_event(id, *d, it->second, job.lang);
            if (auto* r = std::get_if<events::RenderedEvent>(&e))
                info.rendered = std::move(*r);
            else
                info.failed = std::move(std::get<events::RenderFailedEvent>(e));
        }

    const files::JobFile* chosen = chosen_file(job);
    info.kind = info_kind(job, chosen);

    // kept holds the plan alive for as long as the reference below is used.
    const std::shared_ptr<const folder::SeparatePlan> kept = folder::separate_plan(job);
    const folder::SeparatePlan& plan = *kept;
    info.files.reserve(job.files.size());
    std::size_t next = 0;  // the plan follows the list's order
    const bool root_named = folder::names_root(job);
    for (const files::JobFile& f : job.files) {
        std::optional<std::string> name;
        // next moves only on a match. With files 1, 2 and 3 where 2 is a PDF, the plan has 1 and
        // 3: file 2 is compared with 3, gets no name, and file 3 then takes its entry.
        if (next < plan.size() && plan[next].id == f.id) name = plan[next++].planned.stem + ".pdf";
        info.files.push_back(files::FileView::build(job, f, std::move(name), root_named));
    }

    // The root's name stands for the job only if each file came from that one scan; a single file
    // added separately brings back the chosen file's name.
    const bool one_folder = job.scan && job.scan->roots.size() == 1 && !job.files.empty() &&
                            std::all_of(job.files.begin(), job.files.end(),
                                        [](const files::JobFile& f) { return f.place.has_value(); });
    if (one_folder) {
        const std::string_view root = job.scan->roots[0];
        const std::string_view name = source::file_name(root);
        info.file_name = source::lossy_text(name.empty() ? root : name);
    } else if (chosen) {
        info.file_name = chosen->name;
    }

    // The old text is moved in and the result takes its place on the job, so options_json is
    // complete again before the next line copies it.
    job.options_json = dorvex_core::options::written_options(job.options, std::move(job.options_json));
    info.options = job.options_json;
    info.rev = job.rev;
    info.output = std::move(output);
    info.auto_page_numbers = info.kind != SourceKind::Image;
    info.skipped = skipped_view(job);
    info.busy = job.batch.has_value();

    if (job.paste && !job.files.empty())
        if (const source::LoadedSource* s = job.files.front().loaded()) {
            paste::PasteInfo p;
            p.edited = s->text != job.paste->pasted;
            // Compares with the last saved text, or with the pasted one if nothing was saved.
            // Pasted "a", changed to "b" and saved as "b" is edited but not unsaved.
            p.unsaved = s->text != job.paste->saved.value_or(job.paste->pasted);
            p.image = s->kind == SourceKind::Image;
            p.image_too = job.paste->image_too;
            info.paste = p;
        }

    info.large = large::large_question(job);
    if (job.scan) info.scan = folder::ScanView{job.scan->options, dorvex_core::kinds::all_kinds()};
    return info;
}

}  // namespace dorvex_engine::info

namespace dorvex_engine {

// Expects the lock held and returns with it released, on the error paths too. The lock is given up
// while the output folder is worked out, so the job can change or vanish in between and is looked
// up a second time.
InfoResult Engine::answer_info(std::unique_lock<std::mutex>& lock, ids::JobId id, InfoStamp* stamp) const {
    const JobTable& jobs = state_->jobs;
    const auto it = jobs.find(id);
    if (it == jobs.end()) {
        lock.unlock();
        return morla_utils::err(EngineError::no_job());
    }
    // The change count and the name part are taken under the first lock; half is a value of its
    // own and can be used after unlocking.
    const std::uint64_t seen = it->second.changes;
    const output::NamePart half = output::name_part(it->second);
    if (stamp) stamp->target = output::target_path(half);
    lock.unlock();
    const std::string home = state_->seams.home.string();
    output::OutputView view =
        output::folder_part(half, home.empty() ? std::nullopt : std::optional<std::string_view>(home));
    lock.lock();
    // The earlier iterator may be invalid by now, so it is not used again.
    const auto again = jobs.find(id);
    if (again == jobs.end()) {
        lock.unlock();
        return morla_utils::err(EngineError::no_job());
    }
    info::JobInfo info = info::JobInfo::build(id, again->second, std::move(view));
    // changes is set only if the job stayed the same across the gap. Otherwise the output part may
    // belong to an older state, and the unset stamp tells job_info_json not to keep the answer.
    if (stamp && again->second.changes == seen) stamp->changes = seen;
    lock.unlock();
    return info;
}

// Runs a change on a job and answers with its new info. The busy test comes before the change, so
// a refused call leaves the job untouched, and an error from the change returns before a render is
// queued.
InfoResult Engine::edit_job(ids::JobId id, bool refuse_busy, const JobChange& change,
                            InfoStamp* stamp) const {
    std::unique_lock lock(state_->lock);
    const auto it = state_->jobs.find(id);
    if (it == state_->jobs.end()) return morla_utils::err(EngineError::no_job());
    if (refuse_busy && it->second.batch) return morla_utils::err(EngineError::busy());
    morla_utils::Result<bool, EngineError> queue = change(it->second);
    if (queue.is_err()) return morla_utils::err(std::move(queue).error());
    // A true result asks for a render, which is queued while the lock is still held.
    if (*queue) queue_render(id);
    return answer_info(lock, id, stamp);
}

namespace {

morla_utils::Result<bool, EngineError> looked_at(Job& job) { return job.check_render(); }

}  // namespace

// Asking for info can queue a render, since check_render runs as the change. It is allowed during
// a batch, as refuse_busy is false.
InfoResult Engine::job_info(ids::JobId id) const { return edit_job(id, false, looked_at); }

// Returns the info as JSON, from the text kept on the job while its change count is unchanged.
// Only the flag telling whether the target file exists is checked again, and patched in the text
// if needed.
morla_utils::Result<std::string, EngineError> Engine::job_info_json(ids::JobId id) const {
    morla_utils::Arc<const info::InfoJson> kept;
    {
        std::lock_guard lock(state_->lock);
        const JobTable& jobs = state_->jobs;
        const auto it = jobs.find(id);
        if (it == jobs.end()) return morla_utils::err(EngineError::no_job());
        const Job& job = it->second;
        // Kept after its render test, so a job still kept wants no render.
        if (job.info_json && job.info_json->first == job.changes) kept = job.info_json->second;
    }
    if (!kept) {
        InfoStamp stamp;
        InfoResult info = edit_job(id, false, looked_at, &stamp);
        if (!info) return morla_utils::err(std::move(info).error());
        kept = morla_utils::make_arc<const info::InfoJson>(info::info_json(*info, std::move(stamp.target)));
        if (stamp.changes) {
            // edit_job has released the lock, so the job is found again and its count compared; a
            // text for an older state is not stored.
            std::lock_guard lock(state_->lock);
            const JobTable& jobs = state_->jobs;
            if (const auto it = jobs.find(id); it != jobs.end() && it->second.changes == *stamp.changes)
                it->second.info_json.emplace(*stamp.changes, kept);
        }
        // A text built just now is returned without the second look at the target.
        return kept->text;
    }
    // The file at the target may have come or gone since: looked at afresh.
    const std::string& text = kept->text;
    // exists_at is the offset in the text where the word true or false begins. kept shares
    // ownership, so the text stays valid without the lock.
    const std::size_t at = kept->exists_at;
    const bool was = text.compare(at, 4, "true") == 0;
    // Without a target path the answer is false.
    const bool is = kept->target && output::exists_at(*kept->target);
    if (is == was) return text;
    const std::string_view now = is ? "true" : "false";
    std::string out;
    out.reserve(text.size() + 1);
    // Replaces one word: with "false" at offset 10, characters 0 to 9 are copied, "true" is added
    // and copying goes on at 15. Going from "true" to "false" adds one character, hence the extra
    // one reserved.
    out.append(text, 0, at).append(now).append(text, at + (was ? 4 : 5));
    return out;
}

}  // namespace dorvex_engine
