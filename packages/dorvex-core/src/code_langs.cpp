/*
 * Classifies files by extension, ignoring ASCII case; the extension is compared whole, so it must
 * come without its leading point.
 */
#include "dorvex_core/code_langs.hpp"

#include "ascii.hpp"

namespace dorvex_core::code_langs {

const CodeLang* code_lang(std::string_view extension) noexcept {
    // The first matching row wins, and the pointer leads into `CODE_LANGS` itself, so the caller
    // doesn't own it.
    for (const CodeLang& row : CODE_LANGS)
        if (ascii::eq_ignore_case(row.ext, extension)) return &row;
    return nullptr;
}

bool is_xml_family(std::string_view extension) noexcept {
    constexpr std::string_view XML[] = {"xml",  "xsd",   "xsl",    "rss",    "xslt",   "xaml",  "resx",
                                        "atom", "plist", "csproj", "vbproj", "fsproj", "config"};
    for (std::string_view e : XML)
        if (ascii::eq_ignore_case(e, extension)) return true;
    return false;
}

std::optional<DataFormat> data_format(std::string_view extension) {
    if (ascii::eq_ignore_case(extension, "json")) return DataFormat::Json;
    if (ascii::eq_ignore_case(extension, "jsonl") || ascii::eq_ignore_case(extension, "ndjson"))
        return DataFormat::JsonLines;
    if (is_xml_family(extension)) return DataFormat::Xml;
    // Empty for the other extensions, including those that `code_lang` knows.
    return std::nullopt;
}

}  // namespace dorvex_core::code_langs
