#pragma once
// Source fragments: emitted Morla text with the marks of the formulas in it.
// Every join moves the appended fragment's marks along with its text.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvex_emit::mrl {

// A byte range [start, end).
struct Range {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// One typeset formula: its TeX, the source that shows it as source instead,
// where its call lies in the owning fragment's text (from its '#' to just
// past its ')'), and its range in the document's plain text (while a
// Markdown emission runs, both ends hold the formula's ordinal number).
struct Mark {
    std::string tex;
    std::string fallback;
    Range span;
    Range plain;
    friend bool operator==(const Mark&, const Mark&) = default;
};

struct Fragment {
    std::string text;
    std::vector<Mark> marks;
};

// Appends `source` to `dest`: its text, then copies of its marks with their
// spans moved by the length `dest.text` had before.
void append_fragment(Fragment& dest, const Fragment& source);
// The same, moving the marks out of `source`.
void append_fragment_owned(Fragment& dest, Fragment&& source);
// The same onto a text and a mark list held apart.
void append_fragment_parts(std::string& text, std::vector<Mark>& marks, Fragment&& source);

// Ends the text with a blank line: nothing on an empty text or one that
// already ends in two line feeds; else one or two line feeds.
void end_block(Fragment& fragment);

// Ends the current line of a plain text (passing over formula closers
// U+FDD2 at its end), then moves the pending text in, each moved piece
// ended the same way.
void end_plain_line(std::string& plain, std::string& pending);

}  // namespace dorvex_emit::mrl
