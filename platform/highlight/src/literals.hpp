#pragma once
// What text a pattern needs: sets of strings such that every match (with
// what its look-arounds see) contains one string of each set. A line that
// lacks all of one set cannot match, so the pattern need not be searched
// there.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform_highlight::detail {

// No sets when nothing is known to be needed (the pattern may match
// anything, or uses what this reading does not follow, such as
// case-insensitive parts).
std::vector<std::vector<std::string>> required_literals(std::string_view pattern);

// Where the character class that opens at `at` ends (just past its closing
// bracket); npos when it is not closed.
std::size_t class_end(std::string_view pattern, std::size_t at) noexcept;

// Where the argument of an escape ends ("\\x{41}", "\\xE9", "\\u00e9",
// "\\p{Alpha}", "\\o{17}"), given `kind` (the escape's letter) and the
// place just past it; npos when the argument is not one the regex engine
// reads that way, so that a reader gives up rather than misread.
std::size_t escape_argument_end(std::string_view pattern, std::size_t at, char kind) noexcept;

// A quantifier at `at` ("?", "*", "+", "{n}", "{n,}", "{n,m}", "{,m}",
// then a lazy or possessive mark): where it ends (`at` when there is none),
// whether its atom may be absent, whether it may repeat, and how often it
// stands (`max` is kUnbounded without a bound; counts past 1000 read as
// 1000). An interval takes no possessive mark: "{n,m}+" is a repeat of it,
// and "{n}?" makes it optional.
struct Quantifier {
    static constexpr std::size_t kUnbounded = SIZE_MAX;
    std::size_t end;
    bool optional;
    bool repeats;
    std::size_t min = 1;
    std::size_t max = 1;
};
Quantifier read_quantifier(std::string_view pattern, std::size_t at) noexcept;

// Where the comment "(?#...)" that opens at `at` ends (just past it); npos
// when it is not closed. A backslash escapes the next character in it.
std::size_t comment_end(std::string_view pattern, std::size_t at) noexcept;

}  // namespace platform_highlight::detail
