// The world's fonts through its tracked handle.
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

// Every shaped run reads the book and a face: each answer is recorded
// with a hash its value keeps, made once per book or face.
morla_utils::Hash128 hash_book_answer(const FontBook& book) { return book.hash(); }

bool world_knows_family(const world::World& w, const std::string& family) {
    const FontProvider* fonts = w.fonts();
    return fonts != nullptr && fonts->knows_family(family);
}

std::optional<FontData> world_font(const world::World& w, std::uint64_t index) {
    const FontProvider* fonts = w.fonts();
    if (!fonts) return std::nullopt;
    return fonts->font(static_cast<std::size_t>(index));
}

// A face by its identity (its bytes' hash and its index, all its hash
// takes in).
morla_utils::Hash128 hash_font_answer(const std::optional<FontData>& font) {
    static const morla_utils::Hash128 kNone =
        morla_utils::hash128_with([](Hasher& h) { h.write_bool(false); });
    return font ? font->identity_hash() : kNone;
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
