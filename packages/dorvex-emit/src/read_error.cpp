/*
 * Turns a ReadError into its stable text code and into a detail line that adds the number, size
 * and text it carries.
 */
#include "dorvex_emit/read_error.hpp"

#include <string>

namespace dorvex_emit {

namespace {

// Indexed directly by ReadError's kind, without a range check: the order must follow its
// enumerators, and a new kind needs its code at the same place.
constexpr std::string_view kCodes[] = {
    "zip.too_many_entries",
    "zip.too_large",
    "zip.entry_too_large",
    "zip.ratio",
    "zip.bad_path",
    "zip.encrypted",
    "zip.damaged",
    "zip.missing",
    "data.too_deep",
    "embed.too_large",
    "embed.bad_base64",
    "embed.not_an_image",
    "notebook.too_large",
    "notebook.old_format",
    "notebook.too_complex",
    "notebook.damaged",
    "ebook.drm",
    "ebook.damaged",
    "engine.table_too_large",
};

}  // namespace

std::string_view read_error_code(const ReadError& error) noexcept { return kCodes[error.kind]; }

std::string read_error_detail(const ReadError& e) {
    std::string out(read_error_code(e));
    // Zero means "no number" except for an old notebook format, where 0 is itself worth showing.
    if (e.number != 0 || e.kind == ReadError::NotebookOldFormat) {
        out += ' ';
        out += std::to_string(e.number);
    }
    if (e.kind == ReadError::TableTooLarge) {
        // The bytes are the UTF-8 multiplication sign, giving for example "engine.table_too_large
        // 5 × 7".
        out += " \xC3\x97 ";
        out += std::to_string(e.size);
    }
    if (!e.text.empty()) {
        out += ": ";
        out += e.text;
    }
    return out;
}

}  // namespace dorvex_emit
