#pragma once
// Line boundaries of plain text without the segmenter: text of ASCII
// letters, digits, spaces and the separators . , : ; - (none right after a
// space) breaks only after a run of spaces, and after a hyphen-minus that
// does not start the text where a letter follows (the line rules keep
// letters, digits and the other separators together and never break before
// a space), so a scan finds exactly the segmenter's boundaries.
#include <cstddef>
#include <string_view>

namespace morla_layout::inline_layout {

// Whether `text` is made only of the characters the scan answers for.
bool is_plain_break_text(std::string_view text) noexcept;
// The first boundary after `pos` in plain text: after a run of spaces
// before the next other character, after a hyphen-minus (not the first
// character) before a letter, or the end.
std::size_t next_plain_break(std::string_view text, std::size_t pos) noexcept;
// The first word boundary after `pos` in plain text, as the word segmenter
// finds it: letters, digits and letters beside digits hold together, so do
// letters around one '.', digits around one '.', ',' or ';', and runs
// of spaces; every other pair of characters has a boundary between them.
std::size_t next_plain_word_break(std::string_view text, std::size_t pos) noexcept;
// The same, with whether the word it ends is of letters alone (the words
// hyphenation takes), found by the one scan.
std::size_t next_plain_word_break(std::string_view text, std::size_t pos, bool& letters) noexcept;

}  // namespace morla_layout::inline_layout
