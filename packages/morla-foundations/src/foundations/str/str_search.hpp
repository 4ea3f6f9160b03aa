#pragma once
// The walk over the matches of a pattern, shared by the pattern methods and
// `replace` (private).
#include <cstddef>
#include <optional>
#include <string_view>

#include "morla_library/foundations/str/str_patterns.hpp"

namespace morla_library::foundations::str::search {

// Non-overlapping matches from left to right. A string pattern never builds
// a regex: the empty one matches at every character boundary, others are
// found with a linear-time substring search.
class MatchIter {
public:
    MatchIter(std::string_view haystack, const StrPattern& pattern) noexcept;

    // Moves to the next match; false when there is none.
    bool next();
    std::size_t start() const noexcept { return start_; }
    std::size_t end() const noexcept { return end_; }
    // The groups of the current match for a regex pattern, else null.
    const RegexMatch* regex_match() const noexcept { return regex_match_ ? &*regex_match_ : nullptr; }
    // The current match's dictionary.
    Dict match_dict() const;

private:
    std::string_view hay_;
    const Str* needle_ = nullptr;
    const Regex* regex_ = nullptr;
    std::size_t pos_ = 0;                  // where the next search begins
    std::optional<std::size_t> last_end_;  // end of the previous match
    bool done_ = false;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::optional<RegexMatch> regex_match_;
};

// The first occurrence of `needle` at or after `from`, in linear time.
std::optional<std::size_t> find_bytes(std::string_view hay, std::string_view needle,
                                      std::size_t from) noexcept;

}  // namespace morla_library::foundations::str::search
