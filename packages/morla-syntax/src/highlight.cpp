// Highlighting classes of Morla syntax nodes.
#include "morla_syntax/highlight.hpp"

#include "morla_syntax/ast.hpp"

namespace morla_syntax::highlight {

namespace {

using K = SyntaxKind;
using Tag = HighlightTag;

// Empty for a root node. An empty optional compares unequal to every kind, so callers can write
// `parent_kind(n) == K::Math` without testing for a parent.
std::optional<K> parent_kind(const LinkedNode& n) {
    if (auto p = node::linked_node_parent(n)) return p->kind();
    return std::nullopt;
}

std::optional<K> kind_of(const std::optional<LinkedNode>& n) {
    if (n) return n->kind();
    return std::nullopt;
}

// The expressions that may directly follow a `#` in markup or math.
bool may_follow_hash(ast::ExprKind kind) {
    using E = ast::ExprKind;
    // A kind left out of this list falls to `default`, and `classify_hash` then gives the hash no
    // class. A new expression kind that can follow a hash has to be added here.
    switch (kind) {
        case E::Ident:
        case E::None:
        case E::Auto:
        case E::Bool:
        case E::Int:
        case E::Float:
        case E::Numeric:
        case E::Str:
        case E::CodeBlock:
        case E::ContentBlock:
        case E::Parenthesized:
        case E::Array:
        case E::Dict:
        case E::FieldAccess:
        case E::FuncCall:
        case E::LetBinding:
        case E::SetRule:
        case E::ShowRule:
        case E::Contextual:
        case E::Conditional:
        case E::WhileLoop:
        case E::ForLoop:
        case E::ModuleImport:
        case E::ModuleInclude:
        case E::LoopBreak:
        case E::LoopContinue:
        case E::FuncReturn:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The names are looked up by the numeric value of the tag, so their order must follow the
// declaration order of `HighlightTag`.
std::string_view scope_name(HighlightTag tag) noexcept {
    static constexpr std::string_view kScopes[] = {
        "comment.morla",
        "punctuation.morla",
        "constant.character.escape.morla",
        "markup.bold.morla",
        "markup.italic.morla",
        "markup.underline.link.morla",
        "markup.raw.morla",
        "entity.name.label.morla",
        "markup.other.reference.morla",
        "markup.heading.morla",
        "punctuation.definition.list.morla",
        "markup.list.term.morla",
        "punctuation.definition.math.morla",
        "keyword.operator.math.morla",
        "punctuation.math.morla",
        "keyword.morla",
        "keyword.operator.morla",
        "constant.numeric.morla",
        "string.quoted.double.morla",
        "entity.name.function.morla",
        "meta.interpolation.morla",
        "invalid.morla",
    };
    // Checks the count only. Two swapped names would still compile and give wrong scopes.
    static_assert(std::size(kScopes) == kHighlightTagCount);
    const auto i = static_cast<std::size_t>(tag);
    // A tag value outside the table gives an empty name instead of reading past the end.
    return i < kHighlightTagCount ? kScopes[i] : std::string_view();
}

std::optional<HighlightTag> classify_node(const LinkedNode& n) {
    switch (n.kind()) {
        case K::Error:
            return Tag::Error;
        case K::Shebang:
        case K::LineComment:
        case K::BlockComment:
            return Tag::Comment;
        case K::Markup:
            // Of the markup children of a term item, only the one directly before the colon is the
            // term. The description after the colon gets no class of its own.
            if (parent_kind(n) == K::TermItem && node::linked_node_next_sibling_kind(n) == K::Colon) {
                return Tag::ListTerm;
            }
            return std::nullopt;
        case K::Linebreak:
        case K::Escape:
        case K::Shorthand:
        case K::MathShorthand:
            return Tag::Escape;
        case K::Strong:
            return Tag::Strong;
        case K::Emph:
            return Tag::Emph;
        case K::Link:
            return Tag::Link;
        case K::Raw:
            return Tag::Raw;
        case K::Label:
            return Tag::Label;
        case K::Ref:
            return Tag::Ref;
        case K::Heading:
            return Tag::Heading;
        case K::ListMarker:
        case K::EnumMarker:
        case K::TermMarker:
            return Tag::ListMarker;
        case K::Ident:
        case K::MathIdent:
            // The class of an identifier depends on its neighbours and ancestors, not on its kind
            // alone.
            return classify_identifier(n);
        case K::MathAlignPoint:
        case K::MathPrimes:
        case K::Hat:
        case K::Root:
            return Tag::MathOperator;
        case K::Hash:
            return classify_hash(n);
        case K::LeftBrace:
        case K::RightBrace:
        case K::LeftBracket:
        case K::RightBracket:
        case K::Comma:
        case K::Semicolon:
        case K::Colon:
        case K::Dot:
            return Tag::Punctuation;
        case K::LeftParen:
        case K::RightParen:
            return parent_kind(n) == K::Math ? Tag::MathParenthesis : Tag::Punctuation;
        case K::Star:
            // Here the star is the delimiter of strong text, and the enclosing `Strong` node
            // already carries the class. `Eq` inside a `Heading` is treated the same way below.
            if (parent_kind(n) == K::Strong) return std::nullopt;
            return Tag::Operator;
        case K::Underscore:
            // An underscore is an operator only as a subscript in math; elsewhere, as around
            // emphasis, it gets no class.
            if (parent_kind(n) == K::MathAttach) return Tag::MathOperator;
            return std::nullopt;
        case K::Dollar:
            return Tag::MathDelimiter;
        case K::Plus:
        case K::Minus:
        case K::EqEq:
        case K::ExclEq:
        case K::Lt:
        case K::LtEq:
        case K::Gt:
        case K::GtEq:
        case K::PlusEq:
        case K::HyphEq:
        case K::StarEq:
        case K::SlashEq:
        case K::Dots:
        case K::Arrow:
            return Tag::Operator;
        case K::Slash:
            return parent_kind(n) == K::MathFrac ? Tag::MathOperator : Tag::Operator;
        case K::Eq:
            if (parent_kind(n) == K::Heading) return std::nullopt;
            return Tag::Operator;
        case K::Bool:
            return Tag::Keyword;
        case K::Int:
        case K::Float:
        case K::Numeric:
            return Tag::Number;
        case K::Str:
            return Tag::String;
        default:
            // Keywords have no cases of their own above, so they are picked up here. Other kinds
            // that are not listed end up without a class.
            if (kind::is_keyword(n.kind())) return Tag::Keyword;
            return std::nullopt;
    }
}

std::optional<HighlightTag> classify_identifier(const LinkedNode& start) {
    // A field after a dot takes the class of the identifier before the dot.
    // Walked as a loop, and each climb stops where the previous identifier's
    // climb began: field chains are built by a loop in the parser, so their
    // nesting is not bounded by its depth limit.
    LinkedNode n = start;
    // `known_from` and `known_ancestor` are set together: the first is the lowest field access
    // above the previous identifier, the second the topmost one reached from it. In `a.b.c`, the
    // climb from `c` ends at the outer access; the climb from `b` passes the inner access, meets
    // `known_from` and takes over the stored result.
    const SyntaxNode* known_from = nullptr;  // the field access above the previous identifier
    std::optional<LinkedNode> known_ancestor;
    while (true) {
        const std::optional<LinkedNode> next = node::linked_node_next_leaf(n);
        // The bracket must touch the name: with `f` at offset 4 and length 1, the next leaf has to
        // start at 5. So `f(x)` makes `f` a function, but `f (x)` does not. `Params` covers the
        // name in a function definition.
        if (next && next->offset() == n.offset() + n.len()) {
            const K nk = next->kind();
            const std::optional<K> pk = parent_kind(*next);
            if (nk == K::LeftBracket && pk == K::ContentBlock) return Tag::Function;
            if (nk == K::LeftParen && (pk == K::MathArgs || pk == K::Args || pk == K::Params)) {
                return Tag::Function;
            }
        }

        // This has to follow the call test, otherwise a math function such as `sin(x)` would be
        // classed as interpolated.
        if (n.kind() == K::MathIdent || n.kind() == K::MathFieldAccess) return Tag::Interpolated;

        // The topmost field access above n (n itself when there is none).
        LinkedNode ancestor = n;
        bool known = false;
        const SyntaxNode* first_parent = nullptr;
        while (true) {
            std::optional<LinkedNode> parent = node::linked_node_parent(ancestor);
            if (!parent || parent->kind() != K::FieldAccess) break;
            if (!first_parent) first_parent = &parent->get();
            // Compares the identity of tree nodes, since each climb creates new `LinkedNode`
            // values for the same node.
            if (&parent->get() == known_from) {
                ancestor = *known_ancestor;
                known = true;
                break;
            }
            ancestor = std::move(*parent);
        }

        const std::optional<LinkedNode> prev = node::linked_node_prev_leaf(n);
        const std::optional<K> ancestor_parent = parent_kind(ancestor);
        // The parent is that of the whole field chain, but the colon must be next to `n` itself.
        // The name may stand on either side of the colon.
        if (ancestor_parent == K::ShowRule && (kind_of(next) == K::Colon || kind_of(prev) == K::Colon)) {
            return Tag::Function;
        }

        // Already tested (and not a hash) when the ancestor is the known one.
        if (!known) {
            // Without a climb, `ancestor` is `n`, so the leaf already held in `prev` is reused.
            // After a climb the test looks before the whole chain: for `b` in `#a.b`, the leaf
            // before the outer access is the hash, so `b` is interpolated.
            const bool climbed = &ancestor.get() != &n.get();
            if (kind_of(climbed ? node::linked_node_prev_leaf(ancestor) : prev) == K::Hash) {
                return Tag::Interpolated;
            }
        }

        // Each round moves `n` to an earlier leaf, so the loop ends. It goes on only if an
        // identifier stands right before the dot; in `f().b` that leaf is a parenthesis, and `b`
        // gets no class.
        if (prev && prev->kind() == K::Dot) {
            std::optional<LinkedNode> before = node::linked_node_prev_leaf(*prev);
            if (before && (before->kind() == K::Ident || before->kind() == K::MathIdent)) {
                if (first_parent) {
                    known_from = first_parent;
                    // `ancestor` can be moved from because the next round builds a new one; `n` is
                    // replaced only after this.
                    known_ancestor = std::move(ancestor);
                }
                n = std::move(*before);
                continue;
            }
        }
        return std::nullopt;
    }
}

// The hash takes the class of the first leaf of the expression after it. In `#let x = 1` it
// becomes a keyword like `let`; in `#f(x)` it becomes a function like `f`; in `#x` both are
// interpolated, since `classify_identifier` finds the hash before `x`.
std::optional<HighlightTag> classify_hash(const LinkedNode& h) {
    const std::optional<LinkedNode> next = node::linked_node_next_sibling(h);
    if (!next) return std::nullopt;
    const std::optional<ast::Expr> expr = ast::expr_from_node(next->get());
    // A hash followed by something that is no expression, or by one that may not follow a hash, is
    // left without a class.
    if (!expr || !may_follow_hash(expr->kind)) return std::nullopt;
    const std::optional<LinkedNode> leaf = node::linked_node_leftmost_leaf(*next);
    // A hash as that leaf cannot come from the parser; refusing it keeps a
    // hand-built tree from recursing.
    if (!leaf || leaf->kind() == K::Hash) return std::nullopt;
    return classify_node(*leaf);
}

}  // namespace morla_syntax::highlight
