#pragma once
// FontProvider: the fonts a world offers, as the world hands them out
// (`World::fonts()`). A world without fonts offers none: its book is empty.
//
// Layout reads them through the world's tracked handle, so that memoised
// work that shaped text is redone when the book or a face changes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "morla_library/text/font/book.hpp"
#include "morla_library/text/font/font.hpp"

namespace morla_library::engine {
class TrackedWorld;
}

namespace morla_library::text::font {

class FontProvider {
public:
    virtual ~FontProvider() = default;
    // The book of the fonts; it lives as long as the provider.
    virtual const FontBook& book() const noexcept = 0;
    // The face of a font index of the book, loaded on its first request;
    // none past the book's end or when it fails to load.
    virtual std::optional<FontData> font(std::size_t index) const = 0;
    // Whether the book knows a family (`FontBook::knows_family`). A provider
    // that can say so before its whole book exists answers here.
    virtual bool knows_family(std::string_view family) const { return book().knows_family(family); }
};

// The world's book, recorded with the book's cached hash.
const FontBook& tracked_book(const engine::TrackedWorld& world);
// Whether the world's book knows a family, recorded with the answer alone:
// set rules check their families without waiting for the whole book.
bool tracked_knows_family(const engine::TrackedWorld& world, std::string family);
// A face of the world's book, recorded with the face's identity (its bytes'
// hash and index).
std::optional<FontData> tracked_font(const engine::TrackedWorld& world, std::size_t index);

}  // namespace morla_library::text::font
