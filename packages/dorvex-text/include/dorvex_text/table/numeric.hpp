#pragma once
// Numeric cells and columns: amounts with signs, currencies, separators and
// suffixes, which the templates set right-aligned.
#include <cstddef>
#include <string_view>
#include <vector>

#include "dorvex_text/table.hpp"

namespace dorvex_text::table::numeric {

bool is_numeric(std::string_view cell);
// For each column below `width`: at least one cell that is not a placeholder
// (empty, -, NA, n/a, N/A, en or em dash) and at least 80 % of those numeric.
std::vector<bool> numeric_columns(const Rows& rows, std::size_t width);

}  // namespace dorvex_text::table::numeric
