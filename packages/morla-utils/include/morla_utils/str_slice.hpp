#pragma once
// StrSlice: a read-only piece of a shared string. It holds the CompactStr
// whose bytes it covers, an offset and a length, so that a line's text is
// the paragraph's own bytes rather than a copy of them. A piece that fits
// inline is a copy, as a CompactStr of it would be, and keeps no buffer
// alive. 24 bytes, no null terminator.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_utils {

class StrSlice {
public:
    StrSlice() noexcept = default;
    // A copy of the bytes.
    StrSlice(std::string_view s) : str_(s), len_(static_cast<std::uint32_t>(str_.size())) {}
    StrSlice(const char* s) : StrSlice(std::string_view(s)) {}
    StrSlice(const std::string& s) : StrSlice(std::string_view(s)) {}
    // All of `s`, sharing its buffer.
    StrSlice(CompactStr s) noexcept : str_(std::move(s)), len_(static_cast<std::uint32_t>(str_.size())) {}
    // Bytes [offset, offset + len) of `s` (held to its size), sharing its
    // buffer where they do not fit inline.
    StrSlice(const CompactStr& s, std::size_t offset, std::size_t len) {
        offset = std::min(offset, s.size());
        len = std::min(len, s.size() - offset);
        if (len <= CompactStr::kInlineCap || s.is_inline()) {
            str_ = CompactStr(s.view().substr(offset, len));
        } else {
            str_ = s;
            // A heap buffer holds less than 4 GiB.
            offset_ = static_cast<std::uint32_t>(offset);
        }
        len_ = static_cast<std::uint32_t>(len);
    }

    std::size_t size() const noexcept { return len_; }
    bool empty() const noexcept { return len_ == 0; }
    const char* data() const noexcept { return str_.data() + offset_; }
    std::string_view view() const noexcept { return {data(), len_}; }
    operator std::string_view() const noexcept { return view(); }
    std::string to_string() const { return std::string(view()); }
    char operator[](std::size_t i) const noexcept { return data()[i]; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + len_; }

    // Bytes [offset, offset + len) of this slice (held to its size), on the
    // same buffer.
    StrSlice slice(std::size_t offset, std::size_t len) const {
        offset = std::min<std::size_t>(offset, len_);
        return StrSlice(str_, offset_ + offset, std::min<std::size_t>(len, len_ - offset));
    }
    // The string the bytes are in: the shared one, or a copy of them.
    const CompactStr& whole() const noexcept { return str_; }
    // Whether the bytes are in `s`'s heap buffer.
    bool shares(const CompactStr& s) const noexcept { return str_.ptr_eq(s); }

    friend bool operator==(const StrSlice& a, const StrSlice& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const StrSlice& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const StrSlice& a, const char* b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend bool operator==(const StrSlice& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const StrSlice& a, const CompactStr& b) noexcept { return a.view() == b.view(); }
    friend std::strong_ordering operator<=>(const StrSlice& a, const StrSlice& b) noexcept {
        return a.view() <=> b.view();
    }

    template <int C, int D>
    void hash_into(SipHasher<C, D>& h) const noexcept {
        h.write_str(view());
    }

private:
    CompactStr str_;
    std::uint32_t offset_ = 0;
    std::uint32_t len_ = 0;
};

static_assert(sizeof(StrSlice) == 24);

}  // namespace morla_utils

template <>
struct std::hash<morla_utils::StrSlice> {
    std::size_t operator()(const morla_utils::StrSlice& s) const noexcept {
        return std::hash<std::string_view>{}(s.view());
    }
};
