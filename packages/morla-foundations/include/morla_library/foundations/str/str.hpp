#pragma once
// Str: the language's string, a CompactStr (inline up to 15 bytes, otherwise
// a shared copy-on-write buffer).
#include <cstdint>
#include <string>

#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::foundations::str {

static_assert(sizeof(Str) == 16 && alignof(Str) <= 8);

// Strings that the library builds (repetition, replacement, joins) stay
// below this size, so that a huge request fails with a message, not an
// allocation.
inline constexpr std::uint64_t kMaxBuiltStrBytes = kMaxBuiltBytes;

// Same length and bytes.
inline bool str_eq(const Str& a, const Str& b) noexcept { return a.view() == b.view(); }
// The join of two strings: the right text appended to the left one.
inline Str str_join(Str lhs, Str rhs) {
    if (lhs.empty()) return rhs;
    lhs.append(rhs.view());
    return lhs;
}
// The text repeated count times. Fails with "cannot repeat this string
// {count} times" when the size overflows or exceeds kMaxBuiltStrBytes.
morla_utils::Result<Str, diag::HintedString> string_repeat(Str s, std::uint64_t count);

// The string cast of every `str` parameter: a string as it is, a symbol's
// current text; anything else is the cast error naming str.
morla_utils::Result<Str, diag::HintedString> str_from_value(Value value);
// The same for a value held by reference.
morla_utils::Result<Str, diag::HintedString> str_from_value_checked(const Value& value);

}  // namespace morla_library::foundations::str
