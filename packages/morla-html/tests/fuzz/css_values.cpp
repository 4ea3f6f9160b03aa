// CSS text of any relative length and colour: never a crash, never an
// exponent, never empty.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "morla_html/css/encode.hpp"

namespace {

// Moves data and size forward, so successive calls read successive bytes. With fewer than eight
// left, the other bytes of v stay zero, and an empty input gives 0.
double take(const uint8_t*& data, size_t& size) {
    double v = 0;
    const size_t n = size < sizeof v ? size : sizeof v;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}

// Not empty, and no number written with an exponent ("1e+21").
void check(const morla_utils::CompactStr& text) {
    const std::string_view t = text.view();
    if (t.empty()) std::abort();
    // The bounds leave out the first and last characters so that both neighbours exist. A unit
    // passes: in 2em the e follows a digit but an m comes after it.
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        const bool digit_before = t[i - 1] >= '0' && t[i - 1] <= '9';
        const char after = t[i + 1];
        if (digit_before && t[i] == 'e' && (after == '+' || after == '-' || (after >= '0' && after <= '9')))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace layout = morla_library::layout;
    namespace col = morla_library::visualize;
    // The declarators are evaluated from left to right, so ratio, em and raw take the input in
    // that order.
    const double ratio = take(data, size), em = take(data, size), raw = take(data, size);
    morla_utils::CompactStr length;
    // Only the length test leaves out NaN; colour channels may hold it.
    if (!std::isnan(ratio) && !std::isnan(em) && !std::isnan(raw)) {
        morla_html::css::write_rel_length(
            length, layout::Rel{layout::Ratio(ratio), layout::Length{layout::Abs::raw(raw), layout::Em(em)}});
        check(length);
    }
    // The byte is read but not consumed, so it also belongs to the first channel. The remainder
    // keeps the cast to the enum in range.
    const std::uint8_t space = size > 0 ? data[0] % col::kColorSpaceCount : 0;
    float c[4];
    for (float& x : c) x = static_cast<float>(take(data, size));
    morla_utils::CompactStr color;
    morla_html::css::write_color(
        color, col::Color::in_space(static_cast<col::ColorSpace>(space), {c[0], c[1], c[2], c[3]}));
    check(color);
    return 0;
}
