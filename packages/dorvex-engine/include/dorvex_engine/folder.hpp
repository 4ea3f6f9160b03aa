#pragma once
// The order of files found in folders, and plain files.
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_engine/files.hpp"
#include "dorvex_engine/ids.hpp"

namespace dorvex_engine::folder {

// What a file of a folder job is ordered by: its root's display name, its
// subfolders and its file name; a loose file has its file name alone.
struct SortKey {
    std::vector<std::string> parts;
    std::string_view path;
};

// File names in natural order, then whole paths.
bool compare_names(std::string_view a, std::string_view b);

// Whether `a` comes before `b`: at every level files before subfolders, loose
// files first, each level in natural order, ties by compare_names.
bool folder_order(const SortKey& a, const SortKey& b);

// A regular file reached without following a final link.
bool is_plain_file(std::string_view path);

}  // namespace dorvex_engine::folder
