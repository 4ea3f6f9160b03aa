/*
 * Holds the fixed part of every engine error in one compile-time table, so codes, kinds, English
 * texts and hint keys can be read side by side. A variant's numeric value is its index: row()
 * casts and looks up, with no search. The values for the "{}" places are not stored here; a row
 * carries just the pattern. Adding, removing or moving a variant therefore means making the same
 * change at the same place in the table.
 */
#pragma once
// One row per engine error variant, in declaration order: its code, kind,
// English text ("{}" places filled in order) and hint key.
#include <array>
#include <string_view>

#include "dorvex_engine/errors.hpp"

namespace dorvex_engine::error_rows {

// The views point at string literals, which live as long as the program, so a Row can be copied
// freely and owns nothing.
struct Row {
    std::string_view code;
    ErrorKind kind;
    // Patterns have zero, one or two places. For engine.too_large, filling in 500 and then 400
    // gives "500 bytes is over the 400-byte limit", so swapping the values would reverse the
    // meaning.
    std::string_view english;
    std::string_view hint_key;  // empty: no hint
};

using K = ErrorKind;
// The array size catches a surplus row at compile time but not a shortage: missing rows at the end
// would be filled with empty ones, and a row in the wrong place compiles too, giving errors
// another variant's text.
inline constexpr std::array<Row, EngineError::VARIANT_COUNT> ROWS = {{
    {"engine.read", K::Io, "can't read {}: {}", ""},
    {"engine.options", K::Invalid, "invalid options: {}", ""},
    {"engine.not_yet_supported", K::Unsupported, ".{} files aren't supported yet", ""},
    {"engine.excluded", K::Unsupported, ".{} files aren't converted", ""},
    {"engine.unknown", K::Unsupported, "unknown file type", "error.engine.unknown_hint"},
    {"engine.render", K::Render, "render failed: {}", ""},
    {"engine.no_job", K::Internal, "no such job", ""},
    {"engine.no_files", K::Internal, "no files given", ""},
    {"engine.not_rendered", K::Render, "nothing to save: the PDF could not be made", ""},
    {"save.failed", K::Io, "can't save {}: {}", ""},
    {"save.disk_full", K::Io, "can't save {}: {}", ""},
    {"settings.write", K::Io, "can't save the settings in {}: {}", ""},
    {"engine.too_many_files", K::Invalid, "more than {} files", ""},
    {"engine.busy", K::Busy, "the files are being saved", ""},
    {"engine.no_file", K::Internal, "no such file in the list", ""},
    {"engine.mode", K::Internal, "that mode needs two or more files", ""},
    {"engine.not_asking", K::Internal, "nothing is waiting for an answer", ""},
    {"paste.empty", K::Invalid, "the clipboard has no text", ""},
    {"paste.too_large", K::Invalid, "the clipboard text is over {} bytes", ""},
    {"paste.unavailable", K::Io, "can't read the clipboard: {}", ""},
    {"paste.add_files", K::Unsupported, "files can't be added to pasted text", ""},
    {"engine.not_pasted", K::Internal, "this job wasn't pasted", ""},
    {"engine.too_large", K::Invalid, "{} bytes is over the {}-byte limit", "error.engine.too_large_hint"},
    {"engine.too_many_rows", K::Invalid, "{} rows is over the {}-row limit",
     "error.engine.too_many_rows_hint"},
    {"engine.large_declined", K::Unsupported, "not converted: too large", ""},
    {"engine.held", K::Busy, "waiting for an answer about a large file", ""},
    {"engine.not_an_image", K::Unsupported, "this .{} file isn't an image Dorvex reads",
     "error.engine.not_an_image_hint"},
    {"engine.image_unreadable", K::Render, "the image could not be read: {}", ""},
    {"engine.already_pdf", K::Unsupported, "already a PDF", ""},
    {"engine.binary_plist", K::Unsupported, "a binary property list", ""},
    {"engine.pdf_protected", K::Unsupported, "the PDF is protected", ""},
    {"engine.pdf_damaged", K::Unsupported, "the PDF is damaged", "error.engine.pdf_damaged_hint"},
    {"engine.output_is_input", K::Invalid, "that is one of the files being converted", ""},
    {"engine.folder_unreadable", K::Io, "can't open the folder {}: {}", ""},
    {"engine.folder_too_many", K::Invalid, "more than {} files in the folder",
     "error.engine.folder_too_many_hint"},
    {"engine.folder_empty", K::Invalid, "no files to convert in the folder",
     "error.engine.folder_empty_hint"},
    {"engine.cancelled", K::Cancelled, "cancelled", ""},
    {"summary.copy_failed", K::Io, "can't write to the clipboard: {}", ""},
    {"engine.not_a_folder_job", K::Internal, "this job has no folder", ""},
    // Standard and Limit take their code and hint from what they carry.
    {"", K::Render, "can't meet the PDF standard: {}", ""},
    {"", K::Unsupported, "", ""},
}};

// The index is not checked, so `v` must be a real variant. The reference stays valid for the whole
// program. For the last two rows the code is empty, so a caller needs the error's own data as
// well.
inline const Row& row(EngineError::Variant v) noexcept { return ROWS[static_cast<std::size_t>(v)]; }

}  // namespace dorvex_engine::error_rows
