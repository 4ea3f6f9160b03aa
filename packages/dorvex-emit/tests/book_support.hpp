/*
 * Keeps an ebook's files in memory behind the BookFiles interface, so tests need no archive. A map
 * of names to bytes, given directly or gathered from a folder, becomes a sorted list of names, and
 * a position in that list is the entry number that find returns and a reader accepts. Readers
 * refer back to the book for its bytes and leave a trace in its counters, which tests can inspect
 * afterwards.
 */
#pragma once
// Books for the tests: the files of an ebook held in memory, from a map of
// names to bytes or from a folder of the fixtures.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/book_files.hpp"

namespace dorvex_emit::testing {

class MapBook final : public formats::BookFiles {
public:
    // `failing`: entries whose reads fail as damaged.
    explicit MapBook(std::map<std::string, std::string> files, std::set<std::string> failing = {})
        : files_(std::move(files)), failing_(std::move(failing)) {
        // Map order is sorted order, and the binary search in find depends on it.
        for (const auto& [name, bytes] : files_) names_.push_back(name);
        // try_emplace keeps the first of several names that differ just in case. With "A.txt" and
        // "a.txt", "A.txt" sorts first and owns the lowered name.
        for (std::size_t i = 0; i < names_.size(); ++i)
            lower_.try_emplace(dorvex_core::unicode_text::lower(names_[i]), i);
    }
    const std::vector<std::string>& entries() const noexcept override { return names_; }
    // An exact match wins over a lowercase one. With "A.txt" and "a.txt" held, "a.txt" gives 1,
    // while "A.TXT" falls through to the lowered name and gives 0.
    std::optional<std::size_t> find(std::string_view path) const override {
        const auto it = std::lower_bound(names_.begin(), names_.end(), path);
        if (it != names_.end() && *it == path) return static_cast<std::size_t>(it - names_.begin());
        const auto l = lower_.find(dorvex_core::unicode_text::lower(path));
        if (l == lower_.end()) return std::nullopt;
        return l->second;
    }
    morla_utils::Result<std::unique_ptr<formats::BookReader>, ReadError> reader() const override {
        ++passes;
        return std::unique_ptr<formats::BookReader>(std::make_unique<Reader>(*this));
    }
    // Counts calls of reader(); mutable because the interface is const.
    mutable int passes = 0;
    mutable std::vector<std::string> reads;

private:
    struct Reader final : formats::BookReader {
        explicit Reader(const MapBook& b) : book(b) {}
        morla_utils::Result<std::string, ReadError> read(std::size_t entry) override {
            const std::string& name = book.names_.at(entry);
            // Logged before the failure check, so reads that end in an error are listed too.
            book.reads.push_back(name);
            if (book.failing_.contains(name))
                return morla_utils::err(ReadError::with_text(ReadError::ZipDamaged, name + ": CRC error"));
            return book.files_.at(name);
        }
        // A reference, so the book must outlive its readers.
        const MapBook& book;
    };
    std::map<std::string, std::string> files_;
    std::set<std::string> failing_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> lower_;
};

inline morla_utils::Arc<MapBook> map_book(std::map<std::string, std::string> files,
                                          std::set<std::string> failing = {}) {
    return morla_utils::make_arc<MapBook>(std::move(files), std::move(failing));
}

// Every file below the folder, by its path inside it.
inline morla_utils::Arc<MapBook> folder_book(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        // Forward slashes on each platform make the names match paths written inside books.
        files.emplace(std::filesystem::relative(e.path(), dir).generic_string(), s.str());
    }
    return map_book(std::move(files));
}

}  // namespace dorvex_emit::testing
