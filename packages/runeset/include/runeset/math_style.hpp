#pragma once
// Math letter styling: which style a character of math text takes under the
// current style settings, and the Unicode character(s) of that style.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace runeset {

// The math variant as the math style functions store it (one byte).
enum class MathVariant : std::uint8_t {
    Serif = 0,
    Frak = 1,
    Sans = 2,
    Mono = 3,
    Bb = 4,
    Cal = 5,
    Scr = 6,
};

enum class MathStyle : std::uint8_t {
    Plain,
    Bold,
    Italic,
    BoldItalic,
    Script,
    BoldScript,
    Fraktur,
    BoldFraktur,
    SansSerif,
    SansSerifBold,
    SansSerifItalic,
    SansSerifBoldItalic,
    Monospace,
    DoubleStruck,
    DoubleStruckItalic,
    Chancery,
    BoldChancery,
    Roundhand,
    BoldRoundhand,
    Hebrew,
};

// One character, or a character followed by a variation selector.
class StyledChars {
public:
    constexpr explicit StyledChars(char32_t c) noexcept : chars_{c, 0}, len_(1) {}
    constexpr StyledChars(char32_t c, char32_t selector) noexcept : chars_{c, selector}, len_(2) {}

    constexpr std::size_t size() const noexcept { return len_; }
    constexpr char32_t operator[](std::size_t i) const noexcept { return chars_[i]; }
    constexpr const char32_t* begin() const noexcept { return chars_; }
    constexpr const char32_t* end() const noexcept { return chars_ + len_; }

    friend constexpr bool operator==(const StyledChars&, const StyledChars&) noexcept = default;

private:
    char32_t chars_[2];
    std::uint8_t len_;
};

// The style for `c` under the settings; `italic` is empty when neither
// `italic` nor `upright` was set.
MathStyle select_math_style(char32_t c, MathVariant variant, bool bold, std::optional<bool> italic) noexcept;

// `c` in `style`; characters the style does not cover come back unchanged.
StyledChars styled_chars(char32_t c, MathStyle style) noexcept;

}  // namespace runeset
