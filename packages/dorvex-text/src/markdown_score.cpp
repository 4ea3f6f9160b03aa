/*
 * Counts Markdown constructs line by line near the start of a text and judges from the counts
 * whether it is Markdown. Fence lines switch a flag, and lines inside a fence are skipped, so code
 * does not add to the score. Any other line counts as at most one of heading, list item or table
 * delimiter, and is then searched for bold text and links as well. looks_like_markdown weighs the
 * totals.
 */
#include "dorvex_text/markdown_score.hpp"

#include <cstddef>

#include "morla_utils/utf8.hpp"
#include "white_space.hpp"

namespace dorvex_text::markdown_score {
namespace {

constexpr std::size_t kScanLimit = 65536;
constexpr auto npos = std::string_view::npos;

using detail::trim;
using detail::trim_start;

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// One to six hashes, a space and some text: "## Setup" passes, while "#tag" and a bare "# " do
// not.
bool is_heading(std::string_view content) noexcept {
    std::size_t hashes = 0;
    while (hashes < content.size() && content[hashes] == '#') ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= content.size() || content[hashes] != ' ') return false;
    return !trim(content.substr(hashes + 1)).empty();
}

bool is_list_item(std::string_view content) noexcept {
    if (content.empty()) return false;
    std::size_t marker;
    if (content[0] == '-' || content[0] == '*' || content[0] == '+') {
        marker = 1;
    } else {
        std::size_t digits = 0;
        while (digits < content.size() && is_digit(content[digits])) ++digits;
        if (digits < 1 || digits > 9 || digits >= content.size()) return false;
        if (content[digits] != '.' && content[digits] != ')') return false;
        marker = digits + 1;
    }
    // The space is what tells a bullet from emphasis: "**bold**" starts with a star but is no list
    // item. For "12. x" the marker index is 3, just past the period.
    if (marker >= content.size() || content[marker] != ' ') return false;
    return !trim(content.substr(marker + 1)).empty();
}

// Needs at least one bar, so a plain "---" rule fails. "| :--- | --: |" loses its outer bars, then
// its cells shrink to "---" and "--", and both pass.
bool is_delimiter_row(std::string_view content) noexcept {
    std::string_view row = trim(content);
    if (row.find('|') == npos) return false;
    while (!row.empty() && row.front() == '|') row.remove_prefix(1);
    while (!row.empty() && row.back() == '|') row.remove_suffix(1);
    for (;;) {
        const std::size_t bar = row.find('|');
        std::string_view cell = trim(row.substr(0, bar));
        while (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
        while (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
        if (cell.empty() || cell.find_first_not_of('-') != npos) return false;
        if (bar == npos) return true;
        row.remove_prefix(bar + 1);
    }
}

std::uint32_t count_strong(std::string_view content) noexcept {
    std::uint32_t n = 0;
    for (std::size_t open = content.find("**"); open != npos;) {
        // Marks are paired from left to right and a pair is used up even when it does not count:
        // "2 ** 3 ** 4" gives 0 because of the inner spaces.
        const std::size_t close = content.find("**", open + 2);
        if (close == npos) break;
        const std::string_view inner = content.substr(open + 2, close - open - 2);
        n += !inner.empty() && inner.front() != ' ' && inner.back() != ' ';
        open = content.find("**", close + 2);
    }
    return n;
}

// Every "](" needs the first ")" after it and whether a space comes first;
// both positions are remembered until the scan passes them, so a line full
// of "](" costs one pass rather than one search per occurrence.
std::uint32_t count_links(std::string_view content) noexcept {
    std::uint32_t n = 0;
    std::size_t floor = 0;  // the "[" is looked for back to here
    std::size_t close = 0, space = 0;
    bool close_known = false, space_known = false;
    for (std::size_t at = content.find("]("); at != npos; at = content.find("](", at + 1)) {
        // Searching back only to floor keeps the total work linear and stops two links from
        // sharing one bracket.
        const std::size_t rel = content.substr(floor, at - floor).rfind('[');
        const std::size_t open = rel == npos ? npos : floor + rel;
        floor = at + 1;
        if (open == npos || trim(content.substr(open + 1, at - open - 1)).empty()) continue;
        const std::size_t address = at + 2;
        if (!close_known || (close != npos && close < address)) {
            close = content.find(')', address);
            close_known = true;
        }
        if (close == npos) break;  // no ")" further on: no more links
        if (close == address) continue;
        // A remembered npos means no space remains on the line, so it stays valid for later links.
        if (!space_known || (space != npos && space < address)) {
            space = content.find(' ', address);
            space_known = true;
        }
        // In "[a](b) c" the space comes after the closing bracket and the link counts; in "[a](b
        // c)" it comes before, and the link does not.
        n += space == npos || space > close;
    }
    return n;
}

}  // namespace

MarkdownScore markdown_score(std::string_view text) {
    if (text.size() > kScanLimit) {
        // Moves back over continuation bytes so that the cut falls in front of a whole character.
        std::size_t end = kScanLimit;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
    }
    MarkdownScore s;
    bool in_fence = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == npos ? text.size() : end + 1;
        if (end == npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
        start = next;

        const std::string_view content = trim_start(line);
        const std::size_t indent = line.size() - content.size();
        if (indent < 4 && (content.starts_with("```") || content.starts_with("~~~"))) {
            ++s.fences;
            in_fence = !in_fence;
            continue;
        }
        if (in_fence) continue;
        // Headings are refused from an indent of four on, but list items pass at any depth, as
        // nested ones are indented.
        if (indent < 4 && is_heading(content))
            ++s.headings;
        else if (is_list_item(content))
            ++s.list_items;
        else if (is_delimiter_row(content))
            ++s.table_delimiters;
        s.strong += count_strong(content);
        s.links += count_links(content);
    }
    return s;
}

bool looks_like_markdown(std::string_view text) {
    const MarkdownScore s = markdown_score(text);
    // The number of different kinds found, from 0 to 6; a lone fence line is not a kind, since it
    // takes two to make a block.
    const std::uint32_t signals = (s.headings > 0) + (s.list_items > 0) + (s.fences >= 2) +
                                  (s.table_delimiters > 0) + (s.strong > 0) + (s.links > 0);
    const std::uint32_t score = 3u * (s.fences / 2) + 3u * s.table_delimiters + s.strong + s.list_items +
                                2u * s.links + 2u * s.headings;
    // One heading and one list item score 2 + 1 = 3 and fall short; a second item makes 4 and
    // passes.
    if (signals >= 2 && score > 3) return true;
    // A single kind suffices only if it is a fence pair, table or link: one table delimiter scores
    // 3, one link only 2. Headings, lists or bold text alone never pass, however many there are.
    if (s.fences >= 2 || s.table_delimiters > 0 || s.links > 0) return score >= 3;
    return false;
}

}  // namespace dorvex_text::markdown_score
