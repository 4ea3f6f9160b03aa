// The character map: which code points each Unicode subtable lists, and the
// glyph of one code point.
#include "cmap.hpp"

#include <algorithm>

#include "sfnt.hpp"

namespace morla_library::text::font::cmap {

namespace {

using sfnt::Bytes;
using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The highest Unicode code point. add() cuts every range to it, so a stray 32-bit code in a
// subtable can't get into the output.
constexpr std::uint32_t kMaxCode = 0x10FFFF;

// The unit passed to the per-format readers. Offsets into `data` count from the subtable's own
// format field, and an empty optional from an sfnt read means the data has ended.
struct Subtable {
    std::uint16_t format;
    Bytes data;  // clamped to its declared length and to the table
};

// Platform 0 is Unicode whatever its encoding. On platform 3 (Windows), encoding 1 is accepted
// with any format but encoding 10 just with 12 and 13, so (3, 1, 4) is read and (3, 10, 4) is
// skipped. Other platforms may number characters in their own sets, so their codes can't be taken
// as code points.
bool unicode_capable(std::uint16_t platform, std::uint16_t encoding, std::uint16_t format) noexcept {
    if (platform == 0) return true;
    if (platform != 3) return false;
    return encoding == 1 || (encoding == 10 && (format == 12 || format == 13));
}

// Calls `f(subtable)` for each Unicode subtable in record order until it
// returns true.
template <class F>
void each_unicode_subtable(const FontFace& face, F&& f) {
    // A face without the table gives an empty span, so the count becomes 0 and `f` is not called.
    const Bytes table = face.table(font_tag("cmap"));
    const std::uint16_t count = sfnt::u16(table, 2).value_or(0);
    for (std::size_t i = 0; i < count; ++i) {
        // Records of 8 bytes follow a 4-byte header: record 2 starts at 4 + 2 * 8 = 20.
        const std::size_t rec = 4 + i * 8;
        const auto platform = sfnt::u16(table, rec);
        const auto encoding = sfnt::u16(table, rec + 2);
        const auto offset = sfnt::u32(table, rec + 4);
        // A record cut off by the end of the table ends the walk, as later ones lie further out.
        // An unreadable subtable offset, tested next, skips just its own record.
        if (!platform || !encoding || !offset) return;
        const auto format = sfnt::u16(table, *offset);
        if (!format || !unicode_capable(*platform, *encoding, *format)) continue;
        // The place and width of the length depend on the format: 16 bits at 2 up to format 6, 32
        // bits at 2 for format 14, and 32 bits at 4 for the rest. An unreadable length counts as
        // 0.
        std::size_t length;
        if (*format <= 6) {
            length = sfnt::u16(table, *offset + 2).value_or(0);
        } else if (*format == 14) {
            length = sfnt::u32(table, *offset + 2).value_or(0);
        } else {
            length = sfnt::u32(table, *offset + 4).value_or(0);
        }
        if (f(Subtable{*format, sfnt::sub(table, *offset, length)})) return;
    }
}

// Takes 64-bit bounds so that callers can form first + count - 1 without wrapping at 32 bits.
// Inverted ranges and those starting above kMaxCode are dropped, and one that straddles it is cut:
// 0x10FFF0 to 0x110005 becomes 0x10FFF0 to 0x10FFFF. Nothing is merged or sorted.
void add(Ranges& out, std::uint64_t lo, std::uint64_t hi) {
    if (lo > kMaxCode || lo > hi) return;
    out.emplace_back(static_cast<std::uint32_t>(lo),
                     static_cast<std::uint32_t>(std::min<std::uint64_t>(hi, kMaxCode)));
}

// One-byte glyph ids follow a 6-byte header. Each mapped code becomes a range of its own; glyph 0
// means unmapped.
void format0_ranges(Bytes d, Ranges& out) {
    for (std::uint32_t c = 0; c < 256; ++c) {
        const auto g = sfnt::u8(d, 6 + c);
        if (!g) break;
        if (*g != 0) add(out, c, c);
    }
}

// 256 two-byte keys start at 6 and 8-byte subheaders at 518; a key is 8 times the index of its
// subheader. Key 0 marks `high` as a one-byte character, tested against subheader 0. Any other key
// marks a lead byte, whose subheader gives the span of low bytes. Glyph ids are not read, so a
// listed code may still map to glyph 0.
void format2_ranges(Bytes d, Ranges& out) {
    const auto first_code = sfnt::u16(d, 6 + 512);
    const auto first_count = sfnt::u16(d, 6 + 512 + 2);
    for (std::uint32_t high = 0; high < 256; ++high) {
        const auto key = sfnt::u16(d, 6 + high * 2);
        if (!key) break;
        const std::size_t index = *key / 8;
        if (index == 0) {
            if (first_code && first_count && high >= *first_code &&
                high < std::uint32_t(*first_code) + *first_count)
                add(out, high, high);
            continue;
        }
        const std::size_t sh = 6 + 512 + index * 8;
        const auto code = sfnt::u16(d, sh);
        const auto count = sfnt::u16(d, sh + 2);
        // A count of 0 leaves no last code to compute, and a first code of 256 or more would make
        // 256 - code negative, which turns into a huge unsigned bound.
        if (!code || !count || *count == 0 || *code >= 256) continue;
        // A low byte past 255 would spill into the next lead byte.
        const std::uint32_t n = std::min<std::uint32_t>(*count, 256 - *code);
        // Lead byte 0x81 with first code 0x40 and count 0x20 adds 0x8140 to 0x815F.
        add(out, high * 256 + *code, high * 256 + *code + n - 1);
    }
}

void format4_ranges(Bytes d, Ranges& out) {
    // The field at 6 holds twice the segment count. The second bound keeps the end and start
    // arrays, 4 bytes a segment, inside the data: 32 bytes allow (32 - 16) / 4 = 4 segments.
    const std::size_t seg_count =
        std::min<std::size_t>(sfnt::u16(d, 6).value_or(0) / 2, d.size() < 16 ? 0 : (d.size() - 16) / 4);
    const std::size_t ends = 14;
    // Two reserved bytes separate the end codes from the start codes, hence 16 and not 14.
    const std::size_t starts = 16 + seg_count * 2;
    for (std::size_t i = 0; i < seg_count; ++i) {
        const auto end = sfnt::u16(d, ends + i * 2);
        const auto start = sfnt::u16(d, starts + i * 2);
        if (!end || !start) break;
        // The closing 0xFFFF segment is a terminator and lists no character.
        if (*start == 0xFFFF && *end == 0xFFFF) break;
        add(out, *start, *end);
    }
}

void format6_ranges(Bytes d, Ranges& out) {
    const auto first = sfnt::u16(d, 6);
    const auto count = sfnt::u16(d, 8);
    if (!first || !count) return;
    // Codes whose glyph ids would lie beyond the data are not listed.
    const std::uint64_t n = std::min<std::uint64_t>(*count, d.size() < 10 ? 0 : (d.size() - 10) / 2);
    // Without the test, first 0 and count 0 would wrap the upper bound to 2^64 - 1, which add()
    // would cut to the whole of Unicode.
    if (n > 0) add(out, *first, std::uint64_t(*first) + n - 1);
}

// The 32-bit counterpart of format 6: first code at 12, count at 16, glyph ids from 20.
void format10_ranges(Bytes d, Ranges& out) {
    const auto first = sfnt::u32(d, 12);
    const auto count = sfnt::u32(d, 16);
    if (!first || !count) return;
    const std::uint64_t n = std::min<std::uint64_t>(*count, d.size() < 20 ? 0 : (d.size() - 20) / 2);
    if (n > 0) add(out, *first, std::uint64_t(*first) + n - 1);
}

// Also serves format 13, which has the same 12-byte groups (start, end, glyph) from 16 and differs
// just in what the glyph field means.
void format12_ranges(Bytes d, Ranges& out) {
    const std::uint64_t n =
        std::min<std::uint64_t>(sfnt::u32(d, 12).value_or(0), d.size() < 16 ? 0 : (d.size() - 16) / 12);
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto start = sfnt::u32(d, 16 + i * 12);
        const auto end = sfnt::u32(d, 16 + i * 12 + 4);
        if (!start || !end) break;
        add(out, *start, *end);
    }
}

// ---- one code point --------------------------------------------------------------

std::uint16_t format0_glyph(Bytes d, std::uint32_t c) {
    // In this and the other glyph readers 0 means unmapped, which sends glyph_index on to the next
    // subtable.
    if (c > 255) return 0;
    return sfnt::u8(d, 6 + c).value_or(0);
}

std::uint16_t format2_glyph(Bytes d, std::uint32_t c) {
    if (c > 0xFFFF) return 0;
    const std::uint32_t high = c >> 8;
    const std::uint32_t low = c & 0xFF;
    std::size_t index;
    if (c < 256) {
        index = sfnt::u16(d, 6 + c * 2).value_or(0) / 8;
        if (index != 0) return 0;  // a lead byte, not a character
    } else {
        index = sfnt::u16(d, 6 + high * 2).value_or(0) / 8;
        // Key 0 says that the high byte is a character by itself, so it can't begin a pair.
        if (index == 0) return 0;
    }
    const std::uint32_t byte = c < 256 ? c : low;
    const std::size_t sh = 6 + 512 + index * 8;
    const auto code = sfnt::u16(d, sh);
    const auto count = sfnt::u16(d, sh + 2);
    const auto delta = sfnt::i16(d, sh + 4);
    const auto range_offset = sfnt::u16(d, sh + 6);
    if (!code || !count || !delta || !range_offset) return 0;
    if (byte < *code || byte >= std::uint32_t(*code) + *count) return 0;
    // The range offset counts from its own field at sh + 6. With index 1, sh is 526; a range
    // offset of 10 and a byte two past the first code give 526 + 6 + 10 + 4 = 546.
    const std::size_t at = sh + 6 + *range_offset + (byte - *code) * 2;
    const std::uint16_t g = sfnt::u16(d, at).value_or(0);
    if (g == 0) return 0;
    // The delta is added modulo 65536, and not to a stored 0, which has to stay unmapped.
    return static_cast<std::uint16_t>(g + *delta);
}

std::uint16_t format4_glyph(Bytes d, std::uint32_t c) {
    if (c > 0xFFFF) return 0;
    const std::size_t seg_count =
        std::min<std::size_t>(sfnt::u16(d, 6).value_or(0) / 2, d.size() < 16 ? 0 : (d.size() - 16) / 4);
    const std::size_t starts = 16 + seg_count * 2;
    const std::size_t deltas = starts + seg_count * 2;
    const std::size_t offsets = deltas + seg_count * 2;
    for (std::size_t i = 0; i < seg_count; ++i) {
        const std::uint16_t end = sfnt::u16(d, 14 + i * 2).value_or(0);
        // Relies on segments sorted by end code: the first one ending at or after `c` is the sole
        // candidate, so a start beyond `c` means a gap.
        if (end < c) continue;
        const std::uint16_t start = sfnt::u16(d, starts + i * 2).value_or(0xFFFF);
        if (start > c) return 0;
        const std::uint16_t delta = sfnt::u16(d, deltas + i * 2).value_or(0);
        const std::uint16_t range_offset = sfnt::u16(d, offsets + i * 2).value_or(0);
        // The sum wraps at 16 bits by design: 0x41 with delta 0xFFC3 is 0x10004, stored as glyph
        // 4.
        if (range_offset == 0) return static_cast<std::uint16_t>(c + delta);
        // The range offset is in bytes from its own slot in the offsets array, which is why `i *
        // 2` is part of the address.
        const std::size_t at = offsets + i * 2 + range_offset + (c - start) * 2;
        const std::uint16_t g = sfnt::u16(d, at).value_or(0);
        return g == 0 ? 0 : static_cast<std::uint16_t>(g + delta);
    }
    return 0;
}

std::uint16_t format6_glyph(Bytes d, std::uint32_t c) {
    const std::uint32_t first = sfnt::u16(d, 6).value_or(0);
    const std::uint32_t count = sfnt::u16(d, 8).value_or(0);
    if (c < first || c - first >= count) return 0;
    return sfnt::u16(d, 10 + std::size_t(c - first) * 2).value_or(0);
}

std::uint16_t format10_glyph(Bytes d, std::uint32_t c) {
    const std::uint32_t first = sfnt::u32(d, 12).value_or(0);
    const std::uint32_t count = sfnt::u32(d, 16).value_or(0);
    // Comparing c - first, after ruling out c < first, avoids the sum first + count, which could
    // wrap at 32 bits.
    if (c < first || c - first >= count) return 0;
    return sfnt::u16(d, 20 + std::size_t(c - first) * 2).value_or(0);
}

std::uint16_t format12_glyph(Bytes d, std::uint32_t c, bool many_to_one) {
    const std::uint64_t n =
        std::min<std::uint64_t>(sfnt::u32(d, 12).value_or(0), d.size() < 16 ? 0 : (d.size() - 16) / 12);
    // Groups are sorted by start code: binary search.
    std::uint64_t lo = 0, hi = n;
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        const std::size_t g = 16 + mid * 12;
        // These reads are dereferenced unchecked because `n` counts just the whole groups inside
        // the data and mid < n.
        const std::uint32_t start = *sfnt::u32(d, g);
        const std::uint32_t end = *sfnt::u32(d, g + 4);
        if (c < start) {
            hi = mid;
        } else if (c > end) {
            lo = mid + 1;
        } else {
            const std::uint32_t glyph = *sfnt::u32(d, g + 8);
            // For a group starting at 0x1F600 with glyph 500, code 0x1F602 gives 502, or 500 when
            // many_to_one is set. The 64-bit sum can't wrap round to a small, wrong id.
            const std::uint64_t id = many_to_one ? glyph : std::uint64_t(glyph) + (c - start);
            return id > 0xFFFF ? 0 : static_cast<std::uint16_t>(id);
        }
    }
    return 0;
}

}  // namespace

