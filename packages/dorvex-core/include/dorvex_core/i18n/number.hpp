#pragma once
// Numbers in messages, written with the language's separators ("number.group"
// and "number.decimal" of its own catalogue; "," and "." when absent).
#include <cstdint>
#include <string>

#include "dorvex_core/i18n.hpp"

namespace dorvex_core::i18n::number {

// Decimal digits in groups of three from the right: 1234567 is "1,234,567".
std::string format_integer(Lang lang, std::uint64_t value);

// |x| rounded half-even from its exact value to `decimals` places, trailing
// fraction zeros dropped, grouped like format_integer; "-" only when a
// non-zero digit is written. `decimals` is at most 65,535.
std::string format_decimal(Lang lang, double x, unsigned decimals);

}  // namespace dorvex_core::i18n::number
