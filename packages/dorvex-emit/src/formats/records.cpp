// Records as tables. The decision takes one pass over the records, the
// cells another; the column map is probed once per cell, and the column
// limit is tested after every record so that many distinct keys give up
// early.
#include "dorvex_emit/formats/records.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_text/table/numeric.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_emit::formats::records {

using data::DataValue;
using data::Member;

namespace {

// A key twice in one object; small objects are compared pairwise.
bool repeats_a_key(const std::vector<Member>& members, std::unordered_set<std::string_view>& seen) {
    // At most 120 comparisons for 16 keys, with no hashing and without touching `seen`.
    if (members.size() <= 16) {
        for (std::size_t i = 1; i < members.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (members[i].key == members[j].key) return true;
        return false;
    }
    // The caller passes the same set for record after record, so keys of an earlier one must go
    // first.
    seen.clear();
    for (const Member& m : members)
        if (!seen.insert(m.key).second) return true;
    return false;
}

// All cells lie in one flat list, and rows.ends[r] is the index just past row r. The first loop
// gives each cell a column, numbered in the order the keys are first met; the second lays the
// cells out by it. `cell_column` is handed back to the caller, with UINT32_MAX for a cell that has
// no place in the table.
std::optional<DataTable> table_with_columns(const RecordRows& rows, std::vector<std::uint32_t>& cell_column) {
    const std::size_t count = rows.size();
    if (count < kMinRecords || !rows.all_records) return std::nullopt;
    std::unordered_map<std::string_view, std::size_t> column_of;
    std::vector<std::string_view> names;
    std::vector<std::size_t> last_row;  // per column: the row that last had it, plus one
    std::vector<std::size_t> present(count);
    cell_column.assign(rows.cells.size(), 0);
    std::size_t counted = 0, leaves = 0;
    std::size_t begin = 0, previous_begin = 0;
    for (std::size_t r = 0; r < count; ++r) {
        const std::size_t end = rows.ends[r];
        std::size_t distinct = 0;
        // A marked row has the keys of the row before in the same order, so its columns are copied
        // by position with no key compared. `repeats` may be shorter than the rows; the keys are
        // then compared.
        const bool repeat = r > 0 && r < rows.repeats.size() && rows.repeats[r];
        for (std::size_t i = begin; i < end; ++i) {
            const RecordCell& cell = rows.cells[i];
            // Most rows have their keys where the row before had them.
            const std::size_t same = i - begin + previous_begin;
            std::size_t c;
            // A cell that was dropped as a duplicate in the row before has no column to copy, so
            // its key goes to the map below.
            if (repeat && cell_column[same] != UINT32_MAX) {
                // If the row before took cells 0 to 2 and this one takes 3 to 5, cell 4 looks at
                // cell 1. In the branch below, `same < begin` stops a row longer than its
                // predecessor from comparing against its own cells.
                c = cell_column[same];
            } else if (!repeat && r > 0 && same < begin && rows.cells[same].key == cell.key &&
                       cell_column[same] != UINT32_MAX) {
                c = cell_column[same];
            } else {
                // One probe both finds a known key and adds a new one, whose column is the current
                // number of names.
                auto [at, added] = column_of.try_emplace(cell.key, names.size());
                if (added) {
                    names.push_back(cell.key);
                    last_row.push_back(0);
                }
                c = at->second;
            }
            cell_column[i] = static_cast<std::uint32_t>(c);
            // Rows are stored plus one so that 0 can mean "not yet". The first cell of a key wins:
            // in a row with "a" twice the second is marked and counts neither as a cell nor as a
            // leaf.
            if (last_row[c] == r + 1) {
                cell_column[i] = UINT32_MAX;  // a later cell of a column the row has
                continue;
            }
            last_row[c] = r + 1;
            ++distinct;
            ++counted;
            leaves += cell.leaf;
        }
        if (names.size() > kMaxColumns) return std::nullopt;
        present[r] = distinct;
        previous_begin = begin;
        begin = end;
    }
    // At least 80 % of the counted cells must be leaves: 10 cells with 7 leaves are refused, as 8
    // is more than 7. Rows with no cells at all give no table either.
    if (counted == 0 || 0.8 * static_cast<double>(counted) > static_cast<double>(leaves)) return std::nullopt;
    std::vector<std::size_t> sorted = present;
    // The lower middle for an even count, so a table with half its rows sparse is refused. With 5
    // columns and rows that have 3, 5, 4 and 5 of them, the median is 4, which just meets 0.8 * 5.
    const std::size_t mid = (count - 1) / 2;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(mid), sorted.end());
    if (0.8 * static_cast<double>(names.size()) > static_cast<double>(sorted[mid])) return std::nullopt;

    DataTable table;
    const std::size_t width = names.size();
    std::vector<const RecordCell*> slot(width);
    std::size_t bytes = 0;
    for (const RecordCell& cell : rows.cells) bytes += cell.text.size();
    table.rows.reserve_text(bytes);
    begin = 0;
    for (std::size_t r = 0; r < count; ++r) {
        // The slots are reused for each row; left uncleared, a missing key would show the value of
        // the row before.
        std::fill(slot.begin(), slot.end(), nullptr);
        const std::size_t end = rows.ends[r];
        for (std::size_t i = begin; i < end; ++i)
            if (cell_column[i] != UINT32_MAX) slot[cell_column[i]] = &rows.cells[i];
        // Missing keys become empty cells, so every row has `width` cells. The numbering of
        // `looks` in table_of depends on that.
        for (std::size_t c = 0; c < width; ++c)
            table.rows.push_cell(slot[c] ? slot[c]->text : std::string_view{});
        table.rows.end_row();
        begin = end;
    }
    table.numeric = dorvex_text::table::numeric::numeric_columns(table.rows, width);
    table.columns.reserve(width);
    for (std::string_view n : names) table.columns.emplace_back(n);
    return table;
}

// The same keys in the same order: records mostly repeat the one before.
bool same_keys(const std::vector<Member>& a, const std::vector<Member>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key) return false;
    return true;
}

