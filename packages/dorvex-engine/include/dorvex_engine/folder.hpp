#pragma once
// The order of files found in folders, and plain files.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_engine/files.hpp"
#include "dorvex_engine/ids.hpp"

namespace dorvex_engine::folder {

using FolderNames = std::map<ids::FileId, std::vector<std::string>>;

// File names in natural order, then whole paths.
bool compare_names(std::string_view a, std::string_view b);

// Whether `a` comes before `b`: a folder's own files before its subfolders',
// folders in natural order, then by name. Every file has an entry in `names`.
bool folder_order(const FolderNames& names, const files::JobFile& a, const files::JobFile& b);

// A regular file reached without following a final link.
bool is_plain_file(std::string_view path);

}  // namespace dorvex_engine::folder
