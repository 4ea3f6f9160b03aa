#pragma once
// Several emitted files joined under one prelude, each on a new page with
// its bookmark, folders as bookmark levels above it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_emit/document.hpp"

namespace dorvex_emit {

struct MergeItem {
    EmittedBody body;
    std::string name;
    std::vector<std::string> opens;  // folders whose bookmarks open here, outermost first
    std::uint64_t level = 0;         // folders above the file
};

struct FolderOpening {
    std::vector<std::string> opens;
    std::uint64_t level = 0;
    friend bool operator==(const FolderOpening&, const FolderOpening&) = default;
};

// For each file in merge order, from the folders that hold it (outermost
// first): the folders that differ from the previous file's, and the depth.
std::vector<FolderOpening> folder_openings(const std::vector<std::vector<std::string>>& folders);

// What dvx-file-start and dvx-file-mark take: the name's literal, or
// (name: ..., level: level + 1, opens: (...)) inside folders.
mrl::Fragment file_mark_value(std::string_view name, const std::vector<std::string>& opens,
                              std::uint64_t level);

// One file of a merged document, for the emitters that write its mark
// themselves (tables).
struct FileMark {
    std::string name;
    std::vector<std::string> opens;  // folders whose bookmarks open here, outermost first
    std::uint64_t level = 0;         // folders above the file
};
inline mrl::Fragment file_mark_value(const FileMark& mark) {
    return file_mark_value(mark.name, mark.opens, mark.level);
}

// "#set heading(offset: n)" and a line feed.
void write_heading_offset(mrl::Fragment& out, std::uint64_t n);

Document emit_merge(std::vector<MergeItem> items, const dorvex_core::options::ConvertOptions& options,
                    std::string_view title);

}  // namespace dorvex_emit
