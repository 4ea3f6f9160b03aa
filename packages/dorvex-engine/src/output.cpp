// The output name of a job and the Output section.
#include "dorvex_engine/output.hpp"

#include <algorithm>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include "dorvex_core/naming.hpp"
#include "dorvex_core/texts.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/source.hpp"

namespace dorvex_engine::output {

namespace sanitize = dorvex_core::naming::sanitize;
using dorvex_core::SourceKind;

// Works on the text alone: "/a/b/" gives "/a", and "a.md" gives an empty string because it names
// no folder.
std::string parent_folder(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return {};
    // A slash at position 0 is the root itself and is kept, so "/a" gives "/".
    return std::string(path.substr(0, slash ? slash : 1));
}

// An empty folder returns the bare name; without that test out.back() would be called on an empty
// string.
std::string join_path(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}

// Builds the path of the mirror folder from the root's name in the job's language. It goes into
// `parent` when one is given, otherwise beside the root. A root with no name of its own gives
// nothing. The folder is neither created nor looked for here.
std::optional<std::string> mirror_folder(std::string_view root, const std::optional<std::string>& parent,
                                         dorvex_core::i18n::Lang lang) {
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    const std::string name = source::lossy_text(source::file_name(root));
    if (name.empty()) return std::nullopt;
    const std::string base = parent ? *parent : parent_folder(root);
    const dorvex_core::TextVar vars[] = {{"name", name}};
    return join_path(base, dorvex_core::catalogue_texts(lang)("naming.mirror_folder", vars));
}

OutputName OutputName::for_path(std::string_view path, bool keep_extension) {
    OutputName name;
    name.folder = parent_folder(path);
    name.stem = dorvex_core::naming::output_stem(path, keep_extension);
    name.name_input = name.stem;
    return name;
}

// Keeps two forms of the typed text: name_input is the filtered text for the field, and stem is
// the sanitised name for the file. `blocked` is replaced on each call, so an earlier reason
// doesn't linger.
std::optional<sanitize::BlockReason> OutputName::set_name(std::string_view text) {
    sanitize::Filtered filtered = sanitize::filter_typed_name(text);
    stem = sanitize::sanitize_name(filtered.text);
    // The stem must be made first, since this moves the filtered text away.
    name_input = std::move(filtered.text);
    blocked = filtered.reason;
    return blocked;
}

namespace {

std::uint32_t cap32(std::uint64_t n) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// A link counts as existing even when its target is gone. False also covers a path that can't be
// reached, for example through a folder without search permission.
bool exists_at(const std::string& path) {
    // The same answer as lstat's success, without the attributes it reads.
    return ::faccessat(AT_FDCWD, path.c_str(), F_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// Separate mode has no single target, so its facts give nothing.
std::optional<std::string> target_path(const NamePart& half) {
    const OutputName* name = std::get_if<OutputName>(&half);
    if (!name) return std::nullopt;
    // The extension is added and not swapped in, so a stem "v1.2" becomes "v1.2.pdf".
    return join_path(name->folder, name->stem + ".pdf");
}

// Copies what the view needs out of the job without touching the file system, so it can run under
// the lock. The result stays usable after the lock is released.
NamePart name_part(const Job& job) {
    if (job.mode != files::JobMode::Separate) return job.output;
    SeparateFacts facts;
    // Counts the loaded files that aren't PDFs; the others add nothing to the number shown.
    for (const files::JobFile& f : job.files)
        if (const source::LoadedSource* s = f.loaded(); s && s->kind != SourceKind::Pdf) ++facts.count;
    facts.folder = job.separate_folder;
    if (job.scan) {
        facts.mirror = job.scan->mirror;
        // A mirror name is set for a single root only, and it is the last component of the mirror
        // path.
        if (job.scan->roots.size() == 1) {
            if (const std::optional<std::string> mirror =
                    mirror_folder(job.scan->roots[0], job.scan->mirror_parent, job.lang))
                facts.mirror_name = std::string(source::file_name(*mirror));
        }
    }
    return facts;
}

// Turns the copied facts into display text. It may ask the disk whether the target exists, which
// is why output_edit calls it after unlocking.
OutputView folder_part(const NamePart& half, std::optional<std::string_view> home) {
    OutputView view;
    if (const auto* facts = std::get_if<SeparateFacts>(&half)) {
        SeparateView sep;
        sep.count = cap32(facts->count);
        if (facts->folder) {
            sep.folder = dorvex_core::naming::display_path(*facts->folder, home);
            sep.folder_name = dorvex_core::naming::display_folder_name(*facts->folder, home);
        }
        sep.mirror = facts->mirror;
        sep.mirror_name = facts->mirror_name;
        view.separate = std::move(sep);
        return view;
    }
    const OutputName& name = std::get<OutputName>(half);
    view.name_input = name.name_input;
    view.blocked = name.blocked;
    view.file_name = name.stem + ".pdf";
    // `half` holds an OutputName here, so target_path has a value to dereference.
    const std::string full = *target_path(half);
    view.folder = dorvex_core::naming::display_path(name.folder, home);
    view.folder_name = dorvex_core::naming::display_folder_name(name.folder, home);
    view.path = dorvex_core::naming::display_path(full, home);
    // Linux paths are handed to the file system as they are.
    view.exists = exists_at(full);
    return view;
}

}  // namespace dorvex_engine::output

namespace dorvex_engine {

using OutputResult = morla_utils::Result<output::OutputView, EngineError>;

namespace {

// Locks, finds the job, refuses it during a batch save when asked, edits it
// and builds the view: the name half under the lock, the rest without.
OutputResult output_edit(const Engine& engine, ids::JobId id, bool refuse_busy,
                         const std::function<void(Job&)>& edit) {
    EngineState& s = engine.state();
    std::unique_lock lock(s.lock);
    const auto it = s.jobs.find(id);
    if (it == s.jobs.end()) return morla_utils::err(EngineError::no_job());
    // Refused before `edit` runs, so a busy job is left unchanged.
    if (refuse_busy && it->second.batch) return morla_utils::err(EngineError::busy());
    if (edit) edit(it->second);
    // A copy taken under the lock. After unlock another thread may change or remove the job, so
    // `it` must not be used below.
    const output::NamePart half = output::name_part(it->second);
    lock.unlock();
    // Kept in a local because the string_view passed on points into it. An empty home is passed as
    // none.
    const std::string home = s.seams.home.string();
    return output::folder_part(half, home.empty() ? std::nullopt : std::optional<std::string_view>(home));
}

}  // namespace

// Reading the view is allowed during a batch save, and the empty function means nothing is edited.
OutputResult Engine::output_view(ids::JobId job) const { return output_edit(*this, job, false, {}); }

// Stores the typed name and marks it as typed, so later refreshes leave it alone. In a merge a
// changed stem also moves the revision, and a render is queued if one is due; this happens with
// the state lock held.
OutputResult Engine::set_output_name(ids::JobId job, std::string_view text) const {
    return output_edit(*this, job, true, [&](Job& j) {
        // Copied before set_name overwrites it. The comparison uses the sanitised stem, so typing
        // that leads to the same file name doesn't start a new render.
        const std::string before = j.output.stem;
        j.output.set_name(text);
        j.name_typed = true;
        if (j.mode == files::JobMode::Merge && j.output.stem != before && j.bump_rev().second)
            queue_render(job);
    });
}

// In separate mode a chosen folder replaces mirroring, so the mirror flag is switched off. In the
// other modes folder_chosen keeps refresh_merged_output from moving the folder again. Neither case
// changes the revision.
OutputResult Engine::set_output_folder(ids::JobId job, std::string folder) const {
    return output_edit(*this, job, true, [&](Job& j) {
        if (j.mode == files::JobMode::Separate) {
            j.separate_folder = std::move(folder);
            if (j.scan) j.scan->mirror = false;
            return;
        }
        j.output.folder = std::move(folder);
        j.output.blocked.reset();
        j.folder_chosen = true;
    });
}

// Where a folder dialog opens: the job's output folder, or in separate mode the chosen folder,
// then the folder of the first loaded file that isn't a PDF. An empty string means there is
// nothing to suggest.
morla_utils::Result<std::string, EngineError> Engine::folder_dialog_start(ids::JobId job) const {
    std::lock_guard lock(state_->lock);
    const auto it = state_->jobs.find(job);
    if (it == state_->jobs.end()) return morla_utils::err(EngineError::no_job());
    const Job& j = it->second;
    if (j.mode != files::JobMode::Separate) return j.output.folder;
    if (j.separate_folder) return *j.separate_folder;
    for (const files::JobFile& f : j.files)
        if (const source::LoadedSource* s = f.loaded(); s && s->kind != dorvex_core::SourceKind::Pdf)
            return output::parent_folder(f.path);
    return std::string();
}

// An unknown job is an error; a known job with no saved path recorded is a success holding an
// empty optional.
morla_utils::Result<std::optional<std::string>, EngineError> Engine::saved_pdf(ids::JobId job) const {
    std::lock_guard lock(state_->lock);
    const auto it = state_->jobs.find(job);
    if (it == state_->jobs.end()) return morla_utils::err(EngineError::no_job());
    return it->second.saved_path;
}

}  // namespace dorvex_engine
