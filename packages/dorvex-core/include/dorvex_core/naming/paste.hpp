#pragma once
// Default names of pasted text and images.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_core/texts.hpp"

namespace dorvex_core::naming::paste {

// The first words of the text, or "Pasted {date}" when it has none.
std::string paste_text_name(std::optional<std::string_view> text, std::string_view date, const Texts& texts);
std::string paste_image_name(std::string_view date, const Texts& texts);
// A prefix of at most `n` characters, cut at a space where one is near.
std::string_view cut_at_word(std::string_view text, std::size_t n);

}  // namespace dorvex_core::naming::paste
