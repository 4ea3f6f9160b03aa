#pragma once
// The `str` type's constructor and its methods that index, slice, segment,
// convert and normalise strings; the pattern methods live in
// str_patterns.hpp.
//
// Offsets and lengths are UTF-8 byte counts; the "characters" of `first`,
// `last`, `at`, `rev` and `clusters` are extended grapheme clusters, those of
// `codepoints` and the unicode conversions code points. Bodies that fail with
// a plain message leave the placing to their call wrapper (the span of the
// call's argument list). Results of at most 15 bytes are stored inline.
#include <cstdint>
#include <optional>
#include <variant>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::str {

using diag::HintedResult;
using diag::SourceResult;
using native::NativeFuncRecord;

// The Unicode normal forms, in the order of their names.
enum class NormalizationForm : std::uint8_t { Nfc = 0, Nfd = 1, Nfkc = 2, Nfkd = 3 };

// What the constructor's `value` became: an integer still to be written in
// the requested base, or finished text.
using ToStrValue = std::variant<std::int64_t, Str>;

// ---- casts --------------------------------------------------------------------

// The one code point of a string or symbol text; "expected exactly one
// character" for none or several.
HintedResult<char32_t> char_from_value(Value value);
// The constructor's input: int, float, decimal, version, bytes (as UTF-8),
// label, type or str.
HintedResult<ToStrValue> to_str_from_value(Value value);
// The accepted types of `to_str_from_value`, for messages and the docs.
cast::AcceptedTypes to_str_accepted_types();
// Exactly "nfc", "nfd", "nfkc" or "nfkd".
HintedResult<NormalizationForm> normalization_form_from_value(Value value);
cast::AcceptedTypes normalization_form_accepted();

// ---- bodies -------------------------------------------------------------------

// The byte offset of `index` (negative from the back) in 0..=len on a
// character boundary; otherwise "string index out of bounds (index: …,
// len: …)" or "string index … is not a character boundary".
HintedResult<std::size_t> resolve_string_index(std::string_view s, std::int64_t index);

// The first or last grapheme cluster; an empty string gives `fallback`, else
// "string is empty".
HintedResult<Str> first_impl(const Str& self, std::optional<Str> fallback);
HintedResult<Str> last_impl(const Str& self, std::optional<Str> fallback);
// The grapheme cluster that begins at byte `index`; out of range gives
// `fallback`; an offset inside a character is an error even with one.
HintedResult<Value> at_impl(const Str& self, std::int64_t index, std::optional<Value> fallback);
// The bytes from `start` to `end` (or `count` bytes from `start`).
HintedResult<Str> slice_impl(const Str& self, std::int64_t start, std::optional<std::int64_t> end,
                             std::optional<std::int64_t> count);
Array clusters_impl(const Str& self);
Array codepoints_impl(const Str& self);
// The grapheme clusters in reverse order.
Str rev_impl(const Str& self);
// The one-character string of a scalar value; "0x… is not a valid codepoint"
// for surrogates and values above U+10FFFF.
HintedResult<Str> from_unicode_impl(std::uint32_t value);
Str normalize_impl(const Str& self, NormalizationForm form);
// The constructor: integers written in `base` (2 to 36, absent: 10), other
// values as their text; errors lie at the span of `base`.
SourceResult<Str> construct_impl(ToStrValue value, std::optional<args::Spanned<std::int64_t>> base);

// ---- records ------------------------------------------------------------------

// The methods (`Str::len`, ...), in the order of the type's scope.
extern const NativeFuncRecord kStrLen, kStrFirst, kStrLast, kStrAt, kStrSlice, kStrClusters, kStrCodepoints,
    kStrToUnicode, kStrFromUnicode, kStrNormalize, kStrContains, kStrStartsWith, kStrEndsWith, kStrFind,
    kStrPosition, kStrMatch, kStrMatches, kStrReplace, kStrTrim, kStrSplit, kStrRev, kStrConstruct;

// For the type record: the constructor and the scope of the 21 methods.
const NativeFuncRecord* constructor_record();
scope::Scope str_scope();

}  // namespace morla_library::foundations::str
