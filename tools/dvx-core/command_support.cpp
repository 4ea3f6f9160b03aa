/*
 * Reads a whole file into memory, reports a usage mistake, and finds the extension in a path.
 */
#include "command_support.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace dvx_core_tool {

std::optional<std::string> read_input(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that can't be opened sets the fail bit without the end-of-file bit and lands here; an
    // empty file gives an empty string instead.
    if (!in && !in.eof()) {
        std::fprintf(stderr, "error: cannot read %s\n", path);
        return std::nullopt;
    }
    return bytes;
}

int usage_error(const char* usage) {
    std::fprintf(stderr, "usage: dvx-core %s\n", usage);
    return 2;
}

std::string_view extension_of(std::string_view path) {
    // The folders are cut off first, so a point in one doesn't count: "a.b/c" gives nothing,
    // "a.b/c.tar.gz" gives "gz".
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace dvx_core_tool
