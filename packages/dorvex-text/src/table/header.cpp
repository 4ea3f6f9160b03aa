#include <algorithm>
#include <unordered_set>

#include "dorvex_text/table.hpp"
#include "dorvex_text/table/numeric.hpp"
#include "table/numeric_internal.hpp"
#include "white_space.hpp"

namespace dorvex_text::table {

bool guess_header(const Rows& rows) {
    using detail::trim;
    if (rows.size() < 2 || rows.cells(0) == 0) return false;
    const std::size_t width = rows.cells(0);
    {
        // Names are neither blank nor repeated.
        std::unordered_set<std::string_view> seen;
        seen.reserve(width);
        for (std::size_t c = 0; c < width; ++c) {
            const std::string_view name = trim(rows.cell(0, c));
            if (name.empty() || !seen.insert(name).second) return false;
        }
    }
    const std::vector<bool> numeric = numeric::numeric_columns_from(rows, 1, width);
    bool any_numeric = false;
    for (std::size_t c = 0; c < width; ++c) {
        if (!numeric[c]) continue;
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

}  // namespace dorvex_text::table
