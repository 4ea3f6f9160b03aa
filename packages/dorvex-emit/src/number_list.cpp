/*
 * Reads decimal numbers one by one from a text that separates them by commas or white space.
 * NumberList::next cuts out a token, hands it to parse_decimal and goes on to the next one if that
 * fails, so "1, x 2" yields 1, then 2, then nothing. The position is kept between calls.
 */
#include "dorvex_emit/number_list.hpp"

#include <charconv>
#include <cmath>

#include "dorvex_core/unicode_text.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit {

// The whole string must be one finite number: "-1.5e3" gives -1500, while "12pt", "." and "1e999"
// give nothing. The sign is taken off by hand because from_chars refuses a leading '+'.
std::optional<double> parse_decimal(std::string_view s) noexcept {
    const bool negative = s.starts_with('-');
    if (negative || s.starts_with('+')) s.remove_prefix(1);
    // from_chars also takes "inf", "nan" and a second sign: only a digit or
    // a point may follow the sign.
    if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

std::optional<double> NumberList::next() noexcept {
    // The length of the separator at `i`, 0 when there is none.
    auto separator = [this](std::size_t i) -> std::size_t {
        const unsigned char b = static_cast<unsigned char>(text_[i]);
        if (b == ',') return 1;
        if (b < 0x80) return dorvex_core::unicode_text::is_white_space(b) ? 1 : 0;
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(text_, i, len);
        return dorvex_core::unicode_text::is_white_space(c) ? len : 0;
    };
    while (pos_ < text_.size()) {
        while (pos_ < text_.size()) {
            const std::size_t n = separator(pos_);
            if (n == 0) break;
            pos_ += n;
        }
        const std::size_t start = pos_;
        // Steps by whole characters, so a byte inside a multi-byte character is not tested as a
        // separator.
        while (pos_ < text_.size() && separator(pos_) == 0) {
            const unsigned char b = static_cast<unsigned char>(text_[pos_]);
            std::size_t len = 1;
            if (b >= 0x80) morla_utils::utf8::decode(text_, pos_, len);
            pos_ += len;
        }
        if (pos_ > start) {
            if (auto v = parse_decimal(text_.substr(start, pos_ - start))) return v;
        }
    }
    return std::nullopt;
}

}  // namespace dorvex_emit
