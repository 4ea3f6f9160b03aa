#pragma once
// Hand-built syntax trees for tests that need a tree of an exact shape.
#include <string_view>
#include <utility>
#include <vector>

#include "morla_syntax/node.hpp"
#include "morla_utils/compact_str.hpp"

namespace tree_builders {

using morla_syntax::SyntaxKind;
using morla_syntax::SyntaxNode;

inline SyntaxNode leaf(SyntaxKind kind, std::string_view text) {
    return morla_syntax::node::node_leaf(kind, morla_utils::CompactStr(text));
}
inline SyntaxNode inner(SyntaxKind kind, std::vector<SyntaxNode> children) {
    return morla_syntax::node::node_inner(kind, std::move(children));
}
inline SyntaxNode sp() { return leaf(SyntaxKind::Space, " "); }
inline SyntaxNode ident(std::string_view name) { return leaf(SyntaxKind::Ident, name); }

}  // namespace tree_builders
