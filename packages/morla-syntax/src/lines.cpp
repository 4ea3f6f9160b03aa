/*
 * Converts between byte offsets, lines, columns and UTF-16 offsets of one text. make_index walks
 * the text once and records where each line starts, plus a mark with running character and UTF-16
 * counts about every kMarkStride bytes. The queries jump to the nearest line start or mark and
 * decode only from there. Index and queries must split the text into the same characters, so both
 * count through the same decode, apart from ASCII shortcuts that give equal results. Positions
 * that do not exist give nullopt.
 */
#include "morla_syntax/lines.hpp"

#include <algorithm>
#include <memory>

#include "morla_syntax/lexer.hpp"

namespace morla_syntax {
namespace {

struct Decoded {
    char32_t c;
    std::uint32_t len;  // bytes
};

// One character at `i`. A malformed sequence reads as one byte standing for
// U+FFFD, so that every byte belongs to some character.
Decoded decode(std::string_view s, std::size_t i) noexcept {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    // Checks the end of the text as well as the byte pattern, so a sequence cut off at the end
    // counts as malformed. `at` may only be used once this has returned true for the same index.
    auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto at = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F);
    };
    // C0 and C1 are left out because they could only start overlong forms of ASCII. C3 A9 gives (3
    // << 6) | 0x29 = 0xE9.
    if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) return {(char32_t(b0 & 0x1F) << 6) | at(1), 2};
    if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
        const char32_t c = (char32_t(b0 & 0x0F) << 12) | (at(1) << 6) | at(2);
        // Overlong forms and surrogates fail here and end up as a single replacement byte.
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3};
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
        const char32_t c = (char32_t(b0 & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
        if (c >= 0x10000 && c <= 0x10FFFF) return {c, 4};
    }
    return {0xFFFD, 1};
}

// Characters above U+FFFF take a surrogate pair.
std::uint64_t utf16_len(char32_t c) noexcept { return c > 0xFFFF ? 2 : 1; }

// The end of line `line`: the next line's start, or the end of the text.
std::uint64_t line_end(const Lines& l, std::size_t line) {
    return line + 1 < l.starts().size() ? l.starts()[line + 1].byte : l.text().size();
}

bool is_boundary(const Lines& l, std::uint64_t byte) noexcept {
    if (byte > l.text().size()) return false;
    if (byte == l.text().size() || byte == 0) return true;
    // Walk back to a character start at most three bytes before; the byte is
    // a boundary when decoding from there lands on it.
    const std::string_view s = l.text();
    std::size_t i = byte;
    std::size_t back = 0;
    while (i > 0 && back < 4) {
        --i;
        ++back;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;
    }
    while (i < byte) i += decode(s, i).len;
    // Going past `byte` means it lies inside a character: with a two-byte character at 4, byte 5
    // leaves i at 6.
    return i == byte;
}

// Characters and UTF-16 units before `byte`, a character boundary, counted
// from the nearest mark at or before it.
struct Counted {
    std::uint64_t chars;
    std::uint64_t utf16;
};
Counted count_before(const Lines& l, std::uint64_t byte) {
    // marks[k - 1] belongs to the first character that starts at or after k * kMarkStride. When
    // that character starts after `byte`, `byte` would be inside the one before it, which is why
    // only boundaries may be passed in.
    std::uint64_t k = byte / Lines::kMarkStride;
    Counted at{0, 0};
    std::uint64_t i = 0;
    const auto& marks = l.marks();
    // The mark of block k lies at or before every boundary in that block.
    if (k > marks.size()) k = marks.size();
    // k can exceed the number of marks by one when the text ends right at a multiple of the
    // stride, since marks are made only while characters remain. The count then starts from the
    // mark before, or from zero.
    if (k > 0) {
        const Lines::Mark& m = marks[k - 1];
        at = {m.chars, m.utf16};
        i = m.byte;
    }
    const std::string_view s = l.text();
    while (i < byte) {
        const Decoded d = decode(s, i);
        i += d.len;
        at.chars += 1;
        at.utf16 += utf16_len(d.c);
    }
    return at;
}

}  // namespace

// Relaxed order is enough, as no other thread may still use the object while it is destroyed. If
// no index was ever made, this deletes null.
Lines::~Lines() { delete index_.load(std::memory_order_relaxed); }

