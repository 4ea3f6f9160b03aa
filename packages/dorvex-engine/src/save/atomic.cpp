/*
 * Writes a whole buffer to a path through a temporary file in the same folder, so the target name
 * takes on the new content only after the data is written and synced. write_atomically leads to
 * write_bytes, which creates a temporary file under a random name and hands it to finish_write to
 * fill, sync, close and put in place. The system calls sit behind FileSystem, whose methods return
 * 0 or a positive errno value. Failures of the writer itself travel as negative numbers until
 * to_error_code turns both sorts into a std::error_code.
 */
#include "dorvex_engine/save/atomic.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_engine/logging.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_engine::save::atomic {

namespace {

// How many temporary names are tried; only a name that already exists uses up an attempt.
constexpr int kAttempts = 8;
// Counts characters, not bytes. At four bytes each that is 128 bytes, and temp_name adds 29 more,
// so the 157 bytes stay below the usual Linux limit of 255 for a file name.
constexpr std::size_t kShortNameChars = 32;

// Since 0 means success here, a failed call that left errno at 0 must still give a non-zero code.
int errno_or(int fallback) noexcept { return errno != 0 ? errno : fallback; }

class WriterCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "dorvex-writer"; }
    std::string message(int code) const override {
        switch (static_cast<WriterError>(code)) {
            case WriterError::NoFileName:
                return "no file name";
            case WriterError::NoTempName:
                return "no temp name";
            case WriterError::WroteNothing:
                return "a write accepted nothing";
        }
        return "writer error";
    }
};

// The sign tells the two sorts apart: 17 stays an errno value, while -1 becomes the WriterError
// with value 1.
std::error_code to_error_code(int code) {
    if (code < 0) return make_error_code(static_cast<WriterError>(-code));
    return std::error_code(code, std::generic_category());
}

}  // namespace

const std::error_category& writer_category() noexcept {
    // There must be just one instance, because error categories are compared by address, as
    // sort_error does when it looks for this one.
    static const WriterCategory category;
    return category;
}

std::error_code make_error_code(WriterError e) noexcept { return {static_cast<int>(e), writer_category()}; }

int FileSystem::create_new(const char* path, int& fd) noexcept {
    // O_EXCL makes the call fail with EEXIST if the name exists, even as a symbolic link, so no
    // existing file is opened. The mode is still reduced by the process's umask.
    fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd < 0 ? errno_or(EIO) : 0;
}

// May accept fewer bytes than asked without that being an error; callers go on from written.
int FileSystem::write(int fd, const void* data, std::size_t size, std::size_t& written) noexcept {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
        written = 0;
        return errno_or(EIO);
    }
    written = static_cast<std::size_t>(n);
    return 0;
}

int FileSystem::sync(int fd) noexcept { return ::fsync(fd) != 0 ? errno_or(EIO) : 0; }

int FileSystem::close(int fd) noexcept { return ::close(fd) != 0 ? errno_or(EIO) : 0; }

int FileSystem::rename(const char* from, const char* to) noexcept {
    return ::rename(from, to) != 0 ? errno_or(EIO) : 0;
}

int FileSystem::rename_no_replace(const char* from, const char* to) noexcept {
    // Fails with EEXIST if the target exists. File systems that don't know the flag answer EINVAL.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0 ? errno_or(EIO) : 0;
}

int FileSystem::link(const char* from, const char* to) noexcept {
    return ::link(from, to) != 0 ? errno_or(EIO) : 0;
}

int FileSystem::remove(const char* path) noexcept { return ::unlink(path) != 0 ? errno_or(EIO) : 0; }

// Syncing the file alone doesn't make its directory entry durable; that takes an fsync of the
// folder.
int FileSystem::sync_folder(const char* folder) noexcept {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno_or(EIO);
    const int rc = ::fsync(fd) != 0 ? errno_or(EIO) : 0;
    ::close(fd);
    return rc;
}

