#pragma once
// The literal and call writers: the one way any emitter puts text, numbers
// and calls into Morla source. User text is always a string literal.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit::mrl {

// The text as a string literal: quote and backslash escaped, U+0000..U+001F
// and U+007F..U+009F as \u{x} in lower-case hexadecimal.
std::string write_str_literal(std::string_view text);
// Appends the literal to `out`.
void append_str_literal(std::string& out, std::string_view text);
// Nothing for empty text; otherwise '#' and the literal.
void write_text(Fragment& out, std::string_view text);

// At most three decimals, half-even from the exact binary value, trailing
// zeros dropped; non-finite and negative zero as "0".
std::string write_number(double value);
// write_number and "pt".
std::string write_length(double pt);
std::string write_int(std::int64_t value);

// After leading white space, the text before the first ':' when it is at
// least two characters, starts with an ASCII letter and holds only ASCII
// letters, digits, '+', '-' and '.'; in ASCII lower case.
std::optional<std::string> url_scheme(std::string_view text);
// The text trimmed of white space when its scheme is http, https or mailto.
std::optional<std::string_view> link_target(std::string_view text);

// A named or (empty name) positional argument.
struct Arg {
    std::string_view name;
    const Fragment* value;
};
// "(" arguments joined by ", " ")", each "name: value" or the value alone.
void write_args(Fragment& out, std::span<const Arg> args);
// '#', the name, then the argument list.
void write_call(Fragment& out, std::string_view name, std::span<const Arg> args);
// #raw("text"[, lang: "l"][, block: true])
void write_raw(Fragment& out, std::string_view text, std::optional<std::string_view> lang, bool block);

// A dictionary entry: a fixed key, written as it is, and its value.
struct DictEntry {
    std::string_view key;
    Fragment value;
};
// "(key: value, ...)"; "(:)" when empty. The values are moved in.
Fragment write_dict(std::span<DictEntry> entries);
// "(" each element followed by ", " ")"; "()" when empty.
Fragment write_array(std::span<Fragment> elements);
// The same written in place, element by element: begin_array, each element
// followed by end_element, then end_array.
inline void begin_array(Fragment& out) { out.text += '('; }
inline void end_element(Fragment& out) { out.text += ", "; }
inline void end_array(Fragment& out) { out.text += ')'; }

// A fragment holding just this text (a number, a keyword, a literal).
inline Fragment fragment_of(std::string text) { return Fragment{std::move(text), {}}; }
inline Fragment literal_fragment(std::string_view text) { return fragment_of(write_str_literal(text)); }

// Writes content into a fresh fragment.
using ContentWriter = std::function<void(Fragment&)>;

// "[" content "]": the content without the line feeds at its end, its
// marks moved to just after the bracket.
void append_bracketed(Fragment& out, Fragment&& content);
// The same written in place: open_bracket writes "[" and returns where the
// content starts; close_bracket drops the line feeds at the content's end and
// writes "]".
std::size_t open_bracket(Fragment& out);
void close_bracket(Fragment& out, std::size_t content_start);
// '#' name "[" content "]" (emph, strong, strike).
void write_content_call(Fragment& out, std::string_view name, const ContentWriter& content);
// "#footnote[" body "]"; the caller's writer raises its footnote depth.
void write_footnote_call(Fragment& out, const ContentWriter& body);
// "#link(" destination ")[" content "]"; the content is written by the HTML
// inline walker over the element's children.
void write_link_call(Fragment& out, const Fragment& destination, const ContentWriter& content);
// "#list(" or "#enum(", one bracketed content argument per child joined by
// ", ", ")". `child` writes child i: for an `li` element the anchor the HTML
// walker gives it, then its children; for any other child, the child. With
// `tight`, the list's tight: argument comes first.
void write_list_call(Fragment& out, bool ordered, std::size_t children,
                     const std::function<void(std::size_t, Fragment&)>& child,
                     std::optional<bool> tight = std::nullopt);
// "[#dvx-image(args)]" appended to `out`.
void write_image_block(Fragment& out, std::span<const Arg> args);
// "[#dvx-nb-label(prompt: a, widest: b)]" as a new fragment.
Fragment write_nb_label(const Fragment& first, const Fragment& second);

}  // namespace dorvex_emit::mrl
