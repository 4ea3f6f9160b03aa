#pragma once
// Sorting arriving paths into folders and files, and walking folders under
// a job's scan options with progress and cancel. Runs on the command's
// thread without the engine's lock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "dorvex_core/kinds.hpp"
#include "dorvex_engine/errors.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_engine::intake::scan {

inline constexpr std::uint64_t MAX_JOB_FILES = 5'000;
inline constexpr std::size_t MAX_SCAN_DEPTH = 64;
inline constexpr std::chrono::milliseconds PROGRESS_INTERVAL{100};

struct IntakeProgress {
    enum class Stage : std::uint8_t { Scanning, Opening };
    Stage stage = Stage::Scanning;
    std::uint32_t found = 0;  // Scanning
    std::uint32_t done = 0;   // Opening
    std::uint32_t total = 0;  // Opening
    friend bool operator==(const IntakeProgress&, const IntakeProgress&) = default;
};

// Counts cross to the front end as 32-bit numbers, capped instead of wrapped.
std::uint32_t cap_count(std::uint64_t n) noexcept;

using MonoClock = std::function<std::chrono::steady_clock::time_point()>;

// One reporter serves a whole open, add or rescan: the walk and the reading.
struct ProgressReporter {
    std::function<void(const IntakeProgress&)> report;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::optional<std::chrono::steady_clock::time_point> last_report;
    MonoClock clock = [] { return std::chrono::steady_clock::now(); };

    bool cancelled() const noexcept { return cancel && cancel->load(std::memory_order_relaxed); }
    // Sends when forced, before the first report, or once PROGRESS_INTERVAL
    // has passed since the last one.
    void send(const IntakeProgress& progress, bool force);
};

// Paths as keys: '/' the only separator, repeated and trailing ones and "."
// components ignored, letter case kept. Two paths are one when their keys
// are equal.
std::string path_key(std::string_view path);
using PathSet = std::unordered_set<std::string>;  // of path_key

struct PathSplit {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

struct ListEntry {
    std::string name;
    std::string path;  // the listed folder as handed in, joined with the name
    bool is_folder = false;
    bool hidden = false;
};

struct FoundFile {
    std::string path;
    std::optional<std::vector<std::string>> parts;  // absent for a loose file
    std::optional<std::uint32_t> folder;
};

struct ScanFailure {
    std::string path;
    std::vector<std::string> parts;  // those of its parent folder
    EngineError error;
    std::uint32_t folder = 0;
};

struct FolderScan {
    std::vector<FoundFile> entries;
    std::vector<ScanFailure> failures;
};

// The file-system calls of classifying and walking; tests replace them to
// make a folder unreadable (they run as root, which reads everything).
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The folder's entries, unsorted, links and unreadable entries left out.
    virtual morla_utils::Result<std::vector<ListEntry>, std::error_code> list(std::string_view folder) const;
    // A directory (links followed) that is not an unpacked EPUB folder.
    virtual bool is_walkable_folder(std::string_view path) const;
};
const FileSystem& real_file_system();

PathSplit classify_paths(std::span<const std::string> paths, const FileSystem& fs = real_file_system());

// Files before folders, each group in natural order, ties by raw bytes.
// With `only`, the files a walk under those options would leave out are
// dropped before the sort.
morla_utils::Result<std::vector<ListEntry>, std::error_code> list_folder(
    std::string_view folder, const FileSystem& fs = real_file_system(),
    const dorvex_core::scan::ScanOptions* only = nullptr);

struct ScanRequest {
    std::span<const std::string> folders;
    std::uint32_t first_index = 0;
    // The index of each folder when they are not numbered from first_index.
    std::span<const std::uint32_t> indices;
    std::span<const std::string> loose;
    std::uint64_t existing = 0;  // files the job already holds
    const dorvex_core::scan::ScanOptions* options = nullptr;
};

morla_utils::Result<FolderScan, EngineError> scan_folders(const ScanRequest& request,
                                                          ProgressReporter& reporter,
                                                          const FileSystem& fs = real_file_system());

// The last component as text, or the whole path when it has none ("/").
std::string display_name(std::string_view path);

}  // namespace dorvex_engine::intake::scan
