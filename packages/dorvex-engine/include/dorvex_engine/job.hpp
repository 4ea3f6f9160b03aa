#pragma once
// A job: one open document with its files, options, mode and everything
// rendered or saved for it. Read and changed only under the engine's lock.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_engine/batch.hpp"
#include "dorvex_engine/convert.hpp"
#include "dorvex_engine/error_view.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/folder.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/output.hpp"
#include "dorvex_engine/paste.hpp"
#include "dorvex_render/probe.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"

namespace dorvex_engine::worker {

// A rendered document with its PDF read for previews.
struct RenderedPdf : morla_utils::RefCounted {
    RenderedPdf(convert::RenderedDoc doc, dorvex_render::PreviewPdf pdf, std::uint8_t version)
        : doc(std::move(doc)), pdf(std::move(pdf)), version(version) {}

    convert::RenderedDoc doc;
    dorvex_render::PreviewPdf pdf;
    std::uint8_t version = 0;  // the header's, 17 for "%PDF-1.7"; 0 when none
};

struct RenderOutcome {
    struct Rendered {
        morla_utils::Arc<RenderedPdf> render;
    };
    struct Failed {
        events::ErrorView error;
        ids::Rev rev;
    };
    std::variant<Rendered, Failed> value;

    ids::Rev rev() const noexcept;
};

}  // namespace dorvex_engine::worker

namespace dorvex_engine::intake::scan {

// The folder record of a job opened from folders.
struct ScanState {
    std::vector<std::string> roots;
    dorvex_core::scan::ScanOptions options;
    bool mirror = false;
    std::optional<std::string> mirror_parent;
    // Raised at the start of each rescan, so the last one started wins.
    std::uint32_t generation = 0;
};

}  // namespace dorvex_engine::intake::scan

namespace dorvex_engine::info {

// A job's info as JSON, kept with where its Output section's `exists`
// stands ("true" or "false" at `exists_at`), which a fresh look at
// `target` decides each time it is answered (none: nothing to look at).
struct InfoJson {
    std::string text;
    std::size_t exists_at = 0;
    std::optional<std::string> target;
};

}  // namespace dorvex_engine::info

namespace dorvex_engine {

class Job {
public:
    // Revision 0, Single mode, an empty output name, nothing pasted, no batch.
    Job(std::vector<files::JobFile> files, dorvex_core::options::ConvertOptions options,
        bool keep_original_extension, dorvex_core::i18n::Lang lang);

    dorvex_core::options::ConvertOptions options;
    // The options' JSON for the job's info, written again only when they change.
    mutable dorvex_core::options::SharedOptions options_json;
    files::JobMode mode = files::JobMode::Single;
    std::vector<files::JobFile> files;
    std::optional<ids::FileId> selected;
    ids::Rev rev;
    std::map<ids::DocId, worker::RenderOutcome> results;
    std::optional<std::pair<ids::Rev, ids::DocId>> rendering;
    bool queued = false;
    std::vector<ids::FileId> held;
    std::map<ids::FileId, files::FileOutcome> save_outcomes;
    std::optional<batch::BatchState> batch;
    output::OutputName output;
    std::optional<std::string> separate_folder;
    std::optional<std::string> saved_path;
    std::optional<paste::PasteText> paste;
    std::optional<intake::scan::ScanState> scan;
    dorvex_core::i18n::Lang lang;
    bool ordered_by_hand = false;
    bool keep_original_extension = false;
    bool name_typed = false;
    bool folder_chosen = false;
    // The last Separate plan and the hash of what it was made from.
    mutable std::optional<std::pair<morla_utils::Hash128, std::shared_ptr<const folder::SeparatePlan>>>
        plan_cache;
    std::uint32_t next_file = 1;  // the id the next added file gets

    // Raised by the job table at every access that may change the job.
    std::uint64_t changes = 0;
    // The job's info as JSON and the `changes` it was made at; valid only
    // while they are equal.
    mutable std::optional<std::pair<std::uint64_t, morla_utils::Arc<const info::InfoJson>>> info_json;

    const files::JobFile* file(ids::FileId id) const noexcept;

    // The document the preview shows, if any.
    std::optional<ids::DocId> current_doc() const;
    // Raises the revision (it stays at the top), forgets the last batch's
    // outcomes and runs the render test: true when the caller must queue
    // the job (`queued` is then set).
    std::pair<ids::Rev, bool> bump_rev();
    // The render test at the current revision.
    bool check_render();
    void refresh_held_files();
    // New options: held files brought up to date, then bump_rev.
    std::pair<ids::Rev, bool> set_options(dorvex_core::options::ConvertOptions options);
    void refresh_merged_output();
    // The one-PDF output after a list or mode change: in Single mode (unless
    // a name was typed) from the first loaded file that isn't a PDF, with
    // its own typed name; in Merge mode refresh_merged_output.
    void refresh_output_name();
    // A paste job's new content: its first file takes the source, and the
    // output name follows it unless one was typed.
    void set_pasted_source(source::SharedSource source);
    // True when the caller must queue the job; false when nothing changed.
    bool set_language(dorvex_core::i18n::Lang lang);

private:
    bool render_test();
};

// The engine's jobs by id. Every access that hands out a job to change
// (a find, an insert, a walk over them) raises its `changes`, so that what
// was kept of a job stays valid only while nothing else had it: only a
// const access leaves the job's kept info as it is.
class JobTable {
    using Map = std::unordered_map<ids::JobId, Job>;

public:
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    iterator find(ids::JobId id) {
        const iterator it = jobs_.find(id);
        if (it != jobs_.end()) ++it->second.changes;
        return it;
    }
    const_iterator find(ids::JobId id) const { return jobs_.find(id); }
    Job& at(ids::JobId id) {
        Job& job = jobs_.at(id);
        ++job.changes;
        return job;
    }
    const Job& at(ids::JobId id) const { return jobs_.at(id); }
    iterator begin() {
        for (auto& entry : jobs_) ++entry.second.changes;
        return jobs_.begin();
    }
    iterator end() noexcept { return jobs_.end(); }
    const_iterator begin() const noexcept { return jobs_.begin(); }
    const_iterator end() const noexcept { return jobs_.end(); }
    void insert_or_assign(ids::JobId id, Job job) {
        ++job.changes;
        jobs_.insert_or_assign(id, std::move(job));
    }
    std::size_t erase(ids::JobId id) { return jobs_.erase(id); }
    bool contains(ids::JobId id) const { return jobs_.contains(id); }
    std::size_t size() const noexcept { return jobs_.size(); }
    bool empty() const noexcept { return jobs_.empty(); }

private:
    Map jobs_;
};

}  // namespace dorvex_engine

namespace dorvex_engine::large {

// The next file a Readable data view must hold for the large-file question,
// from position `from` of the list; the list's size when none is left.
std::size_t next_large_candidate(const Job& job, std::size_t from);

}  // namespace dorvex_engine::large
