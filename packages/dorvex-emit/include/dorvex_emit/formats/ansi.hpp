#pragma once
// Terminal escape sequences (colours, titles, cursor moves, links) taken out
// of a text, as logs and program outputs carry them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvex_emit::formats::ansi {

struct Stripped {
    std::string text;
    std::uint64_t count = 0;  // sequences removed
};

// The text without its control sequences, control strings and escape
// sequences, and how many were removed. None when the text holds no ESC at
// all: it stands as it is, with nothing removed and nothing copied. An ESC
// that starts no sequence stays, for the caller's control-character step.
std::optional<Stripped> strip_ansi(std::string_view text);

}  // namespace dorvex_emit::formats::ansi
