#pragma once
// The system scan's infos kept between processes: a later run reads one
// file of ours instead of the tables of every installed font.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morla_kit/fonts.hpp"

namespace morla_kit::fonts::detail {

using FaceRef = std::pair<std::filesystem::path, std::uint32_t>;

// The info of each face read from its file's tables, in the same order;
// none for a face that cannot be read or gives no info.
std::vector<std::optional<FontInfo>> read_face_infos(std::span<const FaceRef> faces);

// Where the scan keeps its infos: "font-infos.bin" in the user's cache
// folder ($XDG_CACHE_HOME/dorvex when that is an absolute path, else
// ~/.cache/dorvex); none without either.
std::optional<std::filesystem::path> font_info_cache_file();

// What fontconfig's listing of the system's faces was made from, kept with
// the infos so that a later run can tell, with `stat` alone, that it would
// list the same faces: the variables that choose its configuration (and the
// like: the user, fontconfig's version), and each path it read or looked for
// (configuration files and folders, font folders with their subfolders,
// configuration files it was told to include but did not find).
struct PathStamp {
    enum Kind : std::uint8_t { Absent, File, Folder, Other, Unreadable };
    Kind kind = Absent;
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    friend bool operator==(const PathStamp&, const PathStamp&) = default;
};
PathStamp stamp_path(const std::string& path);

struct SystemFact {
    std::string name;
    std::optional<std::string> value;
    friend bool operator==(const SystemFact&, const SystemFact&) = default;
};
struct SystemState {
    std::vector<SystemFact> facts;
    std::vector<std::pair<std::string, PathStamp>> paths;
    // When fontconfig was asked (CLOCK_REALTIME, ns; not kept): a path or
    // face file modified since, or just before, may have changed after
    // fontconfig read it, so the state is then not kept.
    std::int64_t listed_at_ns = 0;
};

// What a cached scan did.
struct CacheStats {
    std::size_t read = 0;    // faces whose tables were read
    std::size_t reused = 0;  // faces answered by the cache
    bool written = false;    // the cache file was written anew
};

// The entries of the faces that give an info, in their order, as
// read_face_infos gives them: a face is answered by the cache while its
// file's size and modification time are those recorded, else read again.
// The file is written anew (through a temporary file and a rename) only when
// what it holds differs from the faces' infos; a file that cannot be read as
// ours counts as empty.
// With `state`, what the faces were listed from is kept with them, unless
// some face's file could not be stamped or something it names was modified
// too recently to be sure fontconfig saw it as stamped.
std::vector<ScanEntry> scan_with_cache(std::span<const FaceRef> faces,
                                       const std::filesystem::path& cache_file, CacheStats* stats = nullptr,
                                       const SystemState* state = nullptr);

// How many times this process has asked fontconfig for the system's faces.
std::size_t fontconfig_listings() noexcept;

// The facts of this process that a listing may depend on.
std::vector<SystemFact> current_facts();

// The entries kept with a system state, when every fact of that state is
// among `facts` with the same value, every path stamps as it did and every
// face's file has the size and modification time recorded; none otherwise
// (no file, not ours, damaged, kept without a state, or anything changed).
std::optional<std::vector<ScanEntry>> unchanged_system_scan(const std::filesystem::path& cache_file,
                                                            std::span<const SystemFact> facts);

// A state of more paths than this is neither kept nor taken: each costs a
// `stat` on every start.
inline constexpr std::size_t kMaxWatchedPaths = 1u << 16;

// Cache files larger than this are ignored, and none larger is written.
inline constexpr std::uint64_t kMaxFontInfoCache = 64ull << 20;

}  // namespace morla_kit::fonts::detail
