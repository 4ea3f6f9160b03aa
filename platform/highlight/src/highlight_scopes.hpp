#pragma once
// The scopes the line machine gives each piece, for tests and for looking
// into a definition.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform_highlight/syntax.hpp"

namespace platform_highlight::detail {

struct ScopedPiece {
    std::string text;
    std::string scopes;  // outermost first, separated by spaces
    friend bool operator==(const ScopedPiece&, const ScopedPiece&) = default;
};

struct ScopedLine {
    std::vector<ScopedPiece> pieces;
    std::string error;  // the limit hit, if any
};

// `remember_lines`: a line seen before in the same state takes what it
// gave then (as the highlighter does); off, every line is worked out anew.
std::vector<ScopedLine> highlight_scopes(const SyntaxDefinition& syntax,
                                         std::span<const std::string_view> lines, bool remember_lines = true);

}  // namespace platform_highlight::detail
