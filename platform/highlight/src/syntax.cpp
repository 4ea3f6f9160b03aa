// Syntax sets, the token lookup and the line highlighter.
#include "platform_highlight/syntax.hpp"

#include <algorithm>

namespace platform_highlight {

namespace {

bool eq_ascii_case(std::string_view a, std::string_view b) noexcept {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

const SyntaxDefinition* SyntaxSet::find_by_token(std::string_view token) const noexcept {
    for (auto it = syntaxes_.rbegin(); it != syntaxes_.rend(); ++it) {
        for (const std::string& ext : it->file_extensions) {
            if (eq_ascii_case(ext, token)) return &*it;
        }
    }
    for (auto it = syntaxes_.rbegin(); it != syntaxes_.rend(); ++it) {
        if (eq_ascii_case(it->name, token)) return &*it;
    }
    return nullptr;
}

const SyntaxSet& builtin_syntax_set() {
    // Filled once the definition reader and the bundled definitions exist.
    static const SyntaxSet set;
    return set;
}

morla_utils::Result<std::vector<HighlightedPiece>, std::string> LineHighlighter::highlight_line(
    std::string_view line) {
    // A definition without rules puts the whole line in its own scope.
    std::vector<HighlightedPiece> out;
    if (line.empty()) return out;
    const std::string_view scope = syntax_->scope;
    const ScopeStack stack = scope.empty() ? ScopeStack() : ScopeStack(&scope, 1);
    out.push_back(HighlightedPiece{style_for_stack(*theme_, stack, theme_default_style(*theme_)), line});
    return out;
}

}  // namespace platform_highlight
