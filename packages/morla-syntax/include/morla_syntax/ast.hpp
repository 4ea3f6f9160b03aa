#pragma once
// The typed view of the syntax tree. A typed node is a plain pointer to a
// `SyntaxNode` of a known kind: casts check the kind, accessors find children
// by kind and decode literal texts. Nothing is copied out of the tree, so the
// tree must outlive every typed node that points into it. Accessors never
// fail: a missing child is answered with a static placeholder leaf and a
// literal that does not parse reads as zero.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morla_syntax/kind.hpp"
#include "morla_syntax/node.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/result.hpp"

namespace morla_syntax::ast {

// ---------------------------------------------------------------------------
// Expressions

// The expression variants, each named after the syntax kind it wraps.
enum class ExprKind : uint8_t {
    Text,
    Space,
    Linebreak,
    Parbreak,
    Escape,
    Shorthand,
    SmartQuote,
    Strong,
    Emph,
    Raw,
    Link,
    Label,
    Ref,
    Heading,
    ListItem,
    EnumItem,
    TermItem,
    Equation,
    Math,
    MathText,
    MathIdent,
    MathFieldAccess,
    MathShorthand,
    MathAlignPoint,
    MathCall,
    MathDelimited,
    MathAttach,
    MathPrimes,
    MathFrac,
    MathRoot,
    Ident,
    None,
    Auto,
    Bool,
    Int,
    Float,
    Numeric,
    Str,
    CodeBlock,
    ContentBlock,
    Parenthesized,
    Array,
    Dict,
    Unary,
    Binary,
    FieldAccess,
    FuncCall,
    Closure,
    LetBinding,
    DestructAssignment,
    SetRule,
    ShowRule,
    Contextual,
    Conditional,
    WhileLoop,
    ForLoop,
    ModuleImport,
    ModuleInclude,
    LoopBreak,
    LoopContinue,
    FuncReturn,
};
inline constexpr std::size_t kExprKindCount = 61;

// An expression: its variant and the node that carries it (never null).
struct Expr {
    ExprKind kind;
    const SyntaxNode* node;

    const SyntaxNode& syntax() const noexcept { return *node; }
};

// The syntax kind an expression variant wraps.
SyntaxKind expr_syntax_kind(ExprKind kind) noexcept;

// The expression a node is, or none. `Space` nodes are no expressions here:
// markup evaluation treats spaces itself.
std::optional<Expr> expr_from_node(const SyntaxNode& node) noexcept;

// The `none` expression over the `None` placeholder: what stands in for a
// missing expression child.
Expr default_expr() noexcept;

// ---------------------------------------------------------------------------
// Patterns

enum class PatternKind : uint8_t { Normal, Placeholder, Parenthesized, Destructuring };

struct Pattern {
    PatternKind kind;
    const SyntaxNode* node;
    // The expression variant; meaningful for `Normal` patterns only.
    ExprKind expr_kind;

