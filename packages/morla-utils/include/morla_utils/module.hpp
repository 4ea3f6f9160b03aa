// Modules of our own: shared libraries opened on first use, looked for only
// in the folders given (the program's own and the build's), never in a path
// from the environment or a document. Written to C++17: readers built so
// include it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morla_utils::module {

// The folder of the running program, or empty.
std::string executable_folder();

struct Opened {
    void* handle = nullptr;  // null when `error` says why
    std::string path;
    std::string error;
};

// The first of `folders` (empty and repeated ones skipped) that holds
// `file_name`, opened local (what it brings stays out of the process's
// look-ups) and lazy (functions bound on first call, as at the program's
// start). `what` begins the errors: "SVG images cannot be read: …".
Opened open_first(const std::vector<std::string>& folders, std::string_view file_name, std::string_view what);

// Why a module found at `path` is refused when it is of another version.
std::string other_version(std::string_view what, std::string_view path);

}  // namespace morla_utils::module
