// The job record: revisions, the current document and the render test.
#include "dorvex_engine/job.hpp"

#include <algorithm>

#include "dorvex_core/naming.hpp"
#include "dorvex_core/naming/sanitize.hpp"
#include "dorvex_core/texts.hpp"
#include "dorvex_engine/large.hpp"

namespace dorvex_engine::worker {

// The revision the outcome was made for, whether it succeeded or failed. A value that isn't
// Rendered must be Failed: std::get throws on any other alternative, and leaving a noexcept
// function that way ends the program.
ids::Rev RenderOutcome::rev() const noexcept {
    if (const auto* r = std::get_if<Rendered>(&value)) return r->render->doc.rev;
    return std::get<Failed>(value).rev;
}

}  // namespace dorvex_engine::worker

namespace dorvex_engine::files {

// Null unless the state is Loaded. The pointer is borrowed from the state, so don't keep it across
// a change of that state.
const source::LoadedSource* JobFile::loaded() const noexcept {
    const auto* l = std::get_if<Loaded>(&state);
    return l ? l->source.get() : nullptr;
}

}  // namespace dorvex_engine::files

namespace dorvex_engine {

using dorvex_core::SourceKind;

Job::Job(std::vector<files::JobFile> files_, dorvex_core::options::ConvertOptions options_,
         bool keep_original_extension_, dorvex_core::i18n::Lang lang_)
    : options(std::move(options_)),
      files(std::move(files_)),
      lang(lang_),
      keep_original_extension(keep_original_extension_) {}

// Null for an unknown id. The pointer leads into `files` and goes stale when that vector
// reallocates or loses the element.
const files::JobFile* Job::file(ids::FileId id) const noexcept {
    for (const files::JobFile& f : files)
        if (f.id == id) return &f;
    return nullptr;
}

// Picks the document a render would show, or none. A merge needs at least one loaded file; the
// other modes need a selected file that is loaded and not a PDF.
std::optional<ids::DocId> Job::current_doc() const {
    if (mode == files::JobMode::Merge) {
        std::size_t loaded = 0;
        const source::LoadedSource* only = nullptr;
        for (const files::JobFile& f : files)
            if (const source::LoadedSource* s = f.loaded()) {
                ++loaded;
                only = s;
            }
        // A PDF that is the only loaded file gives no merged document. One PDF and one text file
        // make loaded 2, which does.
        if (loaded == 0 || (loaded == 1 && only->kind == SourceKind::Pdf)) return std::nullopt;
        return ids::DocId::merged();
    }
    if (!selected) return std::nullopt;
    const files::JobFile* f = file(*selected);
    if (!f || !f->loaded() || f->loaded()->kind == SourceKind::Pdf) return std::nullopt;
    return ids::DocId::file(*selected);
}

// Decides whether a render must be queued and, if so, marks it as queued in the same step. True
// obliges the caller to queue it; a second call then gives false, so one request isn't queued
// twice. Nothing is wanted while files are held.
bool Job::render_test() {
    if (!held.empty()) return false;
    const std::optional<ids::DocId> d = current_doc();
    bool wanted = !rendering && !queued && d;
    if (wanted) {
        const auto it = results.find(*d);
        // Compares revisions: a result of revision 4 is stale for a job at 5, one of revision 5 is
        // current. A failed outcome counts as well, so a failure isn't tried again until the
        // revision moves.
        wanted = it == results.end() || it->second.rev() < rev;
    }
    queued = queued || wanted;
    return wanted;
}

// Call after a change that affects the output. The revision must move before render_test, which
// would otherwise find the old result current. The second value tells the caller to queue a
// render.
std::pair<ids::Rev, bool> Job::bump_rev() {
    rev = rev.next();
    save_outcomes.clear();
    return {rev, render_test()};
}

bool Job::check_render() { return render_test(); }

// Brings `held` in line with the data view. In the Readable view it adds the new candidates;
// next_large_candidate passes over files already held or confirmed, so repeated calls add no
// duplicates.
void Job::refresh_held_files() {
    if (options.data_view == dorvex_core::options::DataView::Readable) {
        for (std::size_t i = large::next_large_candidate(*this, 0); i < files.size();
             i = large::next_large_candidate(*this, i + 1))
            held.push_back(files[i].id);
        return;
    }
    // Outside the Readable view a held file is released when it is loaded and not marked large.
    // Files marked large, and ids without a loaded source, stay held.
    std::erase_if(held, [&](ids::FileId id) {
        const files::JobFile* f = file(id);
        return f && f->loaded() && !f->loaded()->large;
    });
}

// Derives the folder and name of a merged PDF. A folder the user chose and a name the user typed
// are left alone, each on its own; with no file loaded nothing changes.
void Job::refresh_merged_output() {
    std::vector<std::string> paths;
    bool all_images = true;
    for (const files::JobFile& f : files)
        if (const source::LoadedSource* s = f.loaded()) {
            paths.push_back(f.path);
            all_images = all_images && s->kind == SourceKind::Image;
        }
    if (paths.empty()) return;
    // True when the whole job comes from one scanned folder: one root, and a place for every file,
    // loaded or not. A root without a slash, such as "notes", doesn't count, and the first loaded
    // file then decides.
    const bool one_folder =
        scan && scan->roots.size() == 1 &&
        std::all_of(files.begin(), files.end(), [](const files::JobFile& f) { return f.place; }) &&
        !source::file_name(scan->roots[0]).empty() && scan->roots[0].find('/') != std::string::npos;
    // The PDF goes beside the scanned folder and not into it: the root "/home/u/notes" gives
    // "/home/u".
    if (!folder_chosen) output.folder = output::parent_folder(one_folder ? scan->roots[0] : paths[0]);
    if (name_typed) return;
    const dorvex_core::Texts texts = dorvex_core::catalogue_texts(lang);
    // The name comes from the folder, from the image rule when every loaded file is an image, or
    // else from the first file and the number of others: three files pass 2.
    std::string name;
    if (one_folder)
        name = dorvex_core::naming::sanitize::sanitize_name(
            source::lossy_text(source::file_name(scan->roots[0])));
    else if (all_images)
        name = dorvex_core::naming::merge_output_name(paths, texts);
    else
        name = dorvex_core::naming::merge_name(dorvex_core::naming::output_stem(paths[0], false),
                                               paths.size() - 1, texts);
    output.stem = name;
    output.name_input = std::move(name);
    output.blocked.reset();
}

// Separate mode has no single name, so nothing happens there. Single mode takes the first loaded
// file that isn't a PDF.
void Job::refresh_output_name() {
    if (mode == files::JobMode::Merge) {
        refresh_merged_output();
        return;
    }
    if (mode != files::JobMode::Single || name_typed) return;
    for (const files::JobFile& f : files)
        if (const source::LoadedSource* s = f.loaded(); s && s->kind != SourceKind::Pdf) {
            output = output::OutputName::for_path(f.path, keep_original_extension);
            // The file's own name goes on after for_path, which has already set the folder;
            // set_name replaces the stem and the field text but not the folder.
            if (f.output_name) output.set_name(*f.output_name);
            return;
        }
}

void Job::set_pasted_source(source::SharedSource source) {
    // Read the name now: `source` is moved into the file's state below.
    std::optional<std::string> name = paste::pasted_default_name(*source, lang);
    if (!files.empty()) {
        files[0].name = source::source_display_name(*source, lang);
        files[0].state = files::Loaded{std::move(source)};
    }
    if (name_typed) return;
    // Without a name the field is empty and the PDF takes the fallback name.
    output.stem = name.value_or(std::string(dorvex_core::naming::sanitize::FALLBACK_NAME));
    // This move must follow the stem line, which copies from the same `name`.
    output.name_input = std::move(name).value_or(std::string());
    output.blocked.reset();
}

// Redoes the texts that depend on the language and returns whether a render must be queued. It
// steps `rev` directly and not through bump_rev, so save_outcomes stays.
bool Job::set_language(dorvex_core::i18n::Lang new_lang) {
    if (new_lang == lang) return false;
    lang = new_lang;
    // Sources without a path have a display name that depends on the language; files with a path
    // keep theirs.
    for (files::JobFile& f : files)
        if (const source::LoadedSource* s = f.loaded(); s && !s->path())
            f.name = source::source_display_name(*s, lang);
    if (!paste) {
        if (mode == files::JobMode::Merge) refresh_merged_output();
    } else if (!files.empty() && files[0].loaded() && !name_typed) {
        // When the paste yields no name of its own, the current output name stays.
        if (std::optional<std::string> name = paste::pasted_default_name(*files[0].loaded(), lang)) {
            output.stem = *name;
            output.name_input = std::move(*name);
            output.blocked.reset();
        }
    }
    rev = rev.next();
    return render_test();
}

}  // namespace dorvex_engine

