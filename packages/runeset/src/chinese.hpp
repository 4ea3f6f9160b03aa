#pragma once
// Chinese numerals, written with the platform's rule-based number spelling.
#include <cstdint>
#include <string>

namespace runeset::detail {

// `upper`: financial digits; `traditional`: traditional characters.
std::string chinese_numeral(std::uint64_t n, bool upper, bool traditional);

}  // namespace runeset::detail
