// Math evaluation.
#include "morla_eval/math.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "morla_eval/call.hpp"
#include "morla_eval/chain.hpp"
#include "morla_eval/code.hpp"
#include "morla_eval/markup.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/math/attach.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/frac.hpp"
#include "morla_library/math/lr.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/math/root.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/kind.hpp"
#include "morla_syntax/node.hpp"

namespace morla_eval::math {

namespace fnd = morla_library::foundations;
namespace ast = morla_syntax::ast;
using fnd::ValueKind;
using fnd::args::Arg;
using fnd::content::Content;
using fnd::content::content_new;
using morla_library::diag::concat;
using morla_library::diag::error_at_span_list;
using morla_library::diag::error_at_span_list_lib;
using morla_library::diag::HintedString;
using morla_syntax::Span;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::Expr;
using morla_syntax::ast::ExprKind;
using morla_syntax::node::node_children;
using morla_syntax::node::node_full_text;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_syntax::node::node_text;
using morla_utils::CompactStr;
using morla_utils::err;

namespace {

Value content_value(Content c) { return Value::from_content(std::move(c)); }

// Stands in for an absent operand. It points at a placeholder node because display reads the span
// through the node pointer, which therefore must not be null.
Expr none_expr() { return Expr{ExprKind::None, &ast::placeholder(SyntaxKind::None)}; }

// The value of an operand shown as content; content without a span of its
// own gets the operand's.
Content display(Value v, Expr expr) {
    Content c = fnd::value::value_display(std::move(v));
    // Must run after the value is turned into content: a number or string has no content span yet,
    // whereas content taken from a variable may have one, and that is kept.
    if (c.span().is_detached()) c.set_span(node_span(*expr.node));
    return c;
}

// An operand evaluated and shown as content.
SourceResult<Content> eval_display(Expr expr, Vm& vm) {
    // Goes through the general expression dispatcher, so math operands can be any kind of
    // expression, including embedded code.
    MORLA_TRY_ASSIGN(Value v, vm::eval_expr(expr, vm));
    return display(std::move(v), expr);
}

// The children of a math node in order, each shown as content; the value of
// the first expression is `first` when given.
SourceResult<Content> eval_math_sequence(std::span<const SyntaxNode> children, Vm& vm,
                                         std::optional<Value> first = std::nullopt) {
    morla_utils::CowVec<Content> out;
    // One place per child is an upper bound, since children that are not expressions are skipped.
    out.reserve(children.size());
    for (const SyntaxNode& child : children) {
        // Spaces are trivia to the expression cast, but math keeps each as a
        // space element: they decide the spacing between items.
        const std::optional<Expr> expr = node_kind(child) == SyntaxKind::Space
                                             ? std::optional<Expr>(Expr{ExprKind::Space, &child})
                                             : ast::expr_from_node(child);
        if (!expr) continue;
        // The ready value replaces the evaluation of the first child that counts as an expression
        // here. A space counts as well, so a caller may pass `first` only when it belongs to that
        // very child; math_first_expr makes sure of this.
        if (first) {
            out.push_back(display(std::move(*first), *expr));
            // Moving the value out leaves the optional engaged. Without the reset, the next child
            // would be shown from the moved-from value and never evaluated.
            first.reset();
            continue;
        }
        MORLA_TRY_ASSIGN(Content c, eval_display(*expr, vm));
        out.push_back(std::move(c));
    }
    return fnd::content::content_sequence(std::move(out));
}

// The index of the first child of the kind, if any.
std::optional<std::size_t> index_of(std::span<const SyntaxNode> children, SyntaxKind kind,
                                    std::size_t from = 0) {
    for (std::size_t i = from; i < children.size(); ++i) {
        if (node_kind(children[i]) == kind) return i;
    }
    return std::nullopt;
}

std::optional<std::pair<std::size_t, Expr>> first_expr_from(std::span<const SyntaxNode> children,
                                                            std::size_t from) {
    for (std::size_t i = from; i < children.size(); ++i) {
        // The index is returned along with the expression so that eval_math_attach can look at the
        // sibling right after the base.
        if (std::optional<Expr> e = ast::expr_from_node(children[i])) return std::pair{i, *e};
    }
    return std::nullopt;
}

SourceResult<Value> eval_equation(const SyntaxNode& node, Vm& vm) {
    // The spacing test below reads the second and the second-to-last child. If `$ x $` is held as
    // dollar, space, math, space, dollar, these are children 1 and 3 of 5, and the equation is a
    // block. The size test comes first and keeps both indices in range.
    const std::span<const SyntaxNode> children = node_children(node);
    const SyntaxNode& math = ast::child_or_placeholder(node, SyntaxKind::Math);
    morla_library::math::equation::EquationElem elem;
    MORLA_TRY_ASSIGN(elem.body, eval_math_sequence(node_children(math), vm));
    // Whitespace right inside both dollar signs makes a block equation.
    elem.block = children.size() >= 2 && node_kind(children[1]) == SyntaxKind::Space &&
                 node_kind(children[children.size() - 2]) == SyntaxKind::Space;
    return content_value(content_new(std::move(elem)));
}

Value eval_math_text(const SyntaxNode& node) {
    const ast::MathTextValue text = ast::math_text_value(node);
    // A number becomes one text element, so `12` stays a single run. Everything else, including an
    // empty number, becomes a symbol element.
    if (text.kind == ast::MathTextKind::Number && !text.text.empty()) {
        return content_value(morla_library::text::text_elem_from_str(CompactStr(text.text)));
    }
    return content_value(content_new(fnd::symbol::SymbolElem{CompactStr(text.text)}));
}

SourceResult<Value> eval_math_ident(const SyntaxNode& node, Vm& vm) {
    // Uses the math lookup of the scopes, so a name can resolve differently here than in code. A
    // failed lookup is reported at the identifier.
    auto found = vm.scopes.get_in_math(node_text(node).view());
    if (found.is_err()) return err(error_at_span_list_lib(node_span(node), std::move(found).error()));
    const fnd::scope::Binding* binding = found.value();
    // Using a deprecated binding warns at the place of use, and evaluation goes on with the value.
    if (binding->deprecation) {
        morla_library::diag::warn_with_hints(vm.engine, node_span(node),
                                             fnd::scope::binding_deprecation_messages(*binding->deprecation));
    }
    // Returns a copy, so the binding itself is unaffected by what the caller does with the value.
    return binding->value;
}

// The target of a math field access or call: an identifier or a nested
// field access, traced here since it bypasses the dispatcher.
const SyntaxNode* math_target(const SyntaxNode& node) {
    // The order matters: in `a.b` both names can be identifiers, and the first one is the target,
    // while last_math_ident picks the field. The pointer returned refers into the node's own
    // children, or is null when there is no such child.
    for (const SyntaxNode& c : node_children(node)) {
        const SyntaxKind k = node_kind(c);
        if (k == SyntaxKind::MathIdent || k == SyntaxKind::MathFieldAccess) return &c;
    }
    return nullptr;
}

// Declared ahead because the two functions call each other: eval_target evaluates a nested access,
// which in turn evaluates its own target.
SourceResult<Value> eval_math_field_access(const SyntaxNode& node, Vm& vm);

SourceResult<Value> eval_target(const SyntaxNode* target, Vm& vm) {
    // A missing target is looked up as an empty placeholder identifier, so the result or error
    // comes from the ordinary lookup.
    if (!target) return eval_math_ident(ast::placeholder(SyntaxKind::MathIdent), vm);
    // `a.b.c.d` recurses once for each nested access without passing through the dispatcher, so
    // the depth is counted here.
    vm::DepthGuard depth;
    if (depth.exceeded()) return err(vm::depth_exceeded_error(node_span(*target)));
    SourceResult<Value> v = node_kind(*target) == SyntaxKind::MathIdent ? eval_math_ident(*target, vm)
                                                                        : eval_math_field_access(*target, vm);
    // Only successful values are traced; an error passes through unchanged.
    if (v.is_ok()) vm::trace_if_traced(vm, node_span(*target), v.value());
    return v;
}

// Counterpart of math_target. For `a.b.c`, held as an access to `c` on the nested access `a.b`,
// math_target gives `a.b` and this gives `c`.
const SyntaxNode& last_math_ident(const SyntaxNode& node) {
    return ast::last_child_or_placeholder(node, SyntaxKind::MathIdent);
}

SourceResult<Value> eval_math_field_access(const SyntaxNode& node, Vm& vm) {
    // The target is fully evaluated first, then moved into the field lookup, whose errors are
    // placed at the field name and not at the whole access.
    MORLA_TRY_ASSIGN(Value target, eval_target(math_target(node), vm));
    const SyntaxNode& field = last_math_ident(node);
    return code::field_access_or_style(vm, std::move(target), node_text(field).view(), node_span(field));
}

SourceResult<Value> eval_math_delimited(const SyntaxNode& node, Vm& vm) {
    // The delimiters are the first and last expression children and are shown like any other
    // operand. Opening, body and closing are evaluated in source order, so the first error in the
    // text is the one reported. Without a math child the body is empty.
    MORLA_TRY_ASSIGN(Content open, eval_display(ast::first_expr_child(node), vm));
    MORLA_TRY_ASSIGN(Content body, eval_math_sequence(
                                       node_children(ast::child_or_placeholder(node, SyntaxKind::Math)), vm));
    MORLA_TRY_ASSIGN(Content close, eval_display(ast::last_expr_child(node), vm));
    morla_library::math::lr::LrElem elem;
    // The three parts are joined into one body, so the element finds its delimiters at the two
    // ends of that content.
    elem.body = fnd::content::content_concat(fnd::content::content_concat(std::move(open), std::move(body)),
                                             std::move(close));
    return content_value(content_new(std::move(elem)));
}

Content primes_content(const SyntaxNode& primes) {
    // The count is the length of the node's text: `'''` gives 3.
    return content_new(morla_library::math::attach::PrimesElem{node_text(primes).size()});
}

SourceResult<Value> eval_math_attach(const SyntaxNode& node, Vm& vm) {
    const std::span<const SyntaxNode> children = node_children(node);
    morla_library::math::attach::AttachElem elem;
    // The base is the first expression among the children. If there is none, the none placeholder
    // is shown in its place, so `elem.base` is set in either case.
    const auto base = first_expr_from(children, 0);
    MORLA_TRY_ASSIGN(elem.base, eval_display(base ? base->second : none_expr(), vm));
    // Each attachment is found by its sign and then the next expression after it. For `x^2_1`,
    // with children `x`, `^`, `2`, `_`, `1`, the hat is at 1 and the search from 2 finds `2`; the
    // underscore is at 3 and the search from 4 finds `1`. The top is evaluated before the bottom,
    // even in `x_1^2`.
    if (const auto hat = index_of(children, SyntaxKind::Hat)) {
        if (const auto top = first_expr_from(children, *hat + 1)) {
            MORLA_TRY_ASSIGN(Content t, eval_display(top->second, vm));
            elem.t = std::optional<Content>(std::move(t));
        }
    }
    // Only primes directly after the base go to the top right. In `x'^2` they are child 1, right
    // after the base at 0, and the `2` still becomes the top attachment.
    if (base && base->first + 1 < children.size() &&
        node_kind(children[base->first + 1]) == SyntaxKind::MathPrimes) {
        elem.tr = std::optional<Content>(primes_content(children[base->first + 1]));
    }
    if (const auto under = index_of(children, SyntaxKind::Underscore)) {
        if (const auto bottom = first_expr_from(children, *under + 1)) {
            MORLA_TRY_ASSIGN(Content b, eval_display(bottom->second, vm));
            elem.b = std::optional<Content>(std::move(b));
        }
    }
    return content_value(content_new(std::move(elem)));
}

// Whether an operand is a group written with its parentheses.
bool deparenthesized(Expr e) {
    // Looks at the syntax alone, never at the value. The group must have at least two children,
    // with a left parenthesis first and a right one last, so a group in other brackets does not
    // count.
    if (e.kind != ExprKind::Math) return false;
    const std::span<const SyntaxNode> c = node_children(*e.node);
    return c.size() >= 2 && node_kind(c.front()) == SyntaxKind::LeftParen &&
           node_kind(c.back()) == SyntaxKind::RightParen;
}

}  // namespace

SourceResult<Value> eval_math_frac(const SyntaxNode& node, Vm& vm) {
    // The numerator is evaluated by the chain code and not by eval_display, then handed over as a
    // value to the function that builds the fraction.
    MORLA_TRY_ASSIGN(Value num, chain::eval_operand(ast::first_expr_child(node), vm));
    return eval_math_frac_with(node, std::move(num), vm);
}

// Builds the fraction from a numerator that has already been evaluated. `num_value` must be the
// value of the node's first expression child: it is not evaluated again here, and that child still
// supplies the span and the parenthesis flag.
SourceResult<Value> eval_math_frac_with(const SyntaxNode& node, Value num_value, Vm& vm) {
    const Expr num = ast::first_expr_child(node);
    const Expr denom = ast::last_expr_child(node);
    morla_library::math::frac::FracElem elem;
    elem.num = display(std::move(num_value), num);
    // Evaluated after the numerator, which keeps effects and errors in source order.
    MORLA_TRY_ASSIGN(elem.denom, eval_display(denom, vm));
    // For `(a + b)/c` the numerator flag is true and the denominator flag is false.
    elem.num_deparenthesized = deparenthesized(num);
    elem.denom_deparenthesized = deparenthesized(denom);
    return content_value(content_new(std::move(elem)));
}

std::optional<Expr> math_first_expr(const SyntaxNode& node) {
    const std::span<const SyntaxNode> children = node_children(node);
    if (children.empty()) return std::nullopt;
    // Looks at the front child only and does not search further. If the group starts with a space
    // the result is empty, because eval_math_sequence would otherwise give the value of a later
    // expression to that space.
    return ast::expr_from_node(children.front());
}

SourceResult<Value> eval_math_group(const SyntaxNode& node, Vm& vm) {
    const std::optional<Expr> first = math_first_expr(node);
    // An empty group, or one whose front child is not an expression, has no operand to evaluate
    // ahead and goes through the plain sequence.
    if (!first) return eval_math_root(node, vm);
    // The first operand is evaluated by the chain code, and eval_math_sequence then takes its
    // value instead of evaluating that child a second time.
    MORLA_TRY_ASSIGN(Value v, chain::eval_operand(*first, vm));
    return eval_math_with(node, std::move(v), vm);
}

// Completes a group whose first expression already has a value. `first` must belong to the
// expression that math_first_expr returns for this node.
SourceResult<Value> eval_math_with(const SyntaxNode& node, Value first, Vm& vm) {
    MORLA_TRY_ASSIGN(Content c, eval_math_sequence(node_children(node), vm, std::move(first)));
    return content_value(std::move(c));
}

namespace {

SourceResult<Value> eval_math_root_sign(const SyntaxNode& node, Vm& vm) {
    morla_library::math::root::RootElem elem;
    if (const std::optional<std::uint8_t> index = ast::math_root_index(node)) {
        // Builds a one-character string, so an index of 3 gives "3". This holds for the digits 0
        // to 9 only. The closing zero byte ends the string for the constructor that takes a
        // character pointer.
        const char digit[2] = {static_cast<char>('0' + *index), '\0'};
        elem.index = std::optional<Content>(morla_library::text::text_elem_from_str(CompactStr(digit)));
    }
    // The radicand is the first expression child; the index is not among the expressions, as it is
    // read from the sign itself.
    MORLA_TRY_ASSIGN(elem.radicand, eval_display(ast::first_expr_child(node), vm));
    return content_value(content_new(std::move(elem)));
}

// ---- calls --------------------------------------------------------------------

bool is_mutating(std::string_view name) {
    // Matches by name alone. The caller must also check that the target is an array or dictionary,
    // since other values may have a field with one of these names.
    return name == "push" || name == "pop" || name == "insert" || name == "remove";
}

// What a math argument list holds, in source order.
enum class ItemKind : std::uint8_t { Expr, Named, Spread, Space, Comma, Semicolon, LeftParen, RightParen };

// One entry of an argument list. `node` points into the syntax tree, which must outlive the item.
// `expr` is filled in only for the `Expr` kind; for the others its node pointer stays null and
// must not be used.
struct MathArgItem {
    ItemKind kind;
    const SyntaxNode* node;
    Expr expr{ExprKind::None, nullptr};
};

// Sorts the raw children into kinds for two readers: eval_math_args, which evaluates them as
// arguments, and wrap_args_in_math, which shows them as content. Punctuation is kept because the
// second one needs it.
std::vector<MathArgItem> math_args_items(const SyntaxNode& args) {
    std::vector<MathArgItem> items;
    const std::span<const SyntaxNode> children = node_children(args);
    items.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const SyntaxNode& c = children[i];
        // Recognised kinds continue with the next child; only the default case leaves the switch
        // and reaches the expression cast after it.
        switch (node_kind(c)) {
            case SyntaxKind::Named:
                items.push_back({ItemKind::Named, &c});
                continue;
            case SyntaxKind::Spread:
                items.push_back({ItemKind::Spread, &c});
                continue;
            case SyntaxKind::Comma:
                items.push_back({ItemKind::Comma, &c});
                continue;
            case SyntaxKind::Semicolon:
                // A semicolon that ends embedded code (`#x;`, which the
                // parser takes only directly after the expression) separates
                // no rows.
                if (!(i >= 1 && node_kind(children[i - 1]) == SyntaxKind::Hash) &&
                    !(i >= 2 && node_kind(children[i - 2]) == SyntaxKind::Hash &&
                      node_kind(children[i - 1]) != SyntaxKind::Space)) {
                    // In `#x;` the hash is two places before the semicolon and `x` stands between,
                    // so no item is added. In `#x ;` the space shifts the hash to three places
                    // before, and the semicolon separates rows.
                    items.push_back({ItemKind::Semicolon, &c});
                }
                continue;
            case SyntaxKind::LeftParen:
                items.push_back({ItemKind::LeftParen, &c});
                continue;
            case SyntaxKind::RightParen:
                items.push_back({ItemKind::RightParen, &c});
                continue;
            case SyntaxKind::Space:
                items.push_back({ItemKind::Space, &c});
                continue;
            default:
                break;
        }
        // A child that is no expression either is left out of the list, so neither reader sees it.
        if (std::optional<Expr> e = ast::expr_from_node(c)) items.push_back({ItemKind::Expr, &c, *e});
    }
    return items;
}

// Moves the positional arguments from `start` on into one array argument.
void gather_row(std::vector<Arg>& positional, std::size_t start, Span span) {
    // `start` must not exceed the number of positional arguments, as the size below is an unsigned
    // difference. With arguments `r`, `a`, `b` and a start of 1, the result is `r` and the array
    // of `a` and `b`.
    morla_utils::CowVec<Value> row;
    row.reserve(positional.size() - start);
    for (std::size_t i = start; i < positional.size(); ++i) row.push_back(std::move(positional[i].value));
    // Cuts off the moved-from entries before the row takes their place.
    positional.resize(start);
    positional.push_back(Arg{std::nullopt, Value::from_array(std::move(row)), span, span});
}

// Handles a callee that is not a function, as in `x(a, b)`: the callee is followed by its argument
// list as ordinary math. Arguments are turned into content and never collected as call arguments,
// so named and spread syntax has no meaning here and is an error.
SourceResult<Value> wrap_args_in_math(Value callee, const SyntaxNode& callee_node, const SyntaxNode& args,
                                      Vm& vm) {
    morla_utils::CowVec<Content> body;
    for (const MathArgItem& item : math_args_items(args)) {
        switch (item.kind) {
            case ItemKind::Comma:
            case ItemKind::Semicolon:
            case ItemKind::LeftParen:
            case ItemKind::RightParen: {
                // Commas, semicolons and parentheses become symbols again with their own spans,
                // since the argument syntax had taken them as punctuation.
                Content c = content_new(fnd::symbol::SymbolElem{node_text(*item.node)});
                c.set_span(node_span(*item.node));
                body.push_back(std::move(c));
                break;
            }
            case ItemKind::Space:
                body.push_back(markup::space_content());
                break;
            case ItemKind::Expr: {
                MORLA_TRY_ASSIGN(Content c, eval_display(item.expr, vm));
                body.push_back(std::move(c));
                break;
            }
            case ItemKind::Named: {
                const CompactStr full = node_full_text(*item.node);
                const std::string_view written = full.view();
                // A failed search gives the largest possible index, which the minimum turns into
                // the text's length, so the test below sees that there is no colon.
                const std::size_t colon = std::min(written.find(':'), written.size());
                // Builds the suggested spelling: `x: 1` becomes `x\: 1`. Only the first colon is
                // escaped.
                const CompactStr text =
                    colon < written.size()
                        ? concat({written.substr(0, colon), "\\:", written.substr(colon + 1)})
                        : full;
                HintedString hinted(CompactStr("named-argument syntax can only be used with functions"));
                hinted.push_hint(concat({"`", node_full_text(callee_node).view(), "` is not a function"}));
                hinted.push_hint(concat({"to render the colon as text, escape it: `", text.view(), "`"}));
                return err(error_at_span_list_lib(node_span(*item.node), std::move(hinted)));
            }
            case ItemKind::Spread: {
                const CompactStr full = node_full_text(*item.node);
                const std::string_view written = full.view();
                const std::size_t dots = written.find("..");
                // Splits right after the first two dots, so `..a` is suggested as `.. a`.
                const CompactStr text =
                    dots != std::string_view::npos
                        ? concat({written.substr(0, dots + 2), " ", written.substr(dots + 2)})
                        : full;
                HintedString hinted(CompactStr("spread-argument syntax can only be used with functions"));
                hinted.push_hint(concat({"`", node_full_text(callee_node).view(), "` is not a function"}));
                hinted.push_hint(concat({"to render the dots as text, add a space: `", text.view(), "`"}));
                return err(error_at_span_list_lib(node_span(*item.node), std::move(hinted)));
            }
        }
    }
    // The callee is shown only after the arguments, so an error in the arguments ends the function
    // before this point.
    Content head = fnd::value::value_display(std::move(callee));
    if (head.span().is_detached()) head.set_span(node_span(callee_node));
    // Only the argument list goes into the delimited element. The callee stays in front of it, so
    // the parentheses are sized by what they enclose.
    morla_library::math::lr::LrElem lr;
    lr.body = fnd::content::content_sequence(std::move(body));
    Content tail = content_new(std::move(lr));
    tail.set_span(node_span(args));
    return content_value(fnd::content::content_concat(std::move(head), std::move(tail)));
}

}  // namespace

