#include "morla_utils/round.hpp"

#include <cmath>
#include <limits>

namespace morla_utils::round {

double round_to_digits(double x, int16_t digits) noexcept {
    if (!std::isfinite(x)) return x;
    if (digits >= 0) {
        // Past 14 digits, or from 2^53 on, a float holds no further decimals.
        if (digits > 14 || std::fabs(x) >= 9007199254740992.0) return x;
        double f = std::pow(10.0, digits);
        return std::round(x * f) / f;
    }
    if (digits < -308) return std::copysign(0.0, x);
    double h = std::pow(10.0, -static_cast<int>(digits));
    return std::round(x / h) * h;
}

std::optional<int64_t> round_int_to_digits(int64_t n, int16_t digits) noexcept {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    if (digits >= 0) return n;
    int k = -static_cast<int>(digits);
    // b = 10^(k-1): the unit of the digit that decides the rounding.
    int64_t b = 1;
    for (int i = 1; i < k; ++i) {
        if (b > kMax / 10) return 0;
        b *= 10;
    }
    int64_t q = n / b;
    if (q == 0) return 0;
    int64_t r = q % 10;  // carries the sign of q
    int64_t rounded;
    if (r >= -4 && r <= 4) {
        rounded = q - r;
    } else if (q > 0) {
        int64_t up = 10 - r;
        if (q > kMax - up) return std::nullopt;
        rounded = q + up;
    } else {
        int64_t down = 10 + r;  // 10 - |r|
        if (q < kMin + down) return std::nullopt;
        rounded = q - down;
    }
    if (b != 1 && (rounded > kMax / b || rounded < kMin / b)) return std::nullopt;
    return rounded * b;
}

}  // namespace morla_utils::round
