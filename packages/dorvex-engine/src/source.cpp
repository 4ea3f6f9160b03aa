// Reading one source file.
#include "dorvex_engine/source.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_core/code_langs.hpp"
#include "dorvex_core/limits.hpp"
#include "dorvex_core/markup.hpp"
#include "dorvex_core/naming.hpp"
#include "dorvex_emit/formats/ansi.hpp"
#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_text/markdown_score.hpp"
#include "dorvex_text/sniff.hpp"
#include "dorvex_text/table.hpp"
#include "morla_utils/ascii.hpp"
#include "morla_utils/utf8.hpp"
#include "source_steps.hpp"

namespace dorvex_engine::source {

namespace {

// Extensions are written in lower case without the dot, the form decide_kind() compares with.
struct Excluded {
    std::string_view hint;
    std::initializer_list<std::string_view> extensions;
};

// Consulted only after the table of kinds, so an extension listed there never reaches these rows.
const std::array<Excluded, 6> EXCLUDED{{
    {"kind.hint.web", {"html", "htm", "xhtml"}},
    {"kind.hint.office", {"doc", "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods", "odp", "rtf"}},
    {"kind.hint.iwork", {"pages", "numbers", "key"}},
    {"kind.hint.photo", {"heic", "heif", "avif", "cr2", "cr3", "nef", "arw", "dng", "raf", "orf", "rw2"}},
    {"kind.hint.image", {"psd", "ico"}},
    {"kind.hint.kindle", {"mobi", "azw", "azw3", "kfx"}},
}};

// Changes A to Z only. Bytes of longer UTF-8 characters stay as they are, so valid text stays
// valid.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Closes the descriptor on whichever return path is taken. Copying is barred because two owners
// would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) noexcept : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

SharedSource share(LoadedSource s) { return morla_utils::make_arc<LoadedSource>(std::move(s)); }

// Call it straight after the failed call, before anything else can change errno.
std::error_code last_error() { return os_error_from_errno(errno); }

// Reads into `buf` from `filled` up to `want` bytes, stopping early at the
// end of the file; retries interrupted reads.
std::error_code read_up_to(int fd, void* buf, std::size_t& filled, std::size_t want) {
    // One read may bring fewer bytes than asked for, so it goes on from `filled`, which stays
    // right even when an error ends the loop.
    while (filled < want) {
        const ssize_t n = ::read(fd, static_cast<char*>(buf) + filled, want - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return {};
}

// The text fallback: a file that reads as text is plain text.
morla_utils::Result<SourceKind, EngineError> as_text(const std::optional<std::string>& ext,
                                                     std::string_view head) {
    // Judged by the first bytes alone; what doesn't read as text is reported as an unknown file.
    if (!dorvex_text::sniff::looks_like_text(head)) return morla_utils::err(EngineError::unknown());
    if (!reader_built(SourceKind::Text))
        return morla_utils::err(EngineError::not_yet_supported(ext && !ext->empty() ? *ext : "txt"));
    return SourceKind::Text;
}

// Tries the table of kinds, then the excluded extensions, then the content. A name without an
// extension goes straight to the content, as does one with an extension that neither list knows.
morla_utils::Result<SourceKind, EngineError> decide_kind(const std::optional<std::string>& ext,
                                                         std::string_view head) {
    if (!ext) return as_text(ext, head);
    for (const dorvex_core::kinds::KindRow& row : dorvex_core::kinds::kind_table()) {
        for (std::string_view e : row.extensions) {
            if (e != *ext) continue;
            const bool built = reader_built(row.kind);
            // "config" is code only when it is markup.
            if (built && row.kind == SourceKind::Code && e == "config" &&
                !dorvex_core::looks_like_markup(head))
                return as_text(ext, head);
            if (!built) return morla_utils::err(EngineError::not_yet_supported(*ext));
            return row.kind;
        }
    }
    // An extension found here is refused with its hint even when the content would pass as text.
    for (const Excluded& row : EXCLUDED)
        for (std::string_view e : row.extensions)
            if (e == *ext) return morla_utils::err(EngineError::excluded(*ext, std::string(row.hint)));
    return as_text(ext, head);
}

bool regular_file(const std::string& path) {
    struct stat st;
    // Follows links; a path that can't be looked up counts as no regular file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

SourceResult text_source(std::string_view path, SourceKind kind, std::string bytes) {
    // Taken now because `bytes` is moved away below, while the test for a large file needs the
    // size on disk.
    const std::uint64_t size = bytes.size();
    LoadedSource s;
    s.kind = kind;
    s.origin = FileOrigin{std::string(path)};
    // Only plain text loses its colour codes; it records how many, 0 too, so
    // that a render knows the stored text is the one it wants.
    const bool plain = kind == SourceKind::Text;
    if (dorvex_text::decodes_unchanged(bytes)) {
        // Most files: the text is the file, kept once.
        s.decoded = DecodedFile{{}, true, "UTF-8", 0, dorvex_text::DecodeMethod::Utf8};
        // The file's bytes become the text, and the flag set above tells file_bytes() to hand out
        // the text in their place.
        s.text = std::move(bytes);
        if (plain) s.colour_codes = 0;
    } else {
        // The job keeps the file's own bytes for later decodings; the
        // decoder takes its copy by value and may make the text of it in place.
        dorvex_text::DecodedText decoded =
            dorvex_text::decode_text(bytes, std::nullopt, plain ? strip_colour_codes : nullptr);
        s.removed_controls = decoded.removed;
        if (plain) s.colour_codes = decoded.escapes;
        // `bytes` is moved only after the decoder has had its copy; the other way round it would
        // decode an empty string.
        s.decoded = DecodedFile{std::move(bytes), false, std::string(decoded.encoding), decoded.replaced,
                                decoded.method};
        s.text = std::move(decoded.text);
    }
    if (kind == SourceKind::Table) {
        // Counted on the decoded text, since separators can't be relied on in the raw bytes of
        // another encoding. Exactly MAX_TABLE_ROWS is still accepted.
        const std::uint64_t rows = table_record_count(path, s.text);
        if (rows > MAX_TABLE_ROWS) return morla_utils::err(EngineError::too_many_rows(rows, MAX_TABLE_ROWS));
        s.rows = rows;
    }
    if (kind == SourceKind::Code) {
        const std::optional<std::string> ext = lower_extension(path);
        // Code that isn't a data format, or has no usable extension, leaves data_values unset; so
        // does a count that can't be known.
        if (const auto format = ext ? dorvex_core::code_langs::data_format(*ext) : std::nullopt) {
            const dorvex_emit::formats::data::ItemCount n =
                dorvex_emit::formats::data::data_item_count(*format, s.text);
            if (n.known) s.data_values = n.count;
        }
    }
    // Either is enough: many bytes on disk, or a table of many rows in a small file.
    s.large = size > LARGE_FILE_BYTES || (kind == SourceKind::Table && s.rows && *s.rows > LARGE_TABLE_ROWS);
    return share(std::move(s));
}

}  // namespace

// Null for a source that didn't come from a file. The pointer is into this object and lasts no
// longer than it.
const std::string* LoadedSource::path() const noexcept {
    const FileOrigin* f = std::get_if<FileOrigin>(&origin);
    return f ? &f->path : nullptr;
}

// The raw bytes from whichever place holds them: the text when the file decoded unchanged, else
// the separate copy. Empty for a source without decoding data. The view is valid as long as the
// source.
std::string_view LoadedSource::file_bytes() const noexcept {
    if (!decoded) return {};
    return decoded->bytes_are_text ? std::string_view(text) : std::string_view(decoded->bytes);
}

std::optional<std::string> lower_extension(std::string_view path) {
    const std::optional<std::string_view> ext = file_extension(path);
    // An extension that isn't valid UTF-8 is treated as none, so such a file is judged by its
    // content.
    if (!ext || !morla_utils::utf8::is_valid(*ext)) return std::nullopt;
    return ascii_lower(*ext);
}

// Copies each valid run and puts one replacement character for each bad byte: from "a", a stray
// 0xFF and "b" come "a", the mark and "b". Different bad bytes give the same text, so the result
// suits comparing and showing, not opening a file.
std::string lossy_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t ok = morla_utils::utf8::valid_up_to(bytes);
        out.append(bytes.substr(0, ok));
        if (ok == bytes.size()) break;
        out.append("\xEF\xBF\xBD");
        // Drops the valid run and the one bad byte after it, so each round gets shorter and the
        // loop ends.
        bytes.remove_prefix(ok + 1);
    }
    return out;
}

// Must match the kinds read_source() can load. A kind missing here is refused as not yet supported
// before the file is read in full.
bool reader_built(SourceKind kind) noexcept {
    return kind == SourceKind::Markdown || kind == SourceKind::Text || kind == SourceKind::Code ||
           kind == SourceKind::Table || kind == SourceKind::Lyrics || kind == SourceKind::Image ||
           kind == SourceKind::Pdf || kind == SourceKind::Notebook || kind == SourceKind::Ebook;
}

// Fits the colour stripper to the form decode_text() takes; nothing comes back when the stripper
// returned nothing.
std::optional<dorvex_text::StrippedText> strip_colour_codes(std::string_view text) {
    std::optional<dorvex_emit::formats::ansi::Stripped> s = dorvex_emit::formats::ansi::strip_ansi(text);
    if (!s) return std::nullopt;
    return dorvex_text::StrippedText{std::move(s->text), s->count};
}

std::string_view file_name(std::string_view path) noexcept {
    const std::size_t slash = path.find_last_of('/');
    // A path without a slash is a name already; one that ends in a slash has an empty name.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string_view> file_extension(std::string_view path) noexcept {
    const std::string_view name = file_name(path);
    // Without this, the second dot of ".." would count as the start of an empty extension.
    if (name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".profile" has none. "a.tar.gz" gives
    // "gz", and "a." gives an empty extension, which isn't the same as none.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

std::string_view file_stem(std::string_view path) noexcept {
    const std::string_view name = file_name(path);
    const std::optional<std::string_view> ext = file_extension(path);
    // The extra 1 is the dot: "notes.txt" has 9 characters, less 3 and 1 leaves "notes". Without
    // an extension the whole name is the stem.
    return ext ? name.substr(0, name.size() - ext->size() - 1) : name;
}

// Wants the name, both marker files and a real folder. A packed .epub file fails at the marker
// files and is read as an archive instead.
bool is_unpacked_epub(std::string_view path) {
    const std::optional<std::string_view> ext = file_extension(path);
    if (!ext || ext->size() != 4 || ascii_lower(*ext) != "epub") return false;
    const std::string base = dorvex_core::naming::long_path(path);
    if (!regular_file(base + "/mimetype") || !regular_file(base + "/META-INF/container.xml")) return false;
    struct stat st;
    // lstat doesn't follow a link in the last part of the path, so a link to such a folder isn't
    // accepted.
    return ::lstat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

EngineError read_error(std::string_view path, std::error_code error) {
    return EngineError::read(std::filesystem::path(std::string(path)), error);
}

// Refuses as early as it can: by file type, then size, then extension and first bytes. Only a file
// that passes them all is read whole and handed to the reader of its kind.
SourceResult read_source(std::string_view path) {
    // Has to come before the open below, where a folder is refused with EISDIR.
    if (is_unpacked_epub(path)) {
        auto files = dorvex_emit::formats::epub::open_epub_folder(dorvex_core::naming::long_path(path),
                                                                  ebook_limits());
        if (files.is_err()) return morla_utils::err(EngineError::from_limit(std::move(files).error()));
        auto book = dorvex_emit::formats::epub::open_epub(std::move(files).value());
        if (book.is_err()) return morla_utils::err(EngineError::from_limit(std::move(book).error()));
        // The 0 says that no archive bytes stay in memory for a book read from a folder.
        return book_source(path, std::move(book).value(), 0);
    }
    const std::string sys_path = dorvex_core::naming::long_path(path);
    // Non-blocking, so that a FIFO cannot hold the open; only regular files
    // are read, so devices that never end are refused.
    Fd fd(::open(sys_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return morla_utils::err(read_error(path, last_error()));
    struct stat st;
    // Asks the open descriptor, not the path, so type and size belong to the file that will be
    // read even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) return morla_utils::err(read_error(path, last_error()));
    if (!S_ISREG(st.st_mode))
        return morla_utils::err(
            read_error(path, os_error_from_errno(S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP)));
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    const std::optional<std::string> ext = lower_extension(path);
    // Notebooks have a limit and an error of their own; the general limit isn't applied to them.
    if (ext && *ext == "ipynb") {
        if (size > MAX_NOTEBOOK_BYTES)
            return morla_utils::err(EngineError::from_limit(dorvex_emit::ReadError{
                dorvex_emit::ReadError::NotebookTooLarge, MAX_NOTEBOOK_BYTES, size, {}}));
    } else if (size > MAX_FILE_BYTES) {
        return morla_utils::err(EngineError::too_large(size, MAX_FILE_BYTES));
    }

    // Enough of the file to decide its kind. These bytes are copied into the final buffer later,
    // not read twice.
    std::array<char, HEAD_BYTES> head_buf;
    std::size_t filled = 0;
    if (std::error_code e =
            read_up_to(fd.get(), head_buf.data(), filled, std::min<std::uint64_t>(size, HEAD_BYTES)))
        return morla_utils::err(read_error(path, e));
    const std::string_view head(head_buf.data(), filled);

    // Decided from the head alone, so an unsupported file is refused without loading the rest.
    auto kind = decide_kind(ext, head);
    if (kind.is_err()) return morla_utils::err(std::move(kind).error());
    if (dorvex_core::is_binary_plist(ext.value_or(""), head))
        return morla_utils::err(EngineError::binary_plist());

    // The whole file in the buffer its kind keeps. The rest is read never
    // past the size checked: a file that grows meanwhile is read as it was,
    // one that shrinks as far as it goes.
    auto read_all = [&](auto& buf) -> std::error_code {
        // A buffer that can't be allocated becomes an ordinary read error for this file, not an
        // exception out of the reader.
        try {
            buf.resize(std::max<std::size_t>(static_cast<std::size_t>(size), filled));
        } catch (const std::bad_alloc&) {
            return os_error_from_errno(ENOMEM);
        }
        std::memcpy(buf.data(), head_buf.data(), filled);
        // A head that didn't fill its buffer already holds the whole file: one of 5 bytes has
        // `filled` at 5 and needs no second read.
        if (filled == HEAD_BYTES)
            if (std::error_code e = read_up_to(fd.get(), buf.data(), filled, buf.size())) return e;
        // Cuts off the zeros left at the end when the file turned out shorter than its checked
        // size.
        buf.resize(filled);
        return {};
    };
    switch (kind.value()) {
        case SourceKind::Image: {
            std::vector<std::uint8_t> buf;
            if (std::error_code e = read_all(buf)) return morla_utils::err(read_error(path, e));
            return read_image(path, Bytes(std::move(buf)));
        }
        case SourceKind::Notebook: {
            std::string buf;
            if (std::error_code e = read_all(buf)) return morla_utils::err(read_error(path, e));
            return read_notebook(path, std::move(buf));
        }
        case SourceKind::Ebook: {
            std::vector<std::uint8_t> buf;
            if (std::error_code e = read_all(buf)) return morla_utils::err(read_error(path, e));
            return epub_source(path, Bytes(std::move(buf)));
        }
        // Kinds held as a string. PDFs are checked as they are; the rest are decoded to text.
        default: {
            std::string buf;
            if (std::error_code e = read_all(buf)) return morla_utils::err(read_error(path, e));
            if (kind.value() == SourceKind::Pdf) return check_added_pdf(path, std::move(buf));
            return text_source(path, kind.value(), std::move(buf));
        }
    }
}

SourceResult read_notebook(std::string_view path, std::string bytes) {
    auto parsed = dorvex_emit::formats::notebook::parse_notebook(bytes);
    if (parsed.is_err()) return morla_utils::err(EngineError::from_limit(std::move(parsed).error()));
    // The model holds everything a render needs; the bytes go now.
    std::string().swap(bytes);
    LoadedSource s;
    s.kind = SourceKind::Notebook;
    s.origin = FileOrigin{std::string(path)};
    s.notebook = morla_utils::make_arc<dorvex_emit::formats::notebook::Notebook>(std::move(parsed).value());
    // An estimate from the parsed notebook, not the file's size; it also decides whether the
    // source is large.
    s.notebook_bytes = dorvex_emit::formats::notebook::estimate_size(*s.notebook, {});
    s.large = s.notebook_bytes > LARGE_FILE_BYTES;
    return share(std::move(s));
}

// The one place for these limits, so packed and unpacked books are held to the same ones.
dorvex_emit::ArchiveLimits ebook_limits() noexcept { return dorvex_emit::ArchiveLimits{}; }

SourceResult epub_source(std::string_view path, Bytes bytes) {
    // Taken before the bytes are moved into the archive, as the book's memory figure needs it.
    const std::uint64_t held = bytes.size();
    auto files = dorvex_emit::formats::zipread::open_archive(std::move(bytes), ebook_limits());
    if (files.is_err()) return morla_utils::err(EngineError::from_limit(std::move(files).error()));
    auto book = dorvex_emit::formats::epub::open_epub(std::move(files).value());
    if (book.is_err()) return morla_utils::err(EngineError::from_limit(std::move(book).error()));
    return book_source(path, std::move(book).value(), held);
}

// The common end of both ways to read a book. `held` is the size of the archive kept in memory, 0
// for a folder.
SharedSource book_source(std::string_view path, morla_utils::Arc<dorvex_emit::formats::epub::Book> book,
                         std::uint64_t held) {
    LoadedSource s;
    s.kind = SourceKind::Ebook;
    s.origin = FileOrigin{std::string(path)};
    // Read before the book is moved into the source below.
    const std::uint64_t chars = book->text_size();
    // Fixed settings, not the job's: the default page, margins and body.
    s.large = dorvex_core::limits::text_pages_unrounded(chars, dorvex_core::options::ConvertOptions{},
                                                        false) > LARGE_BOOK_PAGES;
    // Archive and text together: an archive of 2000 bytes whose text size is 5000 counts as 7000.
    s.book_bytes = held + chars;
    s.book = std::move(book);
    return share(std::move(s));
}

SourceResult check_added_pdf(std::string_view path, std::string bytes) {
    // The probe and the finished source share this one blob, so the file's bytes aren't held
    // twice.
    morla_utils::Arc<platform_pdf::Blob> blob = platform_pdf::make_blob(std::move(bytes));
    auto probed = dorvex_render::probe_pdf(blob);
    if (probed.is_err()) {
        // Each failure has its own error, so the user can tell a locked file from a broken one.
        switch (probed.error()) {
            case dorvex_render::ProbeError::Protected:
                return morla_utils::err(EngineError::pdf_protected());
            case dorvex_render::ProbeError::Damaged:
                return morla_utils::err(EngineError::pdf_damaged());
            case dorvex_render::ProbeError::Unavailable:
                // Not the file's fault: this installation cannot read PDFs.
                return morla_utils::err(EngineError::render(platform_pdf::reader::unavailable_reason()));
        }
    }
    LoadedSource s;
    s.kind = SourceKind::Pdf;
    s.origin = FileOrigin{std::string(path)};
    s.pdf = PdfPayload{std::move(probed).value(), std::move(blob)};
    return share(std::move(s));
}

// Takes the bytes over and returns them inside the payload, unless the format is one whose pages
// replace the file. On failure they are dropped.
morla_utils::Result<ImagePayload, dorvex_emit::image::ProbeError> probe_image_payload(Bytes bytes) {
    auto probed = dorvex_emit::image::probe_image(bytes);
    if (probed.is_err()) return morla_utils::err(probed.error());
    // BMP and TIFF files live on as their PNG pages: the file itself goes.
    const dorvex_emit::image::ImageFileFormat f = probed.value().format;
    if (f == dorvex_emit::image::ImageFileFormat::Bmp || f == dorvex_emit::image::ImageFileFormat::Tiff)
        bytes = Bytes();
    return ImagePayload{std::move(probed).value(), std::move(bytes)};
}

// The origin is passed in, so it isn't tied to files with a path.
SharedSource image_source(SourceOrigin origin, ImagePayload payload) {
    LoadedSource s;
    s.kind = SourceKind::Image;
    s.origin = std::move(origin);
    s.image = std::move(payload);
    return share(std::move(s));
}

SourceResult read_image(std::string_view path, Bytes bytes) {
    auto probed = probe_image_payload(std::move(bytes));
    if (probed.is_err()) {
        const dorvex_emit::image::ProbeError& e = probed.error();
        // The content is no image this program reads, so the error names the extension. It is made
        // valid UTF-8 first because the raw name may not be, and is empty when there is none.
        if (e.kind == dorvex_emit::image::ProbeError::Unsupported) {
            const std::optional<std::string_view> ext = file_extension(path);
            return morla_utils::err(EngineError::not_an_image(ascii_lower(lossy_text(ext.value_or("")))));
        }
        // Here the format was recognised as an image but reading failed, so the probe's own
        // message is passed on.
        return morla_utils::err(EngineError::image_unreadable(e.message));
    }
    return image_source(FileOrigin{std::string(path)}, std::move(probed).value());
}

std::uint64_t table_record_count(std::string_view path, std::string_view text) {
    std::optional<std::string_view> ext = file_extension(path);
    // An extension that isn't valid UTF-8 counts as none; a valid one is handed over in its own
    // case.
    if (ext && !morla_utils::utf8::is_valid(*ext)) ext.reset();
    return dorvex_text::table::count_records(text, ext.value_or(""));
}

SharedSource pasted_text_source(std::string text, PasteTime pasted_at) {
    // Cleaned first, so the kind and the heading are judged on the very text that is stored.
    auto [cleaned, removed] = dorvex_text::clean_text(std::move(text));
    LoadedSource s;
    s.kind =
        dorvex_text::markdown_score::looks_like_markdown(cleaned) ? SourceKind::Markdown : SourceKind::Text;
    // The heading has to be taken before `cleaned` is moved into the source. With this origin,
    // path() returns null.
    s.origin = PastedOrigin{dorvex_emit::markdown::first_heading_text(cleaned), pasted_at};
    s.removed_controls = removed;
    s.text = std::move(cleaned);
    return share(std::move(s));
}

}  // namespace dorvex_engine::source
