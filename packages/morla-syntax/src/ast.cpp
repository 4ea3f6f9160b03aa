// Casts, structural accessors and operators of the typed syntax tree.
#include "morla_syntax/ast.hpp"

#include <array>
#include <new>
#include <string>

#include "morla_syntax/lexer.hpp"
#include "morla_syntax/package.hpp"
#include "morla_utils/panic.hpp"
#include "node_access.hpp"

namespace morla_syntax::ast {

namespace {

using morla_utils::CompactStr;

// Every expression variant, in the order of `ExprKind`, with the syntax kind
// of the same name.
// clang-format off
#define MORLA_AST_EXPR_KINDS(X)                                                                     \
    X(Text) X(Space) X(Linebreak) X(Parbreak) X(Escape) X(Shorthand) X(SmartQuote) X(Strong)        \
    X(Emph) X(Raw) X(Link) X(Label) X(Ref) X(Heading) X(ListItem) X(EnumItem) X(TermItem)           \
    X(Equation) X(Math) X(MathText) X(MathIdent) X(MathFieldAccess) X(MathShorthand)                \
    X(MathAlignPoint) X(MathCall) X(MathDelimited) X(MathAttach) X(MathPrimes) X(MathFrac)          \
    X(MathRoot) X(Ident) X(None) X(Auto) X(Bool) X(Int) X(Float) X(Numeric) X(Str) X(CodeBlock)     \
    X(ContentBlock) X(Parenthesized) X(Array) X(Dict) X(Unary) X(Binary) X(FieldAccess)             \
    X(FuncCall) X(Closure) X(LetBinding) X(DestructAssignment) X(SetRule) X(ShowRule)               \
    X(Contextual) X(Conditional) X(WhileLoop) X(ForLoop) X(ModuleImport) X(ModuleInclude)           \
    X(LoopBreak) X(LoopContinue) X(FuncReturn)
// clang-format on

struct ExprPair {
    // The number of this kind must equal the entry's position in kExprPairs, because
    // expr_syntax_kind uses it as an index.
    ExprKind expr;
    SyntaxKind syntax;
};

// One list expands into both enums, so a name that is missing from ExprKind or from SyntaxKind
// stops the build here.
#define MORLA_AST_PAIR(name) ExprPair{ExprKind::name, SyntaxKind::name},
constexpr ExprPair kExprPairs[] = {MORLA_AST_EXPR_KINDS(MORLA_AST_PAIR)};
#undef MORLA_AST_PAIR
#undef MORLA_AST_EXPR_KINDS

// Together with pairs_in_order this proves that the table has exactly one entry for each number
// from 0 to kExprKindCount - 1.
static_assert(std::size(kExprPairs) == kExprKindCount);

// Evaluated at compile time. An entry inserted in the list at another place than in ExprKind would
// make expr_syntax_kind answer with a neighbour's kind, so a mismatch fails the build instead.
constexpr bool pairs_in_order() {
    for (std::size_t i = 0; i < std::size(kExprPairs); ++i) {
        if (static_cast<std::size_t>(kExprPairs[i].expr) != i) return false;
    }
    return true;
}
static_assert(pairs_in_order());

// Lies outside the range of real variants: the list has 61 names, numbered 0 to 60.
constexpr uint8_t kNoExpr = 0xFF;

// Syntax kind number -> expression variant (kNoExpr when none). A table
// because the evaluator casts every child it looks at.
constexpr std::array<uint8_t, 256> make_expr_of_kind() {
    std::array<uint8_t, 256> table{};
    // The zeros left by the initializer would read as ExprKind number 0, which is Text, so
    // unlisted kinds need an explicit marker.
    for (auto& e : table) e = kNoExpr;
    for (const ExprPair& p : kExprPairs) {
        // Space has an ExprKind, but a Space node never casts to an expression. The accessors
        // below rely on this: in "a + b" the blanks around the operator must not count as
        // operands, nor may they shift the count in expr_after_pattern.
        if (p.syntax == SyntaxKind::Space) continue;
        table[static_cast<uint8_t>(p.syntax)] = static_cast<uint8_t>(p.expr);
    }
    return table;
}
constexpr std::array<uint8_t, 256> kExprOfKind = make_expr_of_kind();

// Inlined reads of the node: the evaluator runs these for every step.
inline SyntaxKind kind_of(const SyntaxNode& n) noexcept { return detail::NodeAccess::kind(n); }

// Looks through one warning wrapper, so a node carrying a warning shows the children of the node
// it wraps. A node without an inner representation gives an empty span, which lets callers loop
// without checking first. The span points into the tree and is valid only as long as the node is.
inline std::span<const SyntaxNode> children_of(const SyntaxNode& n) noexcept {
    using detail::NodeAccess;
    const SyntaxNode& u = NodeAccess::tag(n) == NodeRepr::Warning ? NodeAccess::unwrap(n) : n;
    if (NodeAccess::tag(u) != NodeRepr::Inner) return {};
    return NodeAccess::inner(u).children();
}

}  // namespace

// ---------------------------------------------------------------------------
// Casts

SyntaxKind expr_syntax_kind(ExprKind kind) noexcept { return kExprPairs[static_cast<uint8_t>(kind)].syntax; }

// The result keeps a pointer to the node, so the tree must outlive the Expr. Kinds outside the
// expression list, and Space, give none.
std::optional<Expr> expr_from_node(const SyntaxNode& n) noexcept {
    const uint8_t e = kExprOfKind[static_cast<uint8_t>(kind_of(n))];
    if (e == kNoExpr) return std::nullopt;
    return Expr{static_cast<ExprKind>(e), &n};
}

// The fallback of the accessors that must return an expression even when the tree lacks one. It
// needs SyntaxKind::None to stay in the list inside placeholder, which panics for kinds it does
// not hold.
Expr default_expr() noexcept { return Expr{ExprKind::None, &placeholder(SyntaxKind::None)}; }

// The specific kinds are tested before the general cast because Parenthesized is also an
// expression and would otherwise come out as Normal. Underscore and Destructuring are no
// expressions, so their expr_kind is only a filler.
std::optional<Pattern> pattern_from_node(const SyntaxNode& n) noexcept {
    switch (kind_of(n)) {
        case SyntaxKind::Underscore:
            return Pattern{PatternKind::Placeholder, &n, ExprKind::None};
        case SyntaxKind::Parenthesized:
            return Pattern{PatternKind::Parenthesized, &n, ExprKind::Parenthesized};
        case SyntaxKind::Destructuring:
            return Pattern{PatternKind::Destructuring, &n, ExprKind::None};
        default:
            break;
    }
    if (auto e = expr_from_node(n)) return Pattern{PatternKind::Normal, &n, e->kind};
    return std::nullopt;
}

std::optional<DestructuringItem> destructuring_item_from_node(const SyntaxNode& n) noexcept {
    switch (kind_of(n)) {
        case SyntaxKind::Named:
            // For Named and Spread items the pattern member is a filler that repeats the node.
            // Readers must look at the item's kind first and find the inner pattern among the
            // node's children, as collect_bindings does.
            return DestructuringItem{DestructuringItemKind::Named, &n,
                                     Pattern{PatternKind::Normal, &n, ExprKind::None}};
        case SyntaxKind::Spread:
            return DestructuringItem{DestructuringItemKind::Spread, &n,
                                     Pattern{PatternKind::Normal, &n, ExprKind::None}};
        default:
            break;
    }
    if (auto p = pattern_from_node(n)) return DestructuringItem{DestructuringItemKind::Pattern, &n, *p};
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Children

const SyntaxNode& placeholder(SyntaxKind kind) {
    // A kind must be listed here before an accessor may fall back to it. The position in this list
    // is also the position of its leaf in the array below.
    static constexpr SyntaxKind kKinds[] = {
        SyntaxKind::Markup, SyntaxKind::Math,           SyntaxKind::MathIdent, SyntaxKind::MathArgs,
        SyntaxKind::Ident,  SyntaxKind::None,           SyntaxKind::Code,      SyntaxKind::Args,
        SyntaxKind::Params, SyntaxKind::ImportItemPath,
    };
    // Never destroyed: evaluations on other threads may still hold them while
    // the process exits.
    static const SyntaxNode* const leaves = [] {
        // Raw storage is used because the leaves are built in place one by one from node_leaf. The
        // static initializer runs once even when several threads arrive together, and later calls
        // only read.
        auto* out = static_cast<SyntaxNode*>(::operator new(sizeof(SyntaxNode) * std::size(kKinds)));
        for (std::size_t i = 0; i < std::size(kKinds); ++i)
            new (out + i) SyntaxNode(node::node_leaf(kKinds[i], ""));
        return out;
    }();
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        if (kKinds[i] == kind) return leaves[i];
    }
    // Reached only when code asks for a kind that is not in kKinds, which is a mistake in the
    // program and not a property of the parsed text.
    morla_utils::panic(std::string("no placeholder node for ") + std::string(kind::debug_name(kind)));
}

// Looks at direct children only, in source order; a match deeper in the tree is not found.
const SyntaxNode* find_child(const SyntaxNode& n, SyntaxKind kind) noexcept {
    for (const SyntaxNode& c : children_of(n)) {
        if (kind_of(c) == kind) return &c;
    }
    return nullptr;
}

const SyntaxNode* find_last_child(const SyntaxNode& n, SyntaxKind kind) noexcept {
    const auto& children = children_of(n);
    // The test compares before it decrements, so the body sees size - 1 down to 0 and an empty
    // list is skipped without the unsigned index wrapping.
    for (std::size_t i = children.size(); i-- > 0;) {
        if (kind_of(children[i]) == kind) return &children[i];
    }
    return nullptr;
}

// The kind must be one that placeholder knows, or a node lacking the child leads to a panic.
const SyntaxNode& child_or_placeholder(const SyntaxNode& n, SyntaxKind kind) {
    const SyntaxNode* c = find_child(n, kind);
    return c ? *c : placeholder(kind);
}

const SyntaxNode& last_child_or_placeholder(const SyntaxNode& n, SyntaxKind kind) {
    const SyntaxNode* c = find_last_child(n, kind);
    return c ? *c : placeholder(kind);
}

// For nodes with several expressions this is the leftmost one, such as the left operand of a
// binary node. A node without any yields the None expression.
Expr first_expr_child(const SyntaxNode& n) noexcept {
    for (const SyntaxNode& c : children_of(n)) {
        if (auto e = expr_from_node(c)) return *e;
    }
    return default_expr();
}

// With a single expression child this returns the same node as first_expr_child, so an incomplete
// "a +" reports a as both operands.
Expr last_expr_child(const SyntaxNode& n) noexcept {
    const auto& children = children_of(n);
    for (std::size_t i = children.size(); i-- > 0;) {
        if (auto e = expr_from_node(children[i])) return *e;
    }
    return default_expr();
}

// Finds the value of a binding by counting expression children. In "let x = 1" the name x is the
// first and 1 the second, so the second is wanted. In "let _ = 1" the underscore is no expression,
// so the first is wanted. A plain "let x" has only one and gives none.
std::optional<Expr> expr_after_pattern(const SyntaxNode& let_binding) noexcept {
    const auto& children = children_of(let_binding);
    // The pattern decides whether it is itself an expression child: a plain
    // name or a parenthesized pattern is, a discard or destructuring is not,
    // and a function definition's closure is the value.
    std::size_t wanted = 2;
    for (const SyntaxNode& c : children) {
        if (auto p = pattern_from_node(c)) {
            switch (p->kind) {
                case PatternKind::Placeholder:
                case PatternKind::Destructuring:
                    wanted = 1;
                    break;
                case PatternKind::Normal:
                    // In "let f(a) = a" the closure node holds the name, the parameters and the
                    // body, so it is the only expression child and is itself the value.
                    wanted = p->expr_kind == ExprKind::Closure ? 1 : 2;
                    break;
                case PatternKind::Parenthesized:
                    wanted = 2;
                    break;
            }
            // Leaves the loop at the first pattern. Going on would let the value, which usually
            // casts to a pattern too, overwrite the decision.
            break;
        }
    }
    // Expressions are counted from 1, to match the numbers stored in wanted.
    std::size_t seen = 0;
    for (const SyntaxNode& c : children) {
        if (auto e = expr_from_node(c)) {
            if (++seen == wanted) return *e;
        }
    }
    return std::nullopt;
}

const SyntaxNode& func_call_args(const SyntaxNode& n) noexcept {
    const SyntaxNode* c = find_last_child(n, SyntaxKind::Args);
    return c ? *c : placeholder(SyntaxKind::Args);
}

// In a field access "a.b" both names can be Ident children; searching from the end gives the field
// b and not the target a.
const SyntaxNode& last_ident_child(const SyntaxNode& n) noexcept {
    const SyntaxNode* c = find_last_child(n, SyntaxKind::Ident);
    return c ? *c : placeholder(SyntaxKind::Ident);
}

std::string_view node_str(const SyntaxNode& n) noexcept { return node::node_text(n); }

const SyntaxNode* raw_lang(const SyntaxNode& raw) noexcept {
    const SyntaxNode* delim = find_child(raw, SyntaxKind::RawDelim);
    // The first delimiter is the opening one. Under length 3 the node has no language, whatever
    // its other children are.
    if (!delim || node::node_len(*delim) < 3) return nullptr;
    return find_child(raw, SyntaxKind::RawLang);
}

namespace {

// Whether the UTF-8 text holds a newline character (LF, VT, FF, CR, NEL, LS,
// PS). Decoding only the multi-byte forms these can take is enough.
bool contains_newline(std::string_view t) noexcept {
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto b = static_cast<unsigned char>(t[i]);
        // This range covers LF, VT, FF and CR, bytes 0x0A to 0x0D.
        if (b >= 0x0A && b <= 0x0D) return true;
        // NEL is the pair C2 85. In valid UTF-8 the bytes C2 and E2 only start a character, so
        // this bytewise scan cannot match in the middle of another one. The length checks keep the
        // reads inside the view.
        if (b == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x85) return true;
        if (b == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80) {
            const auto c = static_cast<unsigned char>(t[i + 2]);
            // LS is E2 80 A8 and PS is E2 80 A9; other characters starting with E2 80, such as
            // dashes, fall through.
            if (c == 0xA8 || c == 0xA9) return true;
        }
    }
    return false;
}

}  // namespace

