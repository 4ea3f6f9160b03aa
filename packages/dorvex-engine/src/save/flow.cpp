/*
 * Turns the result of a write into the step the user sees next: saved, a question to decide, or a
 * failure. write_outcome sorts the error code with sort_error, then either builds the Saved or
 * Failed step itself or lets ask_decision build the question. Nothing is written here, though
 * finding a name for keeping both files looks at the disk.
 */
#include "dorvex_engine/save/flow.hpp"

#include <cerrno>

#include "dorvex_core/naming.hpp"
#include "dorvex_engine/save.hpp"
#include "dorvex_engine/save/atomic.hpp"

namespace dorvex_engine::save::flow {

namespace {

std::optional<std::string_view> home_view(const Home& home) {
    if (!home) return std::nullopt;
    return std::string_view(*home);
}

enum class Sorted { Collision, InUse, Unwritable, DiskFull, Failed };

Sorted sort_error(const std::error_code& error, bool replacing_writable) {
    // Must be tested first: the writer's codes are small numbers of their own and would be
    // mistaken for errno values in the switch.
    if (error.category() == atomic::writer_category()) return Sorted::Failed;
    switch (error.default_error_condition().value()) {
        case EEXIST:
            return Sorted::Collision;
        case EACCES:
        case EPERM:
            // If the file to be replaced was seen to be writable, a refusal is put down to the
            // file being in use and not to the folder.
            return replacing_writable ? Sorted::InUse : Sorted::Unwritable;
        case EROFS:
        case ENOENT:
        case ENOTDIR:
            return Sorted::Unwritable;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Sorted::DiskFull;
        default:
            return Sorted::Failed;
    }
}

}  // namespace

SaveStep ask_decision(const SaveTarget& target, const Home& home, Lang, DecisionKind kind) {
    NeedsDecision ask;
    ask.kind = kind;
    ask.file_name = target.stem + ".pdf";
    const std::string folder = target.folder.string();
    ask.folder = dorvex_core::naming::display_path(folder, home_view(home));
    ask.folder_name = dorvex_core::naming::display_folder_name(folder, home_view(home));
    // In a folder that can't be written to, a second name wouldn't help, so none is offered.
    if (kind != DecisionKind::Unwritable) {
        // Only a proposal: save_pdf searches again when the user picks it, so the final name may
        // differ.
        ask.keep_both_name =
            keep_both_path(dorvex_core::naming::long_path(folder), ask.file_name).filename().string();
    }
    return SaveStep{std::nullopt, std::move(ask)};
}

SaveStep write_outcome(const SaveTarget& target, const Home& home, Lang lang,
                       const morla_utils::Result<void, std::error_code>& written,
                       const std::filesystem::path& attempted, bool replacing_writable) {
    if (written.is_ok()) {
        // The name comes from the path actually written, such as "report (1).pdf", but the folder
        // from the target, so the long_path form used for writing doesn't show.
        const std::filesystem::path path = target.folder / attempted.filename();
        Saved saved{attempted.filename().string(),
                    dorvex_core::naming::display_path(path.string(), home_view(home))};
        return SaveStep{path, std::move(saved)};
    }
    const std::error_code& error = written.error();
    switch (sort_error(error, replacing_writable)) {
        case Sorted::Collision:
            return ask_decision(target, home, lang, DecisionKind::Collision);
        case Sorted::InUse:
            return ask_decision(target, home, lang, DecisionKind::InUse);
        case Sorted::Unwritable:
            return ask_decision(target, home, lang, DecisionKind::Unwritable);
        case Sorted::DiskFull:
        case Sorted::Failed:
            break;
    }
    // Failures name the planned file, even if the attempt was made under a keep-both name.
    const std::filesystem::path planned = target.folder / (target.stem + ".pdf");
    const EngineError failure = sort_error(error, replacing_writable) == Sorted::DiskFull
                                    ? EngineError::disk_full(planned, error)
                                    : EngineError::save_failed(planned, error);
    return SaveStep{std::nullopt, Failed{events::ErrorView::from_error(failure, lang)}};
}

}  // namespace dorvex_engine::save::flow
