/*
 * Turns a table into the named arguments of a template call, and adds its text to `plain` on the
 * way. write_table goes once over the header and once over the rows; each cell feeds the width
 * hints, the plain text and the markup, so the hints can only be written after both passes.
 * table_arg_list then gives a view of the finished arguments for the call writers.
 */
#include "dorvex_emit/table.hpp"

#include <algorithm>

#include "dorvex_core/page.hpp"

namespace dorvex_emit {

namespace {

const char* flag(bool on) { return on ? "true" : "false"; }

}  // namespace

// A tab becomes four spaces, where the literal writer would turn it into a control escape. Text
// without tabs takes the short way and is not copied first.
void append_cell_literal(std::string& out, std::string_view text) {
    if (text.find('\t') == std::string_view::npos) {
        mrl::append_str_literal(out, text);
        return;
    }
    std::string spaced;
    spaced.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\t')
            spaced += "    ";
        else
            spaced += c;
    }
    mrl::append_str_literal(out, spaced);
}

TableArgs write_table(const TableInput& table, const dorvex_core::options::ConvertOptions& options,
                      dorvex_core::i18n::Lang lang, std::string& plain, const CellWriter& cell) {
    const std::size_t columns = table.columns;
    HintLists hints(columns);

    mrl::Fragment header;
    if (table.header) {
        const std::vector<std::string>& cells = *table.header;
        std::string& out = header.text;
        out += '(';
        // A header shorter than the column count is filled up with empty cells, and a longer one
        // keeps its extra cells.
        for (std::size_t c = 0; c < std::max(columns, cells.size()); ++c) {
            const std::string_view text = c < cells.size() ? std::string_view(cells[c]) : std::string_view();
            collect_width_hints(hints, c, text, CellLook::Bold);
            plain += text;
            plain += ' ';
            append_cell_literal(out, text);
            out += ", ";
        }
        out += ')';
        plain += '\n';
    } else {
        header.text = "none";
    }

    mrl::Fragment chunks;
    const dorvex_text::table::Rows& rows = table.rows;
    mrl::begin_array(chunks);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Rows are grouped into chunks of TABLE_CHUNK_ROWS, so the output is an array of chunks of
        // rows of cells. One row more than two full chunks gives a third chunk with a single row.
        if (r % TABLE_CHUNK_ROWS == 0) mrl::begin_array(chunks);
        // Short rows are filled up and long ones kept, so `cell` may be called with a column
        // beyond `columns`, and rows.cell is asked for columns the row itself lacks.
        const std::size_t width = std::max(columns, rows.cells(r));
        mrl::begin_array(chunks);
        for (std::size_t c = 0; c < width; ++c) {
            const std::string_view text = rows.cell(r, c);
            collect_width_hints(hints, c, text, CellLook::Plain);
            plain += text;
            plain += ' ';
            mrl::append_fragment_owned(chunks, cell(r, c, text));
            mrl::end_element(chunks);
        }
        plain += '\n';
        mrl::end_array(chunks);
        mrl::end_element(chunks);
        // The last row closes its chunk even when it is not full. The test sits inside the loop,
        // so a table without rows opens no chunk and gives an empty outer array.
        if ((r + 1) % TABLE_CHUNK_ROWS == 0 || r + 1 == rows.size()) {
            mrl::end_array(chunks);
            mrl::end_element(chunks);
        }
    }
    mrl::end_array(chunks);

    std::string align = "(";
    for (const bool numeric : table.numeric) align += numeric ? "right, " : "auto, ";
    align += ')';

    TableArgs args;
    // Eleven is the full count, including "group-depth", which only PDF/UA output gets.
    args.reserve(11);
    args.emplace_back("columns", mrl::fragment_of(std::to_string(columns)));
    args.emplace_back("header", std::move(header));
    args.emplace_back("align", mrl::fragment_of(std::move(align)));
    args.emplace_back("hints", write_width_hints(hints));
    args.emplace_back("stripes", mrl::fragment_of(flag(options.row_stripes)));
    args.emplace_back("numbers", mrl::fragment_of(flag(options.row_numbers)));
    args.emplace_back("key-column", mrl::fragment_of(flag(options.key_column)));
    args.emplace_back("flip",
                      mrl::fragment_of(flag(options.orientation == dorvex_core::page::Orientation::Auto)));
    args.emplace_back("group-label",
                      mrl::literal_fragment(dorvex_core::i18n::t(lang, "pdf.table.column_group")));
    if (options.pdf_ua) args.emplace_back("group-depth", mrl::fragment_of("1"));
    args.emplace_back("chunks", std::move(chunks));
    return args;
}

// The list points into `args`, which must outlive it and must not be changed while it is in use.
std::vector<mrl::Arg> table_arg_list(const TableArgs& args) {
    std::vector<mrl::Arg> list;
    list.reserve(args.size());
    for (const auto& [name, value] : args) list.push_back({name, &value});
    return list;
}

}  // namespace dorvex_emit