// lstat looks at the name itself, so a symbolic link to nowhere counts as existing. ENOENT is a
// valid answer and returns 0. On other errors exists is false as well, so check the return code
// first.
int FileSystem::exists_no_follow(const char* path, bool& exists) noexcept {
    struct stat st;
    if (::lstat(path, &st) == 0) {
        exists = true;
        return 0;
    }
    exists = false;
    return errno == ENOENT ? 0 : errno_or(EIO);
}

int FileSystem::attributes(const char* path, bool& read_only) noexcept {
    struct stat st;
    if (::stat(path, &st) != 0) return errno_or(EIO);
    // True only if owner, group and others all lack the write bit: 0444 is read-only, 0644 is not.
    // Whether this process may write is a different question.
    read_only = (st.st_mode & 0222) == 0;
    return 0;
}

FileSystem& system_file_system() noexcept {
    static FileSystem fs;
    return fs;
}

// Hashes a counter, the process id and the time under keys held per thread. The names need only be
// unlikely to clash, since create_new detects a name that is taken.
std::uint64_t random_suffix() {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::uint64_t keys[2] = {0, 0};
    thread_local bool keyed = false;
    if (!keyed) {
        if (::getrandom(keys, sizeof keys, 0) != static_cast<ssize_t>(sizeof keys)) {
            // No random source: the clock and the thread's own address still
            // keep two threads apart.
            keys[0] = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            keys[1] = reinterpret_cast<std::uintptr_t>(&keys);
        }
        keyed = true;
    }
    morla_utils::SipHasher<1, 3> hasher(keys[0], keys[1], false);
    // Each call on a thread gets a different key, on top of the counter shared by all threads.
    keys[0] += 1;
    // Relaxed order is enough, because only distinct values matter and no other data depends on
    // them.
    hasher.write_u64(counter.fetch_add(1, std::memory_order_relaxed));
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    hasher.write(&pid, sizeof pid);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    if (nanos >= 0) {
        const unsigned __int128 wide = static_cast<unsigned __int128>(nanos);
        hasher.write(&wide, sizeof wide);
    }
    return hasher.finish64();
}

// For "report.pdf" and suffix 0x2a the result is ".report.pdf.dorvex-000000000000002a.tmp". The
// leading dot hides it in ordinary listings.
std::string temp_name(std::string_view file_name, std::uint64_t suffix) {
    // Made valid first, so that the loop below steps over whole characters and the cut never falls
    // inside one.
    const std::string valid = morla_utils::utf8::to_valid_lossy(file_name);
    std::size_t end = 0;
    for (std::size_t chars = 0; chars < kShortNameChars && end < valid.size(); ++chars) {
        std::size_t len = 0;
        morla_utils::utf8::decode(valid, end, len);
        end += len;
    }
    std::string out = ".";
    out.append(valid, 0, end);
    char hex[17];
    static constexpr char kDigits[] = "0123456789abcdef";
    // Filled from the right, four bits at a time, which pads small values with zeros to 16 digits.
    for (int k = 15; k >= 0; --k) {
        hex[k] = kDigits[suffix & 0xF];
        suffix >>= 4;
    }
    hex[16] = '\0';
    out += ".dorvex-";
    out += hex;
    out += ".tmp";
    return out;
}

