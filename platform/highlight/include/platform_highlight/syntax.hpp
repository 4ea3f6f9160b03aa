#pragma once
// Syntax definitions and sets of them, the lookup of a language token in a
// set, the reader of definition files (the sublime-syntax format), the
// built-in set, and the line highlighter that colours text with a
// definition and a theme.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_utils/result.hpp"
#include "platform_highlight/style.hpp"
#include "platform_highlight/theme.hpp"

namespace platform_highlight {

namespace detail {
class SyntaxRules;
class HighlightState;
}  // namespace detail

// A place in a text: the byte offset, and the line and column (characters)
// counted from 0.
struct TextPosition {
    std::size_t offset = 0;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

struct SyntaxError {
    std::string message;
    std::optional<TextPosition> position;  // none when it concerns the whole file
};

struct SyntaxDefinition {
    std::string name;                          // "Rust"
    std::vector<std::string> file_extensions;  // "rs", without the dot
    std::string scope;                         // "source.rust"
    bool hidden = false;
    std::string first_line_match;
    // The contexts and their rules (shared, immutable once read; built-in
    // ones are read on first use). None for a definition that only names
    // a language: its lines are one piece in its scope.
    std::shared_ptr<const detail::SyntaxRules> rules;
};

// Reads one definition in the sublime-syntax format (YAML). Lines are
// highlighted without their line breaks; a definition without `name` is
// named "Unnamed". Every key must be one the engine understands, every
// pattern must compile, and every local context named must exist.
morla_utils::Result<SyntaxDefinition, SyntaxError> syntax_from_yaml(std::string_view text);

class SyntaxSet {
public:
    void add(SyntaxDefinition syntax) { syntaxes_.push_back(std::move(syntax)); }
    std::span<const SyntaxDefinition> syntaxes() const noexcept { return syntaxes_; }

    // The definition a language token names: first as a file extension,
    // then as a name, both without regard to ASCII case, later definitions
    // first. None when the set knows no such token.
    const SyntaxDefinition* find_by_token(std::string_view token) const noexcept;
    // The definition of a top-level scope ("source.rust"), later first.
    const SyntaxDefinition* find_by_scope(std::string_view scope) const noexcept;

private:
    std::vector<SyntaxDefinition> syntaxes_;
};

// The definitions that come with the engine, built on first use and shared
// for the life of the process; each definition's rules are read the first
// time it highlights something.
const SyntaxSet& builtin_syntax_set();

// The licence and attribution texts of the built-in definitions.
std::string builtin_syntax_notices();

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
    LineHighlighter(const SyntaxDefinition& syntax, const Theme& theme);
    ~LineHighlighter();
    LineHighlighter(const LineHighlighter&) = delete;
    LineHighlighter& operator=(const LineHighlighter&) = delete;

    // The pieces of the next line (given without its line break, valid
    // UTF-8), which together make up the line; neighbouring pieces of one
    // style are joined. An error when a limit is hit on the line (the
    // nesting of contexts, the effort of a pattern search, the steps of
    // the line): the line then keeps the state it started with.
    morla_utils::Result<std::vector<HighlightedPiece>, std::string> highlight_line(std::string_view line);

private:
    std::unique_ptr<detail::HighlightState> state_;
};

}  // namespace platform_highlight
