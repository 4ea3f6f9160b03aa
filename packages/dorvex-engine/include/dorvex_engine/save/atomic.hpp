#pragma once
// The one atomic writer of every file the application writes (saved PDFs,
// the settings, the crash record): a temporary file in the target's folder,
// created only if new, written, flushed, then renamed over the target, or
// hard-linked when an existing file must not be replaced.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "morla_utils/result.hpp"

namespace dorvex_engine::save::atomic {

// The system calls the writer, the probe and the save flow make. Each
// answers 0 or an errno value. Tests put in one that fails where they
// choose: they run as root, so permissions can't make a call fail.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens a new file for writing; EEXIST when the name is taken.
    virtual int create_new(const char* path, int& fd) noexcept;
    virtual int write(int fd, const void* data, std::size_t size, std::size_t& written) noexcept;
    virtual int sync(int fd) noexcept;
    virtual int close(int fd) noexcept;
    virtual int rename(const char* from, const char* to) noexcept;
    // A rename that fails with EEXIST rather than replace.
    virtual int rename_no_replace(const char* from, const char* to) noexcept;
    virtual int link(const char* from, const char* to) noexcept;
    virtual int remove(const char* path) noexcept;
    virtual int sync_folder(const char* folder) noexcept;
    // Whether the name is taken, not following a final link.
    virtual int exists_no_follow(const char* path, bool& exists) noexcept;
    // Whether something is there (following links) and has no write bit.
    virtual int attributes(const char* path, bool& read_only) noexcept;
};

// The real calls; one object for the process.
FileSystem& system_file_system() noexcept;

// The writer's own failures, which carry no errno.
enum class WriterError : int { NoFileName = 1, NoTempName = 2, WroteNothing = 3 };
const std::error_category& writer_category() noexcept;
std::error_code make_error_code(WriterError e) noexcept;

// A value for temporary names: SipHash of a process-wide counter, the
// process id and the clock under keys that are random per thread.
std::uint64_t random_suffix();

// "." + the first 32 characters of the file name + ".dorvex-" + 16
// lower-case hexadecimal digits + ".tmp".
std::string temp_name(std::string_view file_name, std::uint64_t suffix);

// Writes the bytes as the file at the path. With `no_replace` an existing
// file is kept and the answer is EEXIST. On success the file and its folder
// are flushed; in every case no temporary file is left.
morla_utils::Result<void, std::error_code> write_atomically(const std::filesystem::path& path,
                                                            std::span<const std::byte> bytes, bool no_replace,
                                                            FileSystem& fs = system_file_system());
morla_utils::Result<void, std::error_code> write_atomically(const std::filesystem::path& path,
                                                            std::string_view bytes, bool no_replace,
                                                            FileSystem& fs = system_file_system());

// What becomes of a temporary file already created and opened as `fd`:
// written, flushed, closed, moved to the target, removed. System calls
// only, so a signal handler may run it. Answers 0, an errno value, or minus
// a WriterError; `remove_error` gets the errno of a failed removal (0 when
// it went or was gone).
int finish_write(FileSystem& fs, int fd, const char* temp, const char* target, const char* folder,
                 const void* data, std::size_t size, bool no_replace, int& remove_error) noexcept;

}  // namespace dorvex_engine::save::atomic

template <>
struct std::is_error_code_enum<dorvex_engine::save::atomic::WriterError> : std::true_type {};