// Collects arguments, with semicolons grouping positional ones into rows. For `1, 2; 3, 4` the
// semicolon turns 1 and 2 into one array and sets `row_start` to 1; 3 and 4 follow, and the end
// gathers them into a second array. Without a semicolon, the arguments stay separate. Named
// arguments are not part of rows.
SourceResult<Args> eval_math_args(const SyntaxNode& args, Vm& vm) {
    std::vector<Arg> named;
    std::vector<Arg> positional;
    std::size_t row_start = 0;
    bool has_rows = false;
    // Whether the current row holds an argument that was written (the
    // parser puts an empty group between two semicolons).
    bool row_written = false;
    const Span span = node_span(args);
    for (const MathArgItem& item : math_args_items(args)) {
        switch (item.kind) {
            case ItemKind::Expr: {
                MORLA_TRY_ASSIGN(Value v, vm::eval_expr(item.expr, vm));
                const Span s = node_span(*item.node);
                positional.push_back(Arg{std::nullopt, std::move(v), s, s});
                // An empty group is still added as an argument, but does not count as written. If
                // a semicolon ends the row, it is dropped; without semicolons it stays as an
                // argument.
                row_written |= item.expr.kind != ExprKind::Math || !node_children(*item.node).empty();
                break;
            }
            // The name comes from the identifier child and the value from the last expression
            // child. The argument keeps two spans, one for the value and one for the whole pair.
            case ItemKind::Named: {
                const SyntaxNode& name = ast::child_or_placeholder(*item.node, SyntaxKind::Ident);
                const Expr value = ast::last_expr_child(*item.node);
                MORLA_TRY_ASSIGN(Value v, vm::eval_expr(value, vm));
                named.push_back(
                    Arg{node_text(name), std::move(v), node_span(*value.node), node_span(*item.node)});
                break;
            }
            case ItemKind::Spread: {
                const Span s = node_span(*item.node);
                MORLA_TRY_ASSIGN(Value v, vm::eval_expr(ast::first_expr_child(*item.node), vm));
                switch (v.kind()) {
                    case ValueKind::None:
                        break;
                    case ValueKind::Array:
                        // Spread items are copied and all take the span of the spread, as they
                        // have no place of their own in this argument list.
                        for (const Value& x : v.as_array()) positional.push_back(Arg{std::nullopt, x, s, s});
                        // An empty array adds nothing and leaves the row unwritten. So a written
                        // row holds at least one argument, and gather_row gets no empty range from
                        // a semicolon.
                        row_written |= !v.as_array().empty();
                        break;
                    case ValueKind::Dict:
                        // Dictionary entries become named arguments and so don't make a row count
                        // as written.
                        for (const auto& [key, x] : v.as_dict()) named.push_back(Arg{key, x, s, s});
                        break;
                    case ValueKind::Args:
                        // Spread arguments keep their own names and spans and are sorted into the
                        // two lists one by one.
                        for (const Arg& a : v.as_args().items) {
                            (a.name ? named : positional).push_back(a);
                            row_written |= !a.name;
                        }
                        break;
                    default:
                        return err(error_at_span_list(
                            s, concat({"cannot spread ", fnd::ty::value_type(v).long_name})));
                }
                break;
            }
            case ItemKind::Semicolon:
                // A row with nothing written is discarded. In `1;;2` the empty group between the
                // semicolons is cut off again, which leaves two rows and not three.
                if (!row_written) {
                    positional.resize(row_start);
                } else {
                    gather_row(positional, row_start, span);
                    // The next row starts after the array just added, so later rows never take in
                    // earlier ones.
                    row_start = positional.size();
                    has_rows = true;
                }
                row_written = false;
                break;
            // Commas, spaces and parentheses need no action: each expression item is already an
            // argument of its own.
            default:
                break;
        }
    }
    // The last row has no semicolon to close it. After `1, 2;` with no further argument, the size
    // equals `row_start` and no empty row is added.
    if (has_rows && positional.size() > row_start) gather_row(positional, row_start, span);
    Args out;
    out.items.reserve(named.size() + positional.size());
    // Named arguments come before positional ones whatever their order in the source; within each
    // group the order is kept. The span of the whole list is not set here, and eval_math_call
    // fills it in.
    for (Arg& a : named) out.items.push_back(std::move(a));
    for (Arg& a : positional) out.items.push_back(std::move(a));
    return out;
}

