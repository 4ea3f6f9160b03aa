// The rows of a job's file list.
#include "dorvex_engine/files.hpp"

#include <algorithm>
#include <limits>

#include "dorvex_core/naming.hpp"
#include "dorvex_engine/folder.hpp"
#include "dorvex_engine/job.hpp"

namespace dorvex_engine::files {

using dorvex_core::SourceKind;

namespace {

// The status and reason an outcome of a save shows.
std::pair<FileStatus, std::optional<events::ErrorView>> saved_status(const FileOutcome& outcome) {
    return std::visit(
        [](const auto& o) -> std::pair<FileStatus, std::optional<events::ErrorView>> {
            using T = std::decay_t<decltype(o)>;
            // The types are tested one by one, and an outcome that is none of the three shows as
            // Ready with no reason.
            if constexpr (std::is_same_v<T, FileOutcome::Saved>)
                return {FileStatus::Saved, std::nullopt};
            else if constexpr (std::is_same_v<T, FileOutcome::Failed>)
                return {FileStatus::Failed, o.error};
            else if constexpr (std::is_same_v<T, FileOutcome::Skipped>)
                return {FileStatus::Skipped, o.reason};
            else
                return {FileStatus::Ready, std::nullopt};
        },
        outcome.value);
}

// Finds a row's status by a fixed order of tests, where the first match wins: refused, PDF that
// needs no conversion, running batch, last save, failed render, current render. Changing the order
// changes what a row with several of these shows.
void set_status(FileView& view, const Job& job, const JobFile& file) {
    const source::LoadedSource* s = file.loaded();
    if (const auto* refused = std::get_if<Refused>(&file.state)) {
        view.status = FileStatus::Skipped;
        view.reason = events::ErrorView::from_error(*refused->error, job.lang);
        return;
    }
    // A PDF can be part of a merge, so it is skipped only in the other modes.
    if (job.mode != JobMode::Merge && s && s->kind == SourceKind::Pdf) {
        view.status = FileStatus::Skipped;
        view.reason = events::ErrorView::from_error(EngineError::already_pdf(), job.lang);
        return;
    }
    // While a batch exists it alone decides the status; older save outcomes and render results
    // below are not looked at.
    if (job.batch) {
        const batch::BatchState& b = *job.batch;
        if (const FileResult* r = b.result_for(file.id)) {
            std::tie(view.status, view.reason) = saved_status(r->outcome);
            return;
        }
        // index may have reached the end of items, so it is checked before use; then no file
        // counts as current.
        const bool current = b.index < b.items.size() && b.items[b.index].id == file.id;
        view.status = current ? FileStatus::Rendering : FileStatus::Ready;
        return;
    }
    if (const auto it = job.save_outcomes.find(file.id); it != job.save_outcomes.end()) {
        std::tie(view.status, view.reason) = saved_status(it->second);
        return;
    }
    if (const auto it = job.results.find(ids::DocId::file(file.id)); it != job.results.end())
        if (const auto* failed = std::get_if<worker::RenderOutcome::Failed>(&it->second.value);
            failed && failed->rev >= job.rev) {
            // Reached only when the failure is at least as new as the job. A failure from rev 3
            // with the job at rev 4 is passed over, as the settings it failed with are outdated.
            view.status = FileStatus::Failed;
            view.reason = failed->error;
            return;
        }
    view.status = job.rendering && job.rendering->second == ids::DocId::file(file.id) ? FileStatus::Rendering
                                                                                      : FileStatus::Ready;
}

}  // namespace

// Builds one row of the list. A caller with a planned name passes it as output_name; without one
// the name is made from the file's own path.
FileView FileView::build(const Job& job, const JobFile& file, std::optional<std::string> output_name,
                         bool root_named) {
    FileView view;
    view.id = file.id;
    view.name = file.name;
    set_status(view, job, file);
    view.folder = folder::relative_folder(job, file, root_named);
    const source::LoadedSource* s = file.loaded();
    // Before a file is loaded, the kind known so far, if there is one, stands in.
    view.kind = s ? std::optional(s->kind) : file.known_kind;
    // The page count is capped at the largest 32-bit value, so a larger one cannot wrap round to a
    // small number.
    if (s && s->pdf)
        view.pages = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(s->pdf->pages.size(), std::numeric_limits<std::uint32_t>::max()));
    if (s && s->kind == SourceKind::Code && s->path())
        if (const std::optional<std::string> ext = source::lower_extension(*s->path()))
            view.data = dorvex_core::code_langs::data_format(*ext);
    view.converts = s && (job.mode == JobMode::Merge || s->kind != SourceKind::Pdf);
    view.output_name =
        output_name ? std::move(*output_name) : dorvex_core::naming::output_stem(file.path, false) + ".pdf";
    // Looks at the name set on the file itself, not at the output_name parameter, which is also
    // given for planned names.
    view.renamed = file.output_name.has_value();
    return view;
}

}  // namespace dorvex_engine::files
