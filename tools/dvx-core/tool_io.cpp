#include "tool_io.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace dvx_core_tool {
namespace {

constexpr std::size_t kMaxInput = std::size_t{1} << 30;  // 1 GiB

struct CloseFile {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

}  // namespace

std::optional<std::string> read_input_file(const char* path) {
    std::FILE* raw = std::fopen(path, "rb");
    if (!raw) {
        std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, path, std::strerror(errno));
        return std::nullopt;
    }
    std::unique_ptr<std::FILE, CloseFile> f(raw);
    std::string bytes;
    char buf[1 << 16];
    errno = 0;
    for (;;) {
        const std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
        if (bytes.size() + got > kMaxInput) {
            std::fprintf(stderr, "%s: %s: larger than 1 GiB\n", program_invocation_short_name, path);
            return std::nullopt;
        }
        bytes.append(buf, got);
        if (got < sizeof buf) break;
    }
    if (std::ferror(f.get())) {
        std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, path,
                     errno ? std::strerror(errno) : "read error");
        return std::nullopt;
    }
    return bytes;
}

bool write_output_file(const std::string& path, std::string_view bytes) {
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "%s: %s: cannot write\n", program_invocation_short_name, path.c_str());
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
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace dvx_core_tool
