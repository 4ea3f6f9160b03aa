#pragma once
// What text a pattern needs: sets of strings such that every match (with
// what its look-arounds see) contains one string of each set. A line that
// lacks all of one set cannot match, so the pattern need not be searched
// there.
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

}  // namespace platform_highlight::detail
