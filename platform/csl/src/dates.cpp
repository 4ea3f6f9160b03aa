/*
 * Turns date and month text into Date values and month numbers, returning nullopt for anything
 * malformed instead of a partial result. parse_iso trims the text, cuts a range at its first slash
 * and hands each side to parse_one, which reads year, month and day from left to right and may
 * stop after any of them. The conversion helpers do no checking of their own, so digits and the
 * length tests have to come before them. parse_month is separate and takes either a number or an
 * English name.
 */
#include "dates.hpp"

#include <array>
#include <cctype>

namespace platform_csl::dates {
namespace {

// False for empty text too, which is how "2004-" and "2004-05-" are refused.
bool digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Expects digits only and has no overflow check; callers limit the text to four digits or fewer.
int to_int(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// The month must already be 1 to 12, as it indexes the table. 2000 and 2004 give February 29 days,
// 1900 gives 28.
int days_in_month(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return 29;
    return kDays[std::size_t(month - 1)];
}

struct One {
    DateParts parts;
    std::uint8_t season = 0;
    bool circa = false;
};

std::optional<One> parse_one(std::string_view s) {
    One one;
    // Marks are stripped from the end first, since the length and digit checks below would refuse
    // them. One after the year in "2004~-06" is not at the end and makes the text invalid.
    while (!s.empty() && (s.back() == '~' || s.back() == '?' || s.back() == '%')) {
        one.circa = true;
        s.remove_suffix(1);
    }
    bool negative = false;
    // The sign goes before the search for a dash, or "-0044-03" would be split at its first
    // character. It gives year -44, month 3.
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    const std::size_t dash = s.find('-');
    const std::string_view year = s.substr(0, dash);
    // Four digits, as ISO 8601 writes them; fewer are allowed for plain years.
    if (!digits(year) || year.size() > 4) return std::nullopt;
    one.parts.year = to_int(year) * (negative ? -1 : 1);
    if (dash == std::string_view::npos) return one;
    s.remove_prefix(dash + 1);
    const std::size_t dash2 = s.find('-');
    const std::string_view month = s.substr(0, dash2);
    if (!digits(month) || month.size() != 2) return std::nullopt;
    const int m = to_int(month);
    // Seasons 21 to 24 become 1 to 4 and take no day: "2004-21" is season 1, while "2004-21-05"
    // falls through to the month range check and fails.
    if (m >= 21 && m <= 24 && dash2 == std::string_view::npos) {
        one.season = std::uint8_t(m - 20);
        return one;
    }
    if (m < 1 || m > 12) return std::nullopt;
    one.parts.month = std::uint8_t(m);
    if (dash2 == std::string_view::npos) return one;
    const std::string_view day = s.substr(dash2 + 1);
    if (!digits(day) || day.size() != 2) return std::nullopt;
    const int d = to_int(day);
    if (d < 1 || d > days_in_month(one.parts.year, m)) return std::nullopt;
    one.parts.day = std::uint8_t(d);
    return one;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<Date> parse_iso(std::string_view text) {
    text = trim(text);
    const std::size_t slash = text.find('/');
    Date date;
    if (slash == std::string_view::npos) {
        auto one = parse_one(text);
        if (!one) return std::nullopt;
        date.start = one->parts;
        date.season = one->season;
        date.circa = one->circa;
        return date;
    }
    std::string_view from = trim(text.substr(0, slash));
    // Only the first slash splits, so in "2004/2005/2006" the second part still holds a slash and
    // parse_one refuses it.
    std::string_view to = trim(text.substr(slash + 1));
    if (from.empty() || from == "..") return std::nullopt;  // a range needs its start
    auto a = parse_one(from);
    if (!a) return std::nullopt;
    date.start = a->parts;
    date.season = a->season;
    date.circa = a->circa;
    if (to.empty() || to == "..") return date;  // open end
    auto b = parse_one(to);
    if (!b) return std::nullopt;
    date.end = b->parts;
    // One mark on either side makes the whole range circa.
    date.circa = date.circa || b->circa;
    return date;
}

std::optional<int> parse_month(std::string_view text) {
    text = trim(text);
    // Three or more digits go on to the name search, where they match nothing.
    if (digits(text) && text.size() <= 2) {
        const int m = to_int(text);
        if (m >= 1 && m <= 12) return m;
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 12> kNames = {
        "january", "february", "march",     "april",   "may",      "june",
        "july",    "august",   "september", "october", "november", "december"};
    std::string lower;
    for (char c : text) {
        if (c == '.') continue;
        lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    // Two letters could be ambiguous, as "ma" begins both march and may; three tell all twelve
    // months apart.
    if (lower.size() < 3) return std::nullopt;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // A full name or its first three letters ("sept" too).
        if (kNames[i] == lower ||
            (lower.size() <= kNames[i].size() && kNames[i].substr(0, lower.size()) == lower))
            return int(i + 1);
    }
    return std::nullopt;
}

}  // namespace platform_csl::dates
