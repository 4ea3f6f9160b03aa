/*
 * Turns a sniffed table into a document body built around one dvx-csv call, collecting the table's
 * plain text on the way. The size is checked before anything is built, so a table that is too
 * large costs only an error. A file mark travels as an argument of that call, or as a call of its
 * own when there is no table to carry it.
 */
#include "dorvex_emit/csv.hpp"

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_emit/table.hpp"

namespace dorvex_emit {

// Testing for 0 records first keeps the division defined. With a limit of 10 cells, 3 columns fit
// 3 records (10 / 3 = 3) but not 4 (10 / 4 = 2).
bool table_fits(std::uint64_t columns, std::uint64_t records) noexcept {
    // columns × records, compared by a division that cannot overflow.
    return columns <= MAX_TABLE_COLUMNS && (records == 0 || columns <= MAX_TABLE_CELLS / records);
}

morla_utils::Result<EmittedBody, ReadError> emit_csv(const dorvex_text::table::SniffedTable& table,
                                                     std::string_view name,
                                                     const dorvex_core::options::ConvertOptions& options,
                                                     const std::optional<FileMark>& mark,
                                                     dorvex_core::i18n::Lang lang) {
    const std::uint64_t columns = table.width;
    const std::uint64_t records = table.rows.size() + (table.header ? 1 : 0);
    if (!table_fits(columns, records))
        return morla_utils::err(ReadError{ReadError::TableTooLarge, columns, records, {}});

    EmittedBody out;
    out.title = std::string(dorvex_core::unicode_text::trim(name));
    out.lang = lang;
    out.kind = dorvex_core::SourceKind::Table;
    std::optional<mrl::Fragment> mark_value;
    if (mark) mark_value = file_mark_value(*mark);

    // A header without rows is still drawn as a table.
    if (columns == 0 || (!table.header && table.rows.empty())) {
        if (mark_value) {
            const mrl::Arg args[] = {{"", &*mark_value}};
            mrl::write_call(out.body, "dvx-file-start", args);
        }
        out.body.text += "#dvx-empty()";
        return out;
    }

    const TableInput input{table.rows, table.numeric, table.width, table.header ? &*table.header : nullptr};
    TableArgs args = write_table(
        input, options, lang, out.plain,
        [](std::size_t, std::size_t, std::string_view text) { return cell_literal(text); });
    if (mark_value) {
        out.body.text += "#pagebreak(weak: true)\n";
        args.emplace_back("mark", std::move(*mark_value));
    }
    mrl::write_call(out.body, "dvx-csv", table_arg_list(args));
    return out;
}

}  // namespace dorvex_emit
