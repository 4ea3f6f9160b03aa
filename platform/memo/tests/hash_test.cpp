/*
 * Checks how values turn into 128-bit hashes by computing each expectation a second way. The first
 * two tests feed a bare hasher by hand and compare its digest with what the library's hashing
 * gives, so they pin the exact feeding order and widths rather than fixed digests. The last one
 * needs only inequality: values that look alike once flattened must still hash apart.
 */
#include "platform_memo/hash.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform_memo::Hash128;
using platform_memo::hash_key;
using platform_memo::hash_of;

// hash_of reaches this type through its hash_into member, so the order and width of the writes
// there are its hash.
struct Point {
    int x, y;
    void hash_into(platform_memo::Hasher& h) const {
        h.write_i64(x);
        h.write_i64(y);
    }
};

TEST(MemoHash, FollowsTheFeedingConventions) {
    morla_utils::Hasher h;
    h.write_str("ab");
    EXPECT_EQ(hash_of(std::string("ab")), h.finish128());
    // An engaged optional feeds a count of 1 before its value, which keeps it apart from the bare
    // value.
    morla_utils::Hasher g;
    g.write_usize(1);
    g.write_u32(7);
    EXPECT_EQ(hash_of(std::optional<uint32_t>(7)), g.finish128());
    morla_utils::Hasher p;
    p.write_i64(1);
    p.write_i64(2);
    EXPECT_EQ(hash_of(Point{1, 2}), p.finish128());
}

// Integers go in as their bytes at their own width, signed or not.
TEST(MemoHash, IntegersFeedTheirBytes) {
    // Takes the expected bytes from memory, so the comparison holds in either byte order.
    const auto bytes_of = [](const auto& v) {
        morla_utils::Hasher h;
        h.write(&v, sizeof v);
        h.write_u8(0x5A);  // a following write sees the same pending bytes
        return h.finish128();
    };
    const auto hashed = [](const auto& v) {
        morla_utils::Hasher h;
        platform_memo::hash_value(h, v);
        h.write_u8(0x5A);
        return h.finish128();
    };
    EXPECT_EQ(hashed(static_cast<signed char>(-3)), bytes_of(static_cast<signed char>(-3)));
    EXPECT_EQ(hashed(static_cast<std::uint16_t>(0xBEEF)), bytes_of(static_cast<std::uint16_t>(0xBEEF)));
    EXPECT_EQ(hashed(static_cast<std::int16_t>(-2)), bytes_of(static_cast<std::int16_t>(-2)));
    EXPECT_EQ(hashed(-123456789), bytes_of(-123456789));
    EXPECT_EQ(hashed(0xDEADBEEFu), bytes_of(0xDEADBEEFu));
    EXPECT_EQ(hashed(static_cast<std::int64_t>(-1)), bytes_of(static_cast<std::int64_t>(-1)));
    EXPECT_EQ(hashed(static_cast<std::uint64_t>(0x0123456789ABCDEFull)),
              bytes_of(static_cast<std::uint64_t>(0x0123456789ABCDEFull)));
    // Mixed widths in a row, across word boundaries.
    morla_utils::Hasher a, b;
    // One round feeds 1 + 4 + 2 + 8 = 15 bytes, so the three rounds start at offsets 0, 7 and 6 of
    // an 8-byte word and values straddle words differently each time.
    const std::uint8_t u8 = 7;
    const std::int32_t i32 = -9;
    const std::uint16_t u16 = 300;
    const std::int64_t i64 = 1 << 20;
    for (int k = 0; k < 3; ++k) {
        platform_memo::hash_value(a, u8);
        platform_memo::hash_value(a, i32);
        platform_memo::hash_value(a, u16);
        platform_memo::hash_value(a, i64);
        b.write(&u8, 1);
        b.write(&i32, 4);
        b.write(&u16, 2);
        b.write(&i64, 8);
    }
    EXPECT_EQ(a.finish128(), b.finish128());
}

TEST(MemoHash, DistinguishesStructure) {
    using V = std::variant<int, std::string>;
    using R = morla_utils::Result<int, std::string>;
    // Neighbours differ only in structure: "a","b" and "ab" join to the same text, and an empty
    // optional sits beside one holding 0.
    std::vector<Hash128> hashes = {
        hash_of(std::vector<std::string>{"a", "b"}),
        hash_of(std::vector<std::string>{"ab"}),
        hash_of(std::vector<std::string>{"ab", ""}),
        hash_of(std::optional<int>()),
        hash_of(std::optional<int>(0)),
        hash_of(V(0)),
        hash_of(V(std::string())),
        hash_of(R(1)),
        hash_of(R(morla_utils::err(std::string("1")))),
        hash_key(1, 2),
        hash_key(2, 1),
        hash_of(std::tuple<int, bool>(1, true)),
    };
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        for (std::size_t j = i + 1; j < hashes.size(); ++j) EXPECT_NE(hashes[i], hashes[j]) << i << " " << j;
    }
}

}  // namespace
