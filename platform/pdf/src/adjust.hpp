#pragma once
// The rounding of a text run's position adjustments.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Adjustments are written in tenths: below this many (|k| / 10 < 10^5)
// the tenths spelt from the integer are what put_real writes for the float
// k / 10.0f (they part only past 131,072), without its general path.
inline constexpr float kTenthsLimit = 1.0e6f;

// The bytes put_tenths may write at `p`: its text and room past it.
inline constexpr std::size_t kTenthsRoom = 12;

// What put_real(p, k / 10.0f) writes, for a whole `k` with |k| <
// kTenthsLimit.
inline char* put_tenths(char* p, float k) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const int32_t v = static_cast<int32_t>(k);
    const uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
    uint32_t whole = a / 10;
    const uint32_t tenth = a - whole * 10;
    // Written back from `end`, then 12 bytes copied whole (at most 9 are
    // the text): the room past the text is the caller's, as with put_real.
    char buf[24];
    char* const end = buf + 12;
    char* q = end;
    if (tenth) {
        *--q = static_cast<char>('0' + tenth);
        *--q = '.';
    }
    while (whole >= 100) {
        const uint32_t rest = whole / 100;
        q -= 2;
        std::memcpy(q, kPairs + 2 * (whole - rest * 100), 2);
        whole = rest;
    }
    if (whole >= 10) {
        q -= 2;
        std::memcpy(q, kPairs + 2 * whole, 2);
    } else {
        *--q = static_cast<char>('0' + whole);
    }
    if (v < 0) *--q = '-';
    std::memcpy(p, q, kTenthsRoom);
    return p + (end - q);
}

}  // namespace platform_pdf::detail