// Takes over fd and closes it on every path. The temporary name is renamed or an attempt is made
// to remove it. Returns 0, a positive errno value or a negative WriterError; trouble with the
// removal goes to remove_error, so a leftover file doesn't turn a good save into a failed one.
int finish_write(FileSystem& fs, int fd, const char* temp, const char* target, const char* folder,
                 const void* data, std::size_t size, bool no_replace, int& remove_error) noexcept {
    int rc = 0;
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t left = size;
    // With size 0 the loop is skipped and the target becomes an empty file.
    while (left > 0) {
        std::size_t written = 0;
        const int e = fs.write(fd, p, left, written);
        if (e == EINTR) continue;
        if (e != 0) {
            rc = e;
            break;
        }
        // Without this stop, a file system that keeps accepting nothing would make the loop run
        // forever.
        if (written == 0) {
            rc = -static_cast<int>(WriterError::WroteNothing);
            break;
        }
        p += written;
        left -= written;
    }
    // Must come before the move: otherwise a crash could leave the target name on a file whose
    // data never reached the disk.
    if (rc == 0) rc = fs.sync(fd);
    const int closed = fs.close(fd);
    // An earlier error is kept, as it is the cause; the result of close counts only if all went
    // well so far.
    if (rc == 0) rc = closed;
    if (rc == 0) {
        bool moved = false;
        if (!no_replace) {
            rc = fs.rename(temp, target);
            moved = rc == 0;
        } else {
            // link fails with EEXIST if the target exists, so checking and placing are one step.
            // The data then has two names, and moved stays false so that the temporary one is
            // removed below.
            rc = fs.link(temp, target);
            if (rc != 0 && rc != EEXIST) {
                // No hard links here: a rename that refuses to replace, so a
                // file that appears meanwhile is never overwritten.
                rc = fs.rename_no_replace(temp, target);
                if (rc == EINVAL || rc == ENOSYS || rc == ENOTSUP) {
                    bool exists = false;
                    fs.exists_no_follow(target, exists);
                    rc = exists ? EEXIST : fs.rename(temp, target);
                }
                moved = rc == 0;
            }
        }
        // The target is already in place by now, so a failed folder sync doesn't change the
        // result.
        if (rc == 0) fs.sync_folder(folder);
        // A renamed temporary name is gone already.
        if (moved) return 0;
    }
    const int removed = fs.remove(temp);
    remove_error = removed == ENOENT ? 0 : removed;
    return rc;
}

namespace {

morla_utils::Result<void, std::error_code> write_bytes(const std::filesystem::path& path, const void* data,
                                                       std::size_t size, bool no_replace, FileSystem& fs) {
    const std::filesystem::path name = path.filename();
    // A path ending in a slash has an empty file name, and "." and ".." name folders.
    if (name.empty() || name == "." || name == "..")
        return morla_utils::err(make_error_code(WriterError::NoFileName));
    std::filesystem::path folder = path.parent_path();
    // A bare "a.pdf" has no parent path, but the folder sync needs a name to open.
    if (folder.empty()) folder = ".";
    const std::string name_text = name.string();
    const std::string folder_text = folder.string();
    const std::string target = path.string();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Same folder as the target, because neither link nor rename works across file systems.
        const std::string temp = (folder / temp_name(name_text, random_suffix())).string();
        int fd = -1;
        const int created = fs.create_new(temp.c_str(), fd);
        // Only a clash of names is worth another suffix; other errors, such as a missing
        // permission, would just come back.
        if (created == EEXIST) continue;
        if (created != 0) return morla_utils::err(to_error_code(created));
        int remove_error = 0;
        const int rc = finish_write(fs, fd, temp.c_str(), target.c_str(), folder_text.c_str(), data, size,
                                    no_replace, remove_error);
        if (remove_error != 0) {
            logging::logger("dorvex_engine::save::atomic")
                ->warn("couldn't remove a temp file: {}",
                       std::error_code(remove_error, std::generic_category()).message());
        }
        if (rc != 0) return morla_utils::err(to_error_code(rc));
        return morla_utils::ok;
    }
    return morla_utils::err(make_error_code(WriterError::NoTempName));
}

}  // namespace

morla_utils::Result<void, std::error_code> write_atomically(const std::filesystem::path& path,
                                                            std::span<const std::byte> bytes, bool no_replace,
                                                            FileSystem& fs) {
    return write_bytes(path, bytes.data(), bytes.size(), no_replace, fs);
}

morla_utils::Result<void, std::error_code> write_atomically(const std::filesystem::path& path,
                                                            std::string_view bytes, bool no_replace,
                                                            FileSystem& fs) {
    return write_bytes(path, bytes.data(), bytes.size(), no_replace, fs);
}

}  // namespace dorvex_engine::save::atomic
