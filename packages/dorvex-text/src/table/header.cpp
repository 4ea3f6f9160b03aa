#include <algorithm>
#include <unordered_set>

#include "dorvex_text/table.hpp"
#include "dorvex_text/table/numeric.hpp"
#include "table/numeric_internal.hpp"
#include "white_space.hpp"

namespace dorvex_text::table {

namespace {

// Steps that need no counts: at least two rows, and a first row of names that
// are neither blank nor repeated.
bool could_be_header(const Rows& rows) {
    using detail::trim;
    if (rows.size() < 2 || rows.cells(0) == 0) return false;
    const std::size_t width = rows.cells(0);
    std::unordered_set<std::string_view> seen;
    seen.reserve(width);
    for (std::size_t c = 0; c < width; ++c) {
        const std::string_view name = trim(rows.cell(0, c));
        if (name.empty() || !seen.insert(name).second) return false;
    }
    return true;
}

// The steps on the counts of the rows below the first.
bool header_by_columns(const Rows& rows, const numeric::ColumnCounts& below_first) {
    using detail::trim;
    const std::size_t width = rows.cells(0);
    bool any_numeric = false;
    for (std::size_t c = 0; c < width; ++c) {
        if (!below_first.is_numeric_column(c)) continue;
        any_numeric = true;
        if (!numeric::is_numeric(rows.cell(0, c))) return true;
    }
    if (any_numeric) return false;
    // Without numbers to tell them apart: names that never come again below.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::size_t n = std::min(rows.cells(r), width);
        for (std::size_t c = 0; c < n; ++c)
            if (trim(rows.cell(r, c)) == trim(rows.cell(0, c))) return false;
    }
    return true;
}

}  // namespace

bool guess_header(const Rows& rows) {
    if (!could_be_header(rows)) return false;
    numeric::ColumnCounts below(rows.cells(0));
    below.add(rows, 1, rows.size());
    return header_by_columns(rows, below);
}

bool guess_header_with(const Rows& rows, const numeric::ColumnCounts& below_first) {
    return could_be_header(rows) && header_by_columns(rows, below_first);
}

}  // namespace dorvex_text::table
