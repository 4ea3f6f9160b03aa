// The defaults of the world's font operations: no fonts.
#include "morla_library/world.hpp"

#include "morla_library/text/font/book.hpp"
#include "morla_library/text/font/font.hpp"

namespace morla_library::world {

const text::font::FontBook& World::book() const {
    static const text::font::FontBook empty;
    return empty;
}

std::optional<text::font::FontData> World::font(std::size_t) const { return std::nullopt; }

}  // namespace morla_library::world