const Lines::Index& Lines::make_index() const {
    auto made = std::make_unique<Index>();
    std::vector<LineStart>& starts = made->starts;
    std::vector<Mark>& marks = made->marks;
    starts.reserve(4);
    starts.push_back({0, 0});
    const std::string_view s = text_;
    marks.reserve(s.size() / kMarkStride);
    std::uint64_t utf16 = 0;
    std::uint64_t chars = 0;
    std::uint64_t next_mark = kMarkStride;
    std::size_t i = 0;
    while (i < s.size()) {
        // Runs before each character is counted, so a mark holds the totals before the character
        // at `i`. Exactly one mark per multiple of the stride is what lets count_before find it by
        // division.
        while (i >= next_mark) {
            marks.push_back({i, chars, utf16});
            next_mark += kMarkStride;
        }
        // A run of ASCII that breaks no line, up to the next mark, at once.
        const std::size_t stop = std::min<std::size_t>(s.size(), next_mark);
        std::size_t j = i;
        while (j < stop) {
            const auto a = static_cast<unsigned char>(s[j]);
            if (a >= 0x80 || (a >= 0x0A && a <= 0x0D)) break;
            ++j;
        }
        // Each ASCII character is one byte, one character and one UTF-16 unit, so all three counts
        // grow alike. Going back to the top lets a mark be made before the next character.
        if (j > i) {
            chars += j - i;
            utf16 += j - i;
            i = j;
            continue;
        }
        ++chars;
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c;
        if (b < 0x80) {
            // ASCII: only LF, VT, FF and CR break lines.
            i += 1;
            utf16 += 1;
            if (b < 0x0A || b > 0x0D) continue;
            c = b;
        } else {
            const Decoded d = decode(s, i);
            i += d.len;
            utf16 += utf16_len(d.c);
            if (!lexer::is_newline(d.c)) continue;
            c = d.c;
        }
        // CR LF ends one line, so the start is recorded after the LF. When a mark is due between
        // the two, nothing is recorded for the CR, and the next round records the start after the
        // LF on its own.
        if (c == U'\r' && i < s.size() && s[i] == '\n') {
            if (i >= next_mark) continue;  // the LF starts a marked character: counted there
            i += 1;
            utf16 += 1;
            chars += 1;
        }
        // A break at the very end still starts a line: "a\n" has starts 0 and 2, the second line
        // being empty.
        starts.push_back({i, utf16});
    }
    starts.shrink_to_fit();
    // Threads asking at once may each make one: the first kept is everyone's.
    const Index* expected = nullptr;
    // On success the object owns the index. On failure `expected` holds the winner's pointer, and
    // `made` frees the spare copy on return. The ordering makes sure that a thread seeing the
    // pointer also sees the filled vectors.
    if (index_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
        return *made.release();
    return *expected;
}

namespace lines {

Lines lines_new(std::string text) { return Lines(std::move(text)); }

std::uint64_t lines_len_bytes(const Lines& l) noexcept { return l.text().size(); }

// The last line start already carries the count up to there, so only the last line is decoded.
std::uint64_t lines_len_utf16(const Lines& l) {
    const auto& last = l.starts().back();
    std::uint64_t n = last.utf16;
    const std::string_view s = l.text();
    for (std::size_t i = last.byte; i < s.size();) {
        const Decoded d = decode(s, i);
        i += d.len;
        n += utf16_len(d.c);
    }
    return n;
}

std::uint64_t lines_len_lines(const Lines& l) { return l.starts().size(); }

std::optional<std::uint64_t> lines_byte_to_line(const Lines& l, std::uint64_t byte) {
    if (byte > l.text().size()) return std::nullopt;
    const auto& st = l.starts();
    auto it = std::upper_bound(st.begin(), st.end(), byte,
                               [](std::uint64_t b, const Lines::LineStart& x) { return b < x.byte; });
    return static_cast<std::uint64_t>(it - st.begin()) - 1;
}

std::optional<std::uint64_t> lines_byte_to_utf16(const Lines& l, std::uint64_t byte) {
    if (!is_boundary(l, byte)) return std::nullopt;
    return count_before(l, byte).utf16;
}

std::optional<std::uint64_t> lines_utf16_to_byte(const Lines& l, std::uint64_t utf16) {
    const auto& st = l.starts();
    auto it = std::upper_bound(st.begin(), st.end(), utf16,
                               [](std::uint64_t u, const Lines::LineStart& x) { return u < x.utf16; });
    const auto& start = *(it - 1);
    std::uint64_t n = start.utf16;
    const std::string_view s = l.text();
    std::size_t i = start.byte;
    while (n < utf16) {
        if (i >= s.size()) return std::nullopt;
        const Decoded d = decode(s, i);
        i += d.len;
        n += utf16_len(d.c);
    }
    if (n != utf16) return std::nullopt;  // inside a surrogate pair
    return i;
}

// Columns count characters, not bytes or UTF-16 units, taken as the difference between the totals
// at `byte` and at its line start.
std::optional<std::uint64_t> lines_byte_to_column(const Lines& l, std::uint64_t byte) {
    if (!is_boundary(l, byte)) return std::nullopt;
    const auto line = *lines_byte_to_line(l, byte);
    return count_before(l, byte).chars - count_before(l, l.starts()[line].byte).chars;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> lines_byte_to_line_column(const Lines& l,
                                                                                 std::uint64_t byte) {
    auto col = lines_byte_to_column(l, byte);
    if (!col) return std::nullopt;
    // A column exists only for a byte within the text, so the line lookup has a value here.
    return std::pair{*lines_byte_to_line(l, byte), *col};
}

std::optional<std::uint64_t> lines_line_to_byte(const Lines& l, std::uint64_t line) {
    if (line >= l.starts().size()) return std::nullopt;
    return l.starts()[line].byte;
}

// The range includes the line break, as it runs to the next line's start.
std::optional<span::ByteRange> lines_line_to_range(const Lines& l, std::uint64_t line) {
    if (line >= l.starts().size()) return std::nullopt;
    return span::ByteRange{l.starts()[line].byte, line_end(l, line)};
}

std::optional<std::uint64_t> lines_line_column_to_byte(const Lines& l, std::uint64_t line,
                                                       std::uint64_t column) {
    if (line >= l.starts().size()) return std::nullopt;
    const std::uint64_t end = line_end(l, line);
    const std::string_view s = l.text();
    std::uint64_t i = l.starts()[line].byte;
    // The break's characters count as columns: on the first line of "ab\n", column 3 gives byte 3,
    // the next line's start, and column 4 gives nullopt.
    for (std::uint64_t k = 0; k < column; ++k) {
        if (i >= end) return std::nullopt;
        i += decode(s, i).len;
    }
    return i;
}

}  // namespace lines
}  // namespace morla_syntax
