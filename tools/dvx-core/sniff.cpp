// dvx-core sniff FILE [--delimiter NAME] [--header auto|yes|no]: how a CSV or
// TSV file is read as a table.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tool_io.hpp"
#include "commands.hpp"
#include "dorvex_text/table.hpp"

namespace dvx_core_tool {
namespace {

using dorvex_core::options::CsvDelimiter;
using dorvex_core::options::TableHeader;

// An unknown word gives none, which is not the same as Auto: run() answers none with the usage
// line, while "auto" is a valid choice.
std::optional<CsvDelimiter> delimiter_option(std::string_view name) {
    if (name == "auto") return CsvDelimiter::Auto;
    if (name == "comma") return CsvDelimiter::Comma;
    if (name == "semicolon") return CsvDelimiter::Semicolon;
    if (name == "tab") return CsvDelimiter::Tab;
    if (name == "pipe") return CsvDelimiter::Pipe;
    return std::nullopt;
}

// Keeps the same rule as delimiter_option: none means a word that isn't known.
std::optional<TableHeader> header_option(std::string_view name) {
    if (name == "auto") return TableHeader::Auto;
    if (name == "yes") return TableHeader::Yes;
    if (name == "no") return TableHeader::No;
    return std::nullopt;
}

// The four delimiters by name; one that a "sep=" line gave by its code.
std::string delimiter_name(char d) {
    switch (d) {
        case ',':
            return "comma";
        case ';':
            return "semicolon";
        case '\t':
            return "tab";
        case '|':
            return "pipe";
        default: {
            char buf[8];
            // The cast stops a byte above 0x7f from being widened as a negative number where char
            // is signed: 0xa7 would become 0xffffffa7 and be cut to fit the buffer. A colon gives
            // "0x3a", which with its closing zero takes 5 of the 8 bytes.
            std::snprintf(buf, sizeof buf, "0x%02x", static_cast<unsigned char>(d));
            return buf;
        }
    }
}

constexpr const char* kUsage = "sniff FILE [--delimiter NAME] [--header auto|yes|no]";

int usage() { return usage_error(kUsage); }

int run(std::span<char* const> args) {
    const char* path = nullptr;
    // Both choices start as Auto, so leaving an option out is the same as giving it "auto".
    CsvDelimiter delimiter = CsvDelimiter::Auto;
    TableHeader header = TableHeader::Auto;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // An option counts only with a word after it, and ++i steps over that word so it isn't
        // taken for the path. As the last word it falls through to the usage line. When an option
        // is repeated, the later value stands.
        if (a == "--delimiter" && i + 1 < args.size()) {
            const auto d = delimiter_option(args[++i]);
            if (!d) return usage();
            delimiter = *d;
        } else if (a == "--header" && i + 1 < args.size()) {
            const auto h = header_option(args[++i]);
            if (!h) return usage();
            header = *h;
        } else if (!path && !a.starts_with("--")) {
            path = args[i];
        } else {
            return usage();
        }
    }
    // Options alone are not enough; this also covers a call with no arguments.
    if (!path) return usage();
    const auto text = read_input_file(path);
    if (!text) return 1;
    // The bytes go in as read, with no decoding step before. The extension is passed beside them:
    // "data.v2.tsv" gives "tsv".
    const dorvex_text::table::SniffedTable t =
        dorvex_text::table::sniff_table(*text, extension_of(path), delimiter, header);
    // One digit for each flag, in order: false, true, true prints as "011", and no flags leave the
    // value empty.
    std::string numeric;
    numeric.reserve(t.numeric.size());
    for (const bool n : t.numeric) numeric.push_back(n ? '1' : '0');
    // delimiter_name returns a temporary string, which lives until this whole call is done, so its
    // c_str() holds while printf reads it.
    std::printf("delimiter=%s header=%s width=%zu rows=%zu numeric=%s quotes_ignored=%s\n",
                delimiter_name(t.delimiter).c_str(), t.header ? "yes" : "no", t.width, t.rows.size(),
                numeric.c_str(), t.quotes_ignored ? "true" : "false");
    return 0;
}

const Registration reg{"sniff", kUsage, run};

}  // namespace
}  // namespace dvx_core_tool
