// Raw text between backticks: one inner `Raw` node whose children tell the
// delimiters, the language tag, the kept text and the trimmed indentation
// apart; blocks (three or more backticks) are dedented.
#include <algorithm>
#include <limits>
#include <string>

#include "lexer_internal.hpp"

namespace morla_syntax::lexer {

using morla_utils::CompactStr;
using node::node_error;
using node::node_hint;
using node::node_hint_at;
using node::node_inner;
using node::node_leaf;
using node::node_warn;
using node::node_warn_at;

namespace {

// An empty string also gives true, so raw() treats an empty line as blank.
bool all_white(std::string_view s) noexcept {
    for (std::size_t i = 0, len; i < s.size(); i += len) {
        if (!uni::white_space(uni::decode(s, i, len))) return false;
    }
    return true;
}

// Leading White_Space characters, counted in characters.
std::size_t leading_white(std::string_view s) noexcept {
    // Counts characters rather than bytes, because the dedent is the same number for lines that
    // indent with characters of different byte lengths. A line that is all white space gives its
    // full length.
    std::size_t n = 0;
    for (std::size_t i = 0, len; i < s.size(); i += len, ++n) {
        if (!uni::white_space(uni::decode(s, i, len))) break;
    }
    return n;
}

// Bytes taken by the first `chars` characters of `s` (fewer when shorter).
std::size_t bytes_of_chars(std::string_view s, std::size_t chars) noexcept {
    std::size_t i = 0, len;
    for (; i < s.size() && chars > 0; --chars) {
        uni::decode(s, i, len);
        i += len;
    }
    return i;
}

// Steps back by whole characters, so a multi-byte space is either removed entirely or kept.
std::string_view trim_end_white(std::string_view s) noexcept {
    std::size_t end = s.size();
    while (end > 0) {
        std::size_t start = uni::prev_boundary(s, end);
        std::size_t len;
        if (!uni::white_space(uni::decode(s, start, len))) break;
        end = start;
    }
    return s.substr(0, end);
}

}  // namespace

// Expects the backtick at `start` to be consumed already, with cursor_ just past it. On success
// the children cover every byte from `start` to cursor_ in order, with no gap or overlap, so each
// branch below must give dropped bytes to a RawTrimmed leaf instead of losing them.
std::pair<SyntaxKind, SyntaxNode> Lexer::raw(std::size_t start) {
    std::size_t backticks = 1;
    while (eat_if('`')) ++backticks;
    auto leaf = [&](SyntaxKind kind, std::size_t from, std::size_t to) {
        return node_leaf(kind, CompactStr(text_.substr(from, to - from)));
    };

    // Two backticks are an opening and a closing delimiter with nothing between them, so no
    // closing run is searched for.
    if (backticks == 2) {
        std::vector<SyntaxNode> children;
        children.push_back(leaf(SyntaxKind::RawDelim, start, start + 1));
        children.push_back(leaf(SyntaxKind::RawDelim, start + 1, start + 2));
        return {SyntaxKind::Raw, node_inner(SyntaxKind::Raw, std::move(children))};
    }

    // The closing run: the first `backticks` backticks in a row.
    std::size_t found = 0;
    // Any other byte sets the count back to zero: after three opening backticks, "``x```" counts
    // 1, 2, 0, 1, 2, 3 and stops. Going byte by byte is enough, since no byte of a multi-byte
    // UTF-8 character equals a backtick. In a longer run the scan stops as soon as the count is
    // reached and leaves the rest to be lexed next.
    while (!done() && found < backticks) {
        found = text_[cursor_++] == '`' ? found + 1 : 0;
    }
    // The scan has reached the end of the text, so the error node takes everything from the
    // opening backticks on.
    if (found < backticks) {
        return {SyntaxKind::Error,
                node_error(CompactStr("unclosed raw text"), CompactStr(text_.substr(start)))};
    }

    // The inner text cannot be empty: the opening run took all adjacent backticks, so some other
    // character stands before the closing run.
    const std::size_t inner_start = start + backticks;
    const std::size_t inner_end = cursor_ - backticks;
    std::vector<SyntaxNode> children;
    children.push_back(leaf(SyntaxKind::RawDelim, start, inner_start));

    if (backticks == 1) {
        std::size_t pos = inner_start;
        std::size_t i = inner_start;
        while (i < inner_end) {
            std::size_t len;
            char32_t c = uni::decode(text_, i, len);
            if (is_newline(c)) {
                // CR LF is one line break, so it becomes one RawTrimmed leaf, not two with an
                // empty Text between them.
                if (c == '\r' && i + 1 < inner_end && text_[i + 1] == '\n') len = 2;
                // Text is pushed even when empty, so that Text and RawTrimmed alternate: "a\n\nb"
                // gives a, break, empty, break, b.
                children.push_back(leaf(SyntaxKind::Text, pos, i));
                children.push_back(leaf(SyntaxKind::RawTrimmed, i, i + len));
                pos = i + len;
            }
            i += len;
        }
        children.push_back(leaf(SyntaxKind::Text, pos, inner_end));
        children.push_back(leaf(SyntaxKind::RawDelim, inner_end, cursor_));
        return {SyntaxKind::Raw, node_inner(SyntaxKind::Raw, std::move(children))};
    }

    // Blocks.
    std::string_view inner = text_.substr(inner_start, inner_end - inner_start);
    // first_word counts the bytes up to the first white space or backtick, tag_len those of the
    // identifier at the start. With `c++ x`, if is_id_continue refuses `+`, first_word is 3 and
    // tag_len is 1, so run_on is true and `++` stays in the text.
    std::size_t first_word = 0;
    for (std::size_t len; first_word < inner.size(); first_word += len) {
        char32_t c = uni::decode(inner, first_word, len);
        if (c == '`' || uni::white_space(c)) break;
    }
    std::size_t tag_len = 0;
    if (!inner.empty()) {
        std::size_t len;
        if (is_id_start(uni::decode(inner, 0, len))) {
            tag_len = len;
            while (tag_len < inner.size()) {
                char32_t c = uni::decode(inner, tag_len, len);
                if (!is_id_continue(c)) break;
                tag_len += len;
            }
        }
    }
    const bool run_on = first_word > tag_len;
    if (tag_len > 0) children.push_back(leaf(SyntaxKind::RawLang, inner_start, inner_start + tag_len));

    // The lines are views into text_, which is what lets offset_of subtract pointers. front() and
    // back() are called unchecked below, so split_newlines has to give at least one line even for
    // empty input, as when the tag fills the whole block.
    std::vector<std::string_view> lines = split_newlines(inner.substr(tag_len));
    auto offset_of = [&](std::string_view line) {
        return static_cast<std::size_t>(line.data() - text_.data());
    };

    // The first line follows the delimiter or tag and has no indentation to compare. Blank lines
    // in between are ignored, but the last line counts even when blank, so the closing backticks
    // can limit the dedent: lines indented by 4 and 6 with the closing run at 2 give 2.
    std::size_t dedent = std::numeric_limits<std::size_t>::max();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!all_white(lines[i])) dedent = std::min(dedent, leading_white(lines[i]));
    }
    dedent = std::min(dedent, leading_white(lines.back()));

    // Text that ends in a backtick needs a space to keep it apart from the closing run, and that
    // one space is not part of the text. The line only gets shorter here; the space itself goes
    // into the final trimmed piece.
    if (trim_end_white(inner).ends_with('`') && lines.back().ends_with(' ')) {
        lines.back().remove_suffix(1);
    }

    // Everything before `pos` already has a leaf, and each new leaf starts there.
    std::size_t pos = inner_start + tag_len;
    std::size_t first = 0;
    // A blank first line is passed over; it joins the next trimmed piece.
    bool skip_first = all_white(lines.front());
    if (skip_first) first = 1;
    // The last line is dropped when blank. The test against `first` keeps a block of one blank
    // line from being counted out twice; the loop then does not run and the whole content becomes
    // one trimmed piece.
    std::size_t last = lines.size();
    if (last > first && all_white(lines[last - 1])) --last;

    for (std::size_t i = first; i < last; ++i) {
        std::string_view line = lines[i];
        std::size_t line_start = offset_of(line);
        std::size_t line_end = line_start + line.size();
        if (i == 0) {
            // Only one space after the delimiter or tag is dropped; further ones are text.
            if (line.starts_with(' ')) {
                children.push_back(leaf(SyntaxKind::RawTrimmed, pos, pos + 1));
                ++pos;
            }
            children.push_back(leaf(SyntaxKind::Text, pos, line_end));
        } else {
            // The newline and the indentation go together.
            std::size_t cut = line_start + bytes_of_chars(line, dedent);
            // A blank line shorter than the dedent is cut at its own end, which leaves an empty
            // Text.
            children.push_back(leaf(SyntaxKind::RawTrimmed, pos, cut));
            children.push_back(leaf(SyntaxKind::Text, cut, line_end));
        }
        pos = line_end;
    }
    // Holds what the loop left over: the last line break with a blank last line, or the space
    // dropped before the closing run.
    if (pos < inner_end) children.push_back(leaf(SyntaxKind::RawTrimmed, pos, inner_end));
    children.push_back(leaf(SyntaxKind::RawDelim, inner_end, cursor_));
    SyntaxNode node = node_inner(SyntaxKind::Raw, std::move(children));

    // Offsets within the node; the node saturates them to 32 bits.
    const std::uint64_t b = backticks;
    const std::uint64_t tag_end = backticks + tag_len;
    const std::uint64_t word_end = backticks + first_word;
    std::string tag(inner.substr(0, tag_len));
    // The tag reaches the closing run, as in "```rust```", so there is no text at all.
    if (!run_on && tag_len > 0 && tag_len == inner.size()) {
        node_warn(node, CompactStr("empty raw text"));
        node_hint(node, CompactStr("Morla is treating `" + tag + "` as the language tag"));
        node_hint_at(node, b, tag_end,
                     CompactStr("to treat this as text, add a space after the initial backticks"));
    } else if (run_on && tag_len == 0) {
        node_warn_at(node, b, word_end, CompactStr("no whitespace before raw text"));
        node_hint(node,
                  CompactStr("in the next version of Morla, this text will be treated as the language tag "
                             "for this element"));
        node_hint(node, CompactStr("to avoid this, add a space after the initial backticks"));
    } else if (run_on) {
        // For "```c++ x```" with the tag `c`, the warning covers bytes 3 to 6 of the node and the
        // hints on the tag cover 3 to 4.
        node_warn_at(node, b, word_end, CompactStr("no whitespace between language tag and raw text"));
        node_hint(node, CompactStr("currently, Morla is treating `" + tag + "` as the language tag"));
        node_hint(node,
                  CompactStr("in the next version of Morla, this will change and we will treat all text "
                             "until the first whitespace as the language tag"));
        node_hint_at(
            node, b, tag_end,
            CompactStr("if the current behavior is correct, please add a space after `" + tag + "`"));
        node_hint_at(node, b, tag_end,
                     CompactStr("otherwise, add a space or newline after the initial backticks"));
    }
    return {SyntaxKind::Raw, std::move(node)};
}

}  // namespace morla_syntax::lexer
