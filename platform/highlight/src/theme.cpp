// The style a theme gives a scope stack.
#include "platform_highlight/theme.hpp"

#include <algorithm>

namespace platform_highlight {

// Folds a theme into one style for a scope stack: the first function gives a starting style from
// the global colours, black on white where unset, and the second lays the matching rules over the
// style it is handed.
Style theme_default_style(const Theme& theme) noexcept {
    Style s;
    s.foreground = theme.settings.foreground.value_or(kBlack);
    s.background = theme.settings.background.value_or(kWhite);
    return s;
}

Style style_for_stack(const Theme& theme, ScopeStack stack, Style base) {
    struct Hit {
        MatchPower power;
        std::size_t rule;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < theme.scopes.size(); ++i) {
        if (std::optional<MatchPower> p = theme.scopes[i].scope.match(stack))
            hits.push_back({std::move(*p), i});
    }
    // Weakest first, so the strongest rule is applied last; a stable sort keeps theme order among
    // equals.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.power < b.power; });
    for (const Hit& h : hits) base = theme.scopes[h.rule].style.apply(base);
    return base;
}

}  // namespace platform_highlight
