#pragma once
// Jobs from paths: reading the files a walk found, ordering and selecting a
// job's files, the budget of loaded bytes, and gathering paths that arrive
// in bursts into one selection.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dorvex_core/options.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/intake/scan.hpp"
#include "dorvex_engine/settings.hpp"
#include "dorvex_engine/source.hpp"

namespace dorvex_engine {
class Job;
}

namespace dorvex_engine::intake {

// Every loaded source stays in memory for its job's life, so the engine caps
// the bytes held by all of them; a file past the cap is refused as too large.
class LoadBudget {
public:
    explicit LoadBudget(std::uint64_t limit) : limit_(limit) {}

    std::uint64_t limit() const noexcept { return limit_; }
    std::uint64_t used() const noexcept { return used_->load(); }
    std::uint64_t remaining() const noexcept;
    // Takes `bytes` off the budget until the returned token is dropped; none
    // when they don't fit.
    std::optional<std::shared_ptr<void>> reserve(std::uint64_t bytes);

private:
    std::uint64_t limit_;
    std::shared_ptr<std::atomic<std::uint64_t>> used_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// 2 GiB, or half the physical memory when that is less.
std::uint64_t default_load_budget();
// What a source keeps in memory: its text and the bytes it holds.
std::uint64_t loaded_bytes(const source::LoadedSource& source) noexcept;

struct ReadFile {
    std::string path;
    source::SourceResult result;
};

// Reads the scan's files that the job doesn't hold yet, in scan order, then
// lists each failed subfolder; engine.cancelled drops everything read.
morla_utils::Result<std::vector<ReadFile>, EngineError> read_files(const scan::FolderScan& found,
                                                                   const scan::PathSet& held_paths,
                                                                   scan::ProgressReporter& reporter,
                                                                   LoadBudget& budget);

// From path key to where the scan found it: every entry found in a folder
// and every failed subfolder.
using PlaceMap = std::unordered_map<std::string, files::FilePlace>;
PlaceMap index_scan(const scan::FolderScan& found);

// The one order of a job's files: without folders by name; with them files
// before subfolders at every level, loose files first, each level in
// natural order.
void sort_files(Job& job);
// Sets the places the map knows, sorts unless ordered by hand and settles
// the selection.
std::optional<ids::FileId> apply_scan(Job& job, const PlaceMap& places);
// The first loaded file that isn't a PDF, else the first loaded file.
std::optional<ids::FileId> first_selectable(std::span<const files::JobFile> files);
// Appends the records as files under new ids; large loaded sources are held.
void add_intake(Job& job, std::vector<ReadFile> records);

// Paths that arrive close together become one selection: handed out 0.4 s
// after the last arrival, or in batches every 3 s while arrivals go on.
inline constexpr std::chrono::milliseconds QUIET_TIME{400};
inline constexpr std::chrono::milliseconds GATHER_CAP{3000};

struct Gatherer;

struct Selection {
    using Time = std::chrono::steady_clock::time_point;

    std::vector<std::string> paths;
    Time first_arrival;
    Time last_arrival;
    std::unordered_set<std::string> keys;  // every path taken, across hand-outs
    std::uint32_t id = 0;
    bool handed_out = false;

    struct Added {
        bool started = false;
        std::uint32_t id = 0;
    };
    static Added add(Gatherer& gatherer, Time now, std::span<const std::string> paths);
};

// Owned by the intake thread alone. Paths are their raw bytes as keys:
// letter case matters on this system.
struct Gatherer {
    std::optional<Selection> selection;
    std::uint32_t next_id = 1;
};

struct ArrivalBatch {
    std::uint8_t kind = 1;  // 1 for a selection's first batch, 2 for later ones
    std::uint32_t id = 0;
    std::vector<std::string> paths;
};

// The batches due at `now`; a quiet selection ends, one past its cap stays
// open with its keys.
std::vector<ArrivalBatch> hand_out_due(Gatherer& gatherer, Selection::Time now);
// When the loop must wake next; none while no selection is gathered.
std::optional<Selection::Time> next_due(const Gatherer& gatherer);

}  // namespace dorvex_engine::intake

namespace dorvex_engine::files {

// The mode of a job of two or more files.
JobMode default_mode(std::span<const JobFile> files);

}  // namespace dorvex_engine::files
