#pragma once
// Markup: the markup sequence (with its statement and rule handling) and
// the handlers of the markup syntax kinds.
#include <cstddef>
#include <span>

#include "morla_eval/vm.hpp"
#include "morla_library/foundations/content/content.hpp"

namespace morla_eval::markup {

using morla_library::foundations::content::Content;
using vm::SourceResult;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

// The children of a `Markup` node still to evaluate.
struct MarkupCursor {
    std::span<const SyntaxNode> children;
    std::size_t pos = 0;
    bool after_statement = false;
};

// Evaluates the rest of a markup sequence into one content.
SourceResult<Content> eval_markup(Vm& vm, MarkupCursor& cursor);
// The markup sequence of a node's children.
SourceResult<Content> eval_markup_children(Vm& vm, const SyntaxNode& markup);

// The shared space, line-break and paragraph-break contents.
Content space_content();
Content linebreak_content();
Content parbreak_content();

SourceResult<Value> eval_text(const SyntaxNode& node);
Value eval_label(const SyntaxNode& node);
// The markup kinds with an element of their own (strong, emphasis, raw,
// links, references, headings, list items, smart quotes).
SourceResult<Value> eval_markup_expr(const SyntaxNode& node, Vm& vm);

}  // namespace morla_eval::markup
