#pragma once
// What text a pattern needs: a set of strings of which every match (with
// what its look-arounds see) contains one. A line that holds none of them
// cannot match, so the pattern need not be searched there.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform_highlight::detail {

// None when nothing is known to be needed (the pattern may match anything,
// or uses what this reading does not follow, such as case-insensitive
// parts).
std::optional<std::vector<std::string>> required_literals(std::string_view pattern);

// Where the character class that opens at `at` ends (just past its closing
// bracket); npos when it is not closed.
std::size_t class_end(std::string_view pattern, std::size_t at) noexcept;

}  // namespace platform_highlight::detail
