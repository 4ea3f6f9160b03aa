#pragma once
// Where a data loader found a problem: the position it reports, and its
// conversion into a line and a column for the message.
#include <cstdint>
#include <optional>
#include <string_view>

namespace morla_syntax {
class Lines;
}

namespace morla_library::loading {

// Both counted from 0; the column counts characters, not bytes.
struct LineCol {
    std::uint32_t line = 0;
    std::uint32_t col = 0;
    friend constexpr bool operator==(const LineCol&, const LineCol&) = default;
};

// A position as a loader reports it: a byte range with its line and column
// already known, a byte offset, a line and column alone, or nothing.
class ReportPos {
public:
    enum class Kind : std::uint8_t { None, Full, Offset, LineCol };

    constexpr ReportPos() noexcept = default;
    static constexpr ReportPos none() noexcept { return ReportPos(); }
    static constexpr ReportPos full(std::uint32_t start, std::uint32_t end, LineCol lc) noexcept {
        ReportPos p;
        p.kind_ = Kind::Full;
        p.start_ = start;
        p.end_ = end;
        p.lc_ = lc;
        return p;
    }
    static constexpr ReportPos offset(std::uint32_t byte) noexcept {
        ReportPos p;
        p.kind_ = Kind::Offset;
        p.start_ = byte;
        p.end_ = byte;
        return p;
    }
    static constexpr ReportPos line_col(LineCol lc) noexcept {
        ReportPos p;
        p.kind_ = Kind::LineCol;
        p.lc_ = lc;
        return p;
    }

    constexpr Kind kind() const noexcept { return kind_; }
    // The range of a full position; the offset (start == end) of an offset.
    constexpr std::uint32_t start() const noexcept { return start_; }
    constexpr std::uint32_t end() const noexcept { return end_; }
    // The line and column of a full or line-and-column position.
    constexpr LineCol known_line_col() const noexcept { return lc_; }

private:
    Kind kind_ = Kind::None;
    std::uint32_t start_ = 0;
    std::uint32_t end_ = 0;
    LineCol lc_;
};

// The line and column of a reported position through a source's line index.
// An offset past the text, or one inside a multi-byte character, has none.
std::optional<LineCol> line_col_of_report_pos(const ReportPos& pos, const morla_syntax::Lines& lines);

// The line and column of byte `pos` in a plain text: lines end at line feeds
// only (a carriage return is an ordinary character). An offset past the text
// is taken as its end.
LineCol line_col_of_byte_pos(std::uint32_t pos, std::string_view text);

}  // namespace morla_library::loading
