#pragma once
// Bounded big-endian reads of font tables (private to the font code): a read
// past the end gives nothing rather than touching memory beyond the table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace morla_library::text::font::sfnt {

using Bytes = std::span<const std::uint8_t>;

inline bool fits(Bytes b, std::size_t off, std::size_t len) noexcept {
    return off <= b.size() && len <= b.size() - off;
}
inline std::optional<std::uint8_t> u8(Bytes b, std::size_t off) noexcept {
    if (!fits(b, off, 1)) return std::nullopt;
    return b[off];
}
inline std::optional<std::uint16_t> u16(Bytes b, std::size_t off) noexcept {
    if (!fits(b, off, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((b[off] << 8) | b[off + 1]);
}
inline std::optional<std::int16_t> i16(Bytes b, std::size_t off) noexcept {
    auto v = u16(b, off);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
}
inline std::optional<std::uint32_t> u24(Bytes b, std::size_t off) noexcept {
    if (!fits(b, off, 3)) return std::nullopt;
    return (std::uint32_t(b[off]) << 16) | (std::uint32_t(b[off + 1]) << 8) | b[off + 2];
}
inline std::optional<std::uint32_t> u32(Bytes b, std::size_t off) noexcept {
    if (!fits(b, off, 4)) return std::nullopt;
    return (std::uint32_t(b[off]) << 24) | (std::uint32_t(b[off + 1]) << 16) |
           (std::uint32_t(b[off + 2]) << 8) | b[off + 3];
}
// A 16.16 fixed-point number.
inline std::optional<float> fixed(Bytes b, std::size_t off) noexcept {
    auto v = u32(b, off);
    if (!v) return std::nullopt;
    return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(*v)) / 65536.0);
}
// The part of `b` from `off` on with at most `len` bytes; empty past the end.
inline Bytes sub(Bytes b, std::size_t off, std::size_t len) noexcept {
    if (off > b.size()) return {};
    return b.subspan(off, len < b.size() - off ? len : b.size() - off);
}
inline Bytes sub(Bytes b, std::size_t off) noexcept {
    if (off > b.size()) return {};
    return b.subspan(off);
}
// The subtable at the 16-bit offset read at `at` in `parent`; empty when
// the offset is null, unreadable or past the end.
inline Bytes offset16(Bytes parent, std::size_t at) noexcept {
    const std::uint16_t off = u16(parent, at).value_or(0);
    if (off == 0 || off >= parent.size()) return {};
    return sub(parent, off);
}

}  // namespace morla_library::text::font::sfnt
