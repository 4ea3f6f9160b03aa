/*
 * Turns whole numbers and doubles into text with a language's group and decimal separators. Both
 * formatters first get plain digits from `std::to_chars`, then copy them out in groups of three.
 * The separators are looked up in the process catalogues on each call.
 */
#include "dorvex_core/i18n/number.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "i18n/catalogue.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_core::i18n::number {

namespace {

std::string_view separator(Lang lang, std::string_view key, std::string_view fallback) {
    return detail::process_catalogues().text(lang, key).value_or(fallback);
}

// Appends the digits with the group separator before every digit whose
// count to the end is a multiple of three (the first digit excepted).
void append_grouped(std::string& out, std::string_view digits, std::string_view group) {
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // For `1234567` the remaining count is 6 at k = 1 and 3 at k = 4, which gives `1,234,567`.
        if (k > 0 && (digits.size() - k) % 3 == 0) out.append(group);
        out.push_back(digits[k]);
    }
}

}  // namespace

std::string format_integer(Lang lang, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion can't run out of room.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    std::string out;
    const std::string_view digits(buf, static_cast<std::size_t>(end - buf));
    const std::string_view group = separator(lang, "number.group", ",");
    out.reserve(digits.size() + digits.size() / 3 * group.size());
    append_grouped(out, digits, group);
    return out;
}

std::string format_decimal(Lang lang, double x, unsigned decimals) {
    if (decimals > 65535) morla_utils::panic("format_decimal takes at most 65,535 decimals");
    // The largest double has 309 integer digits.
    std::string buf(std::numeric_limits<double>::max_exponent10 + 8 + decimals, '\0');
    // The sign is taken off here so that only digits reach the grouping, and is put back below.
    // Rounding works on the exact value of the double: 2.675 with two decimals gives 2.67, as the
    // stored number is slightly smaller.
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x),
                                         std::chars_format::fixed, static_cast<int>(decimals));
    if (ec != std::errc()) morla_utils::panic("format_decimal's buffer holds every fixed form");
    const std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
    const std::size_t dot = text.find('.');
    const std::string_view integer = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    // Decided on the rounded digits, not on `x`: -0.001 with two decimals becomes `0.00`, and then
    // `0` rather than `-0`.
    const bool nonzero = integer.find_first_of("123456789") != std::string_view::npos ||
                         fraction.find_first_of("123456789") != std::string_view::npos;
    std::string out;
    if (std::signbit(x) && nonzero) out.push_back('-');
    append_grouped(out, integer, separator(lang, "number.group", ","));
    // Trailing zeros are gone by now, so 1234.5 with two decimals ends in `.5`, and 3.0 gets no
    // decimal separator at all.
    if (!fraction.empty()) {
        out.append(separator(lang, "number.decimal", "."));
        out.append(fraction);
    }
    return out;
}

}  // namespace dorvex_core::i18n::number
