#pragma once
// The parser: turns source text into a lossless concrete syntax tree. Every
// byte of the input ends up in exactly one leaf or error node, and every
// problem becomes an error node in the tree; a parse never fails.
//
// Nesting is bounded (kMaxDepth), so the depth of every tree the parser
// returns is bounded by a small multiple of it: recursive walks over parsed
// trees may rely on that.
//
// The text must be valid UTF-8 (the text of every source is); malformed
// text is an internal error (`morla_utils::panic`), never a hang.
#include <cstdint>
#include <string_view>

#include "morla_syntax/node.hpp"

namespace morla_syntax::parser {

// How deeply grammar rules may nest before the rest of the construct
// becomes one "maximum parsing depth exceeded" error.
inline constexpr std::uint32_t kMaxDepth = 256;

// Parses a markup file. The root has kind `Markup`.
SyntaxNode parse(std::string_view text);

// Parses a code file (statements). The root has kind `Code`.
SyntaxNode parse_code(std::string_view text);

// Parses a math formula (without its dollar signs). The root has kind `Math`.
SyntaxNode parse_math(std::string_view text);

}  // namespace morla_syntax::parser