// Resolves the callee first, then chooses between a real call and plain math. The arguments are
// evaluated only after that choice, once, either as values by eval_math_args or as content by
// wrap_args_in_math.
SourceResult<Value> eval_math_call(const SyntaxNode& node, Vm& vm) {
    const Span span = node_span(node);
    const SyntaxNode* callee = math_target(node);
    // Checked before the callee or an argument is evaluated, so a call nested too deeply fails
    // without side effects.
    if (auto depth = morla_library::engine::call_depth_check(vm.engine.route); depth.is_err()) {
        return err(error_at_span_list_lib(span, std::move(depth).error()));
    }
    // The placeholder is an identifier, so a missing callee takes the identifier branch below and
    // the lookup decides the outcome.
    if (!callee) callee = &ast::placeholder(SyntaxKind::MathIdent);
    const SyntaxNode& args_node = ast::last_child_or_placeholder(node, SyntaxKind::MathArgs);

    call::FieldCall resolved;
    Span target_span = span;
    if (node_kind(*callee) == SyntaxKind::MathIdent) {
        MORLA_TRY_ASSIGN(Value v, eval_math_ident(*callee, vm));
        // The callee is looked up directly and not through the dispatcher, so its value has to be
        // traced here.
        vm::trace_if_traced(vm, node_span(*callee), v);
        auto func = fnd::func::func_from_value(v);
        if (func.is_ok()) {
            resolved.kind = call::FieldCall::Kind::Function;
            resolved.func = std::move(func).value();
        } else {
            // Only the target is set. The kind keeps its default, and this path relies on that
            // default being `NotCallable` to reach wrap_args_in_math.
            resolved.target = std::move(v);
        }
    } else {
        const SyntaxNode* target_node = math_target(*callee);
        // The target is evaluated once and then moved into the field resolution, so its side
        // effects happen once.
        MORLA_TRY_ASSIGN(Value target, eval_target(target_node, vm));
        if (target_node) target_span = node_span(*target_node);
        const SyntaxNode& field = last_math_ident(*callee);
        const std::string_view name = node_text(field).view();
        // Both conditions are needed: a function named `insert` in a module is still callable. The
        // check comes before the arguments are evaluated.
        if (is_mutating(name) && (target.is(ValueKind::Array) || target.is(ValueKind::Dict))) {
            HintedString hinted(CompactStr("cannot call mutating methods in math"));
            hinted.push_hint(
                concat({"try using code mode to call the method: `#", node_full_text(node).view(), "`"}));
            return err(error_at_span_list_lib(span, std::move(hinted)));
        }
        MORLA_TRY_ASSIGN(
            resolved, call::resolve_field_call(vm, *callee, name, node_span(field), std::move(target), true));
    }

    if (resolved.kind == call::FieldCall::Kind::NotCallable) {
        // Returns before eval_math_args, as the arguments of a non-function are shown and not
        // passed.
        return wrap_args_in_math(std::move(resolved.target), *callee, args_node, vm);
    }
    MORLA_TRY_ASSIGN(Args args, eval_math_args(args_node, vm));
    if (args.span.is_detached()) args.span = span;
    if (resolved.kind == call::FieldCall::Kind::Method) {
        // The receiver becomes the first argument, so `a.f(x)` calls `f` with `a` and then `x`. It
        // carries the span of the target, which lets an error about it point there and not at the
        // whole call.
        fnd::args::args_push(args, 0, target_span, std::move(resolved.target));
    }
    return call::call_func_at(vm, std::move(*resolved.func), std::move(args), span);
}

