/*
 * Walks a folder on disk with an explicit stack and collects the relative paths of its regular
 * files, with '/' between the parts. Only when the walk is done are the paths sorted and the
 * lower-case map filled, because both the binary search in the lookup and the positions in the map
 * depend on the final order. The lookup tries the exact path first and falls back on the
 * lower-cased one.
 */
#include "dorvex_emit/book_folder.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "dorvex_core/naming.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit {

namespace fs = std::filesystem;

namespace {

// Folders deeper than this below the root are not entered.
constexpr std::uint32_t kMaxDepth = 32;

struct Pending {
    fs::path path;
    std::string prefix;
    std::uint32_t depth;
};

}  // namespace

std::optional<std::size_t> BookFolderIndex::find(std::string_view path) const {
    const auto it = std::lower_bound(entries.begin(), entries.end(), path,
                                     [](const std::string& e, std::string_view p) { return e < p; });
    if (it != entries.end() && *it == path) return static_cast<std::size_t>(it - entries.begin());
    if (auto l = by_lower.find(dorvex_core::unicode_text::lower(path)); l != by_lower.end()) return l->second;
    return std::nullopt;
}

morla_utils::Result<BookFolderIndex, ReadError> index_book_folder(std::string_view root,
                                                                  const ArchiveLimits& limits) {
    BookFolderIndex index;
    index.root = dorvex_core::naming::long_path(root);
    index.limits = limits;
    std::vector<Pending> stack;
    stack.push_back({fs::path(index.root), std::string(), 0});
    std::uint64_t count = 0;
    bool at_root = true;
    while (!stack.empty()) {
        Pending folder = std::move(stack.back());
        stack.pop_back();
        std::error_code ec;
        fs::directory_iterator it(folder.path, ec);
        // Only a root that can't be opened is an error; a subfolder that can't be opened is left
        // out with its contents.
        if (ec) {
            if (at_root) return morla_utils::err(ReadError::with_text(ReadError::ZipDamaged, ec.message()));
            continue;
        }
        at_root = false;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            // Folders, links and skipped names count too, so the limit bounds the walk itself:
            // with a limit of 3, the fourth entry met ends it with an error.
            if (++count > limits.max_entries) {
                return morla_utils::err(
                    ReadError::with_number(ReadError::ZipTooManyEntries, limits.max_entries));
            }
            const fs::directory_entry& entry = *it;
            const std::string name = entry.path().filename().string();
            if (!morla_utils::utf8::is_valid(name)) continue;
            std::error_code sec;
            const fs::file_status st = entry.symlink_status(sec);
            if (sec || fs::is_symlink(st)) continue;  // links are never followed
            std::string rel = folder.prefix + name;
            if (fs::is_directory(st)) {
                if (folder.depth < kMaxDepth) stack.push_back({entry.path(), rel + "/", folder.depth + 1});
            } else if (fs::is_regular_file(st) && name != ".DS_Store") {
                index.entries.push_back(std::move(rel));
            }
        }
    }
    std::sort(index.entries.begin(), index.entries.end());
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        // emplace keeps the first of two paths that differ only in case. "A.md" sorts before
        // "a.md", so a lookup of "a.MD" finds "A.md".
        index.by_lower.emplace(dorvex_core::unicode_text::lower(index.entries[i]), i);
    }
    return index;
}

}  // namespace dorvex_emit
