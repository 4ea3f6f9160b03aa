#pragma once
// The languages of code listings: one row per code extension, with the
// catalogue key of its display name and the syntax that highlights it. The
// kind table's Code extensions are this table's, in its order.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_core::code_langs {

struct CodeLang {
    std::string_view ext;     // lower case, without the dot
    std::string_view key;     // the display name is catalogue "pdf.code.lang." + key
    std::string_view syntax;  // passed to the listing as `lang:`; empty: not highlighted
};

inline constexpr std::array<CodeLang, 55> CODE_LANGS{{
    {"py", "python", "python"},
    {"js", "javascript", "js"},
    {"mjs", "javascript", "js"},
    {"cjs", "javascript", "js"},
    {"ts", "typescript", "ts"},
    {"tsx", "tsx", "tsx"},
    {"jsx", "jsx", "tsx"},
    {"json", "json", "json"},
    {"jsonc", "jsonc", "json"},
    {"yaml", "yaml", "yaml"},
    {"yml", "yaml", "yaml"},
    {"xml", "xml", "xml"},
    {"sql", "sql", "sql"},
    {"cs", "csharp", "cs"},
    {"java", "java", "java"},
    {"c", "c", "c"},
    {"h", "c", "c"},
    {"cpp", "cpp", "cpp"},
    {"hpp", "cpp", "cpp"},
    {"go", "go", "go"},
    {"rs", "rust", "rust"},
    {"rb", "ruby", "ruby"},
    {"php", "php", "php"},
    {"sh", "shell", "bash"},
    {"bash", "shell", "bash"},
    {"zsh", "shell", "bash"},
    {"ps1", "powershell", "powershell"},
    {"bat", "batch", "bat"},
    {"cmd", "batch", "bat"},
    {"ini", "ini", "ini"},
    {"toml", "toml", "toml"},
    {"cfg", "config", "ini"},
    {"conf", "config", "ini"},
    {"css", "css", "css"},
    {"scss", "scss", "scss"},
    {"kt", "kotlin", "kotlin"},
    {"swift", "swift", "swift"},
    {"r", "r", "r"},
    {"lua", "lua", "lua"},
    {"pl", "perl", "perl"},
    {"vb", "vb", ""},
    {"jsonl", "jsonl", "json"},
    {"ndjson", "jsonl", "json"},
    {"xsd", "xsd", "xml"},
    {"xsl", "xslt", "xml"},
    {"xslt", "xslt", "xml"},
    {"xaml", "xaml", "xml"},
    {"csproj", "msbuild", "xml"},
    {"vbproj", "msbuild", "xml"},
    {"fsproj", "msbuild", "xml"},
    {"resx", "resx", "xml"},
    {"plist", "plist", "xml"},
    {"rss", "rss", "xml"},
    {"atom", "atom", "xml"},
    {"config", "xml_config", "xml"},
}};

// The row of an extension, compared without regard to ASCII case; null when
// the table has none.
const CodeLang* code_lang(std::string_view extension) noexcept;

// xml, xsd, xsl, rss, xslt, xaml, resx, atom, plist, csproj, vbproj, fsproj
// and config, in any ASCII case.
bool is_xml_family(std::string_view extension) noexcept;

enum class DataFormat : std::uint8_t { Json, JsonLines, Xml };

std::optional<DataFormat> data_format(std::string_view extension);
DORVEX_DESCRIBED(DataFormat)

}  // namespace dorvex_core::code_langs

namespace dorvex_core {

DORVEX_VARIANT_NAMES(code_langs::DataFormat, "Json", "JsonLines", "Xml")

}  // namespace dorvex_core
