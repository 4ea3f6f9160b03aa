#pragma once
// Telling an output path from the job's own files when names differ but the
// file is the same (another spelling, `..`, a linked folder).
#include <span>
#include <string>
#include <string_view>

namespace dorvex_engine::save {

// Whether `target` exists and is, by device and inode, one of `paths`.
bool is_existing_source(std::string_view target, std::span<const std::string> paths);

}  // namespace dorvex_engine::save