// Needs both a delimiter of at least 3 and a line break in a trimmed piece. Raw text with a long
// delimiter written on a single line is therefore not a block.
bool raw_is_block(const SyntaxNode& raw) noexcept {
    const SyntaxNode* delim = find_child(raw, SyntaxKind::RawDelim);
    if (!delim || node::node_len(*delim) < 3) return false;
    for (const SyntaxNode& c : children_of(raw)) {
        if (kind_of(c) == SyntaxKind::RawTrimmed && contains_newline(node::node_text(c))) return true;
    }
    return false;
}

std::optional<uint8_t> math_root_index(const SyntaxNode& root) noexcept {
    const auto& children = children_of(root);
    // Indexing an empty span is undefined, so this must come before the read of the first child.
    if (children.size() == 0) return std::nullopt;
    const std::string_view t = node::node_text(children[0]);
    // The sign itself carries the index: the fourth root sign gives 4 and the cube root sign 3.
    // Any other first child, the plain square root sign included, gives none.
    if (t == "\u221C") return 4;
    if (t == "\u221B") return 3;
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Patterns

namespace {

// Recursion follows nested destructuring, bounded by the parser's depth limit.
void collect_bindings(const Pattern& p, std::vector<const SyntaxNode*>& out) {
    switch (p.kind) {
        case PatternKind::Normal:
            // Only a bare identifier introduces a name. Other expressions in pattern position,
            // such as a field access, are targets and add nothing.
            if (kind_of(*p.node) == SyntaxKind::Ident) out.push_back(p.node);
            return;
        case PatternKind::Placeholder:
            return;
        case PatternKind::Parenthesized:
            for (const SyntaxNode& c : children_of(*p.node)) {
                if (auto inner = pattern_from_node(c)) {
                    collect_bindings(*inner, out);
                    // Only the first pattern child counts, since parentheses wrap a single
                    // pattern.
                    return;
                }
            }
            return;  // no pattern child: the default expression binds nothing
        case PatternKind::Destructuring:
            for (const SyntaxNode& c : children_of(*p.node)) {
                auto item = destructuring_item_from_node(c);
                // Skips parentheses, commas and spaces, which are children of the destructuring
                // but no items.
                if (!item) continue;
                switch (item->kind) {
                    case DestructuringItemKind::Pattern:
                        collect_bindings(item->pattern, out);
                        break;
                    case DestructuringItemKind::Named: {
                        const auto& named = children_of(c);
                        // Searched from the end because the key is an identifier and would itself
                        // pass as a pattern: in "(key: value)" the name bound is value.
                        for (std::size_t i = named.size(); i-- > 0;) {
                            if (auto value = pattern_from_node(named[i])) {
                                collect_bindings(*value, out);
                                break;
                            }
                        }
                        break;
                    }
                    case DestructuringItemKind::Spread:
                        // A spread without a name discards the rest and binds nothing.
                        if (const SyntaxNode* ident = find_child(c, SyntaxKind::Ident)) out.push_back(ident);
                        break;
                }
            }
            return;
    }
}

}  // namespace

// Names come in source order: "(a, (b, c), k: d, ..e)" gives a, b, c, d, e. Repeated names are
// kept, so a caller that forbids duplicates must check for them. The pointers refer to nodes of
// the tree.
std::vector<const SyntaxNode*> pattern_bindings(const Pattern& pattern) {
    std::vector<const SyntaxNode*> out;
    collect_bindings(pattern, out);
    return out;
}

// ---------------------------------------------------------------------------
// Operators

std::optional<BinOp> binop_from_token(SyntaxKind kind) noexcept {
    switch (kind) {
        case SyntaxKind::Plus:
            return BinOp::Add;
        case SyntaxKind::Minus:
            return BinOp::Sub;
        case SyntaxKind::Star:
            return BinOp::Mul;
        case SyntaxKind::Slash:
            return BinOp::Div;
        case SyntaxKind::And:
            return BinOp::And;
        case SyntaxKind::Or:
            return BinOp::Or;
        case SyntaxKind::EqEq:
            return BinOp::Eq;
        case SyntaxKind::ExclEq:
            return BinOp::Neq;
        case SyntaxKind::Lt:
            return BinOp::Lt;
        case SyntaxKind::LtEq:
            return BinOp::Leq;
        case SyntaxKind::Gt:
            return BinOp::Gt;
        case SyntaxKind::GtEq:
            return BinOp::Geq;
        case SyntaxKind::Eq:
            return BinOp::Assign;
        // NotIn has no token of its own. binary_op and binary_parts form it when they have seen
        // Not before this one.
        case SyntaxKind::In:
            return BinOp::In;
        case SyntaxKind::PlusEq:
            return BinOp::AddAssign;
        case SyntaxKind::HyphEq:
            return BinOp::SubAssign;
        case SyntaxKind::StarEq:
            return BinOp::MulAssign;
        case SyntaxKind::SlashEq:
            return BinOp::DivAssign;
        default:
            return std::nullopt;
    }
}

// Returns the first operator among the direct children, so a "not" nested inside an operand has no
// effect. In "a not in b" the Not only sets the flag, and the In that follows becomes NotIn.
BinOp binary_op(const SyntaxNode& n) noexcept {
    bool not_seen = false;
    for (const SyntaxNode& c : children_of(n)) {
        const SyntaxKind k = kind_of(c);
        if (k == SyntaxKind::Not) {
            not_seen = true;
            continue;
        }
        if (auto op = binop_from_token(k)) {
            if (*op == BinOp::In && not_seen) return BinOp::NotIn;
            return *op;
        }
    }
    // Without an operator token the answer is Add, the same default that binary_parts uses.
    return BinOp::Add;
}

namespace {

// Must differ from the number of each BinOp, because binary_parts reads it as "no operator found
// yet".
constexpr uint8_t kNoOp = 0xFF;

// Syntax kind number -> operator (kNoOp when the kind is none).
std::array<uint8_t, 256> make_binop_of_kind() {
    std::array<uint8_t, 256> table{};
    // Visits all 256 byte values, so a lookup by any kind stored in a byte stays in bounds.
    for (std::size_t k = 0; k < table.size(); ++k) {
        const std::optional<BinOp> op = binop_from_token(static_cast<SyntaxKind>(k));
        table[k] = op ? static_cast<uint8_t>(*op) : kNoOp;
    }
    return table;
}
// Not constexpr, as binop_from_token is not, so it may be filled only during program start.
// Initializers of static objects in other source files must not depend on it through binary_parts.
const std::array<uint8_t, 256> kBinopOfKind = make_binop_of_kind();

}  // namespace

// Gives what binary_op, first_expr_child and last_expr_child give, but without three separate
// walks. Changes to one of them must be repeated here.
BinaryParts binary_parts(const SyntaxNode& n) noexcept {
    const std::span<const SyntaxNode> children = children_of(n);
    // Forwards to the first operand and the operator, then backwards to the
    // last operand: the children after the operator are not looked at.
    const SyntaxNode* lhs = nullptr;
    ExprKind lhs_kind = ExprKind::None;
    uint8_t op = kNoOp;
    bool not_seen = false;
    for (const SyntaxNode& c : children) {
        const uint8_t k = static_cast<uint8_t>(kind_of(c));
        if (const uint8_t e = kExprOfKind[k]; e != kNoExpr) {
            // Later expressions are ignored in this direction; the right operand is found by the
            // backward walk.
            if (!lhs) {
                lhs = &c;
                lhs_kind = static_cast<ExprKind>(e);
            }
        } else if (op == kNoOp) {
            // The assignment in the second condition writes kNoOp back for spaces and other tokens
            // that are no operators, so the search goes on. For "a not in b" the steps are: a
            // becomes lhs, Not sets the flag, In turns into NotIn, and the loop stops.
            if (k == static_cast<uint8_t>(SyntaxKind::Not)) {
                not_seen = true;
            } else if ((op = kBinopOfKind[k]) == static_cast<uint8_t>(BinOp::In) && not_seen) {
                op = static_cast<uint8_t>(BinOp::NotIn);
            }
        }
        if (lhs && op != kNoOp) break;
    }
    const BinOp binop = op == kNoOp ? BinOp::Add : static_cast<BinOp>(op);
    if (!lhs) return BinaryParts{binop, default_expr(), default_expr()};
    // Stops at lhs at the latest, so a node with one operand returns that operand on both sides.
    for (std::size_t i = children.size(); i-- > 0;) {
        const uint8_t e = kExprOfKind[static_cast<uint8_t>(kind_of(children[i]))];
        if (e != kNoExpr)
            return BinaryParts{binop, Expr{lhs_kind, lhs}, Expr{static_cast<ExprKind>(e), &children[i]}};
    }
    return BinaryParts{binop, Expr{lhs_kind, lhs}, Expr{lhs_kind, lhs}};  // not reached: lhs is one
}

// The first sign or "not" among the children decides; a node without one counts as Pos, which is
// the default and not an error.
UnOp unary_op(const SyntaxNode& n) noexcept {
    for (const SyntaxNode& c : children_of(n)) {
        switch (kind_of(c)) {
            case SyntaxKind::Plus:
                return UnOp::Pos;
            case SyntaxKind::Minus:
                return UnOp::Neg;
            case SyntaxKind::Not:
                return UnOp::Not;
            default:
                break;
        }
    }
    return UnOp::Pos;
}

// A larger number binds tighter: "a + b * c" groups as a + (b * c), because 6 is above 5.
uint8_t binop_precedence(BinOp op) noexcept {
    switch (op) {
        case BinOp::Mul:
        case BinOp::Div:
            return 6;
        case BinOp::Add:
        case BinOp::Sub:
            return 5;
        case BinOp::Eq:
        case BinOp::Neq:
        case BinOp::Lt:
        case BinOp::Leq:
        case BinOp::Gt:
        case BinOp::Geq:
        case BinOp::In:
        case BinOp::NotIn:
            return 4;
        case BinOp::And:
            return 3;
        case BinOp::Or:
            return 2;
        case BinOp::Assign:
        case BinOp::AddAssign:
        case BinOp::SubAssign:
        case BinOp::MulAssign:
        case BinOp::DivAssign:
            return 1;
    }
    // Reached only by a value that is none of the operators above.
    return 0;
}

Assoc binop_assoc(BinOp op) noexcept {
    switch (op) {
        case BinOp::Assign:
        case BinOp::AddAssign:
        case BinOp::SubAssign:
        case BinOp::MulAssign:
        case BinOp::DivAssign:
            // Makes "a = b = c" group as a = (b = c); the other operators group from the left, so
            // "a - b - c" is (a - b) - c.
            return Assoc::Right;
        default:
            return Assoc::Left;
    }
}

// A sign (7) binds tighter than multiplication (6), so "-a * b" is (-a) * b. "not" shares level 4
// with the comparisons and stands above "and" at 3, so "not a and b" is (not a) and b.
uint8_t unop_precedence(UnOp op) noexcept { return op == UnOp::Not ? 4 : 7; }

// ---------------------------------------------------------------------------
// Imports

namespace {

// The file stem of a path by the platform's rules: the last component that
// names something (empty and "." components are skipped, ".." names nothing)
// without its extension; a name whose only dot leads it is kept whole.
std::optional<std::string_view> path_file_stem(std::string_view path) noexcept {
    // The backslash separates components on Windows only; elsewhere it is an ordinary character of
    // a name.
    auto is_sep = [](char c) {
#ifdef _WIN32
        return c == '/' || c == '\\';
#else
        return c == '/';
#endif
    };
    // Marks the end of the part still to be examined. It shrinks each time a "." component is
    // dropped, so the loop ends. For "lib/utils.typ" the component runs from 4 to 13, its last dot
    // is at 5, and "utils" is returned.
    std::size_t end = path.size();
    while (true) {
        while (end > 0 && is_sep(path[end - 1])) --end;
        std::size_t start = end;
        while (start > 0 && !is_sep(path[start - 1])) --start;
        const std::string_view name = path.substr(start, end - start);
        // Empty text and text made of separators alone end here.
        if (name.empty()) return std::nullopt;
        if (name == ".") {
            // "a/." names "a"; a leading "." names nothing.
            if (start == 0) return std::nullopt;
            // Cuts off the "." and leaves the separator before it to be stripped in the next
            // round: "a/b/." continues as "a/b/" and gives "b".
            end = start;
            continue;
        }
        if (name == "..") return std::nullopt;
        const std::size_t dot = name.rfind('.');
        // A name without a dot, or with its last dot in front like ".config", has no extension to
        // remove.
        if (dot == std::string_view::npos || dot == 0) return name;
        // Only the last extension goes, so "data.tar.gz" gives "data.tar". The result is a view
        // into the argument.
        return name.substr(0, dot);
    }
}

}  // namespace

morla_utils::Result<CompactStr, BareNameError> import_bare_name(const SyntaxNode& import) {
    std::optional<Expr> source;
    for (const SyntaxNode& c : children_of(import)) {
        // The first expression child is the import's source, so the loop stops there and ignores
        // what follows.
        if ((source = expr_from_node(c))) break;
    }
    if (!source) return morla_utils::err(BareNameError::NotStatic);

    switch (source->kind) {
        case ExprKind::Ident:
            return CompactStr(node::node_text(*source->node));
        case ExprKind::FieldAccess:
            // For "a.b.c" this is c, the outermost field.
            return CompactStr(node::node_text(last_ident_child(*source->node)));
        case ExprKind::Str: {
            // Must stay alive while the stem below is in use, because path_file_stem returns a
            // view into it.
            const CompactStr value = string_literal_value(*source->node);
            CompactStr name;
            // The empty test comes first because it guards the read of the first character. A
            // leading "@" selects a package specification; other text is taken as a file path.
            if (!value.empty() && value[0] == '@') {
                auto spec = package::parse_package_spec(value.view());
                if (spec.is_err()) return morla_utils::err(BareNameError::InvalidPackage);
                name = std::move(spec->name);
            } else {
                auto stem = path_file_stem(value.view());
                if (!stem) return morla_utils::err(BareNameError::InvalidPath);
                name = CompactStr(*stem);
            }
            // Applies to names from both branches, since the result is to serve as a variable
            // name. A package name that is no identifier is thus reported as InvalidPath, not
            // InvalidPackage.
            if (!lexer::is_ident(name.view())) return morla_utils::err(BareNameError::InvalidPath);
            return name;
        }
        default:
            // Other sources, such as a function call, give no name that can be read from the
            // syntax alone.
            return morla_utils::err(BareNameError::NotStatic);
    }
}

}  // namespace morla_syntax::ast
