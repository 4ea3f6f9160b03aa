#pragma once
// Width hints of table columns: per column the three widest distinct words
// a column can't be narrower than, for the theme's table fitting.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit {

enum class CellLook : std::uint8_t { Plain = 0, Bold = 1, Mono = 2 };

struct WidthHint {
    std::string text;
    CellLook look = CellLook::Plain;
    friend bool operator==(const WidthHint&, const WidthHint&) = default;
};

using HintLists = std::vector<std::vector<WidthHint>>;

// Adds the words of one cell (split at white space and at a '-' not
// followed by a digit; words of more than 29 characters and words of
// scripts that break inside words left out) to column `column`'s list,
// which keeps its three widest. Nothing when the column is beyond the lists.
void collect_width_hints(HintLists& hints, std::size_t column, std::string_view text, CellLook look);

// The `hints` argument: per column an array of (literal, look) pairs.
mrl::Fragment write_width_hints(const HintLists& hints);

}  // namespace dorvex_emit
