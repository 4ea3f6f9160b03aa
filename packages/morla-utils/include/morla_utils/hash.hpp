#pragma once
// The engine's one hasher: SipHash with 128-bit output, 1 compression and
// 3 finalisation rounds, zero keys. Every 128-bit key of the system (memo
// keys, content hashes, locations, warning keys) is made with it.
//
// Feeding conventions, so that equal values hash equally everywhere:
// - integers as their little-endian bytes at their own width (`write_u64`);
//   sizes and lengths as 8-byte integers (`write_usize`);
// - an enum variant's index as an 8-byte integer (`write_variant`);
// - a string as its bytes followed by 0xFF (`write_str`);
// - a float as its 8 bit-pattern bytes (`write_f64`);
// - a bool as one byte 0 or 1;
// - an optional as a presence word (`write_usize(0|1)`), then the value;
// - a 128-bit hash as its low then high 8 bytes (`write_hash`).
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace morla_utils {

struct Hash128 {
    uint64_t lo = 0;
    uint64_t hi = 0;

    constexpr bool is_zero() const noexcept { return lo == 0 && hi == 0; }
    constexpr unsigned __int128 to_u128() const noexcept {
        return (static_cast<unsigned __int128>(hi) << 64) | lo;
    }
    static constexpr Hash128 from_u128(unsigned __int128 v) noexcept {
        return {static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64)};
    }
    friend constexpr bool operator==(const Hash128&, const Hash128&) = default;
    friend constexpr auto operator<=>(const Hash128& a, const Hash128& b) noexcept {
        if (auto c = a.hi <=> b.hi; c != 0) return c;
        return a.lo <=> b.lo;
    }
};

// SipHash over a byte stream with the round counts as parameters; the
// 2-4 instances exist for checking against the reference vectors.
template <int C, int D>
class SipHasher {
public:
    constexpr explicit SipHasher(uint64_t k0 = 0, uint64_t k1 = 0, bool wide = true) noexcept : wide_(wide) {
        v0_ = k0 ^ 0x736f6d6570736575ull;
        v1_ = k1 ^ 0x646f72616e646f6dull;
        v2_ = k0 ^ 0x6c7967656e657261ull;
        v3_ = k1 ^ 0x7465646279746573ull;
        if (wide_) v1_ ^= 0xee;
    }

    // The state is worked on in locals: stored back once, not after each
    // word (a store through the byte pointer's type could alias it).
    void write(const void* data, std::size_t len) noexcept {
        const auto* p = static_cast<const unsigned char*>(data);
        total_ += len;
        State s{v0_, v1_, v2_, v3_};
        uint64_t tail = tail_;
        std::size_t ntail = ntail_;
        if (ntail != 0) {
            // The pending bytes take the low end of the next word.
            const std::size_t need = 8 - ntail;
            if (len < need) {
                tail_ = tail | (load_short(p, len) << (8 * ntail));
                ntail_ = ntail + len;
                return;
            }
            s.absorb(tail | (load_short(p, need) << (8 * ntail)));
            p += need;
            len -= need;
        }
        while (len >= 8) {
            uint64_t m;
            std::memcpy(&m, p, 8);  // little-endian host
            s.absorb(m);
            p += 8;
            len -= 8;
        }
        v0_ = s.v0;
        v1_ = s.v1;
        v2_ = s.v2;
        v3_ = s.v3;
        tail_ = load_short(p, len);
        ntail_ = len;
    }

    // Fixed-width integers take the byte stream's path without its loops:
    // the same words are compressed as by `write` of their bytes.
    // Inlined: the state stays in registers across a run of writes.
    [[gnu::always_inline]] constexpr void write_u8(uint8_t v) noexcept { write_small(v, 1); }
    [[gnu::always_inline]] constexpr void write_u16(uint16_t v) noexcept { write_small(v, 2); }
    [[gnu::always_inline]] constexpr void write_u32(uint32_t v) noexcept { write_small(v, 4); }
    [[gnu::always_inline]] constexpr void write_u64(uint64_t v) noexcept {
        total_ += 8;
        if (ntail_ == 0) {
            compress(v);
            return;
        }
        const unsigned shift = static_cast<unsigned>(8 * ntail_);
        compress(tail_ | (v << shift));
        tail_ = v >> (64 - shift);
    }
    [[gnu::always_inline]] constexpr void write_i64(int64_t v) noexcept {
        write_u64(static_cast<uint64_t>(v));
    }
    [[gnu::always_inline]] constexpr void write_usize(std::size_t v) noexcept {
        write_u64(static_cast<uint64_t>(v));
    }
    [[gnu::always_inline]] constexpr void write_variant(std::size_t index) noexcept { write_usize(index); }
    [[gnu::always_inline]] constexpr void write_bool(bool v) noexcept { write_u8(v ? 1 : 0); }
    [[gnu::always_inline]] void write_f64(double v) noexcept {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        write_u64(bits);
    }
    // In a constant expression byte by byte, which streams the same words.
    constexpr void write_str(std::string_view s) noexcept {
        if (std::is_constant_evaluated()) {
            for (char c : s) write_u8(static_cast<uint8_t>(c));
        } else {
            write(s.data(), s.size());
        }
        write_u8(0xFF);
    }
    [[gnu::always_inline]] constexpr void write_hash(Hash128 h) noexcept {
        write_u64(h.lo);
        write_u64(h.hi);
    }

