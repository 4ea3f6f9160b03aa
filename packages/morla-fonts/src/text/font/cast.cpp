// Casts of the font settings: style, weight, family and coverage.
#include "morla_library/text/font/cast.hpp"

#include <algorithm>
#include <array>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::text::font {

namespace {

using foundations::Value;
using foundations::ValueKind;
using foundations::cast::AcceptedTypes;
using morla_utils::err;

// The order must follow the values of FontStyle, as font_style_from_value turns the position found
// here into the enumerator: "oblique" at position 2 becomes Oblique.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kStyles{{
    {"normal", "The default, typically upright style."},
    {"italic", "A cursive style with custom letterform."},
    {"oblique", "Just a slanted version of the normal style."},
}};
constexpr std::string_view kLatinInCjkDocs =
    "Covers all codepoints except those used both in Latin and CJK fonts.";

std::optional<std::string_view> plain_str(const Value& v) {
    // A symbol is not taken for a string here, although font_family_from_value accepts one as a
    // family name.
    if (v.kind() != ValueKind::Str) return std::nullopt;
    return v.as_str().view();
}

// ---- the coverage check of a regex --------------------------------------------------

// The length of a bracketed class that starts at `i` (at its "["), or 0 when
// it does not close.
std::size_t bracket_len(std::string_view p, std::size_t i) {
    std::size_t depth = 0;
    std::size_t j = i;
    while (j < p.size()) {
        const char c = p[j];
        if (c == '\\') {
            // Steps over the escaped character, so that an escaped bracket neither opens nor
            // closes a class. A backslash at the very end runs past the string and the result is
            // 0.
            j += 2;
            continue;
        }
        if (c == '[') {
            // "[:alpha:]" inside a class is one item.
            if (depth > 0 && j + 1 < p.size() && p[j + 1] == ':') {
                const std::size_t end = p.find(":]", j + 2);
                if (end != std::string_view::npos) {
                    // Skipped whole, as its "]" would otherwise count as closing a level. In
                    // "[[:alpha:]]" the scan jumps from offset 1 to 10, where the last bracket
                    // closes the class with length 11.
                    j = end + 2;
                    continue;
                }
            }
            ++depth;
            ++j;
            // A "]" right after "[" or "[^" is a literal.
            if (j < p.size() && p[j] == '^') ++j;
            // Without this step "[]a]" would end after two characters, whereas here it is one
            // class of length 4.
            if (j < p.size() && p[j] == ']') ++j;
            continue;
        }
        if (c == ']') {
            --depth;
            ++j;
            // Only the bracket that brings the depth back to 0 ends the class, so "[a[b]c]" counts
            // as one item of length 7.
            if (depth == 0) return j - i;
            continue;
        }
        ++j;
    }
    return 0;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length of the escape at `i` (at its backslash) when it is one
// character-sized node, else 0.
std::size_t escape_len(std::string_view p, std::size_t i) {
    // A lone backslash at the end escapes nothing.
    if (i + 1 >= p.size()) return 0;
    const char c = p[i + 1];
    if (std::string_view("dDwWsS").find(c) != std::string_view::npos) return 2;  // Perl classes
    if (c == 'p' || c == 'P') {                                                  // Unicode classes
        // The braced form runs to its closing brace, so "\p{Greek}" has length 9. Without braces
        // the class is a single letter, as in "\pL" with length 3. The name itself is not checked
        // here.
        if (i + 2 < p.size() && p[i + 2] == '{') {
            const std::size_t end = p.find('}', i + 3);
            return end == std::string_view::npos ? 0 : end + 1 - i;
        }
        return i + 2 < p.size() ? 3 : 0;
    }
    if (c == 'x') {
        if (i + 2 < p.size() && p[i + 2] == '{') {
            const std::size_t end = p.find('}', i + 3);
            return end == std::string_view::npos ? 0 : end + 1 - i;
        }
        // The short form needs exactly two hex digits, as in "\x41".
        return i + 3 < p.size() && is_hex(p[i + 2]) && is_hex(p[i + 3]) ? 4 : 0;
    }
    if (std::string_view("nrtfva").find(c) != std::string_view::npos) return 2;  // control characters
    // An escaped punctuation character is that literal character.
    if (std::string_view("\\.+*?()|[]{}^$#&-~ ").find(c) != std::string_view::npos) return 2;
    // An assertion matches a position and not a character, so it cannot say whether a letter is
    // covered. The 0 makes covers_pattern_is_single reject it.
    return 0;  // assertions (\b, \A, \z, ...) and anything unknown
}

}  // namespace

// Whether the pattern is a single item that matches one character. The first item is measured and
// must fill the whole pattern: "[a-z]" passes, while "[a-z]+" fails because the item ends after 5
// of 6 bytes, and "ab" because it ends after 1 of 2. An empty pattern fails too.
bool covers_pattern_is_single(std::string_view p) {
    if (p.empty()) return false;
    std::size_t len = 0;
    const char c = p[0];
    if (c == '[') {
        len = bracket_len(p, 0);
    } else if (c == '\\') {
        len = escape_len(p, 0);
    } else if (c == '.') {
        len = 1;
    } else if (std::string_view("()|*+?{}^$").find(c) != std::string_view::npos) {
        len = 0;  // groups, flags, alternations, repetitions and assertions
    } else {
        std::size_t n = 1;
        (void)morla_utils::utf8::decode(p, 0, n);
        // A literal counts with all its UTF-8 bytes, so a lone "é" passes with length 2.
        len = n == 0 ? 1 : n;
    }
    return len != 0 && len == p.size();
}

