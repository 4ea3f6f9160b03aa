#pragma once
// Groups whose branches are plain words ("(?:static|struct|switch)") cost
// the regex engine one try per branch at every place. Folded into a tree of
// shared beginnings ("(?:s(?:t(?:atic|ruct)|witch))") they cost a try per
// letter, and match exactly as before: words that begin with different
// letters cannot both match at one place, and words that can (one begins
// the other) keep their order.
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform_highlight::detail {

// `pattern` with its groups of plain words folded; none when there is
// nothing to fold or the pattern uses what this reading does not follow
// (case-insensitive or extended parts).
std::optional<std::string> fold_word_alternations(std::string_view pattern);

// The text a pattern of plain characters only ("\\{", "->") stands for;
// none for any other pattern.
std::optional<std::string> plain_text(std::string_view pattern);

// A pattern that is one character class ("[^,\\s]"), as far as ASCII goes:
// the ASCII characters it matches, and what it does with the others, which
// Unicode classes such as \\s decide one by one.
struct CharClass {
    enum class Beyond : std::uint8_t { Never, Always, Maybe };
    std::bitset<128> ascii;
    Beyond beyond = Beyond::Never;
};
std::optional<CharClass> single_class(std::string_view pattern);

// The ASCII members of a named set of characters ("alpha", "upper", "word"),
// by the name a class ("[:alpha:]") or a property ("\\p{Alpha}") gives it,
// in either case; none for names not followed here.
std::optional<std::bitset<128>> named_set(std::string_view name);

}  // namespace platform_highlight::detail
