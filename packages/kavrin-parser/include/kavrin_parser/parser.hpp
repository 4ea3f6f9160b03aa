#pragma once
// The TeX parser: text into a syntax tree, in one pass without backtracking.
// It never fails: what cannot be matched becomes an `Error` token or node.
#include <cstddef>
#include <string_view>

#include "kavrin_lexer/macro_engine.hpp"
#include "kavrin_parser/syntax.hpp"
#include "kavrin_commands/command_table.hpp"

namespace kavrin_parser {

// Items may nest this deep (groups, arguments, scripts, environments); a
// construct that would open deeper is kept as one `Error` token instead. One
// level takes well under a kilobyte of stack in an optimised build, so the
// deepest tree fits a 32 MiB stack with room left for its reader.
inline constexpr std::size_t kMaxNesting = 16'400;

// The tree of `text`, whose root is a `Root` node. Tokens come through the
// token stream (conditionals and macros resolved, within `limits`).
SyntaxTree parse(std::string_view text, const kavrin_commands::CommandTable& commands,
                 kavrin_lexer::ExpansionLimits limits = {});

}  // namespace kavrin_parser
