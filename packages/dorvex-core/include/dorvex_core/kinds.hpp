#pragma once
// Input kinds and the extensions that select them: one table from which the
// file dialog's filter, the right-click registration and folder scans derive.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dorvex_core/code_langs.hpp"
#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_core {

enum class SourceKind : std::uint8_t { Markdown, Text, Code, Table, Image, Pdf, Lyrics, Notebook, Ebook };

DORVEX_VARIANT_NAMES(SourceKind, "Markdown", "Text", "Code", "Table", "Image", "Pdf", "Lyrics", "Notebook",
                     "Ebook")
// Described under the module path `dorvex_core::kinds`.
DORVEX_DESCRIBED(SourceKind)

}  // namespace dorvex_core

namespace dorvex_core::kinds {

struct KindRow {
    SourceKind kind;
    std::span<const std::string_view> extensions;  // lower case, without the dot
    bool enabled;
    bool added_as_pdf;  // files of the kind are PDF pages to add, not sources
};

// The table, one row per kind in declaration order.
std::span<const KindRow> kind_table();
const KindRow& kind_row(SourceKind kind);

std::vector<SourceKind> all_kinds();
std::vector<std::string_view> all_extensions();

// The kind of the file a path names, when it is among `kinds`.
std::optional<SourceKind> kind_of_name(std::span<const SourceKind> kinds, std::string_view path);

}  // namespace dorvex_core::kinds

namespace dorvex_core {

// A binary property list, which only the XML form of the format may not be.
bool is_binary_plist(std::string_view extension, std::string_view head);

}  // namespace dorvex_core

namespace dorvex_core::scan {

inline constexpr std::string_view SKIPPED_FOLDERS[] = {".git",   "dist",  "obj",         "bin",
                                                       "target", "build", "__pycache__", "node_modules"};

struct ScanOptions {
    bool subfolders = false;
    std::vector<SourceKind> kinds = kinds::all_kinds();
    bool skip_hidden = true;
    friend bool operator==(const ScanOptions&, const ScanOptions&) = default;
};

bool skip_folder(const ScanOptions& options, std::string_view name);

// {"subfolders":…,"kinds":[…],"skip_hidden":…}. The reader starts from the
// defaults; a key other than the three is refused.
void write_json(json::Writer& w, const ScanOptions& options);
void read_json(const nlohmann::json& v, ScanOptions& out);
DORVEX_DESCRIBED(ScanOptions)

}  // namespace dorvex_core::scan
