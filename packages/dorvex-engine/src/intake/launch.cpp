/*
 * Reads a text file that lists one path per line and turns it into paths resolved against a base
 * folder. The file is read with a size cap, checked as UTF-8, then split into lines, with blank
 * ones skipped. Once read, it is deleted if its name and folder show it to be one of the program's
 * own, whether or not its content was accepted. Read errors are returned as values, while a failed
 * deletion is only logged.
 */
#include "dorvex_engine/intake/launch.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_engine/logging.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_engine::intake::launch {

namespace {

constexpr std::string_view kPrefix = "dorvex-paths-";
constexpr std::string_view kSuffix = ".txt";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::error_code errno_code(int e) { return std::error_code(e, std::generic_category()); }

// An empty line counts as blank. The step is at least one byte, so a decode that reports no length
// can't stall the loop.
bool blank(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(line, i, len);
        if (!dorvex_core::unicode_text::is_white_space(c)) return false;
        i += len == 0 ? 1 : len;
    }
    return true;
}

}  // namespace

std::string PathsFileError::message() const {
    switch (kind) {
        case Kind::Unreadable:
            return "the paths file can't be read: " + os.message();
        case Kind::TooLarge:
            return "the paths file is over " + std::to_string(PATHS_FILE_LIMIT) + " bytes";
        case Kind::NotUtf8:
            break;
    }
    return "the paths file isn't UTF-8";
}

// Reads at most one byte past the limit, which is enough to tell a file of exactly the limit from
// a larger one. On a fault the bytes are empty, never a part of the file.
CappedRead read_regular_capped(const std::filesystem::path& path, std::uint64_t limit) {
    CappedRead out;
    const auto fail = [&](int e) {
        out.fault = CappedRead::Fault::Unreadable;
        out.error = errno_code(e);
        out.bytes.clear();
        return out;
    };
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type is then checked on the descriptor, so
    // the file tested is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP);
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        out.fault = CappedRead::Fault::TooLarge;
        return out;
    }
    // The size found plus a byte, growing to the limit and a byte at most:
    // a file grown past the limit since is still seen as too large.
    const std::size_t cap = static_cast<std::size_t>(limit) + 1;
    // The spare byte lets an unchanged file reach its end without growing the buffer, and gives an
    // empty file a buffer of 1, so doubling never starts from 0. With a limit of 100, a file of 60
    // starts at 61 and, if it has grown, goes to 101.
    out.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == out.bytes.size()) {
            if (have == cap) break;
            out.bytes.resize(std::min(have * 2, cap));
        }
        const ssize_t n = ::read(fd, out.bytes.data() + have, out.bytes.size() - have);
        // A signal interrupted the read before it got any data, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have > limit) {
        out.fault = CappedRead::Fault::TooLarge;
        out.bytes.clear();
        return out;
    }
    out.bytes.resize(have);
    return out;
}

// Decides whether the file may be deleted, so every doubt or error answers no. The name needs at
// least one character between prefix and suffix: "dorvex-paths-7.txt" passes, "dorvex-paths-.txt"
// doesn't.
bool is_own_paths_file(const std::filesystem::path& file, const std::filesystem::path& expected_folder) {
    if (!file.has_filename()) return false;
    const std::string name = file.filename().string();
    if (!morla_utils::utf8::is_valid(name) || name.size() < kPrefix.size() + 1 + kSuffix.size()) return false;
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    const std::filesystem::path parent = file.parent_path();
    if (parent.empty()) return false;
    std::error_code ec;
    // Both folders are resolved through links and dots before comparing, so two spellings of one
    // folder match. A folder that doesn't exist gives an error and so a no.
    const std::filesystem::path a = std::filesystem::canonical(parent, ec);
    if (ec) return false;
    const std::filesystem::path b = std::filesystem::canonical(expected_folder, ec);
    if (ec) return false;
    return a == b;
}

// Takes lines off the front of rest until one isn't blank, leaving rest at the line after it.
// Spaces around a path are kept.
std::optional<std::filesystem::path> next_path_line(std::string_view& rest,
                                                    const std::filesystem::path& base) {
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
        // The line feed's own CR, then one more: a last line ending in a
        // lone CR loses it too.
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (blank(line)) continue;
        // An absolute line replaces the base altogether; a relative one is joined to it.
        return base / std::filesystem::path(std::string(line));
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> parse_paths_file(std::string_view text,
                                                    const std::filesystem::path& base) {
    if (text.size() > 2 && text.starts_with(kBom)) text.remove_prefix(kBom.size());
    std::vector<std::filesystem::path> out;
    while (std::optional<std::filesystem::path> p = next_path_line(text, base)) out.push_back(std::move(*p));
    return out;
}

morla_utils::Result<std::vector<std::filesystem::path>, PathsFileError> read_paths_file(
    const std::filesystem::path& file, const std::filesystem::path& base,
    const std::filesystem::path& expected_folder) {
    using Out = morla_utils::Result<std::vector<std::filesystem::path>, PathsFileError>;
    const CappedRead read = read_regular_capped(file, PATHS_FILE_LIMIT);
    // The outcome is worked out in a lambda so that its early returns still lead to the removal
    // below.
    Out result = [&]() -> Out {
        switch (read.fault) {
            case CappedRead::Fault::Unreadable:
                return morla_utils::err(PathsFileError{PathsFileError::Kind::Unreadable, read.error});
            case CappedRead::Fault::TooLarge:
                return morla_utils::err(PathsFileError{PathsFileError::Kind::TooLarge, {}});
            case CappedRead::Fault::None:
                break;
        }
        // One invalid byte refuses the whole file, so no partial list is returned.
        if (!morla_utils::utf8::is_valid(read.bytes))
            return morla_utils::err(PathsFileError{PathsFileError::Kind::NotUtf8, {}});
        return parse_paths_file(read.bytes, base);
    }();
    if (is_own_paths_file(file, expected_folder) && ::unlink(file.c_str()) != 0) {
        // Taken before the logger runs: finding or making it may set errno.
        const std::error_code removal = errno_code(errno);
        logging::logger("dorvex_engine::intake::launch")
            ->warn("intake: a paths file couldn't be removed: {}", removal.message());
    }
    return result;
}

}  // namespace dorvex_engine::intake::launch
