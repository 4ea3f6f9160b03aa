#pragma once
// A parsed tree kept as bytes, for text known when the program is built
// (its own templates): reading the tree back costs a fraction of parsing
// the text again, and gives the same tree.
#include <optional>
#include <string>
#include <string_view>

#include "morla_syntax/node.hpp"

namespace morla_syntax::stored_tree {

// The tree's shape and kinds in post-order; the leaves' texts are not kept
// (they are the source text, in order). Nothing for a tree with error or
// warning nodes: such text is parsed where it is used.
std::optional<std::string> encode(const SyntaxNode& root);

// The tree `encode` made of `text`'s parse, rebuilt over `text`; nothing
// where the bytes do not describe a tree whose leaves spell `text` exactly
// (the caller parses the text then). The tree is not numbered.
std::optional<SyntaxNode> decode(std::string_view bytes, std::string_view text);

}  // namespace morla_syntax::stored_tree
