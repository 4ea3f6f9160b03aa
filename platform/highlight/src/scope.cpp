// Scope selectors: parsing and matching against a scope stack.
#include "platform_highlight/scope.hpp"

#include <algorithm>

namespace platform_highlight {

namespace {

// Dots plus one: "string.quoted.double" has 3 atoms, and an empty scope counts as 1.
std::uint32_t atom_count(std::string_view scope) noexcept {
    return static_cast<std::uint32_t>(std::count(scope.begin(), scope.end(), '.') + 1);
}

bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The matched levels of `path`, deepest first: its last scope at the
// deepest level that matches, each earlier one at the deepest matching
// level above that.
std::optional<std::vector<MatchPower::Level>> match_path(const std::vector<std::string>& path,
                                                         ScopeStack stack) {
    std::vector<MatchPower::Level> levels;
    levels.reserve(path.size());
    std::size_t below = stack.size();
    // Taking the deepest match leaves the most levels for the earlier scopes, so no possible match
    // is lost. With the path "source string" on the stack "source.js", "meta.x", "string.quoted",
    // the last scope matches at index 2 and the first at index 0, giving levels 2 and 0. An empty
    // path gives an empty list, which still counts as a match.
    for (std::size_t i = path.size(); i-- > 0;) {
        std::size_t t = below;
        while (t > 0 && !scope_prefix_matches(path[i], stack[t - 1])) --t;
        if (t == 0) return std::nullopt;
        below = t - 1;
        levels.push_back({static_cast<std::uint32_t>(below), atom_count(path[i])});
    }
    return levels;
}

}  // namespace

// The prefix must end on an atom's edge: "string" matches "string" and "string.quoted" but not
// "strings".
bool scope_prefix_matches(std::string_view selector, std::string_view scope) noexcept {
    if (!scope.starts_with(selector)) return false;
    return scope.size() == selector.size() || scope[selector.size()] == '.';
}

// The deepest level is compared first, since `match_path` lists it first. A list that runs out
// early is the weaker, so a blank selector's empty list loses to a list with levels.
std::strong_ordering operator<=>(const MatchPower& a, const MatchPower& b) noexcept {
    return std::lexicographical_compare_three_way(a.levels_.begin(), a.levels_.end(), b.levels_.begin(),
                                                  b.levels_.end());
}

morla_utils::Result<ScopeSelectors, std::string> ScopeSelectors::parse(std::string_view text) {
    ScopeSelectors out;
    std::size_t start = 0;
    // With `<=`, an empty text or one ending in a comma takes one more turn over an empty
    // alternative, which leaves `any` false and is dropped.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view alternative = text.substr(start, comma - start);
        start = comma + 1;

        Selector sel;
        Path* current = &sel.path;
        bool any = false;
        bool pending_exclude = false;
        std::size_t i = 0;
        while (i < alternative.size()) {
            while (i < alternative.size() && is_space(alternative[i])) ++i;
            if (i == alternative.size()) break;
            std::size_t end = i;
            while (end < alternative.size() && !is_space(alternative[end])) ++end;
            std::string_view token = alternative.substr(i, end - i);
            i = end;
            any = true;
            // Tokens go to the newest exclusion until another `-` opens the next: "a -b c" has the
            // path "a" and one exclusion "b c". "-b" and "- b" read alike.
            if (token.front() == '-') {
                sel.excludes.emplace_back();
                current = &sel.excludes.back();
                pending_exclude = true;
                token.remove_prefix(1);
                if (token.empty()) continue;
            }
            if (token.find_first_of("()|&") != std::string_view::npos) {
                return morla_utils::err(
                    std::string("grouping and the operators `|` and `&` are not supported"));
            }
            current->emplace_back(token);
            pending_exclude = false;
        }
        if (pending_exclude) return morla_utils::err(std::string("nothing to exclude after `-`"));
        // An alternative of exclusions alone, such as "-comment", is kept with an empty path and
        // matches wherever its exclusion does not.
        if (any) out.selectors_.push_back(std::move(sel));
    }
    // A blank selector matches everything, as weakly as possible.
    if (out.selectors_.empty()) out.selectors_.emplace_back();
    return out;
}

std::optional<MatchPower> ScopeSelectors::match(ScopeStack stack) const {
    std::optional<MatchPower> best;
    // Alternatives compete: the strongest that matches and is not excluded gives the result, and
    // the result is empty if there is none.
    for (const Selector& sel : selectors_) {
        std::optional<std::vector<MatchPower::Level>> levels = match_path(sel.path, stack);
        if (!levels) continue;
        const bool excluded = std::any_of(sel.excludes.begin(), sel.excludes.end(),
                                          [&](const Path& p) { return match_path(p, stack).has_value(); });
        if (excluded) continue;
        MatchPower power(std::move(*levels));
        if (!best || *best < power) best = std::move(power);
    }
    return best;
}

}  // namespace platform_highlight
