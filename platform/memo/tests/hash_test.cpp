#include "platform_memo/hash.hpp"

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
    morla_utils::Hasher g;
    g.write_usize(1);
    g.write_u32(7);
    EXPECT_EQ(hash_of(std::optional<uint32_t>(7)), g.finish128());
    morla_utils::Hasher p;
    p.write_i64(1);
    p.write_i64(2);
    EXPECT_EQ(hash_of(Point{1, 2}), p.finish128());
}

TEST(MemoHash, DistinguishesStructure) {
    using V = std::variant<int, std::string>;
    using R = morla_utils::Result<int, std::string>;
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
