#pragma once
// The pattern side of the string methods: searching, testing, extracting,
// replacing, splitting at and trimming away a pattern, which is a plain
// string (matched literally, never compiled) or a regex.
//
// Matches are non-overlapping, from left to right, each search starting
// where the previous match ended. The empty string occurs at every character
// boundary; an empty regex match that ends exactly where the previous match
// ended is skipped (the search moves on by one character).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::foundations::str {

using context::Context;
using diag::HintedResult;
using diag::SourceResult;
using engine::Engine;
using morla_syntax::Span;

// A plain string or a regex.
using StrPattern = std::variant<Str, Regex>;
// The side that `trim` works on.
enum class StrSide : std::uint8_t { Start, End };
// What `replace` puts in place of a match.
using Replacement = std::variant<Str, Func>;

// ---- casts --------------------------------------------------------------------

// A string or symbol (its text) gives the string form, a regex the regex
// form; anything else is the cast error naming str and regex.
HintedResult<StrPattern> str_pattern_from_value(Value value);
// The alignment `start` or `end`; another alignment gives "expected either
// `start` or `end`", another type the cast error naming alignment.
HintedResult<StrSide> trim_side_from_value(Value value);
// A string or symbol gives its text, a function or type a function;
// anything else is the cast error naming str and function.
HintedResult<Replacement> replacement_from_value(Value value);

// ---- matches ------------------------------------------------------------------

// The match dictionary: `start`, `end`, `text` and `captures` (one entry per
// capture group, none for a group that took no part).
Dict regex_match_to_dict(std::string_view text, const RegexMatch& m);

// ---- bodies -------------------------------------------------------------------

bool contains_impl(const Str& self, const StrPattern& pattern);
bool starts_with_impl(const Str& self, const StrPattern& pattern);
bool ends_with_impl(const Str& self, const StrPattern& pattern);
// The text of the first match (a string pattern is returned itself), or
// none.
std::optional<Str> find_impl(const Str& self, const StrPattern& pattern);
// The byte offset of the first match, or none.
std::optional<std::size_t> position_impl(const Str& self, const StrPattern& pattern);
std::optional<Dict> match_impl(const Str& self, const StrPattern& pattern);
Array matches_impl(const Str& self, const StrPattern& pattern);
// The parts between matches; without a pattern the runs between white space
// (no empty parts).
Array split_impl(const Str& self, const std::optional<StrPattern>& pattern);
// The string without matches (white space without a pattern) at the chosen
// side, or at both ends without one; once or repeatedly.
Str trim_impl(const Str& self, const std::optional<StrPattern>& pattern, std::optional<StrSide> side,
              bool repeat);

// One running `replace`: the output so far and where the previous match
// ended.
struct ReplaceState {
    Str output;
    std::string_view haystack;
    std::size_t last_end = 0;
    const Replacement& replacement;
    Span replacement_span;  // of the replacement argument
    Engine& engine;
    const Context& context;
    Span span;  // of the call, for the size limit
};

// Appends the text before the match and its replacement. `match` is only
// read for a function replacement (pass an empty one for a string).
SourceResult<void> replacement_step(ReplaceState& state, std::size_t start, std::size_t end, Dict match);

// At most `count` matches (all when absent) replaced, from the start. A
// result beyond kMaxBuiltStrBytes is an error at `span`.
SourceResult<Str> replace_impl(const Str& self, Engine& engine, const Context& context,
                               const StrPattern& pattern, const Replacement& replacement,
                               Span replacement_span, std::optional<std::uint64_t> count, Span span);

}  // namespace morla_library::foundations::str
