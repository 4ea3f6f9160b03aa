// Lines and columns of the positions that data loaders report.
#include "morla_library/loading/position.hpp"

#include <algorithm>
#include <limits>

#include "morla_syntax/lines.hpp"

namespace morla_library::loading {

namespace {

// Masks off the top two bits, which are 10 in a continuation byte: 0xA9 gives 0x80 and counts as
// one, while the lead byte 0xC3 gives 0xC0 and does not.
constexpr bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// Saturates at the 32-bit maximum, because a plain cast would wrap a huge count round to a small,
// believable number.
std::uint32_t clamp_u32(std::uint64_t n) noexcept {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Characters of a stretch of UTF-8: the bytes that start a character.
std::uint64_t char_count(std::string_view s) noexcept {
    std::uint64_t n = 0;
    for (char c : s) n += is_continuation(static_cast<unsigned char>(c)) ? 0 : 1;
    return n;
}

}  // namespace

// Positions that already carry a line and column are passed on without consulting the text; only a
// bare offset is worked out here, with both results counted from 0.
std::optional<LineCol> line_col_of_report_pos(const ReportPos& pos, const morla_syntax::Lines& lines) {
    switch (pos.kind()) {
        case ReportPos::Kind::None:
            return std::nullopt;
        case ReportPos::Kind::Full:
        case ReportPos::Kind::LineCol:
            return pos.known_line_col();
        case ReportPos::Kind::Offset:
            break;
    }
    const std::string_view text = lines.text();
    const std::uint64_t p = pos.start();
    // An offset equal to the size stays valid: it is the position just after the last character.
    if (p > text.size()) return std::nullopt;

    const auto& starts = lines.starts();
    // The last line whose start is at most p.
    auto after =
        std::upper_bound(starts.begin(), starts.end(), p,
                         [](std::uint64_t x, const morla_syntax::Lines::LineStart& s) { return x < s.byte; });
    if (after == starts.begin()) return std::nullopt;
    // With line starts 0, 4, 9 and p = 4, the search stops at index 2, so the line is 1. The check
    // above keeps this subtraction from wrapping below zero.
    const std::size_t line = static_cast<std::size_t>(after - starts.begin()) - 1;
    if (line >= starts.size()) return std::nullopt;
    const std::uint64_t start = starts[line].byte;
    if (start > p) return std::nullopt;

    // The size test comes first so that the end of the text counts as a boundary and is never
    // indexed.
    auto boundary = [&](std::uint64_t i) {
        return i >= text.size() || !is_continuation(static_cast<unsigned char>(text[i]));
    };
    if (!boundary(start) || !boundary(p)) return std::nullopt;

    const std::uint64_t col = char_count(text.substr(start, p - start));
    return LineCol{clamp_u32(line), clamp_u32(col)};
}

LineCol line_col_of_byte_pos(std::uint32_t pos, std::string_view text) {
    const std::string_view head = text.substr(0, std::min<std::size_t>(pos, text.size()));
    const std::uint64_t line = static_cast<std::uint64_t>(std::count(head.begin(), head.end(), '\n'));
    const std::size_t nl = head.rfind('\n');
    const std::size_t start = nl == std::string_view::npos ? 0 : nl + 1;
    return LineCol{clamp_u32(line), clamp_u32(char_count(head.substr(start)))};
}

}  // namespace morla_library::loading
