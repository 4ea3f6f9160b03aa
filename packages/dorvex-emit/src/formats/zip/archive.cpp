// ZIP archives over the file's bytes in memory, with libzip.
#include <algorithm>
#include <memory>
#include <numeric>
#include <unordered_map>

#include <zip.h>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/book_files.hpp"
#include "formats/zip/counted_read.hpp"
#include "formats/zip/end_record.hpp"
#include "system_library.hpp"

namespace dorvex_emit::formats::zipread {

// The functions used, bound by name when the library is first needed.
// clang-format off
#define DORVEX_ZIP_FUNCTIONS(X) \
    X(zip_discard) X(zip_error_fini) X(zip_error_init) X(zip_error_init_with_code) X(zip_error_strerror) \
    X(zip_fclose) X(zip_file_strerror) X(zip_fopen_index) X(zip_fread) X(zip_get_error) X(zip_get_name) \
    X(zip_get_num_entries) X(zip_open_from_source) X(zip_source_buffer_create) X(zip_source_free) \
    X(zip_stat_index)
// clang-format on

namespace {

// libzip, opened on the first archive.
struct ZipLibrary {
    DORVEX_ZIP_FUNCTIONS(DORVEX_LIBRARY_SLOT)
    std::string error;  // why it can't be used; empty when it can
};

// The table behind the libzip calls here. The static is filled on the first call, once even if
// several threads arrive together. A failed open is kept as well, in `error`, and not tried again.
const ZipLibrary& libzip() {
    static const ZipLibrary lib = [] {
        ZipLibrary out;
        system_library::Opened opened = system_library::open(DORVEX_ZIP_LIBRARY);
        DORVEX_ZIP_FUNCTIONS(DORVEX_LIBRARY_BIND)
        out.error = opened.error;
        return out;
    }();
    return lib;
}

using morla_library::foundations::bytes::Bytes;
using morla_utils::err;

// Discarding drops the handle without writing anything back, which suits archives opened
// read-only.
struct ZipClose {
    void operator()(zip_t* z) const noexcept { libzip().zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipClose>;

struct ZipFileClose {
    void operator()(zip_file_t* f) const noexcept { libzip().zip_fclose(f); }
};

ReadError damaged(std::string text) { return ReadError::with_text(ReadError::ZipDamaged, std::move(text)); }

// Text for a bare code, when there is no archive to ask. It is copied before zip_error_fini, which
// frees the string that zip_error_strerror returned.
std::string error_text(int code) {
    zip_error_t e;
    libzip().zip_error_init_with_code(&e, code);
    std::string text = libzip().zip_error_strerror(&e);
    libzip().zip_error_fini(&e);
    return text;
}

// A read-only archive over `bytes`, which outlive it.
morla_utils::Result<ZipHandle, ReadError> open_zip(const Bytes& bytes) {
    zip_error_t e;
    libzip().zip_error_init(&e);
    const auto span = bytes.as_slice();
    // The 0 keeps the buffer ours: libzip reads `bytes` in place and does not free it.
    zip_source_t* src = libzip().zip_source_buffer_create(span.data(), span.size(), 0, &e);
    zip_t* z = src ? libzip().zip_open_from_source(src, ZIP_RDONLY, &e) : nullptr;
    // Opening takes over the source only when it succeeds, so after a failed open it is freed
    // here. `src` is null when creating it was what failed; `e` holds the reason in both cases.
    if (!z) {
        if (src) libzip().zip_source_free(src);
        std::string text = libzip().zip_error_strerror(&e);
        libzip().zip_error_fini(&e);
        return err(damaged(std::move(text)));
    }
    libzip().zip_error_fini(&e);
    return ZipHandle(z);
}

// A name that reaches outside the book once `\` is read as `/`: absolute,
// on a drive, or climbing with `..`.
bool escapes(std::string_view name) {
    // Only `/` is looked for, so the caller turns each `\` into `/` before asking.
    if (!name.empty() && name.front() == '/') return true;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return true;
    }
    std::size_t start = 0;
    // Whole segments are compared: `a/../b` is caught at its second segment, while `a..b/c`
    // passes. After a trailing `/`, `start` equals the size; that empty segment is looked at once
    // and `start` then moves past the size, which ends the loop.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// What is kept of a file's directory record, so that a read needs no second lookup by name.
struct Entry {
    zip_uint64_t index = 0;    // in the archive
    std::uint64_t packed = 0;  // as the directory says: the ratio's measure
    // The unpacked size by the directory. It only sizes the first buffer, so a wrong value neither
    // cuts an entry short nor lifts a limit.
    std::uint64_t expected = 0;
};

// Filled by open_archive, then handed to readers as const. What changes while reading, the libzip
// handle and the running total, sits in ZipReader instead.
class ZipArchive final : public BookFiles {
public:
    Bytes bytes;
    ArchiveLimits limits;
    std::vector<std::string> names;  // sorted by bytes
    std::vector<Entry> at;           // beside `names`
    // Lower-cased name to its position in `names`, for paths that differ from the archive in case.
    std::unordered_map<std::string, std::size_t> by_lower;

    const std::vector<std::string>& entries() const noexcept override { return names; }

    std::optional<std::size_t> find(std::string_view path) const override {
        const auto it = std::lower_bound(names.begin(), names.end(), path,
                                         [](const std::string& e, std::string_view p) { return e < p; });
        // An exact match wins over one that ignores case, so with both `A.txt` and `a.txt` present
        // each is found under its own name.
        if (it != names.end() && *it == path) return static_cast<std::size_t>(it - names.begin());
        if (auto l = by_lower.find(dorvex_core::unicode_text::lower(path)); l != by_lower.end())
            return l->second;
        return std::nullopt;
    }

    morla_utils::Result<std::unique_ptr<BookReader>, ReadError> reader() const override;
};

// One pass over the archive. Each reader has its own handle and its own total, so two readers do
// not use up each other's limit.
class ZipReader final : public BookReader {
public:
    ZipReader(morla_utils::Arc<const ZipArchive> files, ZipHandle zip)
        : files_(std::move(files)), zip_(std::move(zip)) {}

    morla_utils::Result<std::string, ReadError> read(std::size_t entry) override {
        if (entry >= files_->names.size()) return err(damaged("no such entry"));
        const std::string& name = files_->names[entry];
        const Entry& e = files_->at[entry];
        // Closed when this call returns, on failure too, so no open entry outlasts `zip_`.
        std::unique_ptr<zip_file_t, ZipFileClose> file(libzip().zip_fopen_index(zip_.get(), e.index, 0));
        if (!file)
            return err(damaged_entry(name, libzip().zip_error_strerror(libzip().zip_get_error(zip_.get()))));
        return read_counted(
            name, files_->limits, total_, e.packed, e.expected,
            [&](char* into, std::size_t room) -> morla_utils::Result<std::size_t, std::string> {
                // A negative count is a failure and must be caught before the cast, which would
                // turn it into a huge size.
                const zip_int64_t n = libzip().zip_fread(file.get(), into, room);
                if (n < 0) return err(std::string(libzip().zip_file_strerror(file.get())));
                return static_cast<std::size_t>(n);
            });
    }

private:
    // Declared before `zip_` and so destroyed after it: the handle reads the archive's `bytes` in
    // place and must go first.
    morla_utils::Arc<const ZipArchive> files_;
    ZipHandle zip_;
    // Unpacked bytes over all reads of this reader. Reading the same 10 MiB entry twice counts 20
    // MiB against `max_total`.
    std::uint64_t total_ = 0;
};

morla_utils::Result<std::unique_ptr<BookReader>, ReadError> ZipArchive::reader() const {
    auto zip = open_zip(bytes);
    if (zip.is_err()) return err(std::move(zip).error());
    // The reference taken here is the one that `adopt` takes over without adding another. It keeps
    // the archive, and so the bytes under the new handle, alive for as long as the reader.
    arc_retain();
    return std::unique_ptr<BookReader>(
        new ZipReader(morla_utils::Arc<const ZipArchive>::adopt(this), std::move(zip).value()));
}

}  // namespace

morla_utils::Result<morla_utils::Arc<BookFiles>, ReadError> open_archive(Bytes bytes,
                                                                         const ArchiveLimits& limits) {
    // Must come before any other use of the table, whose functions can't be called when the
    // library did not load.
    if (!libzip().error.empty()) return err(damaged("archives cannot be read: " + libzip().error));
    // The library reads the whole directory as it opens: a count past the
    // limit is refused before that.
    const auto listed = listed_entries(bytes.as_slice());
    if (!listed) return err(damaged(error_text(ZIP_ER_NOZIP)));
    if (*listed > limits.max_entries) {
        return err(ReadError::with_number(ReadError::ZipTooManyEntries, limits.max_entries));
    }
    auto zip = open_zip(bytes);
    if (zip.is_err()) return err(std::move(zip).error());
    const zip_int64_t count = libzip().zip_get_num_entries(zip->get(), 0);
    if (count < 0) return err(damaged(libzip().zip_error_strerror(libzip().zip_get_error(zip->get()))));
    // The first check went by the end records; this one holds the library's own count to the same
    // limit.
    if (static_cast<std::uint64_t>(count) > limits.max_entries) {
        return err(ReadError::with_number(ReadError::ZipTooManyEntries, limits.max_entries));
    }
    // The names as written, for the NUL that the library shows as a space.
    const auto written = central_names(bytes.as_slice(), static_cast<std::uint64_t>(count));

    auto files = morla_utils::make_arc<ZipArchive>();
    files->limits = limits;
    std::vector<std::string> names;
    std::vector<Entry> at;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        if (libzip().zip_stat_index(zip->get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            return err(damaged(libzip().zip_error_strerror(libzip().zip_get_error(zip->get()))));
        }
        const std::string_view shown = st.name;
        std::string name(shown);
        std::replace(name.begin(), name.end(), '\\', '/');
        bool nul = false;
        // `written` is empty when no directory of this count could be read whole, so its size is
        // checked before it is indexed.
        if (written.size() == static_cast<std::size_t>(count) &&
            written[i].find('\0') != std::string_view::npos) {
            // The raw name confirms that both sides speak of the same entry: a written `a`, NUL,
            // `b` becomes `a b` and must equal what the library holds at `i`. A name with a real
            // space has no NUL and does not get here.
            const char* raw = libzip().zip_get_name(zip->get(), i, ZIP_FL_ENC_RAW);
            std::string spaced(written[i]);
            std::replace(spaced.begin(), spaced.end(), '\0', ' ');
            nul = raw && spaced == raw;
        }
        // Both refusals come before folders are skipped, so a folder named `../` fails the whole
        // archive too. The error carries the name as the library shows it, before `\` was
        // replaced.
        if (nul || escapes(name)) return err(ReadError::with_text(ReadError::ZipBadPath, std::string(shown)));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            return err(ReadError::with_text(ReadError::ZipEncrypted, std::string(shown)));
        }
        if (name.empty() || name.back() == '/') continue;  // folders
        names.push_back(std::move(name));
        // `i` is the place in the archive, which differs from the place in `names` once folders
        // are skipped and names sorted. With `b/`, `b/x`, `a` in the archive, `names` ends as `a`,
        // `b/x` with indices 2 and 1.
        at.push_back({i, (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0,
                      (st.valid & ZIP_STAT_SIZE) ? st.size : 0});
    }
    // Positions are sorted instead of the names themselves, so that `names` and `at` can be put in
    // the same order.
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    files->names.reserve(order.size());
    files->at.reserve(order.size());
    for (const std::size_t k : order) {
        files->names.push_back(std::move(names[k]));
        files->at.push_back(at[k]);
    }
    files->by_lower.reserve(files->names.size());
    // emplace keeps the first of several names that lower to the same text. In byte order `A.txt`
    // comes before `a.txt`, so a lookup of `A.TXT` gives `A.txt`.
    for (std::size_t i = 0; i < files->names.size(); ++i) {
        files->by_lower.emplace(dorvex_core::unicode_text::lower(files->names[i]), i);
    }
    // Moved only after the loops: the views in `written` point into these bytes.
    files->bytes = std::move(bytes);
    return morla_utils::Arc<BookFiles>(std::move(files));
}

}  // namespace dorvex_emit::formats::zipread
