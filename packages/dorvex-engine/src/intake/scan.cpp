// Classifying paths and walking folders.
#include "dorvex_engine/intake/scan.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <dirent.h>
#include <sys/stat.h>

#include "dorvex_core/naming.hpp"
#include "dorvex_engine/source.hpp"

namespace dorvex_engine::intake::scan {

using morla_utils::err;

// Saturates instead of wrapping: a count of 4,294,967,301 comes out as 4,294,967,295, where a
// plain cast would give 5.
std::uint32_t cap_count(std::uint64_t n) noexcept {
    return n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(n);
}

// Limits how often progress goes out. The first call passes because last_report is still empty;
// after that an unforced call inside PROGRESS_INTERVAL is dropped. A forced call skips the test
// but still restarts the interval.
void ProgressReporter::send(const IntakeProgress& progress, bool force) {
    const auto now = clock();
    if (!force && last_report && now - *last_report < PROGRESS_INTERVAL) return;
    last_report = now;
    if (report) report(progress);
}

// Builds a key for comparing paths by their text alone, without asking the file system.
// "/a//b/./c/" gives "/a/b/c". A ".." component is kept as it stands, so "a/../b" and "b" have
// different keys, and so do a link and its target.
std::string path_key(std::string_view path) {
    // Components joined by single slashes; "." components name nothing, so
    // ./a.md and a.md are one file.
    std::string key;
    key.reserve(path.size());
    if (!path.empty() && path.front() == '/') key.push_back('/');
    std::size_t i = 0;
    while (i < path.size()) {
        // For the last component find returns npos, which min turns into the end of the path. i
        // then moves past the size and the loop ends.
        const std::size_t slash = std::min(path.find('/', i), path.size());
        const std::string_view part = path.substr(i, slash - i);
        i = slash + 1;
        if (part.empty() || part == ".") continue;
        // The test on the last character stops a second slash from following the leading one of an
        // absolute path.
        if (!key.empty() && key.back() != '/') key.push_back('/');
        key.append(part);
    }
    // "." and "./" lose every component above, so they get the key "."; an empty path keeps an
    // empty key and stays distinct from them.
    if (key.empty() && !path.empty()) key.push_back('.');
    return key;
}

// Lists one folder in the order the system returns it; list_folder does the sorting. Symbolic
// links are left out whether they point to files or folders, so a walk built on these listings
// can't be led round in a loop by one.
morla_utils::Result<std::vector<ListEntry>, std::error_code> FileSystem::list(std::string_view folder) const {
    const std::string dir = dorvex_core::naming::long_path(folder);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return err(os_error_from_errno(errno));
    std::vector<ListEntry> out;
    const bool slash = !folder.empty() && folder.back() == '/';
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path(folder);
        if (!slash) path.push_back('/');
        path += name;
        bool is_dir = false;
        if (e->d_type == DT_LNK) continue;
        // Some file systems don't fill in d_type and report DT_UNKNOWN. Those entries need an
        // lstat, and one that fails it, for example because it was deleted meanwhile, is left out.
        if (e->d_type == DT_DIR) {
            is_dir = true;
        } else if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::lstat((dir + "/" + std::string(name)).c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
            is_dir = S_ISDIR(st.st_mode);
        }
        ListEntry entry{std::string(name), std::move(path), false, false};
        // An unpacked EPUB is a folder on disk but is listed as a file, so the walk takes it as
        // one document and doesn't descend into its parts.
        entry.is_folder = is_dir && !source::is_unpacked_epub(entry.path);
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    return out;
}

// Uses stat, which follows links: a link to a folder counts as a folder when it is named directly,
// although list drops links it meets inside a folder. A path that can't be read gives false.
bool FileSystem::is_walkable_folder(std::string_view path) const {
    struct stat st;
    const std::string p = dorvex_core::naming::long_path(path);
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !source::is_unpacked_epub(path);
}

const FileSystem& real_file_system() {
    static const FileSystem fs;
    return fs;
}

// Splits paths into folders to walk and files to take, keeping the input order and the first
// spelling of each: "./a.md" followed by "a.md" leaves just "./a.md". A path that doesn't exist
// lands among the files, because is_walkable_folder gives false for it.
PathSplit classify_paths(std::span<const std::string> paths, const FileSystem& fs) {
    PathSplit split;
    PathSet seen;
    for (const std::string& p : paths) {
        // Duplicates go before the folder test, so a repeated path costs no second stat.
        if (!seen.insert(path_key(p)).second) continue;
        (fs.is_walkable_folder(p) ? split.folders : split.files).push_back(p);
    }
    return split;
}

namespace {

// An entry is hidden by its flag or by a leading dot; either is enough.
bool hidden_skipped(const dorvex_core::scan::ScanOptions& options, const ListEntry& e) {
    return options.skip_hidden && (e.hidden || (!e.name.empty() && e.name[0] == '.'));
}

}  // namespace

// Lists a folder, filters it and puts it in a fixed order. With a null `only` nothing is filtered.
// A listing error is passed on unchanged for the caller to judge.
morla_utils::Result<std::vector<ListEntry>, std::error_code> list_folder(
    std::string_view folder, const FileSystem& fs, const dorvex_core::scan::ScanOptions* only) {
    auto listed = fs.list(folder);
    if (!listed) return listed;
    std::vector<ListEntry>& entries = *listed;
    if (only)
        std::erase_if(entries, [&](const ListEntry& e) {
            // Folders stay in the listing even when hidden, since walk_folder decides which of
            // them to enter. Files go when they are hidden and hidden ones are skipped, or when
            // their name has no accepted kind.
            return !e.is_folder &&
                   (hidden_skipped(*only, e) || !dorvex_core::kinds::kind_of_name(only->kinds, e.name));
        });
    std::sort(entries.begin(), entries.end(), [](const ListEntry& a, const ListEntry& b) {
        // Files sort before folders, so a folder's own files are found before those of its
        // subfolders.
        if (a.is_folder != b.is_folder) return !a.is_folder;
        if (const auto c = dorvex_core::naming::natural_cmp(a.name, b.name); c != 0) return c < 0;
        // Names that differ but compare equal in natural order fall back to byte order, which
        // keeps the result the same from run to run.
        return a.name < b.name;
    });
    return listed;
}

namespace {

// The state of the walk through one top folder, shared by every level of the recursion.
// scan_folders makes a new one for each top folder.
struct Walk {
    const dorvex_core::scan::ScanOptions& options;
    const FileSystem& fs;
    ProgressReporter& reporter;
    // How many files this walk may still collect before it gives up with an error.
    std::uint64_t allowance;
    std::uint32_t folder;
    std::vector<FoundFile> found;
    std::vector<ScanFailure> failures;
};

// Walks depth first. A subfolder that can't be read is recorded as a failure and the walk goes on;
// cancelling or passing the allowance ends it, and that error travels up through each level.
// `parts` is one stack of folder names shared by the whole recursion, so each push needs its pop.
morla_utils::Result<void, EngineError> walk_folder(Walk& w, const std::vector<ListEntry>& listing,
                                                   std::size_t depth, std::vector<std::string>& parts) {
    for (const ListEntry& e : listing) {
        if (w.reporter.cancelled()) return err(EngineError::cancelled());
        if (e.is_folder) {
            // These folders are passed over without a failure entry. The top listing is depth 0,
            // so folders found at depth MAX_SCAN_DEPTH are not opened.
            if (!w.options.subfolders || hidden_skipped(w.options, e) ||
                dorvex_core::scan::skip_folder(w.options, e.name) || depth >= MAX_SCAN_DEPTH)
                continue;
            // The subfolder is listed before its name goes onto `parts`, so a failure carries the
            // parts of the folder that contains it.
            auto sub = list_folder(e.path, w.fs, &w.options);
            if (!sub) {
                w.failures.push_back(ScanFailure{
                    e.path, parts, EngineError::folder_unreadable(e.path, sub.error()), w.folder});
                continue;
            }
            parts.push_back(e.name);
            auto walked = walk_folder(w, *sub, depth + 1, parts);
            // The pop comes before the error check, so `parts` is restored on the failing path as
            // well.
            parts.pop_back();
            if (!walked) return walked;
            continue;
        }
        // The listing holds only the files the options keep.
        if (w.found.size() >= w.allowance) return err(EngineError::folder_too_many(MAX_JOB_FILES));
        w.found.push_back(FoundFile{e.path, parts, w.folder});
        w.reporter.send({IntakeProgress::Stage::Scanning, cap_count(w.found.size()), 0, 0}, false);
    }
    return {};
}

}  // namespace

// Scans the folders in order and then appends the loose files. A path reached twice is kept once,
// at its first place, so a loose file that also lies in a scanned folder keeps its folder
// position. A top folder that can't be read fails the whole scan, unlike a subfolder.
morla_utils::Result<FolderScan, EngineError> scan_folders(const ScanRequest& request,
                                                          ProgressReporter& reporter, const FileSystem& fs) {
    static const dorvex_core::scan::ScanOptions defaults;
    const dorvex_core::scan::ScanOptions& options = request.options ? *request.options : defaults;
    FolderScan scan;
    PathSet seen;
    for (std::size_t i = 0; i < request.folders.size(); ++i) {
        const std::string& folder = request.folders[i];
        const std::uint64_t used = request.existing + scan.entries.size();
        // The allowance is what earlier files leave over: with 10 existing and 5 already scanned
        // it is MAX_JOB_FILES - 15. It is set to 0 at the limit because the unsigned subtraction
        // would wrap. A folder without an entry in `indices` is numbered from first_index by its
        // position.
        Walk w{options,
               fs,
               reporter,
               used >= MAX_JOB_FILES ? 0 : MAX_JOB_FILES - used,
               i < request.indices.size() ? request.indices[i]
                                          : request.first_index + static_cast<std::uint32_t>(i),
               {},
               {}};
        auto listing = list_folder(folder, fs, &options);
        if (!listing) return err(EngineError::folder_unreadable(folder, listing.error()));
        std::vector<std::string> parts;
        if (auto walked = walk_folder(w, *listing, 0, parts); !walked) return err(std::move(walked).error());
        // Forced, so the folder's final count is reported even when the interval would have held
        // it back. The count starts again with each top folder.
        reporter.send({IntakeProgress::Stage::Scanning, cap_count(w.found.size()), 0, 0}, true);
        for (FoundFile& f : w.found)
            if (seen.insert(path_key(f.path)).second) scan.entries.push_back(std::move(f));
        for (ScanFailure& f : w.failures) scan.failures.push_back(std::move(f));
    }
    // Loose files have neither folder parts nor a folder index.
    for (const std::string& p : request.loose)
        if (seen.insert(path_key(p)).second) scan.entries.push_back(FoundFile{p, std::nullopt, std::nullopt});
    // The walks limit just the files found in folders; this check also covers the loose ones.
    if (request.existing + scan.entries.size() > MAX_JOB_FILES)
        return err(EngineError::too_many_files(MAX_JOB_FILES));
    return scan;
}

// Uses the normalised key, so trailing slashes and "." components don't reach the name. When the
// key has no last component to show, the whole key is shown.
std::string display_name(std::string_view path) {
    const std::string key = path_key(path);
    const std::string_view name = source::file_name(key);
    return source::lossy_text(name.empty() ? std::string_view(key) : name);
}

}  // namespace dorvex_engine::intake::scan