namespace dorvex_engine::output {

// Names a merge from its paths alone, without a job. The empty case must return first, since
// paths[0] and size() - 1 both need an element.
std::string merged_default_name(std::span<const std::string> paths, bool all_images,
                                dorvex_core::i18n::Lang lang) {
    const dorvex_core::Texts texts = dorvex_core::catalogue_texts(lang);
    if (paths.empty()) return std::string(dorvex_core::naming::sanitize::FALLBACK_NAME);
    if (all_images) return dorvex_core::naming::merge_output_name(paths, texts);
    return dorvex_core::naming::merge_name(dorvex_core::naming::output_stem(paths[0], false),
                                           paths.size() - 1, texts);
}

}  // namespace dorvex_engine::output

namespace dorvex_engine::large {

namespace {

// The limit itself still passes: 200,000 lines are not large, 200,001 are.
constexpr std::uint64_t MAX_LINES = 200'000;
// 10 × 1024 × 1024 bytes, compared with the decoded text and not with the file on disk.
constexpr std::uint64_t MAX_TEXT_BYTES = 10'485'760;

// True for a file that still needs the large-file question. Files already confirmed or held are
// out, which is what lets refresh_held_files run again and again. Pasted text has no path and
// never qualifies.
bool is_candidate(const Job& job, const files::JobFile& f) {
    if (f.large_confirmed || std::find(job.held.begin(), job.held.end(), f.id) != job.held.end())
        return false;
    const source::LoadedSource* s = f.loaded();
    if (!s || s->kind != SourceKind::Code || !s->path()) return false;
    const std::optional<std::string> ext = source::lower_extension(*s->path());
    if (!ext || !dorvex_core::code_langs::data_format(*ext)) return false;
    // A file of one long line can hold a great many values, each a row of
    // the Readable view: it counts by the larger.
    const std::uint64_t lines = readable_rows(*s);
    // Either limit is enough. The text size counts only for a decoded source.
    return lines > MAX_LINES || (s->decoded && s->text.size() > MAX_TEXT_BYTES);
}

}  // namespace

// Returns files.size() when nothing is left, so a caller can loop by passing the last index + 1.
std::size_t next_large_candidate(const Job& job, std::size_t from) {
    for (std::size_t i = from; i < job.files.size(); ++i)
        if (is_candidate(job, job.files[i])) return i;
    return job.files.size();
}

}  // namespace dorvex_engine::large

namespace dorvex_engine {

// The order matters: the held files depend on the new data view, and bump_rev asks for no render
// while any are held.
std::pair<ids::Rev, bool> Job::set_options(dorvex_core::options::ConvertOptions new_options) {
    options = std::move(new_options);
    refresh_held_files();
    return bump_rev();
}

}  // namespace dorvex_engine