AcceptedTypes font_style_accepted() {
    std::vector<AcceptedTypes> items;
    for (const auto& [name, docs] : kStyles)
        items.push_back(AcceptedTypes::of_value(Value::from_str(name), docs));
    return AcceptedTypes::union_of(std::move(items));
}

// Lists integers beside the nine names, the two forms that font_weight_from_value takes. It serves
// the cast's error message, so the two have to change together.
AcceptedTypes font_weight_accepted() {
    std::vector<AcceptedTypes> items{AcceptedTypes::of_type(foundations::ty::kIntType)};
    for (const NamedWeight& w : kNamedWeights)
        items.push_back(AcceptedTypes::of_value(Value::from_str(w.name), w.docs));
    return AcceptedTypes::union_of(std::move(items));
}

AcceptedTypes covers_accepted() {
    return AcceptedTypes::union_of({AcceptedTypes::of_value(Value::from_str("latin-in-cjk"), kLatinInCjkDocs),
                                    AcceptedTypes::of_type(foundations::ty::kRegexType)});
}

AcceptedTypes font_family_accepted() {
    return AcceptedTypes::union_of({AcceptedTypes::of_type(foundations::ty::kStrType),
                                    AcceptedTypes::of_type(foundations::ty::kDictType)});
}

diag::HintedResult<FontStyle> font_style_from_value(Value v) {
    if (auto s = plain_str(v)) {
        for (std::size_t i = 0; i < kStyles.size(); ++i) {
            // An exact match with case, so "Italic" ends in the error that lists the accepted
            // names.
            if (*s == kStyles[i].first) return static_cast<FontStyle>(i);
        }
    }
    return err(foundations::cast::expected_found_error(font_style_accepted(), v));
}

diag::HintedResult<FontWeight> font_weight_from_value(Value v) {
    if (v.kind() == ValueKind::Int) {
        // Clamped while still 64 bits wide, as a plain cast would wrap: 65636 would turn into 100,
        // but clamped to 65535 it becomes 900. A negative number ends up as 100.
        const std::int64_t n = std::clamp<std::int64_t>(v.as_int(), 0, 65535);
        return FontWeight::from_number(static_cast<std::uint16_t>(n));
    }
    if (auto s = plain_str(v)) {
        for (const NamedWeight& w : kNamedWeights) {
            if (*s == w.name) return FontWeight::from_number(w.value);
        }
    }
    return err(foundations::cast::expected_found_error(font_weight_accepted(), v));
}

diag::HintedResult<Covers> covers_from_value(Value v) {
    // A value that is not a string gives an empty optional, which never equals the name, and goes
    // on to the regex cast.
    if (plain_str(v) == std::optional<std::string_view>("latin-in-cjk")) return Covers(LatinInCjk{});
    auto regex = foundations::str::regex_from_value(v);
    // The regex cast's own error is replaced, because it would not mention that "latin-in-cjk" is
    // accepted as well.
    if (regex.is_err()) return err(foundations::cast::expected_found_error(covers_accepted(), v));
    // Coverage is decided letter by letter, so a pattern that needs more than one character, or
    // none, is refused here and not left to fail silently in layout.
    if (!covers_pattern_is_single(regex.value().source().view())) {
        return err(diag::HintedString("coverage regex may only use dot, letters, and character classes",
                                      {"the regex is applied to each letter individually"}));
    }
    return Covers(std::move(regex).value());
}

// Takes a bare name, which leaves the coverage unrestricted, or a dictionary with "name" and an
// optional "covers". Both ways end in font_family_from_name, which keeps the rule that names are
// lowercase.
diag::HintedResult<FontFamily> font_family_from_value(Value v) {
    if (v.kind() == ValueKind::Str || v.kind() == ValueKind::Symbol) {
        auto name = foundations::str::str_from_value_checked(v);
        if (name.is_err()) return err(std::move(name).error());
        return font_family_from_name(name.value().view());
    }
    if (v.kind() != ValueKind::Dict)
        return err(foundations::cast::expected_found_error(font_family_accepted(), v));
    foundations::dict::Dict dict = v.as_dict();
    // Entries are taken out as they are read, so that what remains at the end was not asked for. A
    // missing name is reported before anything about "covers".
    std::optional<Value> name = dict.remove("name");
    if (!name) return err(diag::HintedString(diag::dict_missing_key("name")));
    auto text = foundations::str::str_from_value_checked(*name);
    if (text.is_err()) return err(std::move(text).error());
    std::optional<Covers> covers;
    if (std::optional<Value> c = dict.remove("covers")) {
        auto cast = covers_from_value(std::move(*c));
        if (cast.is_err()) return err(std::move(cast).error());
        covers = std::move(cast).value();
    }
    static constexpr std::string_view kKeys[] = {"name", "covers"};
    // Runs last, so that a bad name or coverage is reported ahead of leftover keys. The key list
    // has to name every entry read above.
    auto finished = foundations::dict::finish(dict, kKeys);
    if (finished.is_err()) return err(std::move(finished).error());
    return font_family_from_name(text.value().view(), std::move(covers));
}

}  // namespace morla_library::text::font