void unicode_ranges(const FontFace& face, Ranges& out) {
    each_unicode_subtable(face, [&out](const Subtable& s) {
        switch (s.format) {
            case 0:
                format0_ranges(s.data, out);
                break;
            case 2:
                format2_ranges(s.data, out);
                break;
            case 4:
                format4_ranges(s.data, out);
                break;
            case 6:
                format6_ranges(s.data, out);
                break;
            case 10:
                format10_ranges(s.data, out);
                break;
            case 12:
            case 13:
                format12_ranges(s.data, out);
                break;
            default:  // 8 and 14 list no code points
                break;
        }
        // Keeps the walk going, so subtables that cover the same codes add overlapping ranges.
        return false;
    });
}

std::optional<std::uint16_t> glyph_index(const FontFace& face, std::uint32_t c) {
    std::uint16_t found = 0;
    each_unicode_subtable(face, [&](const Subtable& s) {
        switch (s.format) {
            case 0:
                found = format0_glyph(s.data, c);
                break;
            case 2:
                found = format2_glyph(s.data, c);
                break;
            case 4:
                found = format4_glyph(s.data, c);
                break;
            case 6:
                found = format6_glyph(s.data, c);
                break;
            case 10:
                found = format10_glyph(s.data, c);
                break;
            case 12:
                found = format12_glyph(s.data, c, false);
                break;
            case 13:
                found = format12_glyph(s.data, c, true);
                break;
            default:
                break;
        }
        // Stops at the first non-zero glyph. If a format 4 subtable comes first, U+1F600 gets 0
        // there and a later format 12 subtable can still supply it.
        return found != 0;
    });
    if (found == 0) return std::nullopt;
    return found;
}

}  // namespace morla_library::text::font::cmap
