// Colours written in hexadecimal.
#include "platform_highlight/style.hpp"

#include <array>

namespace platform_highlight {

namespace {

// Gives -1 for a character that is not a hexadecimal digit, which no real digit yields.
int hex_digit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Color> color_from_hex(std::string_view text) noexcept {
    if (text.empty() || text.front() != '#') return std::nullopt;
    text.remove_prefix(1);
    std::array<int, 8> d{};
    // Lengths are checked before the loop, which keeps its writes within the eight places of `d`.
    if (text.size() != 3 && text.size() != 4 && text.size() != 6 && text.size() != 8) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        d[i] = hex_digit(text[i]);
        if (d[i] < 0) return std::nullopt;
    }
    const bool short_form = text.size() <= 4;
    // A short digit stands for itself doubled: "a" is 10 * 17 = 170, the same as "aa". In the long
    // form "1a" is 1 * 16 + 10 = 26.
    auto channel = [&](std::size_t i) -> std::uint8_t {
        return static_cast<std::uint8_t>(short_form ? d[i] * 17 : d[2 * i] * 16 + d[2 * i + 1]);
    };
    const std::size_t channels = short_form ? text.size() : text.size() / 2;
    // Three channels mean an opaque colour, with alpha 255.
    return Color{channel(0), channel(1), channel(2), channels == 4 ? channel(3) : std::uint8_t{255}};
}

}  // namespace platform_highlight
