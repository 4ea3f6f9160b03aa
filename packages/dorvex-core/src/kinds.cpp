/*
 * Decides what kind of source a file is from its name, using one static table of extensions. The
 * listing functions leave out rows that aren't enabled, whereas `kind_of_name` goes by the kinds
 * its caller passes in. Two separate tests sit beside this: one recognises a binary property list
 * by its first bytes, the other tells a folder scan which folders to pass over.
 */
#include "dorvex_core/kinds.hpp"

#include <array>

#include "ascii.hpp"
#include "morla_utils/utf8.hpp"
#include "naming/paths.hpp"

namespace dorvex_core {
namespace {

constexpr std::string_view MARKDOWN[] = {"md", "markdown", "mdown", "mkd", "mkdn"};
constexpr std::string_view TEXT[] = {"txt", "text", "log"};
// The listing languages' extensions, in their table's order.
constexpr auto CODE = [] {
    // Filled at compile time and sized from `CODE_LANGS`, so a language added there is recognised
    // here without a second list to maintain.
    std::array<std::string_view, code_langs::CODE_LANGS.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = code_langs::CODE_LANGS[i].ext;
    return out;
}();
constexpr std::string_view TABLE[] = {"csv", "tsv", "tab"};
constexpr std::string_view IMAGE[] = {"png", "jpg", "jpeg", "gif", "webp", "bmp", "tif", "tiff", "svg"};
constexpr std::string_view PDF[] = {"pdf"};
constexpr std::string_view LYRICS[] = {"lrc"};
constexpr std::string_view NOTEBOOK[] = {"ipynb"};
constexpr std::string_view EBOOK[] = {"epub"};

// `kind_row` uses the enum's value as an index into this table, so the rows must stay in the order
// of `SourceKind`, without gaps.
const kinds::KindRow TABLE_ROWS[] = {
    {SourceKind::Markdown, MARKDOWN, true, false}, {SourceKind::Text, TEXT, true, false},
    {SourceKind::Code, CODE, true, false},         {SourceKind::Table, TABLE, true, false},
    {SourceKind::Image, IMAGE, true, false},       {SourceKind::Pdf, PDF, true, true},
    {SourceKind::Lyrics, LYRICS, true, false},     {SourceKind::Notebook, NOTEBOOK, true, false},
    {SourceKind::Ebook, EBOOK, true, false},
};

}  // namespace

// The extension alone isn't enough, since a property list can also be XML text. `head` must hold
// at least the first six bytes of the content; with fewer the answer is false.
bool is_binary_plist(std::string_view extension, std::string_view head) {
    return ascii::eq_ignore_case(extension, "plist") && head.size() >= 6 && head.substr(0, 6) == "bplist";
}

}  // namespace dorvex_core

namespace dorvex_core::kinds {

std::span<const KindRow> kind_table() { return TABLE_ROWS; }

// No bounds check: `kind` must be a value that has a row.
const KindRow& kind_row(SourceKind kind) { return TABLE_ROWS[static_cast<std::size_t>(kind)]; }

std::vector<SourceKind> all_kinds() {
    std::vector<SourceKind> out;
    for (const KindRow& row : TABLE_ROWS)
        if (row.enabled) out.push_back(row.kind);
    return out;
}

// The views refer to static text, so they stay valid after the vector is gone.
std::vector<std::string_view> all_extensions() {
    std::vector<std::string_view> out;
    for (const KindRow& row : TABLE_ROWS)
        if (row.enabled) out.insert(out.end(), row.extensions.begin(), row.extensions.end());
    return out;
}

// Only the part after the last dot counts, in either case: "notes.old.MD" is Markdown. "README"
// has no extension, and ".md" is a name that starts with a dot, so neither has a kind.
std::optional<SourceKind> kind_of_name(std::span<const SourceKind> kinds, std::string_view path) {
    std::optional<std::string_view> name = naming::paths::last_component(path);
    if (!name || name->empty()) return std::nullopt;
    const std::size_t dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view ext = name->substr(dot + 1);
    if (!morla_utils::utf8::is_valid(ext)) return std::nullopt;
    for (const KindRow& row : TABLE_ROWS) {
        for (std::string_view e : row.extensions) {
            if (!ascii::eq_ignore_case(e, ext)) continue;
            for (SourceKind k : kinds)
                if (k == row.kind) return k;
            // The first row that lists the extension settles the matter. If the caller didn't ask
            // for its kind, later rows aren't tried.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace dorvex_core::kinds

namespace dorvex_core::scan {

// `skip_hidden` governs both tests: when it is off, the folders in `SKIPPED_FOLDERS` are visited
// too.
bool skip_folder(const ScanOptions& options, std::string_view name) {
    if (!options.skip_hidden || name.empty()) return false;
    if (name.front() == '.') return true;
    for (std::string_view s : SKIPPED_FOLDERS)
        if (ascii::eq_ignore_case(s, name)) return true;
    return false;
}

}  // namespace dorvex_core::scan
