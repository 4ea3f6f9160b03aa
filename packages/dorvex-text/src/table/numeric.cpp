#include "dorvex_text/table/numeric.hpp"

#include <algorithm>
#include <cstdint>

#include "table/numeric_internal.hpp"
#include "white_space.hpp"

namespace dorvex_text::table::numeric {

namespace {

using detail::trim;
using detail::trim_end;
using detail::trim_start;

// The character at the start or the end of `s` (s not empty), with its length.
char32_t first_char(std::string_view s, std::size_t& len) noexcept {
    return morla_utils::utf8::decode(s, 0, len);
}
char32_t last_char(std::string_view s, std::size_t& len) noexcept {
    const std::size_t from = morla_utils::utf8::prev_boundary(s, s.size());
    const char32_t c = morla_utils::utf8::decode(s, from, len);
    if (from + len != s.size()) {  // malformed: take the last byte alone
        len = 1;
        return 0xFFFD;
    }
    return c;
}

bool is_sign(char32_t c) noexcept { return c == '+' || c == '-' || c == 0xB1 || c == 0x2212; }

bool is_currency(char32_t c) noexcept {
    switch (c) {
        case '$':
        case 0xA2:
        case 0xA3:
        case 0xA5:
        case 0x20A9:
        case 0x20AC:
        case 0x20B9:
        case 0x20BA:
        case 0x20BD:
        case 0x20BF:
            return true;
        default:
            return false;
    }
}

bool is_separator(char32_t c) noexcept {
    return c == ' ' || c == '\'' || c == ',' || c == '.' || c == 0xA0 || c == 0x202F;
}

// Drops one leading sign and the white space after it.
std::string_view drop_sign(std::string_view s) noexcept {
    if (s.empty()) return s;
    std::size_t len = 1;
    if (!is_sign(first_char(s, len))) return s;
    return trim_start(s.substr(len));
}

// Drops one suffix: %, per mille, bn, B, K, M, k, x or the multiplication sign.
std::string_view drop_suffix(std::string_view s) noexcept {
    if (s.ends_with("bn")) return s.substr(0, s.size() - 2);
    std::size_t len = 1;
    const char32_t c = last_char(s, len);
    switch (c) {
        case '%':
        case 0x2030:
        case 'B':
        case 'K':
        case 'M':
        case 'k':
        case 'x':
        case 0xD7:
            return s.substr(0, s.size() - len);
        default:
            return s;
    }
}

// Digits and separators, a separator never first nor after another (a
// period before any digit excepted, unless it is last); ends in a digit.
bool digits_and_separators(std::string_view s) noexcept {
    bool seen_digit = false;
    bool after_separator = true;  // at the start
    char32_t last = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        const unsigned char b = static_cast<unsigned char>(s[i]);
        const char32_t c = b < 0x80 ? b : morla_utils::utf8::decode(s, i, len);
        if (c >= '0' && c <= '9') {
            seen_digit = true;
            after_separator = false;
        } else if (is_separator(c)) {
            const bool leading_period = c == '.' && !seen_digit && i + len < s.size();
            if (after_separator && !leading_period) return false;
            after_separator = true;
        } else {
            return false;
        }
        last = c;
        i += len;
    }
    return last >= '0' && last <= '9';
}

bool is_placeholder(std::string_view s) noexcept {
    return s.empty() || s == "-" || s == "NA" || s == "n/a" || s == "N/A" || s == "\xE2\x80\x93" ||
           s == "\xE2\x80\x94";
}

}  // namespace

bool is_numeric(std::string_view cell) {
    std::string_view s = trim(cell);
    if (s.empty()) return false;
    // Plain digits, the common case, need none of the steps below; nor do
    // words: a letter first stays first unless it is a currency's prefix.
    {
        bool plain = true;
        for (const char c : s) plain &= c >= '0' && c <= '9';
        if (plain) return true;
        const char c = s.front();
        if (c >= 'a' && c <= 'z') return false;
        if (c >= 'A' && c <= 'Z') {
            std::size_t caps = 1;
            while (caps < s.size() && s[caps] >= 'A' && s[caps] <= 'Z') ++caps;
            std::size_t len = 1;
            if (caps > 3 || caps == s.size() || !is_currency(morla_utils::utf8::decode(s, caps, len)))
                return false;
        }
    }
    // Accounting brackets.
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        s = trim(s.substr(1, s.size() - 2));
        if (s.empty()) return false;
    }
    s = drop_sign(s);
    // A currency prefix with up to three capital letters before it (US$, R$).
    {
        std::size_t caps = 0;
        while (caps < s.size() && s[caps] >= 'A' && s[caps] <= 'Z') ++caps;
        if (caps <= 3 && caps < s.size()) {
            std::size_t len = 1;
            if (is_currency(morla_utils::utf8::decode(s, caps, len))) {
                s = drop_sign(trim_start(s.substr(caps + len)));
            }
        }
    }
    if (s.empty()) return false;
    s = trim_end(drop_suffix(s));
    if (s.empty()) return false;
    {
        std::size_t len = 1;
        if (is_currency(last_char(s, len))) {
            s = trim_end(s.substr(0, s.size() - len));
            if (s.empty()) return false;
        }
    }
    return digits_and_separators(s);
}

std::vector<bool> numeric_columns(const Rows& rows, std::size_t width) {
    ColumnCounts counts(width);
    counts.add(rows, 0, rows.size());
    return counts.flags();
}

void ColumnCounts::add(const Rows& rows, std::size_t from, std::size_t to) {
    // A column's counts grow only from the rows long enough to reach it.
    const std::size_t width = this->width();
    for (std::size_t r = from; r < to; ++r) {
        const std::size_t n = std::min(rows.cells(r), width);
        for (std::size_t c = 0; c < n; ++c) {
            const std::string_view cell = trim(rows.cell(r, c));
            if (is_placeholder(cell)) continue;
            ++left[c];
            numeric[c] += is_numeric(cell);
        }
    }
}

std::vector<bool> ColumnCounts::flags() const {
    std::vector<bool> out(width());
    for (std::size_t c = 0; c < width(); ++c) out[c] = is_numeric_column(c);
    return out;
}

}  // namespace dorvex_text::table::numeric
