#pragma once
// One input read into memory: the kind decided from its extension and first
// bytes, the size limits enforced, text kinds decoded, and the facts later
// steps need. Sources are immutable once built and shared by the job and
// every render.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "dorvex_core/kinds.hpp"
#include "dorvex_emit/book_folder.hpp"
#include "dorvex_emit/formats/epub.hpp"
#include "dorvex_emit/formats/notebook.hpp"
#include "dorvex_emit/image/probe.hpp"
#include "dorvex_engine/errors.hpp"
#include "dorvex_render/probe.hpp"
#include "dorvex_text/decode.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/result.hpp"
#include "platform_pdf/blob.hpp"

namespace dorvex_engine::source {

using dorvex_core::SourceKind;
using morla_library::foundations::bytes::Bytes;

inline constexpr std::uint64_t HEAD_BYTES = 65'536;
inline constexpr std::uint64_t MAX_FILE_BYTES = 209'715'200;
inline constexpr std::uint64_t MAX_NOTEBOOK_BYTES = 268'435'456;
inline constexpr std::uint64_t MAX_TABLE_ROWS = 1'000'000;
inline constexpr std::uint64_t LARGE_FILE_BYTES = 20'971'520;
inline constexpr std::uint64_t LARGE_TABLE_ROWS = 100'000;
inline constexpr std::uint64_t MAX_PASTE_BYTES = 20'971'520;
// A book whose text passes this many estimated pages waits for the
// large-file question.
inline constexpr std::uint64_t LARGE_BOOK_PAGES = 2'000;

// The moment of a paste: seconds since the Unix epoch, the nanoseconds past
// it and the local offset from UTC in seconds.
struct PasteTime {
    std::int64_t unix_seconds = 0;
    std::int32_t nanos = 0;
    std::int32_t utc_offset_s = 0;
    friend bool operator==(const PasteTime&, const PasteTime&) = default;
};

struct FileOrigin {
    std::string path;  // exactly as handed in
};
struct PastedOrigin {
    std::optional<std::string> heading;  // the first heading of pasted text
    PasteTime pasted_at;
};
using SourceOrigin = std::variant<FileOrigin, PastedOrigin>;

// A text kind as read from a file: the file's bytes, kept so that a job's
// later encoding choice can decode them again. When decoding changed nothing
// the text is the only copy (`bytes` empty, `bytes_are_text`).
struct DecodedFile {
    std::string bytes;
    bool bytes_are_text = false;
    std::string encoding;  // the label used, "UTF-8"
    std::uint64_t replaced = 0;
    dorvex_text::DecodeMethod found_by = dorvex_text::DecodeMethod::Utf8;
};

struct ImagePayload {
    dorvex_emit::image::ImageProbe probe;
    Bytes bytes;
};

struct PdfPayload {
    std::vector<dorvex_render::PageSize> pages;
    morla_utils::Arc<platform_pdf::Blob> bytes;
};

struct LoadedSource : morla_utils::RefCounted {
    SourceKind kind = SourceKind::Markdown;
    std::string text;
    SourceOrigin origin;
    std::optional<DecodedFile> decoded;
    std::uint64_t removed_controls = 0;
    std::optional<std::uint64_t> colour_codes;
    std::optional<std::uint64_t> rows;
    std::optional<std::uint64_t> data_values;
    std::optional<ImagePayload> image;
    std::optional<PdfPayload> pdf;
    // A notebook as read once; its file's bytes are not kept.
    morla_utils::Arc<dorvex_emit::formats::notebook::Notebook> notebook;
    // The notebook's printable bytes under the default notebook options.
    std::uint64_t notebook_bytes = 0;
    // A book as opened, shared by every render; what it holds: the archive's
    // bytes and about its text.
    morla_utils::Arc<dorvex_emit::formats::epub::Book> book;
    std::uint64_t book_bytes = 0;
    bool large = false;
    // Gives the bytes back to the engine's budget of loaded bytes when the
    // source goes.
    std::shared_ptr<void> budget_charge;

    // The path of a source read from a file.
    const std::string* path() const noexcept;
    // The file's own bytes of a decoded text kind (empty for the others).
    std::string_view file_bytes() const noexcept;
};

using SharedSource = morla_utils::Arc<LoadedSource>;
using SourceResult = morla_utils::Result<SharedSource, EngineError>;

// Kinds whose reader and emitter the engine has; the other rows of the kind
// table answer engine.not_yet_supported.
bool reader_built(SourceKind kind) noexcept;

// The decoding's hook for plain text: its terminal colour codes and other
// escape sequences taken out (none when it holds no ESC).
std::optional<dorvex_text::StrippedText> strip_colour_codes(std::string_view text);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string lossy_text(std::string_view bytes);

// The text after the last '.' of a path's file name: none without a dot,
// when the only dot is first, and for "..". Not lower-cased.
std::optional<std::string_view> file_extension(std::string_view path) noexcept;
// The extension as kinds compare it: lower-cased in ASCII, none when it is
// not valid UTF-8.
std::optional<std::string> lower_extension(std::string_view path);
// The file name of a path, and its stem (the name itself when it has no
// extension). Empty when the path has no file name.
std::string_view file_name(std::string_view path) noexcept;
std::string_view file_stem(std::string_view path) noexcept;

// Reads and classifies one file. Opens without blocking, takes regular files
// only and never reads past the size it checked.
SourceResult read_source(std::string_view path);

// A folder named *.epub holding `mimetype` and META-INF/container.xml.
bool is_unpacked_epub(std::string_view path);

EngineError read_error(std::string_view path, std::error_code error);

// An added PDF: probed, never large.
SourceResult check_added_pdf(std::string_view path, std::string bytes);

// A notebook file: parsed once; large when its printable text passes
// LARGE_FILE_BYTES under the default notebook options.
SourceResult read_notebook(std::string_view path, std::string bytes);

// The limits an ebook's files are read under, archive or folder.
dorvex_emit::ArchiveLimits ebook_limits() noexcept;
// An EPUB file: opened as an archive, then as a book.
SourceResult epub_source(std::string_view path, Bytes bytes);
// An opened book; large when its text passes LARGE_BOOK_PAGES estimated
// pages (the count before rounding) on the default page. `held` is what the
// book's files keep in memory.
SharedSource book_source(std::string_view path, morla_utils::Arc<dorvex_emit::formats::epub::Book> book,
                         std::uint64_t held);

// An image file: probed, never large; the extension names a non-image.
SourceResult read_image(std::string_view path, Bytes bytes);

// The records of a table text, by the delimiter its extension and content
// choose.
std::uint64_t table_record_count(std::string_view path, std::string_view text);

// Pasted text as a source (Markdown when it looks like it); never fails.
SharedSource pasted_text_source(std::string text, PasteTime pasted_at);

}  // namespace dorvex_engine::source

namespace dorvex_engine::paste {

struct PastedPath {
    std::string path;
};
struct PastedText {
    std::string text;
    source::PasteTime pasted_at;
    bool image_too = false;  // the clipboard held an image as well
};
struct PastedImage {
    source::Bytes bytes;
    source::PasteTime pasted_at;
};
using PastePayload = std::variant<PastedPath, PastedText, PastedImage>;

source::SourceResult paste_source(PastePayload payload);
source::SourceResult pasted_image_source(source::Bytes bytes, source::PasteTime pasted_at);

}  // namespace dorvex_engine::paste
