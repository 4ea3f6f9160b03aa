#pragma once
// HTML tables read into rows of cells and placed on a grid of rows and
// columns with their spans, within limits that keep a hostile table small.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/html/walker.hpp"

namespace dorvex_emit::formats::html {

inline constexpr std::uint64_t TABLE_MAX_SPAN = 1'000;
inline constexpr std::uint64_t TABLE_MAX_COLUMNS = 1'000;
inline constexpr std::uint64_t TABLE_MAX_SLOTS = 200'000;

struct TableRow {
    bool in_body = true;
    std::vector<const HtmlNode*> cells;
};

struct TableParts {
    std::vector<TableRow> rows;
    std::vector<std::uint64_t> row_groups;  // one per row, from 1, never decreasing
    std::optional<std::string> caption;
};

struct PlacedCell {
    std::string text;
    std::uint64_t row = 0;
    std::uint64_t col = 0;
    std::uint64_t colspan = 1;
    std::uint64_t rowspan = 1;
    bool header = false;
};

struct PlacedGrid {
    std::vector<PlacedCell> cells;
    std::uint64_t columns = 0;
};

// Footers are grouped after every other row, wherever the source puts them.
TableParts collect_table(Walker& w, const HtmlNode& table);
std::vector<const HtmlNode*> row_cells(Walker& w, const HtmlNode& tr);
std::string cell_text(Walker& w, const HtmlNode& node);
std::uint64_t span_attr(const HtmlNode& cell, std::string_view name);
// None when the table is too large.
std::optional<PlacedGrid> place_cells(Walker& w, const TableParts& parts);
std::uint64_t header_row_count(const TableParts& parts);

}  // namespace dorvex_emit::formats::html
