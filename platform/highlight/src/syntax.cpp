// Syntax sets, the token lookup and the reading of definition files.
#include "platform_highlight/syntax.hpp"

#include <algorithm>

#include "syntax_file.hpp"

namespace platform_highlight {

namespace {

// Folds the ASCII letters A to Z and leaves other bytes as they are, so the result does not depend
// on the locale.
bool eq_ascii_case(std::string_view a, std::string_view b) noexcept {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// Extensions of the whole set are tried before names, so an extension in one definition beats an
// equal name in another. Both passes run from the last definition to the first, which lets a later
// one override an earlier one.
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

// Compares the whole scope, case included; the last definition with it wins.
const SyntaxDefinition* SyntaxSet::find_by_scope(std::string_view scope) const noexcept {
    for (auto it = syntaxes_.rbegin(); it != syntaxes_.rend(); ++it) {
        if (it->scope == scope) return &*it;
    }
    return nullptr;
}

// Patterns are checked here, so an invalid one is reported as an error of the file.
morla_utils::Result<SyntaxDefinition, SyntaxError> syntax_from_yaml(std::string_view text) {
    return detail::read_syntax(text, true);
}

}  // namespace platform_highlight
