#pragma once
// Letter case (`upper`, `lower`) and blind text (`lorem`).
#include <cstdint>
#include <string>
#include <string_view>

#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/text/records.hpp"

namespace morla_library::text {

// Unicode default case conversion with full mappings (ß becomes SS), the
// lower case with the final-sigma rule; independent of the language.
std::string case_convert(std::string_view text, Case c);
// A string converted at once; content styled so that paragraph collection
// converts its text.
foundations::Value text_case_apply(foundations::cast::StrOrContent text, Case c);

// The most words `lorem` makes.
inline constexpr std::uint64_t kLoremMaxWords = 100000;
// Blind text of that many words, the same on every call and every run,
// beginning "Lorem ipsum" and ending with a full stop, "!" or "?".
std::string lorem_text(std::uint64_t words);

extern const foundations::native::NativeFuncRecord kUpper, kLower, kLorem;

}  // namespace morla_library::text
