#pragma once
// The reader of format-description patterns (literal text and bracketed
// components with "name:value" modifiers), the formatter, and a strict
// matcher of texts against numeric patterns (for TOML date-times).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morla_utils/result.hpp"

namespace morla_library::foundations::datetime_format {

enum class Component : std::uint8_t {
    Year,
    Month,
    Day,
    Ordinal,
    WeekNumber,
    Weekday,
    Hour,
    Period,
    Minute,
    Second,
    Subsecond,
};

enum class Padding : std::uint8_t { Zero, Space, None };

// Component-specific forms; one enumeration keeps Item small.
enum class Repr : std::uint8_t {
    Default,
    // year
    LastTwo,
    // month, weekday
    Long,
    Short,
    // week_number, weekday
    Sunday,
    Monday,
    // hour
    Twelve,
};

struct Item {
    bool is_literal = false;
    std::string literal;
    Component component = Component::Year;
    Padding padding = Padding::Zero;
    Repr repr = Repr::Default;
    bool iso_week_base = false;   // year base:iso_week
    bool sign_mandatory = false;  // year sign:mandatory
    bool one_indexed = true;      // weekday
    bool lower_case = false;      // period case:lower
    std::uint8_t digits = 0;      // subsecond; 0 = one or more
};

using Items = std::vector<Item>;

morla_utils::Result<Items, std::string> parse_pattern(std::string_view pattern);

// The parts a formatter may need; has_date / has_time say which exist.
struct Parts {
    bool has_date = false;
    bool has_time = false;
    std::int32_t year = 0;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint16_t ordinal = 1;
    std::uint8_t weekday = 1;  // Monday 1 .. Sunday 7
    std::int32_t iso_year = 0;
    std::uint8_t iso_week = 1;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint32_t nanosecond = 0;
};

morla_utils::Result<std::string, std::string> format(const Items& items, const Parts& parts);

// The numeric fields read by `match`; each set when its component occurs.
struct Matched {
    std::optional<std::int32_t> year;
    std::optional<std::uint32_t> month, day, hour, minute, second;
};

// Matches the whole text against items made only of literals and the
// zero-padded components year (optional sign, four digits), month, day,
// hour, minute and second (two digits each).
std::optional<Matched> match(const Items& items, std::string_view text);

}  // namespace morla_library::foundations::datetime_format
