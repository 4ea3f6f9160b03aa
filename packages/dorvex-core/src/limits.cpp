/*
 * Estimates how many pages a text or a listing will fill, from its length and the page options
 * alone. The page area inside the margins is divided by character and line sizes that scale with
 * the body size, and the count is divided by what fits, rounding up. Results are at least 1, and
 * apart from `text_pages_unrounded` they are rounded to two significant digits. Extreme sizes are
 * clamped instead of overflowing.
 */
#include "dorvex_core/limits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dorvex_core::limits {
namespace {

constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();

struct Usable {
    double w;
    double h;
};

// The sides are sorted first, so the orientation alone decides which one is the width. Wide
// margins can make the result zero or negative; `count_at_least_one` turns that into 1.
Usable usable_area(const options::ConvertOptions& o) {
    const page::Dimensions d = page::dimensions(o.page_size);
    // fmin and fmax let a side that is not a number yield to the other.
    const double shorter = std::fmin(d.w, d.h), longer = std::fmax(d.w, d.h);
    const bool landscape = o.orientation == page::Orientation::Landscape;
    const double w = landscape ? longer : shorter, h = landscape ? shorter : longer;
    const page::Sides m = o.margins.sides();
    return {w - m.left - m.right, h - m.top - m.bottom};
}

// floor(x), at least 1; a result that is not a number counts as 1.
std::uint64_t count_at_least_one(double x) {
    const double f = std::floor(x);
    // Written as a negation so that NaN, which fails every comparison, also ends up here.
    if (!(f >= 1)) return 1;
    // The literal rounds to 2^64. Converting a double that large to 64 bits is undefined, so it is
    // caught before the cast.
    if (f >= 18446744073709551615.0) return U64_MAX;
    return static_cast<std::uint64_t>(f);
}

// Adding `d - 1` before dividing could overflow; this form can't. `d` must not be zero, which the
// callers ensure by passing counts of at least 1.
std::uint64_t ceil_div(std::uint64_t n, std::uint64_t d) { return n / d + (n % d != 0); }

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? U64_MAX : r;
}

// Two significant digits, halves up, from 100 on.
std::uint64_t round_estimate(std::uint64_t pages) {
    if (pages < 100) return pages;
    // For 1234 the step becomes 100 and `down` is 1200; the remainder 34 is below 50, so 1200 is
    // returned. 1250 gives 1300.
    std::uint64_t step = 1;
    while (pages / step >= 100) step *= 10;
    const std::uint64_t down = pages / step * step;
    if (pages - down < step / 2) return down;
    // Near the top of the range, rounding up would wrap around to a small number.
    return down > U64_MAX - step ? U64_MAX : down + step;
}

std::uint64_t line_pages(std::uint64_t lines, const options::ConvertOptions& o, double line_height) {
    const std::uint64_t per_page = count_at_least_one(usable_area(o).h / (o.body_size_pt * line_height));
    return round_estimate(std::max<std::uint64_t>(1, ceil_div(lines, per_page)));
}

}  // namespace

// With a usable area of 500 by 700 and a body size of 10, proportional text gets 500 / 5 = 100
// characters per line and 700 / 13.6, so 51 lines: 5100 per page. 5101 characters therefore make 2
// pages.
std::uint64_t text_pages_unrounded(std::uint64_t chars, const options::ConvertOptions& o, bool monospace) {
    const Usable u = usable_area(o);
    const double char_width = monospace ? 0.54 : 0.5;
    const double line_height = monospace ? 1.1 * 1.08 : 1.36;
    const std::uint64_t per_line = count_at_least_one(u.w / (o.body_size_pt * char_width));
    const std::uint64_t lines = count_at_least_one(u.h / (o.body_size_pt * line_height));
    return std::max<std::uint64_t>(1, ceil_div(chars, saturating_mul(per_line, lines)));
}

std::uint64_t estimate_text_pages(std::uint64_t chars, const options::ConvertOptions& o, bool monospace) {
    return round_estimate(text_pages_unrounded(chars, o, monospace));
}

std::uint64_t estimate_line_pages(std::uint64_t lines, const options::ConvertOptions& o) {
    return line_pages(lines, o, 1.6);
}

std::uint64_t estimate_line_pages_tall(std::uint64_t lines, const options::ConvertOptions& o) {
    return line_pages(lines, o, 1.9);
}

}  // namespace dorvex_core::limits
