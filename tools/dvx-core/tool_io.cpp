#include "tool_io.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvx_core_tool {
namespace {

constexpr std::size_t kMaxInput = std::size_t{1} << 30;  // 1 GiB

struct CloseFd {
    int fd;
    ~CloseFd() { ::close(fd); }
};

std::nullopt_t fail(const char* path, const char* reason) {
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, path, reason);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> read_input_file(const char* path) {
    // Non-blocking, so that a named pipe without a writer can't hold the
    // open; then only a regular file is read, so a pipe or a device that
    // never ends is refused at once.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(path, std::strerror(errno));
    const CloseFd closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(path, std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return fail(path, std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) return fail(path, "not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxInput) return fail(path, "larger than 1 GiB");
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(path, std::strerror(errno));
        if (got == 0) break;
        // A file that grew since it was measured is still held to the limit.
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxInput) return fail(path, "larger than 1 GiB");
        bytes.append(buf, static_cast<std::size_t>(got));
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
