// The budgeted caches: eviction by age within the budget, values too large
// to keep, absent scaled images, and the widths previews are made at.
#include "dorvex_engine/preview.hpp"

#include <gtest/gtest.h>

namespace dorvex_engine {
namespace {

struct IntHash {
    std::size_t operator()(int v) const noexcept { return static_cast<std::size_t>(v); }
};

TEST(BudgetCache, OldestGoFirstAndTooLargeIsNotKept) {
    BudgetCache<int, int, IntHash> cache(100);
    cache.store(1, 10, 40);
    cache.store(2, 20, 40);
    EXPECT_EQ(cache.get(1), 10);  // 1 is now newer than 2
    cache.store(3, 30, 40);
    EXPECT_EQ(cache.get(2), std::nullopt);
    EXPECT_EQ(cache.get(1), 10);
    EXPECT_EQ(cache.total(), 80u);
    // Larger than the whole budget: not kept, nothing else lost.
    cache.store(4, 40, 101);
    EXPECT_EQ(cache.get(4), std::nullopt);
    EXPECT_EQ(cache.size(), 2u);
    // Storing a key again replaces it.
    cache.store(1, 11, 61);
    EXPECT_EQ(cache.get(1), 11);
    EXPECT_EQ(cache.get(3), std::nullopt);
    EXPECT_EQ(cache.total(), 61u);
}

TEST(ScaledImageCache, AbsentValuesAreKeptToo) {
    images::ScaledImageCache cache(1000);
    int made = 0;
    auto none = [&] {
        ++made;
        return images::ScaledValue{};
    };
    EXPECT_EQ(cache.get_or_make({7, 10, 10}, none), std::nullopt);
    EXPECT_EQ(cache.get_or_make({7, 10, 10}, none), std::nullopt);
    EXPECT_EQ(made, 1);
    auto some = [&] {
        ++made;
        return images::ScaledValue{images::ScaledImage{source::Bytes(std::vector<std::uint8_t>(900)), 1}};
    };
    EXPECT_EQ(cache.get_or_make({7, 20, 20}, some)->bytes.size(), 900u);
    EXPECT_EQ(cache.get_or_make({7, 20, 20}, some)->bytes.size(), 900u);
    EXPECT_EQ(made, 2);
    // 900 + 64 fit; another 900 pushes both older entries out.
    cache.get_or_make({8, 20, 20}, some);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(Preview, WidthsSnapUp) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{1, 400},     {400, 400},   {401, 800},
                                                             {1200, 1200}, {1600, 1600}, {1601, 2400},
                                                             {2400, 2400}, {10000, 2400}};
    for (const auto& [asked, made] : cases) EXPECT_EQ(preview::snap_width(asked), made) << asked;
}

TEST(Preview, EvictionsByJobDocumentAndRevision) {
    preview::PreviewCache cache(1 << 20);
    auto png = [] { return morla_utils::make_arc<std::vector<std::uint8_t>>(10); };
    cache.store({1, 1, 1, 0, 400}, png());
    cache.store({1, 1, 2, 0, 400}, png());
    cache.store({1, 2, 1, 0, 400}, png());
    cache.store({2, 1, 1, 0, 400}, png());
    cache.evict_job(ids::JobId{1}, std::pair{ids::DocId::file(ids::FileId{1}), ids::Rev{1}});
    EXPECT_EQ(cache.size(), 3u);
    cache.evict_doc(ids::JobId{1}, 2);
    EXPECT_EQ(cache.size(), 2u);
    cache.evict_job(ids::JobId{1});
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.get({2, 1, 1, 0, 400}));
}

}  // namespace
}  // namespace dorvex_engine
