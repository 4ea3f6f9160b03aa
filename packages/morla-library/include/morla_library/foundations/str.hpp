#pragma once
// Str: the language's string, a CompactStr (inline up to 15 bytes, otherwise
// a shared copy-on-write buffer).
#include <cstdint>
#include <string>

#include "morla_library/foundations/value.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::foundations::str {

static_assert(sizeof(Str) == 16 && alignof(Str) <= 8);

// Same length and bytes.
inline bool str_eq(const Str& a, const Str& b) noexcept { return a.view() == b.view(); }
// The join of two strings: the right text appended to the left one.
inline Str str_join(Str lhs, Str rhs) {
    if (lhs.empty()) return rhs;
    lhs.append(rhs.view());
    return lhs;
}
// The text repeated count times. Fails with "cannot repeat this string
// {count} times" when the size overflows or exceeds what a string can hold.
morla_utils::Result<Str, diag::HintedString> string_repeat(Str s, std::uint64_t count);

}  // namespace morla_library::foundations::str
