#pragma once
// The files of an ebook, from a ZIP archive or an unpacked folder. The list
// is made once and shared by every render of the job; reading happens in
// passes (the open, then each render), each with its own handle and its own
// running total, so one render's reads never count against another's.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_emit/book_folder.hpp"
#include "dorvex_emit/read_error.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit::formats {

// One pass of reads.
class BookReader {
public:
    virtual ~BookReader() = default;
    // The entry's bytes, counted against the limits as they are inflated:
    // zip.entry_too_large, zip.too_large (this pass's total), zip.ratio,
    // zip.damaged ("NAME: reason").
    virtual morla_utils::Result<std::string, ReadError> read(std::size_t entry) = 0;
};

class BookFiles : public morla_utils::RefCounted {
public:
    virtual ~BookFiles() = default;
    // Every file's path inside the book, "/"-separated, sorted by bytes.
    virtual const std::vector<std::string>& entries() const noexcept = 0;
    // The entry that names `path`: exactly, else without regard to case
    // (through a lower-case map made once).
    virtual std::optional<std::size_t> find(std::string_view path) const = 0;
    // A new pass; an archive opens a handle of its own.
    virtual morla_utils::Result<std::unique_ptr<BookReader>, ReadError> reader() const = 0;
};

namespace zipread {

// Opens the archive in `bytes` under `limits`: the entry count from the end
// record first (zip.too_many_entries before the directory is parsed), then
// every name checked (zip.bad_path: absolute, a drive letter, a `..`
// component or NUL; `\` read as `/`) and every entry's encryption
// (zip.encrypted); not a ZIP, or a directory that can't be read:
// zip.damaged.
morla_utils::Result<morla_utils::Arc<BookFiles>, ReadError> open_archive(
    morla_library::foundations::bytes::Bytes bytes, const ArchiveLimits& limits);

}  // namespace zipread

namespace epub {

// The files of an unpacked `*.epub` folder (its index, `index_book_folder`):
// only indexed entries are read, each path component opened without
// following links, regular files only, under the limits but the ratio.
morla_utils::Result<morla_utils::Arc<BookFiles>, ReadError> open_epub_folder(std::string_view root,
                                                                             const ArchiveLimits& limits);

}  // namespace epub

}  // namespace dorvex_emit::formats
