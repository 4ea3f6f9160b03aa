#pragma once
// Syntax definitions and sets of them, the lookup of a language token in a
// set, and the line highlighter that colours text with a definition and a
// theme.
//
// The definition reader (syntax files, their contexts and regular
// expressions) and the built-in definitions are still to come: a definition
// holds what the lookup needs and its top-level scope, the built-in set is
// empty, and a line is highlighted as one piece in that scope.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_utils/result.hpp"
#include "platform_highlight/style.hpp"
#include "platform_highlight/theme.hpp"

namespace platform_highlight {

struct SyntaxDefinition {
    std::string name;                          // "Rust"
    std::vector<std::string> file_extensions;  // "rs", without the dot
    std::string scope;                         // "source.rust"
};

class SyntaxSet {
public:
    void add(SyntaxDefinition syntax) { syntaxes_.push_back(std::move(syntax)); }
    std::span<const SyntaxDefinition> syntaxes() const noexcept { return syntaxes_; }

    // The definition a language token names: first as a file extension,
    // then as a name, both without regard to ASCII case, later definitions
    // first. None when the set knows no such token.
    const SyntaxDefinition* find_by_token(std::string_view token) const noexcept;

private:
    std::vector<SyntaxDefinition> syntaxes_;
};

// The definitions that come with the engine, built on first use.
const SyntaxSet& builtin_syntax_set();

// One styled piece of a line.
struct HighlightedPiece {
    Style style;
    std::string_view text;
};

// Highlights the lines of one text in order; the parse state carries from
// one line to the next.
class LineHighlighter {
public:
    // Both must outlive the highlighter.
    LineHighlighter(const SyntaxDefinition& syntax, const Theme& theme) noexcept
        : syntax_(&syntax), theme_(&theme) {}

    // The pieces of the next line (given without its line break), which
    // together make up the line; an error when the line cannot be read.
    morla_utils::Result<std::vector<HighlightedPiece>, std::string> highlight_line(std::string_view line);

private:
    const SyntaxDefinition* syntax_;
    const Theme* theme_;
};

}  // namespace platform_highlight
