#pragma once
#include <cstddef>
#include <vector>

#include "dorvex_text/table.hpp"

namespace dorvex_text::table::numeric {

// numeric_columns over the rows from `first_row` on.
std::vector<bool> numeric_columns_from(const Rows& rows, std::size_t first_row, std::size_t width);

}  // namespace dorvex_text::table::numeric
