#pragma once
// Lines: a text with the byte and UTF-16 offsets at which each line starts.
// Newlines are U+000A to U+000D, U+0085, U+2028 and U+2029, with CR LF as
// one break. Columns count characters (code points) from the line start.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"

namespace morla_syntax {

class Lines final : public morla_utils::RefCounted {
public:
    struct LineStart {
        std::uint64_t byte;
        std::uint64_t utf16;
        friend bool operator==(const LineStart&, const LineStart&) = default;
    };

    // The first character starting at or after a multiple of `kMarkStride`
    // bytes, with the characters and UTF-16 units before it: positions far
    // into a long line are counted from the nearest mark, not from the line
    // start.
    struct Mark {
        std::uint64_t byte;
        std::uint64_t chars;
        std::uint64_t utf16;
    };
    static constexpr std::uint64_t kMarkStride = 1024;

    // The index is made when first asked for: a compile that places no
    // diagnostic never needs it.
    explicit Lines(std::string text) noexcept : text_(std::move(text)) {}
    Lines(Lines&& o) noexcept : text_(std::move(o.text_)), index_(o.index_.exchange(nullptr)) {}
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    ~Lines();

    const std::string& text() const noexcept { return text_; }
    // One entry per line; the first is always (0, 0).
    const std::vector<LineStart>& starts() const { return index().starts; }
    // Entry k - 1 for the stride multiple k (k >= 1).
    const std::vector<Mark>& marks() const { return index().marks; }

private:
    struct Index {
        std::vector<LineStart> starts;
        std::vector<Mark> marks;
    };
    const Index& index() const {
        if (const Index* i = index_.load(std::memory_order_acquire)) return *i;
        return make_index();
    }
    const Index& make_index() const;

    std::string text_;
    mutable std::atomic<const Index*> index_{nullptr};
};

namespace lines {

// The lines of `text`, which moves into the result.
Lines lines_new(std::string text);

std::uint64_t lines_len_bytes(const Lines& lines) noexcept;
std::uint64_t lines_len_utf16(const Lines& lines);
std::uint64_t lines_len_lines(const Lines& lines);

// All queries give none for offsets past the end of the text or inside a
// character (or inside a surrogate pair for UTF-16 offsets); the end of the
// text itself is a valid position.
std::optional<std::uint64_t> lines_byte_to_utf16(const Lines& lines, std::uint64_t byte);
std::optional<std::uint64_t> lines_utf16_to_byte(const Lines& lines, std::uint64_t utf16);
// 0-based line holding the byte.
std::optional<std::uint64_t> lines_byte_to_line(const Lines& lines, std::uint64_t byte);
// 0-based column (characters from the line start) of the byte.
std::optional<std::uint64_t> lines_byte_to_column(const Lines& lines, std::uint64_t byte);
std::optional<std::pair<std::uint64_t, std::uint64_t>> lines_byte_to_line_column(const Lines& lines,
                                                                                 std::uint64_t byte);
// Byte offset where a line starts.
std::optional<std::uint64_t> lines_line_to_byte(const Lines& lines, std::uint64_t line);
// The bytes of a line, its newline included.
std::optional<span::ByteRange> lines_line_to_range(const Lines& lines, std::uint64_t line);
// Byte offset of the character `column` of a 0-based line. A column equal to
// the line's character count (newline included) gives the next line's start;
// beyond that, none.
std::optional<std::uint64_t> lines_line_column_to_byte(const Lines& lines, std::uint64_t line,
                                                       std::uint64_t column);

}  // namespace lines
}  // namespace morla_syntax
