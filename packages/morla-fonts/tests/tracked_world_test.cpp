// Reads of the world's fonts through a tracked handle: a memoised call that
// read the book or a face misses once either answers differently.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/text/font/book.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/font/provider.hpp"
#include "platform_memo/memo.hpp"
#include "sfnt_builder.hpp"

namespace {

using morla_library::engine::TrackedWorld;
using morla_library::foundations::bytes::Bytes;
using morla_library::text::font::FontBook;
using morla_library::text::font::FontData;
using morla_library::world::FileError;

FontData face_named(const std::u16string& family) {
    sfnt_test::TestFont f;
    f.family = family;
    auto data = FontData::make(Bytes(sfnt_test::build(f)), 0);
    if (!data) ADD_FAILURE() << "font did not load";
    return *data;
}

class FontsWorld final : public morla_library::world::World, public morla_library::text::font::FontProvider {
public:
    explicit FontsWorld(std::vector<FontData> faces) : faces_(std::move(faces)) {
        for (const FontData& f : faces_) book_.push(f.info());
    }
    morla_utils::Result<morla_syntax::Source, FileError> source(morla_syntax::path::PathId) const override {
        return morla_utils::err(FileError{FileError::Kind::NotFound, morla_utils::CompactStr("?")});
    }
    std::optional<morla_library::foundations::Datetime> today(
        std::optional<morla_library::foundations::Duration>) const override {
        return std::nullopt;
    }
    const morla_library::text::font::FontProvider* fonts() const noexcept override { return this; }
    const FontBook& book() const noexcept override { return book_; }
    std::optional<FontData> font(std::size_t index) const override {
        if (index >= faces_.size()) return std::nullopt;
        return faces_[index];
    }

private:
    std::vector<FontData> faces_;
    FontBook book_;
};

// What a shaped run reads: the book, then the face it picks.
std::string face_family(const TrackedWorld& world, std::size_t index, int& runs) {
    static platform_memo::Memo<std::string> memo("test face_family");
    return memo.call(
        platform_memo::hash_key(index),
        [&](const TrackedWorld& w) {
            ++runs;
            const std::size_t faces = morla_library::text::font::tracked_book(w).infos().size();
            std::optional<FontData> face = morla_library::text::font::tracked_font(w, index);
            return std::to_string(faces) + (face ? " " + face->info().family : std::string(" none"));
        },
        world);
}

class TrackedWorldTest : public ::testing::Test {
protected:
    void SetUp() override { platform_memo::evict(0); }
    void TearDown() override { platform_memo::evict(0); }
};

TEST_F(TrackedWorldTest, AChangedBookOrFaceMisses) {
    const FontData a = face_named(u"Alpha");
    const FontData b = face_named(u"Beta");
    const FontsWorld one({a});
    const FontsWorld same({a});
    const FontsWorld other_face({b});
    const FontsWorld more({a, b});
    const FontsWorld none({});
    int runs = 0;
    EXPECT_EQ(face_family(one, 0, runs), "1 Alpha");
    EXPECT_EQ(face_family(same, 0, runs), "1 Alpha");
    EXPECT_EQ(runs, 1);
    // Compiles in turn against worlds whose answers differ.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(face_family(other_face, 0, runs), "1 Beta");
        EXPECT_EQ(face_family(more, 0, runs), "2 Alpha");  // the same face, another book
        EXPECT_EQ(face_family(none, 0, runs), "0 none");
        EXPECT_EQ(face_family(one, 0, runs), "1 Alpha");
    }
    EXPECT_EQ(runs, 4);
}

// Which bytes a face has (what its identity takes in), through the same
// reads.
std::uint64_t face_bytes(const TrackedWorld& world, int& runs) {
    static platform_memo::Memo<std::uint64_t> memo("test face_bytes");
    return memo.call(
        platform_memo::hash_key(0),
        [&](const TrackedWorld& w) {
            ++runs;
            (void)morla_library::text::font::tracked_book(w);
            std::optional<FontData> face = morla_library::text::font::tracked_font(w, 0);
            return face ? face->data().content_hash().lo : 0;
        },
        world);
}

