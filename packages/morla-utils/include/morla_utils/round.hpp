#pragma once
// Decimal rounding of floats and integers to a number of digits, half away
// from zero. Negative digit counts round to tens, hundreds and so on.
#include <cstdint>
#include <optional>

namespace morla_utils::round {

// x rounded to `digits` places after the point. Non-finite values, and
// values too large or digit counts too fine for a float to show a
// difference, come back unchanged.
double round_to_digits(double x, int16_t digits) noexcept;

// n rounded to `digits` places (only negative counts change it); none when
// the rounded value does not fit.
std::optional<int64_t> round_int_to_digits(int64_t n, int16_t digits) noexcept;

}  // namespace morla_utils::round
