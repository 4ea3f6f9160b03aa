#include "morla_utils/hash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "sip_vectors.hpp"

using morla_utils::Hash128;
using morla_utils::Hasher;
using morla_utils::SipHasher;

namespace {

constexpr uint64_t kK0 = 0x0706050403020100ull;  // key bytes 00 .. 07
constexpr uint64_t kK1 = 0x0f0e0d0c0b0a0908ull;  // key bytes 08 .. 0f

std::array<uint8_t, 64> message() {
    std::array<uint8_t, 64> m{};
    for (int i = 0; i < 64; ++i) m[i] = static_cast<uint8_t>(i);
    return m;
}

TEST(SipHash, MatchesReferenceVectors24) {
    auto m = message();
    for (int n = 0; n < 64; ++n) {
        SipHasher<2, 4> narrow(kK0, kK1, /*wide=*/false);
        narrow.write(m.data(), n);
        EXPECT_EQ(narrow.finish64(), sip_vectors::k24_64[n]) << "length " << n;

        SipHasher<2, 4> wide(kK0, kK1, /*wide=*/true);
        wide.write(m.data(), n);
        Hash128 h = wide.finish128();
        EXPECT_EQ(h.lo, sip_vectors::k24_128[n][0]) << "length " << n;
        EXPECT_EQ(h.hi, sip_vectors::k24_128[n][1]) << "length " << n;
    }
}

TEST(SipHash, MatchesReferenceVectors13ZeroKey) {
    auto m = message();
    for (int n = 0; n < 64; ++n) {
        Hasher h;
        h.write(m.data(), n);
        Hash128 r = h.finish128();
        EXPECT_EQ(r.lo, sip_vectors::k13_128_zero[n][0]) << "length " << n;
        EXPECT_EQ(r.hi, sip_vectors::k13_128_zero[n][1]) << "length " << n;
    }
}

TEST(SipHash, MatchesPythonBytesHash) {
    auto m = message();
    for (int n = 1; n < 64; ++n) {
        SipHasher<1, 3> h(0, 0, /*wide=*/false);
        h.write(m.data(), n);
        auto v = static_cast<int64_t>(h.finish64());
        if (v == -1) v = -2;  // CPython reserves -1 for errors
        EXPECT_EQ(v, sip_vectors::k13_64_python[n]) << "length " << n;
    }
}

// A write fills the pending word, takes whole words, then keeps a short
// tail: every split of the bytes into three writes, from any alignment of
// the source, must stream the same words as one write.
TEST(SipHash, SplitWritesEqualOneWrite) {
    auto m = message();
    constexpr int kLen = 40;
    for (int offset = 0; offset < 8; ++offset) {
        const std::uint8_t* src = m.data() + offset;
        Hasher whole;
        whole.write(src, kLen);
        const Hash128 expected = whole.finish128();
        Hasher bytewise;
        for (int i = 0; i < kLen; ++i) bytewise.write(src + i, 1);
        ASSERT_EQ(bytewise.finish128(), expected) << "offset " << offset;
        for (int a = 0; a <= kLen; ++a) {
            for (int b = a; b <= kLen; ++b) {
                Hasher parts;
                parts.write(src, a);
                parts.write(src + a, b - a);
                parts.write(src + b, kLen - b);
                ASSERT_EQ(parts.finish128(), expected) << offset << ": " << a << "," << b;
            }
        }
    }
}

// The integer writes take shortcuts past the byte loop: at every number of
// pending bytes, each width must give what its bytes give.
TEST(SipHash, IntegerWritesEqualTheirBytes) {
    auto m = message();
    for (int lead = 0; lead < 16; ++lead) {
        for (int width : {1, 2, 4, 8}) {
            Hasher typed, bytes;
            typed.write(m.data(), lead);
            bytes.write(m.data(), lead);
            // Three values in a row, so that pending bytes carry over between them.
            for (int k = 0; k < 3; ++k) {
                std::uint64_t v = 0;
                std::memcpy(&v, m.data() + 16 + 8 * k, 8);
                switch (width) {
                    case 1:
                        typed.write_u8(static_cast<std::uint8_t>(v));
                        break;
                    case 2:
                        typed.write_u16(static_cast<std::uint16_t>(v));
                        break;
                    case 4:
                        typed.write_u32(static_cast<std::uint32_t>(v));
                        break;
                    default:
                        typed.write_u64(v);
                        break;
                }
                bytes.write(&v, static_cast<std::size_t>(width));
            }
            typed.write(m.data(), 5);
            bytes.write(m.data(), 5);
            EXPECT_EQ(typed.finish128(), bytes.finish128()) << lead << " bytes before, width " << width;
        }
    }
}

TEST(SipHash, FeedingConventions) {
    // A string ends with 0xFF so that ("ab", "c") and ("a", "bc") differ.
    Hasher a, b;
    a.write_str("ab");
    a.write_str("c");
    b.write_str("a");
    b.write_str("bc");
    EXPECT_NE(a.finish128(), b.finish128());

    Hasher s, raw;
    s.write_str("xy");
    const uint8_t bytes[] = {'x', 'y', 0xFF};
    raw.write(bytes, 3);
    EXPECT_EQ(s.finish128(), raw.finish128());

    // Integers are little-endian at their width; variants and sizes are 8 bytes.
    Hasher v, w;
    v.write_variant(3);
    const uint8_t eight[] = {3, 0, 0, 0, 0, 0, 0, 0};
    w.write(eight, 8);
    EXPECT_EQ(v.finish128(), w.finish128());

    Hasher x, y;
    x.write_u32(0x01020304);
    const uint8_t four[] = {4, 3, 2, 1};
    y.write(four, 4);
    EXPECT_EQ(x.finish128(), y.finish128());
}

// Keys fixed at compile time (element identities) must equal the keys
// computed at run time from the same writes.
constexpr Hash128 compile_time_key(std::string_view a, std::string_view b) {
    Hasher h;
    h.write_str(a);
    h.write_u64(7);
    h.write_str(b);
    return h.finish128();
}

TEST(SipHash, ConstantEvaluationGivesTheRunTimeHash) {
    constexpr Hash128 fixed = compile_time_key("heading", "a name longer than one word");
    const std::string a = "heading", b = "a name longer than one word";
    EXPECT_EQ(fixed, compile_time_key(a, b));
    Hasher bytes;
    bytes.write(a.data(), a.size());
    bytes.write_u8(0xFF);
    bytes.write_u64(7);
    bytes.write(b.data(), b.size());
    bytes.write_u8(0xFF);
    EXPECT_EQ(fixed, bytes.finish128());
}

}  // namespace
