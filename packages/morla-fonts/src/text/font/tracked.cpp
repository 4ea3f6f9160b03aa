// The world's fonts through its tracked handle.
#include <array>
#include <cstdint>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/text/font/provider.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::text::font {

namespace {

using morla_utils::Hasher;

const FontBook& world_book(const world::World& w) {
    static const FontBook empty;
    const FontProvider* fonts = w.fonts();
    return fonts ? fonts->book() : empty;
}

// Every shaped run reads the book and a face: their answers' hashes are
// kept per thread, by what they are made of, and made again only for a new
// book or face.
morla_utils::Hash128 hash_book_answer(const FontBook& book) {
    struct Kept {
        morla_utils::Hash128 book;
        morla_utils::Hash128 answer;
        bool set = false;
    };
    thread_local Kept kept;
    const morla_utils::Hash128 hash = book.hash();
    if (!kept.set || kept.book != hash) {
        Hasher h;
        h.write_hash(hash);
        kept = Kept{hash, h.finish128(), true};
    }
    return kept.answer;
}

bool world_knows_family(const world::World& w, const std::string& family) {
    const FontProvider* fonts = w.fonts();
    return fonts != nullptr && fonts->knows_family(family);
}

std::optional<FontData> world_font(const world::World& w, std::uint64_t index) {
    const FontProvider* fonts = w.fonts();
    if (!fonts) return std::nullopt;
    return fonts->font(static_cast<std::size_t>(index));
}

void feed_font_answer(Hasher& h, const std::optional<FontData>& font) {
    h.write_bool(font.has_value());
    if (font) font->hash_into(h);
}

// A face is known by its bytes' hash and its index (its identity, all its
// hash takes in); a run alternates between a few faces.
morla_utils::Hash128 hash_font_answer(const std::optional<FontData>& font) {
    struct Kept {
        morla_utils::Hash128 data;
        std::uint32_t index = 0;
        morla_utils::Hash128 answer;
    };
    constexpr std::size_t kKept = 4;
    thread_local std::array<Kept, kKept> kept{};
    thread_local std::size_t filled = 0;
    thread_local std::size_t next = 0;
    if (!font) {
        static const morla_utils::Hash128 kNone =
            morla_utils::hash128_with([](Hasher& h) { feed_font_answer(h, std::nullopt); });
        return kNone;
    }
    const morla_utils::Hash128 data = font->data().content_hash();
    const std::uint32_t index = font->index();
    for (std::size_t i = 0; i < filled; ++i) {
        if (kept[i].index == index && kept[i].data == data) return kept[i].answer;
    }
    Hasher h;
    feed_font_answer(h, font);
    Kept& slot = kept[next];
    slot = Kept{data, index, h.finish128()};
    next = (next + 1) % kKept;
    if (filled < kKept) ++filled;
    return slot.answer;
}

}  // namespace

const FontBook& tracked_book(const engine::TrackedWorld& world) {
    if (!world.has_value()) morla_utils::panic("engine without a world");
    return world.call<&world_book, &hash_book_answer>();
}

bool tracked_knows_family(const engine::TrackedWorld& world, std::string family) {
    if (!world.has_value()) morla_utils::panic("engine without a world");
    return world.call<&world_knows_family>(std::move(family));
}

std::optional<FontData> tracked_font(const engine::TrackedWorld& world, std::size_t index) {
    if (!world.has_value()) morla_utils::panic("engine without a world");
    return world.call<&world_font, &hash_font_answer>(std::uint64_t(index));
}

}  // namespace morla_library::text::font
