#pragma once
// The look of a highlighted piece of text: a foreground and a background
// colour and a set of font-style bits, and the partial change a theme rule
// makes to it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform_highlight {

// 8-bit channels.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend constexpr bool operator==(const Color&, const Color&) noexcept = default;
};

inline constexpr Color kBlack{0, 0, 0, 255};
inline constexpr Color kWhite{255, 255, 255, 255};

// Font-style bits.
inline constexpr std::uint8_t kBold = 1;
inline constexpr std::uint8_t kUnderline = 2;
inline constexpr std::uint8_t kItalic = 4;

struct Style {
    Color foreground = kBlack;
    Color background = kWhite;
    std::uint8_t font_style = 0;
    friend constexpr bool operator==(const Style&, const Style&) noexcept = default;
};

// What one rule sets; the parts it leaves out keep the style they apply to.
struct StyleModifier {
    std::optional<Color> foreground;
    std::optional<Color> background;
    std::optional<std::uint8_t> font_style;

    constexpr Style apply(Style s) const noexcept {
        if (foreground) s.foreground = *foreground;
        if (background) s.background = *background;
        if (font_style) s.font_style = *font_style;
        return s;
    }
    friend constexpr bool operator==(const StyleModifier&, const StyleModifier&) noexcept = default;
};

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (hexadecimal digits of either
// case); none for any other text.
std::optional<Color> color_from_hex(std::string_view text) noexcept;

}  // namespace platform_highlight
