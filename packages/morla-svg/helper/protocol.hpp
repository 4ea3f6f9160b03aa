#pragma once
// What the program that draws a PDF page as SVG and the process that starts
// it agree on. The program is started as
//   morla-pdf-svg VERSION PAGE MAX_BYTES CPU_SECONDS PARENT_PID
// with the PDF's bytes on its standard input (a memory file, never a path),
// writes the SVG to its standard output and, when it refuses the page, a
// sentence saying why to descriptor 3 before it ends with status 1.

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace morla_svg::pdf_svg {

inline constexpr const char* kProgramName = "morla-pdf-svg";

// Raised whenever the arguments or the replies change meaning, so that a
// stale program is refused.
inline constexpr int kVersion = 1;

inline constexpr int kMessageFd = 3;

inline constexpr int kExitDrawn = 0;
inline constexpr int kExitRefused = 1;

// Writes all of `size` bytes to `fd` (a pipe or a memory file), through
// interrupted and short writes; false when the descriptor takes no more.
inline bool write_all(int fd, const void* bytes, std::size_t size) {
    const char* data = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace morla_svg::pdf_svg
