#pragma once
// What the header guess and the sniffer share of the numeric columns: the
// per-column counts, gathered in one walk over the cells as read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dorvex_text/table.hpp"

namespace dorvex_text::table::numeric {

struct ColumnCounts {
    std::vector<std::uint64_t> left;     // cells that are not placeholders
    std::vector<std::uint64_t> numeric;  // of those, the numeric ones

    explicit ColumnCounts(std::size_t width) : left(width, 0), numeric(width, 0) {}
    std::size_t width() const noexcept { return left.size(); }
    // Counts the cells of rows [from, to) below the width.
    void add(const Rows& rows, std::size_t from, std::size_t to);
    // Column `c` is numeric: a cell left, and at least 80 % of them numeric.
    bool is_numeric_column(std::size_t c) const noexcept {
        return left[c] > 0 && 5 * numeric[c] >= 4 * left[c];
    }
    std::vector<bool> flags() const;
};

}  // namespace dorvex_text::table::numeric

namespace dorvex_text::table {

// guess_header with the counts of the rows after the first (at least as wide
// as the first row).
bool guess_header_with(const Rows& rows, const numeric::ColumnCounts& below_first);

}  // namespace dorvex_text::table
