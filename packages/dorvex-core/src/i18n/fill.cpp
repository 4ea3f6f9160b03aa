// Placeholder filling and the pseudo-language.
#include <atomic>

#include "dorvex_core/i18n.hpp"
#include "i18n/catalogue.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_core::i18n {

namespace {

// Relaxed order is enough for this flag, as it guards no other data.
std::atomic<bool> g_pseudo{false};

// The letters the pseudo-language marks, with their capital and small forms.
constexpr std::string_view kPseudoLetters = "ACEINOSUYZ";
// Both tables are indexed by a letter's position in `kPseudoLetters`, so all three must keep the
// same order and length: `E` is at 2, which gives U+00C9 here and U+00E9 among the small forms.
constexpr char32_t kPseudoCapitals[] = {U'\u00C5', U'\u00C7', U'\u00C9', U'\u00CE', U'\u00D1',
                                        U'\u00D6', U'\u0160', U'\u00DC', U'\u00DD', U'\u017D'};
constexpr char32_t kPseudoSmalls[] = {U'\u00E5', U'\u00E7', U'\u00E9', U'\u00EE', U'\u00F1',
                                      U'\u00F6', U'\u0161', U'\u00FC', U'\u00FD', U'\u017E'};

char32_t pseudo_letter(char32_t c) noexcept {
    const bool small = c >= U'a' && c <= U'z';
    if (!small && !(c >= U'A' && c <= U'Z')) return c;
    // Only ASCII letters get this far, so the cast to `char` loses nothing.
    const std::size_t k = kPseudoLetters.find(static_cast<char>(small ? c - U'a' + U'A' : c));
    if (k == std::string_view::npos) return c;
    return small ? kPseudoSmalls[k] : kPseudoCapitals[k];
}

// The first of several variables with the same name wins. The pointer leads into the caller's
// variables and is good only as long as they are.
const Var* find_var(Vars vars, std::string_view name) noexcept {
    for (const Var& v : vars)
        if (detail::same_text(v.name, name)) return &v;
    return nullptr;
}

}  // namespace

void set_pseudo_localization(bool on) noexcept { g_pseudo.store(on, std::memory_order_relaxed); }
bool pseudo_localization() noexcept { return g_pseudo.load(std::memory_order_relaxed); }

std::string pseudo_localize(std::string_view text) {
    if (text.empty()) return {};
    std::string out;
    out.reserve(text.size() * 2 + 16);
    morla_utils::utf8::append(out, U'\u27E6');
    // Text between braces is copied unmarked, otherwise `fill` would not find the name among its
    // variables.
    bool in_placeholder = false;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        const char32_t c = morla_utils::utf8::decode(text, i, len);
        ++chars;
        if (c == U'{') {
            in_placeholder = true;
        } else if (c == U'}') {
            in_placeholder = false;
        } else if (!in_placeholder) {
            const char32_t marked = pseudo_letter(c);
            if (marked != c) {
                morla_utils::utf8::append(out, marked);
                i += len;
                continue;
            }
        }
        out.append(text.substr(i, len));
        i += len;
    }
    out.push_back(' ');
    // Pads by 35 percent of the characters, rounded up, with placeholders counted in: `Save {n}`
    // has 8, and (280 + 99) / 100 gives 3 tildes.
    out.append((35 * chars + 99) / 100, '~');
    morla_utils::utf8::append(out, U'\u27E7');
    return out;
}

std::string fill(Lang lang, std::string_view tmpl, Vars vars) {
    // Declared outside the branch because `tmpl` becomes a view of it and is read until the end.
    std::string pseudo;
    if (lang == Lang::En && pseudo_localization()) {
        pseudo = pseudo_localize(tmpl);
        tmpl = pseudo;
    }
    std::string out;
    out.reserve(tmpl.size());
    // Templates are short: a plain byte walk beats a library search per brace.
    const char* const begin = tmpl.data();
    const char* const end = begin + tmpl.size();
    const char* run = begin;  // start of the text not yet written
    for (const char* p = begin; p != end; ++p) {
        if (*p != '{') continue;
        const char* close = p + 1;
        while (close != end && *close != '}') ++close;
        if (close == end) break;  // an unclosed "{" and all after it stay as written
        out.append(run, p);
        // The name may be empty and may itself hold "{".
        const std::string_view name(p + 1, static_cast<std::size_t>(close - p - 1));
        // A value goes straight to the output and is not scanned, so braces inside it are not
        // taken for placeholders. A name without a variable is written back with its braces.
        if (const Var* v = find_var(vars, name))
            out.append(v->value);
        else
            out.append(p, close + 1);
        run = close + 1;
        // The loop's own step then moves past the closing brace.
        p = close;
    }
    out.append(run, end);
    return out;
}

}  // namespace dorvex_core::i18n
