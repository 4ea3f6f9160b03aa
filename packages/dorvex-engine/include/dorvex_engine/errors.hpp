#pragma once
// The engine's one error type. An error never holds composed text for
// people: it has a catalogue code, a kind, the values its message is filled
// with and an English text for logs and the detail line. The view in the
// window's language is built in error_view.hpp.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "dorvex_emit/read_error.hpp"

namespace dorvex_render {
struct RenderFailure;
}

namespace dorvex_engine::error_standard {

// The PDF-standard switches an error concerns: the ones that were on when
// the standard could not be met, which the preview offers to turn off.
struct StandardSwitches {
    bool pdf_a = false;
    bool pdf_ua = false;
    friend bool operator==(const StandardSwitches&, const StandardSwitches&) = default;
};

// A PDF/A or PDF/UA requirement the document could not meet.
struct StandardError {
    enum class Problem : std::uint8_t { EmbeddedPdf, MissingGlyph, AltText, Headings, Other };

    std::string detail;
    std::optional<std::string> name;  // the added PDF's display name
    Problem problem = Problem::Other;
    std::string chars;  // MissingGlyph: the characters no font shows
    bool pdf_a = false;
    bool pdf_ua = false;

    friend bool operator==(const StandardError&, const StandardError&) = default;
};

// "engine.standard_embedded_pdf", …
std::string_view problem_code(StandardError::Problem problem) noexcept;

}  // namespace dorvex_engine::error_standard

namespace dorvex_engine {

enum class ErrorKind : std::uint8_t { Io, Invalid, Unsupported, Render, Internal, Busy, Cancelled };

// "io", "invalid", "unsupported", "render", "internal", "busy", "cancelled".
std::string_view error_kind_text(ErrorKind kind) noexcept;

class EngineError {
public:
    // In this order: the index is the variant's identity in tables.
    enum class Variant : std::uint8_t {
        Read,
        Options,
        NotYetSupported,
        Excluded,
        Unknown,
        Render,
        NoJob,
        NoFiles,
        NotRendered,
        SaveFailed,
        DiskFull,
        SettingsWrite,
        TooManyFiles,
        Busy,
        NoFile,
        Mode,
        NotAsking,
        PasteEmpty,
        PasteTooLarge,
        PasteUnavailable,
        PasteAddFiles,
        NotPasted,
        TooLarge,
        TooManyRows,
        LargeDeclined,
        Held,
        NotAnImage,
        ImageUnreadable,
        AlreadyPdf,
        BinaryPlist,
        PdfProtected,
        PdfDamaged,
        OutputIsInput,
        FolderUnreadable,
        FolderTooMany,
        FolderEmpty,
        Cancelled,
        SummaryCopyFailed,
        NotAFolderJob,
        Standard,
        Limit,
    };
    static constexpr std::size_t VARIANT_COUNT = 41;

    // What the variants carry; a field a variant doesn't carry stays empty.
    Variant variant = Variant::Unknown;
    std::filesystem::path path;  // Read, SaveFailed, DiskFull, SettingsWrite, FolderUnreadable
    std::error_code os_error;    // the same five
    // The extension (NotYetSupported, Excluded, NotAnImage), the message
    // (Render, PasteUnavailable, ImageUnreadable, SummaryCopyFailed) or the
    // options problem's English text (Options).
    std::string text;
    std::string hint_key;     // Excluded: one of the kind.hint.* keys
    std::uint64_t max = 0;    // the limit of the counted and sized variants
    std::uint64_t count = 0;  // TooLarge: the size in bytes; TooManyRows: the rows
    error_standard::StandardError standard;
    dorvex_emit::ReadError limit;

    static EngineError read(std::filesystem::path path, std::error_code error);
    static EngineError options(std::string problem);
    static EngineError not_yet_supported(std::string ext);
    static EngineError excluded(std::string ext, std::string hint_key);
    static EngineError unknown();
    static EngineError render(std::string message);
    static EngineError no_job();
    static EngineError no_files();
    static EngineError not_rendered();
    static EngineError save_failed(std::filesystem::path path, std::error_code error);
    static EngineError disk_full(std::filesystem::path path, std::error_code error);
    static EngineError settings_write(std::filesystem::path path, std::error_code error);
    static EngineError too_many_files(std::uint64_t max);
    static EngineError busy();
    static EngineError no_file();
    static EngineError mode();
    static EngineError not_asking();
    static EngineError paste_empty();
    static EngineError paste_too_large(std::uint64_t max);
    static EngineError paste_unavailable(std::string message);
    static EngineError paste_add_files();
    static EngineError not_pasted();
    static EngineError too_large(std::uint64_t size, std::uint64_t max);
    static EngineError too_many_rows(std::uint64_t rows, std::uint64_t max);
    static EngineError large_declined();
    static EngineError held();
    static EngineError not_an_image(std::string ext);
    static EngineError image_unreadable(std::string message);
    static EngineError already_pdf();
    static EngineError binary_plist();
    static EngineError pdf_protected();
    static EngineError pdf_damaged();
    static EngineError output_is_input();
    static EngineError folder_unreadable(std::filesystem::path path, std::error_code error);
    static EngineError folder_too_many(std::uint64_t max);
    static EngineError folder_empty();
    static EngineError cancelled();
    static EngineError summary_copy_failed(std::string message);
    static EngineError not_a_folder_job();
    static EngineError from_standard(error_standard::StandardError error);
    static EngineError from_limit(dorvex_emit::ReadError error);

    // A failure of the typesetting bridge: `Standard` when the export could
    // not meet a standard that was asked for, else `Render` with its message.
    static EngineError from_render_failure(const dorvex_render::RenderFailure& failure);

    ErrorKind kind() const noexcept;
    // The English text, for the log and the detail line.
    std::string fmt() const;
    // Whether it carries an operating-system error (and a path).
    bool has_os_error() const noexcept;

    friend bool operator==(const EngineError&, const EngineError&) = default;
};

// An operating-system error from an errno value.
inline std::error_code os_error_from_errno(int errno_value) {
    return std::error_code(errno_value, std::system_category());
}

}  // namespace dorvex_engine