    // The expression of a `Normal` pattern.
    Expr expr() const noexcept { return Expr{expr_kind, node}; }
};

// `Underscore` is a placeholder, `Parenthesized` and `Destructuring` their own
// patterns, any other expression a normal pattern.
std::optional<Pattern> pattern_from_node(const SyntaxNode& node) noexcept;

enum class DestructuringItemKind : uint8_t { Pattern, Named, Spread };

struct DestructuringItem {
    DestructuringItemKind kind;
    const SyntaxNode* node;
    // The pattern of a `Pattern` item.
    Pattern pattern;
};

std::optional<DestructuringItem> destructuring_item_from_node(const SyntaxNode& node) noexcept;

// The identifiers a pattern binds, in source order. Recurses into nested
// destructuring, whose depth is bounded by the parser's nesting limit.
std::vector<const SyntaxNode*> pattern_bindings(const Pattern& pattern);

// ---------------------------------------------------------------------------
// Operators

enum class BinOp : uint8_t {
    Add,
    Sub,
    Mul,
    Div,
    And,
    Or,
    Eq,
    Neq,
    Lt,
    Leq,
    Gt,
    Geq,
    Assign,
    In,
    NotIn,
    AddAssign,
    SubAssign,
    MulAssign,
    DivAssign,
};
inline constexpr std::size_t kBinOpCount = 19;

enum class UnOp : uint8_t { Pos, Neg, Not };

enum class Assoc : uint8_t { Left, Right };

// The operator of a `Binary` node: its first operator token decides; a `not`
// before `in` makes `NotIn`. A node without operator counts as `Add`.
BinOp binary_op(const SyntaxNode& node) noexcept;

// A `Binary` node's operator (as `binary_op`) and its first and last
// expression children, found in one pass over the children.
struct BinaryParts {
    BinOp op;
    Expr lhs;
    Expr rhs;
};
BinaryParts binary_parts(const SyntaxNode& node) noexcept;

// The operator of a `Unary` node: its first `Plus`, `Minus` or `Not` child;
// a node with none counts as `Pos`.
UnOp unary_op(const SyntaxNode& node) noexcept;

// The binary operator a single token stands for (`NotIn` is two tokens and
// never results).
std::optional<BinOp> binop_from_token(SyntaxKind kind) noexcept;

// Binding strength: 6 for `*` `/`, 5 for `+` `-`, 4 for comparisons and
// membership, 3 `and`, 2 `or`, 1 the assignments.
uint8_t binop_precedence(BinOp op) noexcept;
// Assignments associate to the right, every other operator to the left.
Assoc binop_assoc(BinOp op) noexcept;
// 7 for `+` and `-`, 4 for `not`.
uint8_t unop_precedence(UnOp op) noexcept;

// ---------------------------------------------------------------------------
// Children

// The static placeholder leaf of a kind (empty text, detached span). Exists
// for `Markup`, `Math`, `MathIdent`, `MathArgs`, `Ident`, `None`, `Code`,
// `Args`, `Params` and `ImportItemPath`; any other kind is a broken invariant.
const SyntaxNode& placeholder(SyntaxKind kind);

// The first (last) child of the kind, or null.
const SyntaxNode* find_child(const SyntaxNode& node, SyntaxKind kind) noexcept;
const SyntaxNode* find_last_child(const SyntaxNode& node, SyntaxKind kind) noexcept;
// The first (last) child of the kind, or the kind's placeholder.
const SyntaxNode& child_or_placeholder(const SyntaxNode& node, SyntaxKind kind);
const SyntaxNode& last_child_or_placeholder(const SyntaxNode& node, SyntaxKind kind);

// The first (last) child that is an expression, else the default expression.
Expr first_expr_child(const SyntaxNode& node) noexcept;
Expr last_expr_child(const SyntaxNode& node) noexcept;

// The initial value of a `LetBinding`: after the pattern, or the closure
// itself for a function definition; none for `let x` without a value.
std::optional<Expr> expr_after_pattern(const SyntaxNode& let_binding) noexcept;

// The argument list of a call or set rule: the last `Args` child.
const SyntaxNode& func_call_args(const SyntaxNode& node) noexcept;
// The last `Ident` child (the field of a field access, the name of a rule).
const SyntaxNode& last_ident_child(const SyntaxNode& node) noexcept;

// The node's own text, borrowed from the tree.
std::string_view node_str(const SyntaxNode& node) noexcept;

// The `RawLang` child of a `Raw` block (opening delimiter of three or more
// backticks), or null.
const SyntaxNode* raw_lang(const SyntaxNode& raw) noexcept;
// Whether a `Raw` node is a block: three or more backticks and a line break in
// its trimmed text.
bool raw_is_block(const SyntaxNode& raw) noexcept;

// The index of a `MathRoot`: 3 for a cube root sign, 4 for a fourth root sign,
// none otherwise.
std::optional<uint8_t> math_root_index(const SyntaxNode& root) noexcept;

// ---------------------------------------------------------------------------
// Literals

bool bool_literal_value(const SyntaxNode& node) noexcept;
// 0x, 0o and 0b prefixes select the base; text that does not parse gives 0.
int64_t int_literal_value(const SyntaxNode& node) noexcept;
// 0.0 when the text does not parse.
double float_literal_value(const SyntaxNode& node) noexcept;

enum class Unit : uint8_t { Pt, Mm, Cm, In, Rad, Deg, Em, Fr, Percent };

struct NumericValue {
    double value;
    Unit unit;
};
// A number with a unit suffix; an unknown suffix reads as percent.
NumericValue numeric_literal_value(const SyntaxNode& node) noexcept;

// A string literal without its quotes and with its escapes decoded. An escape
// that cannot be decoded is kept as written.
morla_utils::CompactStr string_literal_value(const SyntaxNode& node);
// The same decoding on the text of a string literal, quotes included.
morla_utils::CompactStr string_literal_value(std::string_view text);

// The character of an `Escape` (U+0000 for an invalid \u{...}).
char32_t escape_value(const SyntaxNode& node);
// The character of a markup `Shorthand` (U+0000 for an unknown text).
char32_t shorthand_value(const SyntaxNode& node) noexcept;
// The character of a `MathShorthand` (U+0000 for an unknown text).
char32_t math_shorthand_value(const SyntaxNode& node) noexcept;

// A label's name without its angle brackets.
std::string_view label_value(const SyntaxNode& label) noexcept;
// The target of a `Ref`: its marker without the at sign (empty without one).
std::string_view ref_target(const SyntaxNode& ref) noexcept;
// The number written in an `EnumItem`'s marker, if any.
std::optional<uint64_t> enum_item_number(const SyntaxNode& item) noexcept;

enum class MathTextKind : uint8_t { Character, Number };

struct MathTextValue {
    MathTextKind kind;
    std::string_view text;
};
// `Number` when the text starts with a numeric character.
MathTextValue math_text_value(const SyntaxNode& node) noexcept;

// ---------------------------------------------------------------------------
// Imports

enum class BareNameError : uint8_t { NotStatic = 0, InvalidPath = 1, InvalidPackage = 2 };

// The name an import without `as` binds: an identifier's text, a field's
// name, a package's name, or the file stem of a path.
morla_utils::Result<morla_utils::CompactStr, BareNameError> import_bare_name(const SyntaxNode& import);

}  // namespace morla_syntax::ast
