// Table sniffing on arbitrary bytes. The first byte picks the delimiter
// option (low three bits), the header option (next two) and the extension
// (next two: csv, tsv, none, TAB); the rest is the text. What must hold: the
// width is the widest row read, the header included, with one numeric flag per
// column; cells are valid UTF-8; and for valid text with the delimiter
// guessed, count_records counts every row read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dorvex_text/table.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace table = dorvex_text::table;
using dorvex_core::options::CsvDelimiter;
using dorvex_core::options::TableHeader;

namespace {

void check(bool ok, const char* what) {
    if (!ok) morla_utils::panic(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t sel = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto delimiter = static_cast<CsvDelimiter>((sel & 7) % 5);
    const auto header = static_cast<TableHeader>(((sel >> 3) & 3) % 3);
    static constexpr std::string_view kExtensions[] = {"csv", "tsv", "", "TAB"};
    const std::string_view ext = kExtensions[(sel >> 5) & 3];

    const table::SniffedTable t = table::sniff_table(text, ext, delimiter, header);
    std::size_t widest = 0;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        widest = std::max(widest, t.rows.cells(r));
        for (std::size_t c = 0; c < t.rows.cells(r); ++c)
            check(morla_utils::utf8::is_valid(t.rows.cell(r, c)), "a cell is not valid UTF-8");
        check(t.rows.cell(r, t.width).empty(), "a cell past the width is not empty");
    }
    if (t.header) {
        widest = std::max(widest, t.header->size());
        check(header != TableHeader::No, "a header where none was asked for");
    }
    check(widest == t.width, "the width is not the widest row");
    check(t.numeric.size() == t.width, "not one numeric flag per column");

    if (delimiter == CsvDelimiter::Auto && morla_utils::utf8::is_valid(text)) {
        const std::uint64_t rows = t.rows.size() + (t.header ? 1 : 0);
        check(table::count_records(text, ext) == rows, "count_records differs from the rows read");
    }
    return 0;
}
