#pragma once
// Everything a window shows of one job, built fresh after every change.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dorvex_core/kinds.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_engine/error_view.hpp"
#include "dorvex_engine/events.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/folder.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/job.hpp"
#include "dorvex_engine/large.hpp"
#include "dorvex_engine/output.hpp"
#include "dorvex_engine/paste.hpp"

namespace dorvex_engine::info {

struct JobInfo {
    ids::JobId job;
    files::JobMode mode = files::JobMode::Single;
    std::vector<files::FileView> files;
    std::optional<ids::FileId> selected;
    std::uint32_t doc = ids::MERGED_DOC;
    std::string file_name;
    dorvex_core::SourceKind kind = dorvex_core::SourceKind::Markdown;
    // With its JSON, as the job keeps it; none stands for the defaults.
    dorvex_core::options::SharedOptions options;
    ids::Rev rev;
    output::OutputView output;
    bool auto_page_numbers = true;
    std::optional<events::RenderedEvent> rendered;
    std::optional<events::RenderFailedEvent> failed;
    std::optional<events::ErrorView> skipped;
    bool busy = false;
    std::optional<paste::PasteInfo> paste;
    std::optional<large::LargeQuestion> large;
    std::optional<folder::ScanView> scan;

    // With the engine's lock held; `output` was made by the caller, its
    // folder half outside the lock.
    static JobInfo build(ids::JobId id, const Job& job, output::OutputView output);
};

}  // namespace dorvex_engine::info

namespace dorvex_engine::readable {

// The answer to new options: their revision, and the job's info when files
// now wait for the large-file answer.
struct OptionsSet {
    ids::Rev rev;
    std::optional<info::JobInfo> info;
};

}  // namespace dorvex_engine::readable

namespace dorvex_engine::paste {

// What a new Paste in a paste job did: the job's new state, or the question
// to ask first because the text was edited.
struct PasteResult {
    struct Replaced {
        info::JobInfo job;
    };
    struct ConfirmReplace {};
    std::variant<Replaced, ConfirmReplace> value;
};

// What an edit of a paste job's text did: the revision that renders it and
// the Output section, whose name follows the text's first heading.
struct TextUpdate {
    ids::Rev rev;
    output::OutputView output;
};

}  // namespace dorvex_engine::paste
