#pragma once
// Lists of objects that share their keys, as tables: one row per object,
// one column per key, a look per cell. A list becomes a table only when
// nearly all its values are leaves and nearly every record has nearly every
// column; otherwise the views show the records one by one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/mrl/fragment.hpp"
#include "dorvex_text/table.hpp"

namespace dorvex_emit::formats::records {

using data::Look;

inline constexpr std::size_t kMinRecords = 2;
inline constexpr std::size_t kMaxColumns = 200;

struct RecordCell {
    std::string_view key;
    std::string_view text;  // the shown text
    bool leaf = true;       // a scalar or an empty container
};

// The cells of every row, one after another; row r is
// cells[ends[r - 1] .. ends[r]).
struct RecordRows {
    std::vector<RecordCell> cells;
    std::vector<std::size_t> ends;
    bool all_records = true;  // false when some row is not a record
    // Per row, when known: 1 when its keys are the row before's, in order.
    std::vector<std::uint8_t> repeats;
    void end_row() { ends.push_back(cells.size()); }
    std::size_t size() const { return ends.size(); }
};

struct DataTable {
    std::vector<std::string> columns;  // the keys in order of first appearance
    dorvex_text::table::Rows rows;     // one text per column; empty where a key is missing
    std::vector<bool> numeric;         // per column
    std::vector<Look> looks;           // per row and column, row by row
    std::size_t width() const { return columns.size(); }
    Look look(std::size_t row, std::size_t column) const {
        const std::size_t i = row * columns.size() + column;
        return column < columns.size() && i < looks.size() ? looks[i] : Look::Plain;
    }
};

// The table of the values, or none when they don't look like records. The
// texts that had to be made (one-line JSON of nested cells, changed texts)
// go to `store`.
std::optional<DataTable> records_table(std::span<const data::Member> values, data::TextStore& store);
std::optional<DataTable> records_table(std::span<const data::DataValue> values, data::TextStore& store);
// The table of the rows, without looks; none when they are no table.
std::optional<DataTable> build_table(const RecordRows& rows);

// A cell's value: a plain cell as its string literal, any other as its
// content, dvx-value-look("text", "lit" | "empty" | "url").
mrl::Fragment write_kinded_cell(Look look, std::string_view text);

// The cell writer over a table's looks; Plain past them.
struct KindedCell {
    const DataTable* table;
    mrl::Fragment operator()(std::size_t row, std::size_t column, std::string_view text) const {
        return write_kinded_cell(table->look(row, column), text);
    }
};
inline KindedCell kinded_cell(const DataTable& table) { return KindedCell{&table}; }

}  // namespace dorvex_emit::formats::records
