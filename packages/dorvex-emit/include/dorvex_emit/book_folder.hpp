#pragma once
// The index of an unpacked ebook folder: every file below it as a relative
// path, sorted, with a case-insensitive lookup; walked with the care of an
// archive (an entry limit, no links followed, 32 levels at most).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dorvex_emit/read_error.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit {

struct ArchiveLimits {
    std::uint64_t max_entries = 20'000;
    std::uint64_t max_total = 1ull << 30;
    std::uint64_t max_entry = 256ull << 20;
    std::uint64_t max_ratio = 200;
    std::uint64_t ratio_from = 1ull << 20;
};

struct BookFolderIndex {
    std::string root;                                       // long-path form
    std::vector<std::string> entries;                       // "/"-separated, sorted by bytes
    std::vector<std::string> read_names;                    // kept for the reader
    std::unordered_map<std::string, std::size_t> by_lower;  // lower-cased path -> first entry
    ArchiveLimits limits;
    std::uint64_t read_total = 0;  // kept for the reader

    // The entry that names `path`: exactly, else without regard to case.
    std::optional<std::size_t> find(std::string_view path) const;
};

// zip.too_many_entries (the limit) or zip.damaged (the system's message
// when the root can't be listed).
morla_utils::Result<BookFolderIndex, ReadError> index_book_folder(std::string_view root,
                                                                  const ArchiveLimits& limits);

}  // namespace dorvex_emit
