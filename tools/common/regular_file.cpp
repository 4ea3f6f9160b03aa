/*
 * Reads a whole regular file into memory, or records why it was refused. The file is opened first
 * and judged through its descriptor, so the checks and the reads concern the same file even if the
 * path is replaced meanwhile. Bytes and refusal travel in one FileBytes, whose reason() words the
 * refusal for a message.
 */
#include "mrl_tools/regular_file.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mrl_tools {

std::string FileBytes::reason() const {
    switch (refusal) {
        case Refusal::None:
            break;
        case Refusal::Io:
            return std::strerror(error);
        case Refusal::Folder:
            // A Folder refusal stores no errno, so the text is looked up from EISDIR here.
            return std::strerror(EISDIR);
        case Refusal::NotRegular:
            return "not a regular file";
        case Refusal::TooLarge:
            return "larger than 1 GiB";
    }
    return {};
}

FileBytes read_regular_file(const char* path) {
    FileBytes out;
    const auto refuse = [&](FileBytes::Refusal why, int error = 0) {
        // Drops what was read so far: a refusal midway through the file leaves no partial bytes.
        out.bytes.clear();
        out.refusal = why;
        out.error = error;
        return std::move(out);
    };
    // Non-blocking, so that a named pipe without a writer can't hold the
    // open; only then is the kind of file known.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refuse(FileBytes::Refusal::Io, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    // errno is copied into the result before closer runs, so the close can't overwrite it.
    if (::fstat(fd, &st) != 0) return refuse(FileBytes::Refusal::Io, errno);
    if (S_ISDIR(st.st_mode)) return refuse(FileBytes::Refusal::Folder);
    if (!S_ISREG(st.st_mode)) return refuse(FileBytes::Refusal::NotRegular);
    // A file of exactly 1073741824 bytes passes; one byte more is refused.
    if (static_cast<std::uint64_t>(st.st_size) > MAX_INPUT_BYTES) return refuse(FileBytes::Refusal::TooLarge);
    // Only a hint for the allocation: the loop reads to the end of the file, whatever size was
    // measured.
    out.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refuse(FileBytes::Refusal::Io, errno);
        if (got == 0) break;
        // A file that grew since it was measured is still held to the limit.
        if (out.bytes.size() + static_cast<std::size_t>(got) > MAX_INPUT_BYTES)
            return refuse(FileBytes::Refusal::TooLarge);
        out.bytes.append(block, static_cast<std::size_t>(got));
    }
    return out;
}

}  // namespace mrl_tools
