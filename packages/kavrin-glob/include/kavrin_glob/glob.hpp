#pragma once
// Glob matching over byte strings: `*`, `**` across separators, `?`, classes
// `[a-z]` (negated with `!` or `^`), escapes, negation by leading `!`, and
// brace alternatives `{a,b}` nested up to ten deep. A separator in the text is
// `/` or `\`; a `/` in the pattern matches either.
#include <string_view>

namespace kavrin_glob {

// With `prefix` off: whether the whole text matches the whole pattern. With it
// on, a text that ran out while the pattern still wanted more also counts: the
// answer is whether the text can still be the beginning of a match.
// A match that would take more than about a million steps (stars in nested
// groups over a long text) is answered false rather than left to run.
bool glob_match(std::string_view pattern, std::string_view text, bool prefix);

}  // namespace kavrin_glob
