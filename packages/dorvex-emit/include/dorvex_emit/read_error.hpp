#pragma once
// Reader errors: a limit or format failure of a reader (archives, nesting
// in data, embedded images, notebooks, ebooks). Each has a catalogue code
// ("error." + code); the engine's error view fills its message.
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvex_emit {

struct ReadError {
    // In this order; the number is the sub-kind.
    enum Kind : std::uint8_t {
        ZipTooManyEntries,  // max entries
        ZipTooLarge,        // max total bytes
        ZipEntryTooLarge,   // max bytes, entry name
        ZipRatio,           // entry name
        ZipBadPath,         // text
        ZipEncrypted,       // text
        ZipDamaged,         // text
        ZipMissing,         // text
        DataTooDeep,        // max depth
        EmbedTooLarge,      // max bytes
        EmbedBadBase64,
        EmbedNotAnImage,
        NotebookTooLarge,    // size and max bytes
        NotebookOldFormat,   // format version
        NotebookTooComplex,  // max values
        NotebookDamaged,     // text
        EbookDrm,
        EbookDamaged,   // text
        TableTooLarge,  // the columns, and the records in `size`
    };

    Kind kind = ZipDamaged;
    std::uint64_t number = 0;  // the maximum, or the format version
    std::uint64_t size = 0;    // notebook.too_large: the notebook's size; table: its records
    std::string text;          // the entry name or the message

    static ReadError of(Kind kind) { return ReadError{kind, 0, 0, {}}; }
    static ReadError with_number(Kind kind, std::uint64_t n) { return ReadError{kind, n, 0, {}}; }
    static ReadError with_text(Kind kind, std::string t) { return ReadError{kind, 0, 0, std::move(t)}; }

    friend bool operator==(const ReadError&, const ReadError&) = default;
};

// "zip.too_many_entries", "embed.bad_base64", ...
std::string_view read_error_code(const ReadError& error) noexcept;
// Plain English, for logs.
std::string read_error_detail(const ReadError& error);

}  // namespace dorvex_emit
