#pragma once
// Telling an output path from the job's own files when names differ but the
// file is the same (another spelling, `..`, a linked folder).
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dorvex_engine/files.hpp"

namespace dorvex_engine::save {

// The job's files as a save compares a target with them: by the path's text
// in lower case (folder::source_path_set), and when the target exists by
// device and inode, so `..`, a linked folder or another spelling can't name
// a source. Made under the engine's lock from the job's list, asked without
// it; the inodes are read at the first target that exists. A batch makes
// one for all its files (the list can't change while it runs).
class SourceIndex {
public:
    explicit SourceIndex(const std::vector<files::JobFile>& files);
    // Used by one thread at a time.
    bool contains(std::string_view target);

private:
    std::unordered_set<std::string> lower_;
    std::vector<std::string> paths_;
    std::optional<std::set<std::pair<std::uint64_t, std::uint64_t>>> inodes_;
};

}  // namespace dorvex_engine::save
