#pragma once
// Whether text is meant as an emoji, which decides between colour and text
// faces in fallback.
#include <string_view>

namespace morla_library::text::font {

// Whether the character sequence at the start of `text` (its first
// character and what follows it) asks for an emoji: a character of emoji
// presentation, a character followed by U+FE0F, a keycap, a flag, a
// modifier sequence or a ZWJ sequence. A character followed by U+FE0E asks
// for text; so do spaces, digits, `#` and `*` on their own.
bool emoji_presentation(std::string_view text) noexcept;

}  // namespace morla_library::text::font
