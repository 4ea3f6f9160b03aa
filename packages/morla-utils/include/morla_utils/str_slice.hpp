#pragma once
// StrSlice: a read-only piece of a shared string. It holds a counted
// reference to the heap buffer of the CompactStr whose bytes it covers, an
// offset and a length, so that a line's text is the paragraph's own bytes
// rather than a copy of them. A piece that fits inline is a copy, as a
// CompactStr of it would be, and keeps no buffer alive. 16 bytes, no null
// terminator: a page holds a great many runs' texts.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/panic.hpp"

namespace morla_utils {

class StrSlice {
public:
    StrSlice() noexcept : str_() {}
    // A copy of the bytes.
    StrSlice(std::string_view s) : StrSlice(CompactStr(s)) {}
    StrSlice(const char* s) : StrSlice(std::string_view(s)) {}
    StrSlice(const std::string& s) : StrSlice(std::string_view(s)) {}
    // All of `s`, sharing its buffer.
    StrSlice(CompactStr s) : str_() {
        if (s.is_inline()) {
            str_ = std::move(s);
            return;
        }
        const std::size_t len = s.size();
        CompactStr::Heap* h = s.heap();
        s.set_empty();  // its count is this slice's now
        adopt(h, 0, len);
    }
    // Bytes [offset, offset + len) of `s` (held to its size), sharing its
    // buffer where they do not fit inline.
    StrSlice(const CompactStr& s, std::size_t offset, std::size_t len) : str_() {
        offset = std::min(offset, s.size());
        len = std::min(len, s.size() - offset);
        if (len <= CompactStr::kInlineCap || s.is_inline()) {
            str_ = CompactStr(s.view().substr(offset, len));
        } else {
            CompactStr::retain(s.heap());
            adopt(s.heap(), offset, len);
        }
    }
    StrSlice(const StrSlice& o) noexcept : str_() {
        std::memcpy(str_.raw_, o.str_.raw_, sizeof str_.raw_);
        if (o.sliced()) CompactStr::retain(o.str_.heap());
    }
    StrSlice(StrSlice&& o) noexcept : str_() {
        std::memcpy(str_.raw_, o.str_.raw_, sizeof str_.raw_);
        o.str_.set_empty();
    }
    StrSlice& operator=(StrSlice o) noexcept {
        unsigned char t[16];
        std::memcpy(t, str_.raw_, 16);
        std::memcpy(str_.raw_, o.str_.raw_, 16);
        std::memcpy(o.str_.raw_, t, 16);
        return *this;
    }

    std::size_t size() const noexcept { return sliced() ? len() : str_.size(); }
    bool empty() const noexcept { return size() == 0; }
    const char* data() const noexcept { return sliced() ? str_.heap()->data + offset() : str_.data(); }
    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    std::string to_string() const { return std::string(view()); }
    char operator[](std::size_t i) const noexcept { return data()[i]; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }

    // Bytes [offset, offset + len) of this slice (held to its size), on the
    // same buffer.
    StrSlice slice(std::size_t offset, std::size_t len) const {
        const std::size_t n = size();
        offset = std::min(offset, n);
        len = std::min(len, n - offset);
        if (!sliced() || len <= CompactStr::kInlineCap) return StrSlice(view().substr(offset, len));
        StrSlice s;
        CompactStr::retain(str_.heap());
        s.adopt(str_.heap(), this->offset() + offset, len);
        return s;
    }
    // Whether the bytes are in `s`'s heap buffer.
    bool shares(const CompactStr& s) const noexcept {
        return sliced() && !s.is_inline() && str_.heap() == s.heap();
    }
    // Whether both slices' bytes are in one heap buffer.
    bool shares(const StrSlice& o) const noexcept {
        return sliced() && o.sliced() && str_.heap() == o.str_.heap();
    }
    // The heap buffer the bytes are in (none for a copy held inline), its
    // bytes with its header, and whether nothing else holds it: for
    // measuring what frames take.
    const void* buffer() const noexcept { return sliced() ? str_.heap() : nullptr; }
    std::size_t buffer_bytes() const noexcept { return sliced() ? 8 + str_.heap()->cap : 0; }
    bool buffer_unique() const noexcept {
        return sliced() && str_.heap()->rc.load(std::memory_order_acquire) == 1;
    }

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
    // Held as a CompactStr: inline, a copy of the bytes; else its first
    // word is the shared buffer (as the string's is, so that the string's
    // own drop gives it back) and its second the offset and the length,
    // of 31 bits so that the inline flag in the last byte stays clear.
    static constexpr std::size_t kMaxLen = (std::size_t{1} << 31) - 1;
    bool sliced() const noexcept { return !str_.is_inline(); }
    // Little-endian whatever the machine, so that the length's top byte
    // is the string's last.
    static std::uint32_t load32(const unsigned char* p) noexcept {
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
    }
    static void store32(unsigned char* p, std::uint32_t v) noexcept {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    std::size_t offset() const noexcept { return load32(str_.raw_ + 8); }
    std::size_t len() const noexcept { return load32(str_.raw_ + 12); }
    // `h`, whose count is this slice's, for [offset, offset + len).
    void adopt(CompactStr::Heap* h, std::size_t offset, std::size_t len) {
        if (len > kMaxLen) {
            // Not held by the slice: given back before the error.
            CompactStr back;
            back.set_heap(h, 1);
            panic("a piece of text of 2 GiB or more");
        }
        std::memcpy(str_.raw_, &h, 8);
        store32(str_.raw_ + 8, static_cast<std::uint32_t>(offset));  // a heap buffer holds less than 4 GiB
        store32(str_.raw_ + 12, static_cast<std::uint32_t>(len));
    }

    CompactStr str_;
};

static_assert(sizeof(StrSlice) == 16);

}  // namespace morla_utils

template <>
struct std::hash<morla_utils::StrSlice> {
    std::size_t operator()(const morla_utils::StrSlice& s) const noexcept {
        return std::hash<std::string_view>{}(s.view());
    }
};
