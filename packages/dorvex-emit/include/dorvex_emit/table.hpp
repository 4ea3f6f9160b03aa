#pragma once
// The table writer: a table held in memory as the named arguments of the
// template's `dvx-csv`, the same for every family that sets tables of data
// (CSV files, record tables of data views). The template decides the
// layout; the writer chooses the width hints, cuts the rows into chunks and
// writes every value.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_emit/mrl/fragment.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_emit/width_hints.hpp"
#include "dorvex_text/table.hpp"

namespace dorvex_emit {

// The rows each chunk holds: the template sets every chunk as a table of its
// own with the same widths, which keeps long tables quick to lay out.
inline constexpr std::size_t TABLE_CHUNK_ROWS = 1000;

// The table to write, borrowed. Rows are read through `Rows::cell` and
// padded with empty cells to `columns` as they are written; a cell at
// `columns` or beyond is still written but gives no width hints.
struct TableInput {
    const dorvex_text::table::Rows& rows;
    const std::vector<bool>& numeric;  // per column: right-aligned numbers
    std::size_t columns = 0;
    const std::vector<std::string>* header = nullptr;  // none without one
};

// Writes one body cell's value; `row` counts from 0 over the whole table.
using CellWriter = std::function<mrl::Fragment(std::size_t row, std::size_t column, std::string_view text)>;

// The arguments in their order, each named, ready for mrl::write_args.
using TableArgs = std::vector<std::pair<std::string_view, mrl::Fragment>>;

// columns, header, align, hints, stripes, numbers, key-column, flip,
// group-label, group-depth (only for accessible output) and chunks. The
// table's text goes to `plain`, a line per row, each cell followed by a
// space. Reads the options row_stripes, row_numbers, key_column,
// orientation and pdf_ua.
TableArgs write_table(const TableInput& table, const dorvex_core::options::ConvertOptions& options,
                      dorvex_core::i18n::Lang lang, std::string& plain, const CellWriter& cell);

// A cell's text as a string literal. The theme sets a tab as nothing, which
// would run the words on either side together, so each is written as four
// spaces, as the data views show a tab.
void append_cell_literal(std::string& out, std::string_view text);
inline mrl::Fragment cell_literal(std::string_view text) {
    mrl::Fragment f;
    append_cell_literal(f.text, text);
    return f;
}

// The arguments as write_args takes them, pointing into `args`.
std::vector<mrl::Arg> table_arg_list(const TableArgs& args);

}  // namespace dorvex_emit
