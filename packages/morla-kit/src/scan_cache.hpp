#pragma once
// The system scan's infos kept between processes: a later run reads one
// file of ours instead of the tables of every installed font.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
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
std::vector<ScanEntry> scan_with_cache(std::span<const FaceRef> faces,
                                       const std::filesystem::path& cache_file, CacheStats* stats = nullptr);

// Cache files larger than this are ignored, and none larger is written.
inline constexpr std::uint64_t kMaxFontInfoCache = 64ull << 20;

}  // namespace morla_kit::fonts::detail
