#pragma once
// Message lookup: a catalogue key plus named values, resolved in a language.
// The English and Spanish catalogues are compiled in and built on first use;
// a key that Spanish lacks falls back to English, and one that both lack
// shows the key itself. Every function may be called from any thread.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_core::i18n {

enum class Lang : std::uint8_t { En = 0, Es = 1 };

// "en" or "es": names the catalogue document and the plural rules' entry.
std::string_view lang_code(Lang lang) noexcept;
// On the wire in lower case, "en" or "es", both ways.
void write_json(json::Writer& w, Lang lang);
void read_json(const nlohmann::json& v, Lang& out);
DORVEX_DESCRIBED(Lang)

struct Text {
    std::string text;
};

// The forms of a counted message; `other` is always there.
struct Plural {
    std::optional<std::string> one;
    std::optional<std::string> many;
    std::string other;
};

using Entry = std::variant<Text, Plural>;

// One named value; the first pair with a given name is the one used.
struct Var {
    std::string_view name;
    std::string_view value;
};

using Vars = std::span<const Var>;

// The entry in the language's catalogue, else (recording a Spanish miss once)
// in English's; null when neither holds the key. Entries live as long as the
// process.
const Entry* lookup(Lang lang, std::string_view key);

// The text of a plain entry in the language's own catalogue: no fallback to
// English and no record.
std::optional<std::string> lookup_text(Lang lang, std::string_view key);

// True when the language's catalogue or the English one holds the key.
bool has_key(Lang lang, std::string_view key);

// The key's text (a counted entry's `other` form; the key itself when no
// catalogue holds it) with its placeholders filled.
std::string t(Lang lang, std::string_view key, Vars vars = {});
inline std::string t(Lang lang, std::string_view key, std::initializer_list<Var> vars) {
    return t(lang, key, Vars(vars.begin(), vars.size()));
}

// The key's text in the plural form for the count, with {count} written in
// the language's digit groups ahead of the caller's values.
std::string t_count(Lang lang, std::string_view key, std::uint64_t count, Vars vars = {});
inline std::string t_count(Lang lang, std::string_view key, std::uint64_t count,
                           std::initializer_list<Var> vars) {
    return t_count(lang, key, count, Vars(vars.begin(), vars.size()));
}

// Replaces each "{name}" by the first value of that name; a name without a
// value, and an unclosed "{" with all after it, stay as written. Inserted
// values are never scanned again.
std::string fill(Lang lang, std::string_view template_text, Vars vars = {});
inline std::string fill(Lang lang, std::string_view template_text, std::initializer_list<Var> vars) {
    return fill(lang, template_text, Vars(vars.begin(), vars.size()));
}

// The pseudo-language: a development aid that marks and stretches English
// texts so that untranslated or clipped texts stand out. Off at start and
// never saved.
std::string pseudo_localize(std::string_view text);
void set_pseudo_localization(bool on) noexcept;
bool pseudo_localization() noexcept;

}  // namespace dorvex_core::i18n
