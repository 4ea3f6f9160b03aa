// Tables as table elements with header, body and footer row groups.
#include "morla_library/model/table.hpp"

#include <span>

#include "common.hpp"
#include "morla_library/layout/grid/cell_grid.hpp"

namespace morla_html::rules {

namespace lib = morla_library;
namespace lg = lib::layout::grid;
using lib::model::table::TableCell;

namespace {

using Row = std::span<const lg::GridEntry>;

// The next cell of a row (merged positions passed over), or nothing.
std::optional<Content> table_cell_elem(Row& row, PicoStr cell_tag, const StyleChain& styles) {
    while (!row.empty() && std::holds_alternative<lg::Merged>(row.front())) row = row.subspan(1);
    // Reached when the row is used up or only merged positions were left. A row fully covered by
    // cells from above therefore becomes a tr without cells.
    if (row.empty()) return std::nullopt;
    const Content body = std::get<lg::Cell>(row.front()).body;
    // The row is a reference to the caller's view, so this step moves the caller on to the next
    // position.
    row = row.subspan(1);
    const auto* cell = body.to_packed<TableCell>();
    // Content that is not a table cell goes into the row as it is, without a td or th around it.
    if (!cell) return body;
    HtmlElem e = elem_of(cell_tag, body);
    e.attrs.emplace();
    // A span of 1 is the HTML default and is left out. A cell over two columns gets colspan 2, and
    // the merged position beside it is passed over on the next call.
    const std::int64_t colspan = fnd::element::get_resolved<&TableCell::colspan>(*cell, styles);
    if (colspan != 1) with_attr(e, attr::colspan, decimal(static_cast<std::uint64_t>(colspan)));
    const std::int64_t rowspan = fnd::element::get_resolved<&TableCell::rowspan>(*cell, styles);
    if (rowspan != 1) with_attr(e, attr::rowspan, decimal(static_cast<std::uint64_t>(rowspan)));
    return finish_element(std::move(e), body.span());
}

Content table_row_elem(Row row, PicoStr cell_tag, const StyleChain& styles, morla_syntax::Span span) {
    // The row was passed by value, so using it up here leaves the caller's list of rows intact.
    morla_utils::CowVec<Content> cells;
    while (std::optional<Content> c = table_cell_elem(row, cell_tag, styles)) cells.push_back(std::move(*c));
    return finish_element(elem_of(tag::tr, fnd::content::content_sequence(std::move(cells))), span);
}

}  // namespace

SourceResult<Content> table_rule(const Content& elem, engine::Engine&, const StyleChain& styles) {
    const auto& table = elem.as<lib::model::table::TableElem>();
    // The cell grid must have been worked out before the table is shown; nothing here can build
    // it.
    if (!table.grid) morla_utils::panic("a shown table has no cell grid");
    const lg::CellGrid& grid = *table.grid;
    const morla_syntax::Span span = elem.span();
    // The minimum of 1 keeps the division below defined and the loop moving when the grid has no
    // columns.
    const std::size_t c = std::max<std::size_t>(grid.content_cols(), 1);
    std::vector<Row> rows;
    rows.reserve(grid.entries.size() / c + 1);
    // The last row may be short: seven entries in three columns give rows of 3, 3 and 1.
    for (std::size_t i = 0; i < grid.entries.size(); i += c)
        rows.push_back(Row(grid.entries).subspan(i, std::min(c, grid.entries.size() - i)));
    // With gutters, grid row numbers also count the gaps, while the row list holds content rows
    // only. Starts round down and ends round up, so the grid range 0 to 3 (row, gap, row) becomes
    // content rows 0 to 2.
    const auto start_of = [&](std::size_t y) { return grid.has_gutter ? y / 2 : y; };
    const auto end_of = [&](std::size_t y) { return grid.has_gutter ? (y + 1) / 2 : y; };
    const auto group = [&](std::span<const Row> part, PicoStr row_tag, PicoStr cell_tag) {
        morla_utils::CowVec<Content> out;
        out.reserve(part.size());
        for (const Row& r : part) out.push_back(table_row_elem(r, cell_tag, styles, span));
        return finish_element(elem_of(row_tag, fnd::content::content_sequence(std::move(out))), span);
    };
    std::optional<Content> footer;
    if (grid.footer) {
        // The start is rounded up here. A footer starting on gap 3 maps to row 2, where rounding
        // down would give 1 and pull in a body row.
        const std::size_t f = std::min(end_of(grid.footer->inner.start), rows.size());
        footer = group(std::span<const Row>(rows).subspan(f), tag::tfoot, tag::td);
        // Cutting the footer off first keeps its rows out of the header and body steps below.
        rows.resize(f);
    }
    std::size_t k = 0;
    std::size_t expected = 0;
    // Counts the headers that follow each other without a gap from row 0. Without gutters, ranges
    // 0 to 1, 1 to 3 and 5 to 6 give two headers and a thead of three rows; the third stays in the
    // body.
    while (k < grid.headers.size() && start_of(grid.headers[k].inner.start) == expected) {
        expected = end_of(grid.headers[k].inner.end);
        ++k;
    }
    std::optional<Content> header;
    std::size_t offset = 0;
    if (k > 0) {
        offset = std::min(expected, rows.size());
        header = group(std::span<const Row>(rows).first(offset), tag::thead, tag::th);
    }
    morla_utils::CowVec<Content> body_rows;
    body_rows.reserve(rows.size() - offset);
    // Later headers stay in the body in their place, but their cells use th. They are matched in
    // order, moving to the next once the last row of the current one has passed.
    std::size_t h = k;
    for (std::size_t i = offset; i < rows.size(); ++i) {
        bool in_header = false;
        if (h < grid.headers.size()) {
            const std::size_t hs = start_of(grid.headers[h].inner.start);
            const std::size_t he = end_of(grid.headers[h].inner.end);
            if (hs <= i && i < he) {
                in_header = true;
                if (i + 1 == he) ++h;
            }
        }
        body_rows.push_back(table_row_elem(rows[i], in_header ? tag::th : tag::td, styles, span));
    }
    Content body = fnd::content::content_sequence(std::move(body_rows));
    // With neither header nor footer, the rows go directly into the table without a tbody.
    if (header || footer) body = finish_element(elem_of(tag::tbody, std::move(body)), span);
    morla_utils::CowVec<Content> parts;
    // The footer was built first, but the parts are put together in reading order: head, body,
    // foot.
    if (header) parts.push_back(std::move(*header));
    parts.push_back(std::move(body));
    if (footer) parts.push_back(std::move(*footer));
    return in_block(
        finish_element(elem_of(tag::table, fnd::content::content_sequence(std::move(parts))), span));
}

}  // namespace morla_html::rules
