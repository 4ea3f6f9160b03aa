// The files of an unpacked ebook folder: only what its index lists is read,
// each step of the path opened without following a link, so a link made
// after the index (or a folder swapped for one) is never read through.
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_emit/formats/book_files.hpp"
#include "formats/zip/counted_read.hpp"

namespace dorvex_emit::formats::epub {

namespace {

using morla_utils::err;

// A file descriptor, closed when done.
class Fd {
public:
    explicit Fd(int fd = -1) noexcept : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    bool ok() const noexcept { return fd_ >= 0; }

private:
    int fd_;
};

std::string system_text(int code) { return std::error_code(code, std::generic_category()).message(); }

class FolderFiles final : public BookFiles {
public:
    explicit FolderFiles(BookFolderIndex index) : index(std::move(index)) {}
    BookFolderIndex index;

    const std::vector<std::string>& entries() const noexcept override { return index.entries; }
    std::optional<std::size_t> find(std::string_view path) const override { return index.find(path); }
    morla_utils::Result<std::unique_ptr<BookReader>, ReadError> reader() const override;
};

class FolderReader final : public BookReader {
public:
    FolderReader(morla_utils::Arc<const FolderFiles> files, Fd root)
        : files_(std::move(files)), root_(std::move(root)) {}

    morla_utils::Result<std::string, ReadError> read(std::size_t entry) override {
        const auto& entries = files_->index.entries;
        if (entry >= entries.size()) return err(ReadError::with_text(ReadError::ZipDamaged, "no such entry"));
        const std::string& name = entries[entry];
        auto file = open_below(name);
        if (file.is_err()) return err(zipread::damaged_entry(name, system_text(file.error())));
        struct stat st;
        if (::fstat(file->get(), &st) != 0) return err(zipread::damaged_entry(name, system_text(errno)));
        if (!S_ISREG(st.st_mode)) return err(zipread::damaged_entry(name, "not a regular file"));
        const int fd = file->get();
        return zipread::read_counted(
            name, files_->index.limits, total_, std::nullopt, static_cast<std::uint64_t>(st.st_size),
            [fd](char* into, std::size_t room) -> morla_utils::Result<std::size_t, std::string> {
                for (;;) {
                    const ssize_t n = ::read(fd, into, room);
                    if (n >= 0) return static_cast<std::size_t>(n);
                    if (errno != EINTR) return err(system_text(errno));
                }
            });
    }

private:
    // The entry opened one component at a time from the root, none of them
    // a link; the error number when a step fails.
    morla_utils::Result<Fd, int> open_below(std::string_view name) const {
        int at = root_.get();
        Fd folder;
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = name.find('/', start);
            const bool last = slash == std::string_view::npos;
            const std::string part(name.substr(start, last ? std::string_view::npos : slash - start));
            // Non-blocking, so a pipe put in a file's place can't hold the open
            // (regular files ignore the flag).
            const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (last ? O_NONBLOCK : O_DIRECTORY);
            Fd next(::openat(at, part.c_str(), flags));
            if (!next.ok()) return err(errno);
            if (last) return next;
            folder = std::move(next);
            at = folder.get();
            start = slash + 1;
        }
    }

    morla_utils::Arc<const FolderFiles> files_;
    Fd root_;
    std::uint64_t total_ = 0;
};

morla_utils::Result<std::unique_ptr<BookReader>, ReadError> FolderFiles::reader() const {
    Fd root(::open(index.root.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
    if (!root.ok()) return err(ReadError::with_text(ReadError::ZipDamaged, system_text(errno)));
    arc_retain();
    return std::unique_ptr<BookReader>(
        new FolderReader(morla_utils::Arc<const FolderFiles>::adopt(this), std::move(root)));
}

}  // namespace

morla_utils::Result<morla_utils::Arc<BookFiles>, ReadError> open_epub_folder(std::string_view root,
                                                                             const ArchiveLimits& limits) {
    auto index = index_book_folder(root, limits);
    if (index.is_err()) return err(std::move(index).error());
    return morla_utils::Arc<BookFiles>(morla_utils::make_arc<FolderFiles>(std::move(index).value()));
}

}  // namespace dorvex_emit::formats::epub
