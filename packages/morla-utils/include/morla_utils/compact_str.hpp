#pragma once
// CompactStr: the engine's shared string. Up to 15 bytes are stored inline;
// longer texts live in one reference-counted heap buffer shared by copies and
// copied only when a shared one is changed. 16 bytes, no null terminator; a
// heap buffer holds at most 2^32 - 1 bytes.
#include <atomic>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "morla_utils/hash.hpp"

namespace morla_utils {

class CompactStr {
public:
    static constexpr std::size_t kInlineCap = 15;

    CompactStr() noexcept { set_empty(); }
    CompactStr(std::string_view s) {
        // Short texts (most syntax tokens) are built inline here, in two
        // whole-word stores, so that reading the string back right away
        // does not stall on partial writes.
        if (s.size() <= kInlineCap) {
            init_inline(s.data(), s.size());
        } else {
            init(s.data(), s.size());
        }
    }
    CompactStr(const char* s) : CompactStr(std::string_view(s)) {}
    CompactStr(const std::string& s) : CompactStr(std::string_view(s)) {}
    CompactStr(const CompactStr& o) noexcept {
        std::memcpy(raw_, o.raw_, sizeof raw_);
        if (!is_inline()) retain(heap());
    }
    CompactStr(CompactStr&& o) noexcept {
        std::memcpy(raw_, o.raw_, sizeof raw_);
        o.set_empty();
    }
    ~CompactStr() { drop(); }

    CompactStr& operator=(const CompactStr& o) noexcept {
        if (this != &o) {
            CompactStr tmp(o);
            swap(tmp);
        }
        return *this;
    }
    CompactStr& operator=(CompactStr&& o) noexcept {
        if (this != &o) {
            drop();
            std::memcpy(raw_, o.raw_, sizeof raw_);
            o.set_empty();
        }
        return *this;
    }

    std::size_t size() const noexcept { return is_inline() ? (raw_[15] & 0x7F) : heap_len(); }
    bool empty() const noexcept { return size() == 0; }
    std::size_t capacity() const noexcept { return is_inline() ? kInlineCap : heap()->cap; }
    const char* data() const noexcept {
        return is_inline() ? reinterpret_cast<const char*>(raw_) : heap()->data;
    }
    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    std::string to_string() const { return std::string(view()); }
    char operator[](std::size_t i) const noexcept { return data()[i]; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }

    bool is_inline() const noexcept { return (raw_[15] & 0x80) != 0; }
    // True when no other string shares this one's heap buffer.
    bool is_unique() const noexcept { return is_inline() || heap()->rc.load(std::memory_order_acquire) == 1; }
    // Whether both strings share one heap buffer (false for inline texts).
    bool ptr_eq(const CompactStr& o) const noexcept {
        return !is_inline() && !o.is_inline() && heap() == o.heap();
    }

    void push(char c) { append(&c, 1); }
    void append(std::string_view s) { append(s.data(), s.size()); }
    void append(const char* s, std::size_t n);
    CompactStr& operator+=(std::string_view s) {
        append(s);
        return *this;
    }
    void clear() noexcept {
        drop();
        set_inline_len(0);
    }
    void reserve(std::size_t additional);
    void truncate(std::size_t n);
    // Writable bytes; makes the buffer unique first.
    char* make_mut();

    void swap(CompactStr& o) noexcept {
        unsigned char t[16];
        std::memcpy(t, raw_, 16);
        std::memcpy(raw_, o.raw_, 16);
        std::memcpy(o.raw_, t, 16);
    }

    friend bool operator==(const CompactStr& a, const CompactStr& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const CompactStr& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const CompactStr& a, const char* b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend bool operator==(const CompactStr& a, const std::string& b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const CompactStr& a, const CompactStr& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const CompactStr& a, std::string_view b) noexcept {
        return a.view() <=> b;
    }

    template <int C, int D>
    void hash_into(SipHasher<C, D>& h) const noexcept {
        h.write_str(view());
    }

private:
    // A slice holds a counted reference to the heap buffer itself.
    friend class StrSlice;

    // An 8-byte header: a document's texts are mostly a line or a leaf of
    // a few dozen bytes, and there are a great many.
    struct Heap {
        std::atomic<std::uint32_t> rc;
        std::uint32_t cap;
        char data[1];
    };
    static constexpr std::size_t kMaxCap = 0xFFFFFFFFu;
    // No count comes near this in real use (each holder takes 16 bytes);
    // past it, something leaks references and wrapping would free live data.
    static constexpr std::uint32_t kMaxCount = std::uint32_t{1} << 31;
    static void retain(Heap* h) noexcept {
        if (h->rc.fetch_add(1, std::memory_order_relaxed) > kMaxCount) count_overflow();
    }
    [[noreturn]] static void count_overflow() noexcept;

    static Heap* alloc(std::size_t cap);
    std::size_t grown_capacity(std::size_t need) const noexcept;
    static std::uint64_t load8(const char* p) noexcept {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    static std::uint32_t load4(const char* p) noexcept {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    void init_inline(const char* s, std::size_t n) noexcept {
        std::uint64_t w0 = 0;
        std::uint64_t w1 = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // Overlapping loads within s[0..n); bytes past n stay zero.
            if (n >= 8) {
                w0 = load8(s);
                if (n > 8) w1 = load8(s + n - 8) >> (8 * (16 - n));
            } else if (n >= 4) {
                w0 = load4(s) | (std::uint64_t(load4(s + n - 4)) << (8 * (n - 4)));
            } else if (n > 0) {
                const auto b = [s](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(s[i])); };
                w0 = b(0) | (b(n / 2) << (8 * (n / 2))) | (b(n - 1) << (8 * (n - 1)));
            }
            w1 |= std::uint64_t(0x80 | n) << 56;
            std::memcpy(raw_, &w0, 8);
            std::memcpy(raw_ + 8, &w1, 8);
        } else {
            std::memcpy(raw_, s, n);
            set_inline_len(n);
        }
    }
    void init(const char* s, std::size_t n);
    void drop() noexcept {
        if (!is_inline()) {
            Heap* h = heap();
            if (h->rc.fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(h);
        }
    }

    // The empty inline string, in two whole-word stores.
    void set_empty() noexcept {
        const std::uint64_t lo = 0;
        const std::uint64_t hi =
            std::endian::native == std::endian::little ? std::uint64_t(0x80) << 56 : 0x80;
        std::memcpy(raw_, &lo, 8);
        std::memcpy(raw_ + 8, &hi, 8);
    }
    void set_inline_len(std::size_t n) noexcept {
        std::memset(raw_ + n, 0, 15 - n);
        raw_[15] = static_cast<unsigned char>(0x80 | n);
    }
    Heap* heap() const noexcept {
        Heap* h;
        std::memcpy(&h, raw_, sizeof h);
        return h;
    }
    std::size_t heap_len() const noexcept {
        uint64_t n;
        std::memcpy(&n, raw_ + 8, 8);
        return static_cast<std::size_t>(n);
    }
    void set_heap(Heap* h, std::size_t len) noexcept {
        std::memcpy(raw_, &h, 8);
        uint64_t n = len;  // top byte is 0 for any real length, so the inline flag is clear
        std::memcpy(raw_ + 8, &n, 8);
    }

    alignas(8) unsigned char raw_[16];
};

static_assert(sizeof(CompactStr) == 16);

}  // namespace morla_utils

template <>
struct std::hash<morla_utils::CompactStr> {
    std::size_t operator()(const morla_utils::CompactStr& s) const noexcept {
        return std::hash<std::string_view>{}(s.view());
    }
};