// Routes a math node to its handler. A root sign goes to eval_math_root_sign; eval_math_root
// evaluates a whole sequence and is reached through eval_math_group. The caller must pass only the
// kinds listed, as others panic.
SourceResult<Value> eval_math_expr(const SyntaxNode& node, Vm& vm) {
    switch (node_kind(node)) {
        case SyntaxKind::Equation:
            return eval_equation(node, vm);
        case SyntaxKind::Math:
            return eval_math_group(node, vm);
        case SyntaxKind::MathFrac:
            return eval_math_frac(node, vm);
        case SyntaxKind::MathText:
            return eval_math_text(node);
        case SyntaxKind::MathIdent:
            return eval_math_ident(node, vm);
        case SyntaxKind::MathFieldAccess:
            return eval_math_field_access(node, vm);
        case SyntaxKind::MathAlignPoint:
            return content_value(morla_library::math::align_point_content());
        case SyntaxKind::MathCall:
            return eval_math_call(node, vm);
        case SyntaxKind::MathDelimited:
            return eval_math_delimited(node, vm);
        case SyntaxKind::MathAttach:
            return eval_math_attach(node, vm);
        case SyntaxKind::MathPrimes:
            return content_value(primes_content(node));
        case SyntaxKind::MathRoot:
            return eval_math_root_sign(node, vm);
        default:
            break;
    }
    morla_utils::panic("a math handler for a kind without one");
}

SourceResult<Value> eval_math_root(const SyntaxNode& root, Vm& vm) {
    // No ready value is passed, so each expression among the children is evaluated here. This is
    // what eval_math_group falls back to when there is no leading operand.
    MORLA_TRY_ASSIGN(Content c, eval_math_sequence(node_children(root), vm));
    return content_value(std::move(c));
}

}  // namespace morla_eval::math