// More faces than a thread keeps answers for, in turn at one index under
// the same book (they differ in an advance only): a face's answer is
// never one kept for another.
TEST_F(TrackedWorldTest, ManyFacesAtOneIndexAreToldApart) {
    std::vector<FontData> faces;
    for (std::int16_t i = 0; i < 7; ++i) {
        sfnt_test::TestFont f;
        f.glyphs[2] = sfnt_test::rect(0, 0, 500, 700, static_cast<std::uint16_t>(600 + i));
        auto data = FontData::make(Bytes(sfnt_test::build(f)), 0);
        ASSERT_TRUE(data);
        faces.push_back(*data);
    }
    std::vector<FontsWorld> worlds;
    worlds.reserve(faces.size());
    for (const FontData& f : faces) worlds.emplace_back(std::vector<FontData>{f});
    ASSERT_EQ(worlds[0].book().hash(), worlds[6].book().hash());
    int runs = 0;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < worlds.size(); ++i) {
            EXPECT_EQ(face_bytes(worlds[i], runs), faces[i].data().content_hash().lo) << i;
        }
    }
    EXPECT_EQ(runs, 7);
}

// A face's answer is its identity, not the object that holds it: the same
// bytes loaded again (a font file read anew, unchanged) hit, and a file
// whose bytes changed under the same book misses.
TEST_F(TrackedWorldTest, AFaceIsKnownByItsBytesNotItsObject) {
    sfnt_test::TestFont f;
    const std::vector<std::uint8_t> bytes = sfnt_test::build(f);
    auto first = FontData::make(Bytes(bytes), 0);
    auto again = FontData::make(Bytes(bytes), 0);
    f.glyphs[2] = sfnt_test::rect(0, 0, 500, 700, 640);
    auto changed = FontData::make(Bytes(sfnt_test::build(f)), 0);
    ASSERT_TRUE(first && again && changed);
    const FontsWorld one({*first});
    const FontsWorld reread({*again});
    const FontsWorld edited({*changed});
    ASSERT_EQ(one.book().hash(), edited.book().hash());
    int runs = 0;
    EXPECT_EQ(face_bytes(one, runs), first->data().content_hash().lo);
    EXPECT_EQ(face_bytes(reread, runs), first->data().content_hash().lo);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(face_bytes(edited, runs), changed->data().content_hash().lo);
    EXPECT_EQ(face_bytes(one, runs), first->data().content_hash().lo);
    EXPECT_EQ(runs, 2);
}

// Threads sharing the memo, each compiling in turn against worlds whose
// book or face differ: every answer is the fresh one.
TEST_F(TrackedWorldTest, ThreadsSharingTheMemoGetFreshAnswers) {
    const FontData a = face_named(u"Alpha");
    const FontData b = face_named(u"Beta");
    const std::vector<FontsWorld> worlds = [&] {
        std::vector<FontsWorld> w;
        w.emplace_back(std::vector<FontData>{a});
        w.emplace_back(std::vector<FontData>{b});
        w.emplace_back(std::vector<FontData>{a, b});
        w.emplace_back(std::vector<FontData>{b, a});
        w.emplace_back(std::vector<FontData>{});
        return w;
    }();
    const std::vector<std::string> want[2] = {{"1 Alpha", "1 Beta", "2 Alpha", "2 Beta", "0 none"},
                                              {"1 none", "1 none", "2 Beta", "2 Alpha", "0 none"}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            int runs = 0;
            for (int round = 0; round < 200; ++round) {
                const std::size_t w = static_cast<std::size_t>(round + t) % worlds.size();
                const std::size_t index = static_cast<std::size_t>(round / 5 + t) % 2;
                if (face_family(worlds[w], index, runs) != want[index][w]) ++wrong;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
