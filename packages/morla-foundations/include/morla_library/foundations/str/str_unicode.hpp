#pragma once
// Grapheme clusters, white space and normalisation for the string methods
// (private; ICU stays in str_unicode.cpp).
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "morla_utils/utf8.hpp"

namespace morla_library::foundations::str::unicode {

// The Unicode White_Space property.
bool is_white_space_slow(char32_t c) noexcept;
inline bool is_white_space(char32_t c) noexcept {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return is_white_space_slow(c);
}

// The length of the UTF-8 character that starts at byte `i` (< size).
inline std::size_t char_len(std::string_view text, std::size_t i) noexcept {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    return n <= text.size() - i ? n : text.size() - i;
}

inline bool is_char_boundary(std::string_view text, std::size_t i) noexcept {
    return i == 0 || i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

// Calls `emit(start, end)` for each extended grapheme cluster of `text`, in
// order, until it returns false.
using ClusterSink = bool (*)(void* state, std::size_t start, std::size_t end);
void each_grapheme_raw(std::string_view text, ClusterSink emit, void* state);
// The same, handing the segmenter at most `window` bytes at a time (the
// segmenter counts in 32 bits); a cluster longer than a window is cut.
void each_grapheme_windowed(std::string_view text, std::size_t window, ClusterSink emit, void* state);

template <class F>
void each_grapheme(std::string_view text, F&& emit) {
    each_grapheme_raw(
        text,
        [](void* state, std::size_t start, std::size_t end) {
            return (*static_cast<std::remove_reference_t<F>*>(state))(start, end);
        },
        &emit);
}

// The end of the first cluster of `text` (0 for the empty text).
std::size_t first_grapheme_end(std::string_view text);
// The start of the last cluster of `text` (0 for the empty text).
std::size_t last_grapheme_start(std::string_view text);

// The text in the normal form (0 nfc, 1 nfd, 2 nfkc, 3 nfkd); `text` itself
// is reported through `unchanged` when already normal.
std::string normalize(std::string_view text, int form, bool& unchanged);
// The same, normalising pieces of about `piece` bytes, each cut before a
// character that starts a new normalisation segment.
std::string normalize_in_pieces(std::string_view text, int form, std::size_t piece, bool& unchanged);

}  // namespace morla_library::foundations::str::unicode
