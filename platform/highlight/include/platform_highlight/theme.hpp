#pragma once
// Highlighting themes: global colours and an ordered list of rules, each a
// scope selector with the style change it makes; the style of a scope
// stack; and the reading of a theme file (an XML property list).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morla_utils/result.hpp"
#include "platform_highlight/scope.hpp"
#include "platform_highlight/style.hpp"

namespace platform_highlight {

struct ThemeSettings {
    std::optional<Color> foreground;
    std::optional<Color> background;
};

struct ThemeItem {
    ScopeSelectors scope;
    StyleModifier style;
};

struct Theme {
    std::string name;
    std::string author;
    ThemeSettings settings;
    std::vector<ThemeItem> scopes;
};

// The style of text under `stack`: `base`, changed by every rule whose
// selector matches, weaker matches first so that the strongest one has the
// last word; rules that match equally apply in theme order.
Style style_for_stack(const Theme& theme, ScopeStack stack, Style base);

// The style a theme gives text that no rule reaches: its global colours,
// else black on white, and no font style.
Style theme_default_style(const Theme& theme) noexcept;

struct ThemeError {
    std::string message;
    // The byte in the file where the reader stopped, when it knows.
    std::optional<std::size_t> offset;
};

// A theme from the text of a theme file. The XML reader fetches nothing
// from outside and limits entity expansion; nesting, the number of values
// and the file size are bounded.
morla_utils::Result<Theme, ThemeError> theme_from_plist(std::string_view xml);

}  // namespace platform_highlight
