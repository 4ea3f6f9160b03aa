#pragma once
// Span: the 64-bit position carried by every node, value and diagnostic.
// Bits 63..48 hold the file identifier (0: no file); bits 47..0 hold either a
// node number, a byte offset or a byte range:
//   whole value 1                 detached, points nowhere
//   2 <= n < 2^47                 the syntax node numbered n
//   2^47 <= n < 3*2^46            byte offset in bits 45..0
//   n >= 3*2^46                   byte range: start in bits 45..23, end in 22..0
// The encoding is kept exactly wherever spans are compared, hashed or stored.
#include <compare>
#include <functional>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "morla_syntax/path.hpp"
#include "morla_utils/hash.hpp"

namespace morla_syntax {

// A byte range inside a node's text (or a span's range), start < end.
// Absent is stored as end == 0, so an optional sub-range costs 8 bytes.
struct SubRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    static constexpr std::uint32_t kMax = 0xFFFFFFFFu;

    // The absent sub-range.
    static constexpr SubRange none() noexcept { return {}; }
    // start..end, each saturated to 32 bits.
    static constexpr SubRange from(std::uint64_t start, std::uint64_t end) noexcept {
        return {start > kMax ? kMax : static_cast<std::uint32_t>(start),
                end > kMax ? kMax : static_cast<std::uint32_t>(end)};
    }

    constexpr bool has_value() const noexcept { return end != 0; }
    constexpr explicit operator bool() const noexcept { return has_value(); }

    // Packing into a companion word: start in the high half, end in the low.
    constexpr std::uint64_t to_word() const noexcept { return (std::uint64_t(start) << 32) | end; }
    static constexpr SubRange from_word(std::uint64_t w) noexcept {
        return {static_cast<std::uint32_t>(w >> 32), static_cast<std::uint32_t>(w)};
    }

    friend constexpr bool operator==(const SubRange&, const SubRange&) noexcept = default;
};

class Span {
public:
    static constexpr std::uint64_t kDetached = 1;
    static constexpr std::uint64_t kNumberingLo = 2;
    static constexpr std::uint64_t kNumberingHi = std::uint64_t(1) << 47;  // exclusive
    static constexpr std::uint64_t kOffsetBase = std::uint64_t(1) << 47;
    static constexpr std::uint64_t kRangeBase = std::uint64_t(3) << 46;
    static constexpr std::uint64_t kMaxOffset = (std::uint64_t(1) << 46) - 1;
    static constexpr unsigned kRangePartWidth = 23;
    static constexpr std::uint64_t kMaxRangePart = (std::uint64_t(1) << kRangePartWidth) - 1;
    static constexpr std::uint64_t kNumberMask = (std::uint64_t(1) << 48) - 1;

    constexpr Span() noexcept = default;  // detached
    constexpr explicit Span(std::uint64_t raw) noexcept : raw_(raw) {}

    constexpr std::uint64_t raw() const noexcept { return raw_; }
    constexpr std::uint16_t id_raw() const noexcept { return static_cast<std::uint16_t>(raw_ >> 48); }
    constexpr std::uint64_t number() const noexcept { return raw_ & kNumberMask; }

    constexpr bool is_detached() const noexcept { return raw_ == kDetached; }
    // The three kinds of a span that belongs to a file (or to no file with
    // number part set); detached is a numbered value below the interval.
    constexpr bool is_numbered() const noexcept { return number() < kOffsetBase; }
    constexpr bool is_offset() const noexcept { return number() >= kOffsetBase && number() < kRangeBase; }
    constexpr bool is_range() const noexcept { return number() >= kRangeBase; }

    // Byte offset of a file-offset span.
    constexpr std::uint64_t offset() const noexcept { return raw_ & kMaxOffset; }
    // Start and end of a raw-range span.
    constexpr std::uint64_t range_start() const noexcept { return (raw_ >> kRangePartWidth) & kMaxRangePart; }
    constexpr std::uint64_t range_end() const noexcept { return raw_ & kMaxRangePart; }

    friend constexpr bool operator==(Span, Span) noexcept = default;
    friend constexpr auto operator<=>(Span, Span) noexcept = default;

    // Hashed as its 64-bit value.
    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        h.write_u64(raw_);
    }

private:
    std::uint64_t raw_ = kDetached;
};

static_assert(sizeof(Span) == 8);

// A span narrowed by a companion word: for numbered and raw-range spans an
// optional sub-range relative to the start of the span's own range; for a
// file-offset span the end byte offset.
struct PreciseSpan {
    Span span;
    std::uint64_t companion = 0;

    constexpr PreciseSpan() noexcept = default;
    constexpr PreciseSpan(Span s) noexcept : span(s) {}
    constexpr PreciseSpan(Span s, SubRange sub) noexcept : span(s), companion(sub.to_word()) {}
    constexpr PreciseSpan(Span s, std::uint64_t word) noexcept : span(s), companion(word) {}

    // The sub-range (meaningful for numbered and raw-range spans).
    constexpr SubRange sub_range() const noexcept { return SubRange::from_word(companion); }
    // The end offset (meaningful for file-offset spans).
    constexpr std::uint64_t end_offset() const noexcept { return companion; }

    friend constexpr bool operator==(const PreciseSpan&, const PreciseSpan&) noexcept = default;

    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        h.write_u64(span.raw());
        h.write_u64(companion);
    }
};

// Maps offsets in a parsed text onto offsets in the file it came from.
// `pairs` is non-empty, sorted by text offset, and starts at text offset 0.
struct OffsetMapper {
    path::PathId id{0};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;  // (text offset, file offset)
    std::uint64_t len = 0;
};

namespace span {

constexpr Span span_detached() noexcept { return Span(Span::kDetached); }

// `number` must lie in [2, 2^47).
constexpr Span span_from_number(path::PathId id, std::uint64_t number) noexcept {
    return Span((std::uint64_t(id.raw()) << 48) | number);
}

constexpr Span span_from_range(path::PathId id, std::uint64_t start, std::uint64_t end) noexcept {
    const std::uint64_t s = start < Span::kMaxRangePart ? start : Span::kMaxRangePart;
    const std::uint64_t e = end < Span::kMaxRangePart ? end : Span::kMaxRangePart;
    return Span((std::uint64_t(id.raw()) << 48) | Span::kRangeBase | (s << Span::kRangePartWidth) | e);
}

constexpr Span span_from_offset(path::PathId id, std::uint64_t offset) noexcept {
    const std::uint64_t o = offset < Span::kMaxOffset ? offset : Span::kMaxOffset;
    return Span((std::uint64_t(id.raw()) << 48) | Span::kOffsetBase | o);
}

// The file identifier, none when the top 16 bits are 0.
constexpr std::optional<path::PathId> span_id(Span s) noexcept {
    if (s.id_raw() == 0) return std::nullopt;
    return path::PathId(s.id_raw());
}

constexpr std::uint64_t span_number(Span s) noexcept { return s.number(); }

// A byte range [start, end) of a file.
struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend constexpr bool operator==(const ByteRange&, const ByteRange&) noexcept = default;
};

// Resolves a precise span without a source: none for spans of no file;
// raw-range and file-offset spans directly. Numbered spans need the file's
// source (`morla_syntax::source::source_precise_range`); this gives none for them.
std::optional<ByteRange> span_direct_range(const PreciseSpan& s) noexcept;

}  // namespace span
}  // namespace morla_syntax

template <>
struct std::hash<morla_syntax::Span> {
    std::size_t operator()(morla_syntax::Span s) const noexcept {
        return std::hash<std::uint64_t>{}(s.raw());
    }
};