    constexpr uint64_t finish64() const noexcept {
        State s = final_state();
        s.v2 ^= 0xff;
        for (int i = 0; i < D; ++i) s.round();
        return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    }

    constexpr Hash128 finish128() const noexcept {
        State s = final_state();
        s.v2 ^= 0xee;
        for (int i = 0; i < D; ++i) s.round();
        uint64_t lo = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
        s.v1 ^= 0xdd;
        for (int i = 0; i < D; ++i) s.round();
        uint64_t hi = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
        return {lo, hi};
    }

private:
    struct State {
        uint64_t v0, v1, v2, v3;
        static constexpr uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
        [[gnu::always_inline]] constexpr void round() noexcept {
            // clang-format off
            v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
            v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
            v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
            v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
            // clang-format on
        }
        // One message word, C rounds.
        [[gnu::always_inline]] constexpr void absorb(uint64_t m) noexcept {
            v3 ^= m;
            for (int i = 0; i < C; ++i) round();
            v0 ^= m;
        }
    };

    // The `len` (< 8) bytes at `p` as the low end of a word, read without
    // going past them: two overlapping halves, or the first, middle and
    // last byte.
    [[gnu::always_inline]] static uint64_t load_short(const unsigned char* p, std::size_t len) noexcept {
        if (len >= 4) {
            uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + len - 4, 4);
            return lo | (static_cast<uint64_t>(hi) << (8 * (len - 4)));
        }
        if (len == 0) return 0;
        return static_cast<uint64_t>(p[0]) | (static_cast<uint64_t>(p[len / 2]) << (8 * (len / 2))) |
               (static_cast<uint64_t>(p[len - 1]) << (8 * (len - 1)));
    }

    // The low `len` (< 8) bytes of `v`, whose other bytes are zero.
    [[gnu::always_inline]] constexpr void write_small(uint64_t v, std::size_t len) noexcept {
        total_ += len;
        const std::size_t filled = ntail_ + len;
        if (filled < 8) {
            tail_ |= v << (8 * ntail_);
            ntail_ = filled;
            return;
        }
        // ntail_ > 0 here: the pending bytes and the first of v make a word.
        const unsigned shift = static_cast<unsigned>(8 * ntail_);
        compress(tail_ | (v << shift));
        ntail_ = filled - 8;
        tail_ = ntail_ == 0 ? 0 : v >> (64 - shift);
    }

    [[gnu::always_inline]] constexpr void compress(uint64_t m) noexcept {
        State s{v0_, v1_, v2_, v3_};
        s.absorb(m);
        v0_ = s.v0;
        v1_ = s.v1;
        v2_ = s.v2;
        v3_ = s.v3;
    }

    constexpr State final_state() const noexcept {
        State s{v0_, v1_, v2_, v3_};
        uint64_t b = (static_cast<uint64_t>(total_) << 56) | tail_;
        s.v3 ^= b;
        for (int i = 0; i < C; ++i) s.round();
        s.v0 ^= b;
        return s;
    }

    uint64_t v0_, v1_, v2_, v3_;
    uint64_t tail_ = 0;
    std::size_t ntail_ = 0;
    std::size_t total_ = 0;
    bool wide_;
};

// The system's hasher.
using Hasher = SipHasher<1, 3>;

// Hashes what `feed(hasher)` writes.
template <class F>
Hash128 hash128_with(F&& feed) {
    Hasher h;
    feed(h);
    return h.finish128();
}

inline Hash128 hash128_bytes(const void* data, std::size_t len) noexcept {
    Hasher h;
    h.write(data, len);
    return h.finish128();
}

}  // namespace morla_utils

template <>
struct std::hash<morla_utils::Hash128> {
    std::size_t operator()(const morla_utils::Hash128& h) const noexcept {
        return static_cast<std::size_t>(h.lo ^ (h.hi * 0x9E3779B97F4A7C15ull));
    }
};
