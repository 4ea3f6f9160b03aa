#pragma once
// The rounding of a text run's position adjustments.
#include <cmath>
#include <cstdint>

namespace platform_pdf::detail {

// std::round, without the library call for the small values adjustments
// take (below 2^22 the whole part and the fraction are exact). Only a
// zero's sign may differ.
inline float round_adjust(float x) {
    if (!(std::fabs(x) < 4194304.0f)) return std::round(x);
    int32_t i = static_cast<int32_t>(x);
    const float f = x - static_cast<float>(i);
    if (f >= 0.5f)
        ++i;
    else if (f <= -0.5f)
        --i;
    return static_cast<float>(i);
}

}  // namespace platform_pdf::detail
