#pragma once
// CSV and TSV text into rows of cells, with what the table writer needs to
// know: the delimiter, whether the first row is a header, the width, the
// numeric columns and whether quotes had to be ignored.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/options.hpp"
#include "morla_utils/csv.hpp"

namespace dorvex_text::table {

class Rows;

// One row of a `Rows`; a cell past the row's end reads as empty.
class RowView {
public:
    RowView(const Rows& rows, std::size_t index) noexcept : rows_(&rows), index_(index) {}
    // The cells as read.
    std::size_t size() const noexcept;
    std::string_view operator[](std::size_t column) const noexcept;

private:
    const Rows* rows_;
    std::size_t index_;
};

// Rows of cells kept as they were read, all cells' texts in one buffer. Rows
// are never padded: a table as wide as its widest row is read through
// `cell`, which answers an empty cell past a row's end, so a long first row
// over many short ones costs its cells, not width × rows. A row holds less
// than 4 GiB of text.
class Rows {
public:
    Rows() { rows_.push_back({0, 0}); }

    std::size_t size() const noexcept { return rows_.size() - 1 - first_; }
    bool empty() const noexcept { return size() == 0; }
    // The number of cells row `r` was read with.
    std::size_t cells(std::size_t r) const noexcept {
        return static_cast<std::size_t>(rows_[r + first_ + 1].cell - rows_[r + first_].cell);
    }
    std::string_view cell(std::size_t r, std::size_t column) const noexcept {
        const RowStart& row = rows_[r + first_];
        if (column >= cells(r)) return {};
        const std::size_t i = static_cast<std::size_t>(row.cell) + column;
        const std::uint32_t from = column == 0 ? 0 : ends_[i - 1];
        return std::string_view(store_.text)
            .substr(static_cast<std::size_t>(row.text) + from, ends_[i] - from);
    }
    RowView row(std::size_t r) const noexcept { return RowView(*this, r); }
    // The largest number of cells in a row (0 without rows).
    std::size_t width() const noexcept;

    // Building: cells of the current row, then its end.
    void push_cell(std::string_view text);
    void end_row() { rows_.push_back({store_.text.size(), ends_.size()}); }
    // Room for this many bytes of cell text.
    void reserve_text(std::size_t bytes) { store_.text.reserve(bytes); }
    // Reads the reader's next record as a row; false at the end of its data.
    // A record that is not valid UTF-8 (when `check_utf8`), or of 4 GiB or
    // more, is not kept, and `*kept` is false.
    bool read_row(morla_utils::csv::Reader& reader, bool check_utf8, bool* kept);
    // Drops the first row (the header, once it is taken out).
    void drop_first() noexcept { ++first_; }

private:
    struct RowStart {
        std::uint64_t text;  // where the row's text starts
        std::uint64_t cell;  // its first cell in `ends_`
    };

    // Every cell's text; the reader appends to it, and its ends are those of
    // the record being read.
    morla_utils::csv::Fields store_;
    std::vector<std::uint32_t> ends_;  // each cell's end, from its row's start
    std::vector<RowStart> rows_;       // one per row, and where the next would start
    std::size_t first_ = 0;
};

inline std::size_t RowView::size() const noexcept { return rows_->cells(index_); }
inline std::string_view RowView::operator[](std::size_t column) const noexcept {
    return rows_->cell(index_, column);
}

struct SniffedTable {
    Rows rows;                                       // without the header row; `width` wide on access
    std::vector<bool> numeric;                       // one per column
    std::optional<std::vector<std::string>> header;  // the cells as read; empty past them
    std::size_t width = 0;                           // the largest number of cells in any record read
    char delimiter = ',';
    bool quotes_ignored = false;  // quotes did not pair up and were read as ordinary characters
};

// `extension` is the file name's text after its last point (empty without one).
SniffedTable sniff_table(std::string_view text, std::string_view extension,
                         dorvex_core::options::CsvDelimiter delimiter,
                         dorvex_core::options::TableHeader header);
std::uint64_t count_records(std::string_view text, std::string_view extension);

struct SepHint {
    std::string_view data;
    std::optional<char> delimiter;
};
// A first line "sep=X" names the delimiter; the data is what follows it.
SepHint sep_hint(std::string_view text);
char guess_delimiter(std::string_view data, std::string_view extension);
bool quotes_consistent(std::string_view data, char delimiter);
morla_utils::csv::Reader csv_reader(std::string_view data, char delimiter, bool quoting);
bool guess_header(const Rows& rows);

}  // namespace dorvex_text::table
