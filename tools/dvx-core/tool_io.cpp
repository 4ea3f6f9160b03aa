/*
 * Reads input files whole, writes output files by way of a temporary one, and holds the usage line
 * and extension lookup. Failures are printed here, so a caller has just the exit code left to
 * choose.
 */
#include "tool_io.hpp"

#include <cerrno>
#include <cstdio>

#include "mrl_tools/regular_file.hpp"

namespace dvx_core_tool {

std::optional<std::string> read_input_file(const char* path) {
    mrl_tools::FileBytes read = mrl_tools::read_regular_file(path);
    if (!read) {
        std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, path, read.reason().c_str());
        return std::nullopt;
    }
    return std::move(read.bytes);
}

bool write_output_file(const std::string& path, std::string_view bytes) {
    // In the same folder as the target, so the rename doesn't cross file systems: "out.pdf" is
    // written as "out.pdf.part" first.
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // Closing flushes what is still buffered, so a full disk may show up only here. fclose
        // stands before the && so that the file is closed after a short write too.
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "%s: %s: cannot write\n", program_invocation_short_name, path.c_str());
        // Removes the temporary name alone; a file already at the path stays as it was.
        std::remove(temp.c_str());
    }
    return ok;
}

int usage_error(const char* usage) {
    std::fprintf(stderr, "usage: dvx-core %s\n", usage);
    return 2;
}

std::string_view extension_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A leading point counts too: ".profile" gives "profile", and "a." gives an empty text.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace dvx_core_tool
