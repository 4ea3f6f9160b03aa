// Any text as a CSV or TSV file. Input: a byte of options (bits 0 to 2 the
// delimiter choice, 3 and 4 the header choice, 5 accessible output, 6 a
// file of a merged document, 7 the tsv extension), then the text. Checks
// that the document parses without errors, that a refusal is a table past
// the limits, and that the plain text holds a line per record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dorvex_emit/csv.hpp"
#include "dorvex_emit/document.hpp"
#include "fuzz_support.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using dorvex_core::options::CsvDelimiter;
    using dorvex_core::options::TableHeader;
    if (size == 0) return 0;
    const std::string text =
        fuzz_support::valid_text(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    dorvex_core::options::ConvertOptions options;
    options.csv_delimiter = static_cast<CsvDelimiter>(std::min(data[0] & 7, 4));
    options.table_header = static_cast<TableHeader>(std::min((data[0] >> 3) & 3, 2));
    options.pdf_ua = data[0] & 32;
    std::optional<dorvex_emit::FileMark> mark;
    if (data[0] & 64) mark = dorvex_emit::FileMark{"fuzz.csv", {"a", "b"}, 2};

    const auto table = dorvex_text::table::sniff_table(text, data[0] & 128 ? "tsv" : "csv", options.csv_delimiter,
                                                       options.table_header);
    const std::uint64_t records = table.rows.size() + (table.header ? 1 : 0);
    auto emitted = dorvex_emit::emit_csv(table, "fuzz", options, mark, dorvex_core::i18n::Lang::En);
    check(emitted.is_ok() == dorvex_emit::table_fits(table.width, records));
    if (emitted.is_err()) return 0;
    dorvex_emit::EmittedBody body = std::move(emitted).value();
    if (table.width > 0) {
        // Cells may hold line feeds; the lines are at least the records.
        check(static_cast<std::uint64_t>(std::count(body.plain.begin(), body.plain.end(), '\n')) >= records);
    } else {
        check(body.plain.empty());
    }
    const dorvex_emit::Document out = dorvex_emit::assemble_document(std::move(body), options, "fuzz.csv");
    check(!morla_syntax::node::node_erroneous(morla_syntax::parser::parse(out.text)));
    return 0;
}
