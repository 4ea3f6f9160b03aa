#pragma once
// Where a match may start. A pattern whose every match takes at least one
// character begins each match with a byte of a set; a search skips the
// places whose byte is not in it, which the regex engine cannot do itself
// for patterns that open with look-arounds or anchors among alternatives
// ("(?:\\s++|(?<=\\W)|^)(?<!\\w)(?:if|do)").
#include <bitset>
#include <optional>
#include <string_view>

namespace platform_highlight::detail {

// The bytes a match may begin with: any of `bytes`, or one of `after_gap`
// where no word character (ASCII letter, digit, underscore) stands before.
struct MatchStarts {
    std::bitset<256> bytes;
    std::bitset<256> after_gap;
    // Whether a match may start at `at`, before the end of `text`.
    bool may_start(std::string_view text, std::size_t at) const noexcept;
};

// Where matches of `pattern` may start; none when a match may be empty,
// when every byte may begin one, or when the pattern uses what this reading
// does not follow (options, \K, conditions, absence). Look-arounds are taken
// as if they always held, but for "(?<!\w)", "(?<=\W)", \b and ^, so that
// no place where a match starts is left out.
std::optional<MatchStarts> match_starts(std::string_view pattern);

}  // namespace platform_highlight::detail
