/*
 * Saves a PDF under the target's name and asks the user when that can't be done without a choice.
 * Without a decision, save_pdf probes the folder, looks for an existing file and writes without
 * replacing. With one, it either replaces the file or writes beside it under a free name from
 * keep_both_path. The result goes through write_outcome, so a refused write can lead to another
 * question.
 */
#include "dorvex_engine/save.hpp"

#include <cerrno>

#include "dorvex_core/naming.hpp"
#include "dorvex_core/naming/sanitize.hpp"
#include "dorvex_engine/save/probe.hpp"

namespace dorvex_engine::save {

namespace {

constexpr int kKeepBothAttempts = 8;

bool taken(const std::filesystem::path& path, atomic::FileSystem& fs) {
    bool read_only = false;
    // Only the return code counts. Any failure to look reads as not taken, which leaves the last
    // word to the write that refuses to replace.
    return fs.attributes(path.string().c_str(), read_only) == 0;
}

bool is_exists(const morla_utils::Result<void, std::error_code>& r) {
    return r.is_err() && r.error() == std::errc::file_exists;
}

}  // namespace

std::filesystem::path keep_both_path(const std::filesystem::path& folder, std::string_view name,
                                     atomic::FileSystem& fs) {
    std::filesystem::path plain = folder / std::string(name);
    if (!taken(plain, fs)) return plain;
    const std::size_t dot = name.rfind('.');
    // A dot at the very start doesn't begin an extension: "report.pdf" becomes "report (1).pdf",
    // but ".pdf" becomes ".pdf (1)".
    const bool has_ext = dot != std::string_view::npos && dot != 0;
    const std::string_view stem = has_ext ? name.substr(0, dot) : name;
    const std::string_view ext = has_ext ? name.substr(dot + 1) : std::string_view();
    // The stem is shortened before number and extension are added, so neither can be cut off.
    const std::string_view cut = dorvex_core::naming::sanitize::truncate_name(stem).prefix;
    for (std::uint64_t n = 1;; ++n) {
        std::string candidate(cut);
        candidate += " (" + std::to_string(n) + ")";
        if (has_ext) {
            candidate += '.';
            candidate += ext;
        }
        std::filesystem::path path = folder / candidate;
        if (!taken(path, fs)) return path;
    }
}

flow::SaveStep save_pdf(std::string_view pdf, const flow::SaveTarget& target,
                        std::optional<flow::SaveDecision> decision, const flow::Home& home, flow::Lang lang,
                        atomic::FileSystem& fs) {
    const std::string name = target.stem + ".pdf";
    const std::filesystem::path path(dorvex_core::naming::long_path((target.folder / name).string()));
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    if (!decision) {
        if (probe::probe_folder(folder, fs).is_err()) {
            return flow::ask_decision(target, home, lang, flow::DecisionKind::Unwritable);
        }
        bool exists = false;
        if (fs.exists_no_follow(path.string().c_str(), exists) == 0 && exists) {
            return flow::ask_decision(target, home, lang, flow::DecisionKind::Collision);
        }
        // Still refuses to replace, because a file may have appeared since the check above; that
        // comes back as a Collision question.
        auto written = atomic::write_atomically(path, pdf, true, fs);
        return flow::write_outcome(target, home, lang, written, path, false);
    }
    if (*decision == flow::SaveDecision::Replace) {
        bool read_only = false;
        // Has to be read before the write, which puts a new file under this name. It lets
        // write_outcome tell a file in use from a folder that can't be written to.
        const bool replacing_writable = fs.attributes(path.string().c_str(), read_only) == 0 && !read_only;
        auto written = atomic::write_atomically(path, pdf, false, fs);
        return flow::write_outcome(target, home, lang, written, path, replacing_writable);
    }
    for (int attempt = 0; attempt < kKeepBothAttempts; ++attempt) {
        const std::filesystem::path candidate = keep_both_path(folder, name, fs);
        auto written = atomic::write_atomically(candidate, pdf, true, fs);
        // Another program may take the name between the search and the write. The next round
        // searches again, and after eight such losses the user is asked.
        if (is_exists(written)) continue;
        return flow::write_outcome(target, home, lang, written, candidate, false);
    }
    return flow::ask_decision(target, home, lang, flow::DecisionKind::Collision);
}

}  // namespace dorvex_engine::save
