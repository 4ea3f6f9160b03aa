// A theme from the property list of a theme file: a dictionary with `name`,
// `author` and a `settings` array. An entry of the array without `scope`
// holds the global colours; every other one is a rule.
#include <string>

#include "platform_highlight/theme.hpp"
#include "plist.hpp"

namespace platform_highlight {

namespace {

using morla_utils::err;
using plist::Value;

// Turns the XML of a theme into a `Theme`, checking the kind of each value it reads. The parsed
// tree is walked once: small readers fetch one typed entry each, `modifier_of` joins them into a
// style, and `theme_from_plist` files that style under the global colours or as a rule. The first
// error ends the reading and no partial theme is returned. Only errors of the property list parser
// carry an offset; those found in the tree have none.
ThemeError fail(std::string message) { return ThemeError{std::move(message), std::nullopt}; }

// A string entry of a dictionary, or none when absent.
morla_utils::Result<std::optional<std::string_view>, ThemeError> string_entry(const Value& dict,
                                                                              std::string_view key) {
    // Absent and of the wrong kind are different outcomes: the first is a success holding no
    // value, the second an error.
    const Value* v = dict.get(key);
    if (!v) return std::optional<std::string_view>();
    if (v->kind != Value::Kind::String) return err(fail("expected a string for `" + std::string(key) + "`"));
    return std::optional<std::string_view>(v->text);
}

// An absent colour is no error, but one that is present and does not parse fails the whole theme.
morla_utils::Result<std::optional<Color>, ThemeError> color_entry(const Value& dict, std::string_view key) {
    MORLA_TRY_ASSIGN(std::optional<std::string_view> text, string_entry(dict, key));
    if (!text) return std::optional<Color>();
    std::optional<Color> c = color_from_hex(*text);
    if (!c) return err(fail("invalid color `" + std::string(*text) + "` for `" + std::string(key) + "`"));
    return c;
}

// Words separated by white space; words other than bold, italic and
// underline do not change the style.
std::uint8_t font_style_of(std::string_view text) {
    std::uint8_t bits = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
        // Each pass takes one word. For "bold italic " the words are [0,4) and [5,11); the last
        // pass skips the final space, finds an empty word at 12 that matches nothing, and ends the
        // loop.
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' &&
               text[end] != '\r')
            ++end;
        const std::string_view word = text.substr(i, end - i);
        if (word == "bold") bits |= kBold;
        if (word == "italic") bits |= kItalic;
        if (word == "underline") bits |= kUnderline;
        i = end;
    }
    return bits;
}

morla_utils::Result<StyleModifier, ThemeError> modifier_of(const Value& settings) {
    StyleModifier m;
    MORLA_TRY_ASSIGN(m.foreground, color_entry(settings, "foreground"));
    MORLA_TRY_ASSIGN(m.background, color_entry(settings, "background"));
    MORLA_TRY_ASSIGN(std::optional<std::string_view> font_style, string_entry(settings, "fontStyle"));
    // An empty `fontStyle` assigns zero bits, while an absent one leaves the member unassigned, so
    // a rule can tell "no font style" from "not stated".
    if (font_style) m.font_style = font_style_of(*font_style);
    return m;
}

}  // namespace

morla_utils::Result<Theme, ThemeError> theme_from_plist(std::string_view xml) {
    auto parsed = plist::parse(xml);
    if (parsed.is_err()) return err(ThemeError{std::move(parsed.error().message), parsed.error().offset});
    const Value& root = parsed.value();
    if (root.kind != Value::Kind::Dict) return err(fail("expected a dictionary at the top"));

    Theme theme;
    MORLA_TRY_ASSIGN(std::optional<std::string_view> name, string_entry(root, "name"));
    MORLA_TRY_ASSIGN(std::optional<std::string_view> author, string_entry(root, "author"));
    // The views own no text, so the theme takes copies that outlive `parsed`.
    theme.name = std::string(name.value_or(""));
    theme.author = std::string(author.value_or(""));

    const Value* items = root.get("settings");
    if (!items || items->kind != Value::Kind::Array) return err(fail("expected an array for `settings`"));
    for (const Value& item : items->items) {
        if (item.kind != Value::Kind::Dict) return err(fail("expected a dictionary in `settings`"));
        const Value* settings = item.get("settings");
        // An entry without settings (a remark, a section title) styles nothing.
        if (!settings) continue;
        if (settings->kind != Value::Kind::Dict) return err(fail("expected a dictionary for `settings`"));
        MORLA_TRY_ASSIGN(std::optional<std::string_view> scope, string_entry(item, "scope"));
        // Read before the entry is known to be a rule or the global one, so a bad colour or
        // `fontStyle` is an error in both.
        MORLA_TRY_ASSIGN(StyleModifier style, modifier_of(*settings));
        if (!scope) {
            // Several entries without a scope add up: a later one replaces only the colours it
            // states. A font style given here is not used.
            if (style.foreground) theme.settings.foreground = style.foreground;
            if (style.background) theme.settings.background = style.background;
            continue;
        }
        // An empty `scope` string is still present, so it comes here to be parsed and is not taken
        // for the global entry.
        auto selectors = ScopeSelectors::parse(*scope);
        if (selectors.is_err()) {
            return err(fail("invalid scope selector `" + std::string(*scope) + "`: " + selectors.error()));
        }
        // File order is kept, and `style_for_stack` relies on it to settle rules of equal power.
        theme.scopes.push_back(ThemeItem{std::move(selectors).value(), style});
    }
    return theme;
}

}  // namespace platform_highlight
