#pragma once
// Scopes and scope selectors. A scope names what a piece of text is
// ("keyword.control.rust"), in dot-separated atoms from the general to the
// particular; a stack of scopes, outermost first, says where the piece sits.
// A theme rule picks the stacks it styles with a selector text:
// - "keyword" matches any scope whose leading atoms are `keyword`
//   ("keyword", "keyword.operator"), never "keywords";
// - "meta.tag string" (scopes separated by spaces) matches a stack holding
//   a match of each, in that order, not necessarily adjacent;
// - "a, b" matches where either does;
// - "a - b" matches where `a` does and `b` does not.
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morla_utils/result.hpp"

namespace platform_highlight {

// Outermost first.
using ScopeStack = std::span<const std::string_view>;

// Whether `selector` (one scope of a selector) matches `scope`: its atoms
// are the leading atoms of the scope.
bool scope_prefix_matches(std::string_view selector, std::string_view scope) noexcept;

// How closely a selector matched a stack. A match at a deeper level of the
// stack is stronger; at the same level, one of more atoms is; then the next
// matched level decides. The empty power (a selector of no scopes) is the
// weakest match.
class MatchPower {
public:
    struct Level {
        std::uint32_t depth;  // index into the stack
        std::uint32_t atoms;
        friend auto operator<=>(const Level&, const Level&) = default;
    };

    MatchPower() = default;
    // Deepest first.
    explicit MatchPower(std::vector<Level> levels) noexcept : levels_(std::move(levels)) {}
    const std::vector<Level>& levels() const noexcept { return levels_; }

    friend std::strong_ordering operator<=>(const MatchPower& a, const MatchPower& b) noexcept;
    friend bool operator==(const MatchPower& a, const MatchPower& b) noexcept = default;

private:
    std::vector<Level> levels_;
};

class ScopeSelectors {
public:
    // Fails with a description of what is wrong with the text.
    static morla_utils::Result<ScopeSelectors, std::string> parse(std::string_view text);

    // The strongest match of any of the alternatives, or none.
    std::optional<MatchPower> match(ScopeStack stack) const;

private:
    using Path = std::vector<std::string>;
    struct Selector {
        Path path;
        std::vector<Path> excludes;
    };
    std::vector<Selector> selectors_;
};

}  // namespace platform_highlight