// A first pass decides without formatting any value, a second turns the values into cells. `get`
// must return a reference to a record that stays in place, since `previous` points at it and the
// key sets view its keys.
template <class Get>
std::optional<DataTable> table_of(std::size_t count, Get get, data::TextStore& store) {
    if (count < kMinRecords) return std::nullopt;
    std::unordered_set<std::string_view> keys, seen;
    std::size_t members = 0, leaves = 0;
    const DataValue* previous = nullptr;
    std::vector<std::uint8_t> repeats;
    repeats.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const DataValue& v = get(i);
        if (!v.is_object()) return std::nullopt;
        const bool repeat = previous && same_keys(v.children, previous->children);
        repeats.push_back(repeat);
        // A repeating record needs no check, as its keys passed with the record before, and they
        // are in `keys` already. Here a duplicate key refuses the whole table, where
        // table_with_columns would keep the first cell.
        if (!repeat && repeats_a_key(v.children, seen)) return std::nullopt;
        for (const Member& m : v.children) {
            if (!repeat) keys.insert(m.key);
            ++members;
            leaves += m.value.is_leaf();
        }
        if (keys.size() > kMaxColumns) return std::nullopt;
        previous = &v;
    }
    // The 80 % leaf rule again, in whole numbers and before any text is made: 4 leaves among 5
    // members give 20 on both sides and pass.
    if (members == 0 || 5 * leaves < 4 * members) return std::nullopt;

    RecordRows rows;
    rows.repeats = std::move(repeats);
    rows.cells.reserve(members);
    rows.ends.reserve(count);
    std::vector<Look> looks;
    looks.reserve(members);
    for (std::size_t i = 0; i < count; ++i) {
        for (const Member& m : get(i).children) {
            if (!m.value.is_leaf()) {
                // A nested value is shown as its JSON. Text made here goes into the caller's
                // store, so that the cell can refer to it after this step.
                store.push_back(data::compact_json(m.value));
                rows.cells.push_back({m.key, store.back(), false});
                looks.push_back(Look::Plain);
                continue;
            }
            data::Display d = data::scalar_display(m.value);
            // `looks` gets one entry per cell, in step with rows.cells; the loop that fills
            // table->looks uses the same index for both.
            looks.push_back(d.look);
            if (d.owns) {
                store.push_back(std::move(d.owned));
                rows.cells.push_back({m.key, store.back(), true});
            } else {
                rows.cells.push_back({m.key, d.borrowed, true});
            }
        }
        rows.end_row();
    }
    std::vector<std::uint32_t> cell_columns;
    std::optional<DataTable> table = table_with_columns(rows, cell_columns);
    if (!table) return table;
    // No key repeats within a record, so each cell is its member's.
    const std::size_t width = table->columns.size();
    // Row by row, so row 2, column 1 of a table 3 wide is at 7. Cells of missing keys keep Plain.
    table->looks.assign(count * width, Look::Plain);
    std::size_t begin = 0;
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t i = begin; i < rows.ends[r]; ++i)
            if (cell_columns[i] != UINT32_MAX) table->looks[r * width + cell_columns[i]] = looks[i];
        begin = rows.ends[r];
    }
    return table;
}

}  // namespace

std::optional<DataTable> records_table(std::span<const Member> values, data::TextStore& store) {
    // Only the values of the members become records; their own keys don't enter the table.
    return table_of(
        values.size(), [&](std::size_t i) -> const DataValue& { return values[i].value; }, store);
}

std::optional<DataTable> records_table(std::span<const DataValue> values, data::TextStore& store) {
    return table_of(
        values.size(), [&](std::size_t i) -> const DataValue& { return values[i]; }, store);
}

// For rows the caller has built. The looks aren't filled in on this path.
std::optional<DataTable> build_table(const RecordRows& rows) {
    std::vector<std::uint32_t> cell_columns;
    return table_with_columns(rows, cell_columns);
}

mrl::Fragment write_kinded_cell(Look look, std::string_view text) {
    if (look == Look::Plain) return mrl::literal_fragment(text);
    // Content, not a (t:, s:) dictionary: a table whose cells are all
    // strings or content is set with no template call per cell.
    static constexpr std::string_view kNames[] = {"lit", "empty", "url"};
    mrl::Fragment out;
    out.text += "dvx-value-look(";
    mrl::append_str_literal(out.text, text);
    out.text += ", \"";
    // Plain has returned already, so the other looks must have the values 1 to 3 in the order of
    // kNames; a new one needs a name here.
    out.text += kNames[static_cast<std::size_t>(look) - 1];
    out.text += "\")";
    return out;
}

}  // namespace dorvex_emit::formats::records
