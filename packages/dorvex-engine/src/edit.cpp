// Edits of a job: its selection, list, order, mode, names, options and the
// large-file answer. Every check comes before the first change, so a refused
// edit leaves the job as it was.
#include <algorithm>
#include <unordered_set>

#include "dorvex_core/naming/sanitize.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/folder.hpp"

namespace dorvex_engine {

using dorvex_core::SourceKind;
using files::JobMode;
using morla_utils::err;
using Change = morla_utils::Result<bool, EngineError>;

namespace {

// Returns files.size() when the id is absent; callers must compare against that before indexing.
std::size_t index_of(const Job& job, ids::FileId id) {
    for (std::size_t i = 0; i < job.files.size(); ++i)
        if (job.files[i].id == id) return i;
    return job.files.size();
}

// The Merge-mode rule of list changes: a new revision when the document
// changed, else only the render test.
bool after_order_change(Job& job, bool changed) {
    // The bool handed back through edit_job plays the same part as check_render's result, so both
    // branches answer one question for the caller.
    if (changed && job.mode == JobMode::Merge) return job.bump_rev().second;
    return job.check_render();
}

// Copies the ids, so a caller can keep the old order while job.files is sorted or moved from.
std::vector<ids::FileId> ids_of(const Job& job) {
    std::vector<ids::FileId> out;
    out.reserve(job.files.size());
    for (const files::JobFile& f : job.files) out.push_back(f.id);
    return out;
}

}  // namespace

InfoResult Engine::select_file(ids::JobId job, ids::FileId file) const {
    return edit_job(job, false, [&](Job& j) -> Change {
        if (!j.file(file)) return err(EngineError::no_file());
        j.selected = file;
        return j.check_render();
    });
}

InfoResult Engine::remove_file(ids::JobId job, ids::FileId file) const {
    // Set inside the edit and read after it, so the previews are evicted when the file really left
    // the list and not when the edit was refused.
    bool removed = false;
    InfoResult info = edit_job(job, true, [&](Job& j) -> Change {
        const std::size_t at = index_of(j, file);
        if (at == j.files.size()) return err(EngineError::no_file());
        // The last file cannot be removed, so this method never leaves a job with an empty list.
        if (j.files.size() == 1) return err(EngineError::no_files());
        j.files.erase(j.files.begin() + static_cast<std::ptrdiff_t>(at));
        removed = true;
        j.save_outcomes.erase(file);
        // A leftover id would keep `held` non-empty, and set_options would go on attaching job
        // info for a file that is gone.
        std::erase(j.held, file);
        j.results.erase(ids::DocId::file(file));
        if (j.selected == file) {
            j.selected.reset();
            // After the erase, `at` is the index of the file that followed. Loaded files from
            // there to the end are tried first, then those before it, nearest first: removing B
            // from A, B, C, D tries C, D, A. If none is loaded, the selection stays empty.
            for (std::size_t i = at; i < j.files.size() && !j.selected; ++i)
                if (j.files[i].loaded()) j.selected = j.files[i].id;
            for (std::size_t i = std::min(at, j.files.size()); i-- > 0 && !j.selected;)
                if (j.files[i].loaded()) j.selected = j.files[i].id;
        }
        // One file left means Single mode, and the typed-name and chosen-folder flags are cleared
        // before refresh_output_name runs.
        if (j.files.size() == 1) {
            j.mode = JobMode::Single;
            j.name_typed = false;
            j.folder_chosen = false;
        }
        // Read after the switch to Single above: a Merge job going from two files to one takes the
        // check_render path, while one going from three to two gets a new revision.
        const bool merge = j.mode == JobMode::Merge;
        j.refresh_output_name();
        return merge ? j.bump_rev().second : j.check_render();
    });
    if (removed) state_->previews.evict_doc(job, file.value);
    return info;
}

InfoResult Engine::sort_by_name(ids::JobId job) const {
    return edit_job(job, true, [&](Job& j) -> Change {
        // Must be taken before sort_files, which sorts the job's own list; afterwards there would
        // be nothing to compare with.
        const std::vector<ids::FileId> before = ids_of(j);
        intake::sort_files(j);
        j.ordered_by_hand = false;
        j.refresh_output_name();
        return after_order_change(j, ids_of(j) != before);
    });
}

// `order` must name every file of the job exactly once. Equal length, no unknown id and no repeat
// together prove that. With files A, B, C, the order C, A, B gives `from` = 2, 0, 1, while A, A, B
// is refused at the second A.
InfoResult Engine::reorder(ids::JobId job, const std::vector<ids::FileId>& order) const {
    return edit_job(job, true, [&](Job& j) -> Change {
        if (order.size() != j.files.size()) return err(EngineError::no_file());
        std::unordered_map<ids::FileId, std::size_t> at;
        at.reserve(j.files.size());
        for (std::size_t i = 0; i < j.files.size(); ++i) at.emplace(j.files[i].id, i);
        std::vector<std::size_t> from;
        from.reserve(order.size());
        std::vector<bool> seen(j.files.size());
        for (const ids::FileId id : order) {
            const auto it = at.find(id);
            if (it == at.end() || seen[it->second]) return err(EngineError::no_file());
            seen[it->second] = true;
            from.push_back(it->second);
        }
        const std::vector<ids::FileId> before = ids_of(j);
        std::vector<files::JobFile> files;
        files.reserve(from.size());
        // Moving out of j.files is possible because the checks are done and `from` holds no index
        // twice; a refusal after this point would leave emptied entries behind.
        for (const std::size_t i : from) files.push_back(std::move(j.files[i]));
        j.files = std::move(files);
        j.ordered_by_hand = true;
        j.refresh_output_name();
        return after_order_change(j, order != before);
    });
}

InfoResult Engine::set_mode(ids::JobId job, JobMode mode) const {
    return edit_job(job, true, [&](Job& j) -> Change {
        // Asking for the current mode succeeds without touching the name or folder flags or the
        // revision. This comes before the refusal below, so Single is accepted for a job already
        // in Single.
        if (mode == j.mode) return j.check_render();
        if (mode == JobMode::Single || j.files.size() < 2) return err(EngineError::mode());
        j.mode = mode;
        j.name_typed = false;
        j.folder_chosen = false;
        j.refresh_output_name();
        return j.bump_rev().second;
    });
}

// Clears both alternatives to the source folders: the separate folder and, for a job with a scan,
// mirroring.
InfoResult Engine::use_source_folders(ids::JobId job) const {
    return edit_job(job, true, [&](Job& j) -> Change {
        j.separate_folder.reset();
        if (j.scan) j.scan->mirror = false;
        return j.check_render();
    });
}

InfoResult Engine::set_file_output_name(ids::JobId job, ids::FileId file, std::string_view name) const {
    return edit_job(job, true, [&](Job& j) -> Change {
        const std::size_t at = index_of(j, file);
        if (at == j.files.size()) return err(EngineError::no_file());
        const dorvex_core::naming::sanitize::Filtered filtered =
            dorvex_core::naming::sanitize::filter_typed_name(name);
        // `trimmed` is a view, so it is copied into a string of its own before being stored. A
        // name with nothing left after filtering and trimming clears the file's own name instead
        // of storing an empty one.
        const std::string_view trimmed = dorvex_core::unicode_text::trim(filtered.text);
        if (trimmed.empty())
            j.files[at].output_name.reset();
        else
            j.files[at].output_name = std::string(trimmed);
        return j.check_render();
    });
}

InfoResult Engine::answer_large(ids::JobId job, bool render) const {
    return edit_job(job, false, [&](Job& j) -> Change {
        // The list is taken out first, so the question counts as answered whichever branch
        // follows. The explicit clear is there because a moved-from vector has no promised
        // contents.
        std::vector<ids::FileId> held = std::move(j.held);
        j.held.clear();
        // With nothing held, a "no" takes this branch as well and ends in a plain check_render.
        if (render || held.empty()) {
            for (const ids::FileId id : held)
                if (const std::size_t at = index_of(j, id); at < j.files.size())
                    j.files[at].large_confirmed = true;
            return j.check_render();
        }
        // One error object is shared by all the files declined in this answer.
        const auto declined = morla_utils::make_arc<EngineError>(EngineError::large_declined());
        bool selected_declined = false;
        for (const ids::FileId id : held)
            if (const std::size_t at = index_of(j, id); at < j.files.size()) {
                j.files[at].state = files::Refused{declined};
                selected_declined = selected_declined || j.selected == id;
            }
        // The selection moves when the selected file was declined. The first loaded file that is
        // not a PDF is preferred, then the first loaded file of any kind; with neither, it stays
        // where it was. The scan runs after the states were set to Refused.
        if (selected_declined) {
            const files::JobFile* first_loaded = nullptr;
            const files::JobFile* first_doc = nullptr;
            for (const files::JobFile& f : j.files)
                if (const source::LoadedSource* s = f.loaded()) {
                    if (!first_loaded) first_loaded = &f;
                    if (!first_doc && s->kind != SourceKind::Pdf) first_doc = &f;
                }
            if (const files::JobFile* f = first_doc ? first_doc : first_loaded) j.selected = f->id;
        }
        j.refresh_output_name();
        return j.mode == JobMode::Merge ? j.bump_rev().second : j.check_render();
    });
}

morla_utils::Result<ids::Rev, EngineError> Engine::apply_options(
    ids::JobId job, dorvex_core::options::ConvertOptions options) const {
    // Validation needs no job, so it runs before the lock is taken, and invalid options are
    // reported even when the job does not exist.
    if (auto valid = dorvex_core::options_check::validate_options(options); valid.is_err())
        return err(EngineError::options(std::move(valid).error()));
    std::lock_guard lock(state_->lock);
    const auto it = state_->jobs.find(job);
    if (it == state_->jobs.end()) return err(EngineError::no_job());
    Job& j = it->second;
    // Compared before the batch test, so sending unchanged options during a batch returns the
    // current revision instead of busy.
    if (options == j.options) return j.rev;
    if (j.batch) return err(EngineError::busy());
    const auto [rev, queue] = j.set_options(std::move(options));
    // Runs with the state lock still held, so the job cannot be removed under that lock between
    // the change and the queueing.
    if (queue) queue_render(job);
    return rev;
}

morla_utils::Result<readable::OptionsSet, EngineError> Engine::set_options(
    ids::JobId job, dorvex_core::options::ConvertOptions options) const {
    morla_utils::Result<ids::Rev, EngineError> rev = apply_options(job, std::move(options));
    if (rev.is_err()) return err(std::move(rev).error());
    bool held = false;
    {
        // apply_options released the lock when it returned, so the job is looked up again and may
        // be gone by now. The inner block gives this lock up before job_info is called.
        std::lock_guard lock(state_->lock);
        const auto it = state_->jobs.find(job);
        if (it == state_->jobs.end()) return err(EngineError::no_job());
        held = !it->second.held.empty();
    }
    readable::OptionsSet set{*rev, std::nullopt};
    if (held) {
        InfoResult info = job_info(job);
        if (info.is_err()) return err(std::move(info).error());
        set.info = std::move(info).value();
    }
    return set;
}

InfoResult Engine::set_mirror(ids::JobId job, bool mirror) const {
    // Turning mirroring on drops the separate folder, the counterpart of use_source_folders.
    // Turning it off does not bring that folder back.
    return edit_job(job, true, [&](Job& j) -> Change {
        if (!j.scan) return err(EngineError::not_a_folder_job());
        j.scan->mirror = mirror;
        if (mirror) j.separate_folder.reset();
        return j.check_render();
    });
}

}  // namespace dorvex_engine
