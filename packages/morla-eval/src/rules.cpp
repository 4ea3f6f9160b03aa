// Set, show and context rules.
#include "morla_eval/rules.hpp"

#include <span>

#include "morla_eval/call.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/show.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/kind.hpp"
#include "morla_syntax/node.hpp"

namespace morla_eval::rules {

namespace fnd = morla_library::foundations;
namespace ast = morla_syntax::ast;
using morla_library::diag::error_at_span_list;
using morla_library::diag::error_at_span_list_lib;
using morla_library::diag::HintedString;
using morla_syntax::Span;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::Expr;
using morla_syntax::node::node_children;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_utils::err;

namespace {

// The first expression child after the child at `from`, else `none`.
Expr first_expr_after(std::span<const SyntaxNode> children, std::size_t from) {
    // The scan includes `from` itself, so a caller that wants to skip a keyword passes the index
    // after it, as eval_set_rule does with `i + 1`.
    for (std::size_t i = from; i < children.size(); ++i) {
        if (std::optional<Expr> e = ast::expr_from_node(children[i])) return *e;
    }
    // The placeholder gives the result a real node, so callers can dereference `node` for a span
    // even when nothing was found.
    return Expr{ast::ExprKind::None, &ast::placeholder(SyntaxKind::None)};
}

// Whether a style list holds a property of the element named `elem` for one
// of the fields named.
bool has_property_of(const Styles& styles, std::string_view elem,
                     std::initializer_list<std::string_view> fields) {
    for (const fnd::styles::StyleEntry& entry : styles.view()) {
        const fnd::styles::Property* p = entry.property();
        // Entries that are not properties, or belong to another element, are passed over. The
        // range test on the field index protects the table lookup that follows.
        if (!p || p->elem->name != elem || p->field >= p->elem->fields.size()) continue;
        const std::string_view field = p->elem->fields[p->field].name;
        for (std::string_view f : fields) {
            if (field == f) return true;
        }
    }
    return false;
}

// The element a plain element selector (with or without filters) names.
const fnd::content::ElementRecord* selected_element(const Value& selector) {
    const fnd::selector::Selector* s = fnd::selector::selector_of_value(selector);
    if (!s) return nullptr;
    const auto* elem = s->get_if<fnd::selector::ElemSelector>();
    // Other kinds of selector also give null, which keeps warn_ineffective silent for them.
    return elem ? elem->elem : nullptr;
}

// The rule's effects that no longer do anything, as warnings.
void warn_ineffective(Vm& vm, const Recipe& recipe) {
    // Only adds warnings; the recipe itself is left as it is. A show rule without a selector names
    // no element and stops here.
    const fnd::content::ElementRecord* elem = selected_element(recipe.selector);
    if (!elem) return;
    if (elem->name == "page") {
        morla_library::diag::warn_with_hints(
            vm.engine, recipe.span,
            HintedString(morla_utils::CompactStr("`show page` is not supported and has no effect"),
                         {"customize pages with `set page(..)` instead"}));
        return;
    }
    // Null unless the transformation came from a set rule, so `show par` with a function or
    // content does not warn.
    const auto* styles = std::get_if<fnd::styles::RecipeStyles>(&recipe.transform);
    // The message speaks of `spacing`, but the test is on `above` and `below`, so setting either
    // one of them on `block` is enough.
    if (elem->name == "par" && styles && has_property_of(styles->get(), "block", {"above", "below"})) {
        morla_library::diag::warn_with_hints(
            vm.engine, recipe.span,
            HintedString(morla_utils::CompactStr("`show par: set block(spacing: ..)` has no effect anymore"),
                         {"write `set par(spacing: ..)` instead",
                          "this is specific to paragraphs as they are not considered blocks anymore"}));
    }
}

// A show rule's right-hand side: content, or a function to call.
morla_library::diag::HintedResult<fnd::styles::Transformation> transformation_from_value(Value v) {
    // Tested ahead of content, so a function is kept for calling and not turned into displayed
    // content. Types take the same path, through func_from_value.
    if (v.is(fnd::ValueKind::Func) || v.is(fnd::ValueKind::Type)) {
        MORLA_TRY_ASSIGN(fnd::func::Func f, fnd::func::func_from_value(std::move(v)));
        return fnd::styles::Transformation(std::move(f));
    }
    if (fnd::cast::is_content_castable(v)) {
        return fnd::styles::Transformation(fnd::value::value_display(std::move(v)));
    }
    // The error names both accepted groups, the content inputs and functions, to match the two
    // branches above.
    const fnd::cast::AcceptedTypes accepted = fnd::cast::accepted_types_union(
        fnd::args::ContentCast::input(), fnd::cast::AcceptedTypes::of_type(fnd::ty::kFuncType));
    return err(fnd::cast::expected_found_error(accepted, v));
}

}  // namespace

// Evaluates the condition first, then the target, then the arguments. The resulting styles are
// marked with the rule's span and origin before they are returned.
SourceResult<Styles> eval_set_rule(const SyntaxNode& node, Vm& vm) {
    const std::span<const SyntaxNode> children = node_children(node);
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (node_kind(children[i]) != SyntaxKind::If) continue;
        // The condition is the first expression after the `if` keyword, so in `set text(red) if x`
        // it is `x`.
        const Expr condition = first_expr_after(children, i + 1);
        MORLA_TRY_ASSIGN(Value v, vm::eval_expr(condition, vm));
        if (!v.is(fnd::ValueKind::Bool)) {
            return err(error_at_span_list_lib(node_span(*condition.node),
                                              fnd::cast::expected_found_type(fnd::ty::kBoolType, v)));
        }
        // A false condition gives empty styles, and neither target nor arguments are evaluated, so
        // errors in them do not show up. Callers must accept an empty result as success.
        if (!v.as_bool()) return Styles();
        break;
    }

    // The target is written ahead of any condition, which makes it the first expression among the
    // children.
    const Expr target = ast::first_expr_child(node);
    MORLA_TRY_ASSIGN(Value target_value, vm::eval_expr(target, vm));
    const Span target_span = node_span(*target.node);
    auto func = fnd::func::func_from_value(std::move(target_value));
    if (func.is_err()) {
        return err(
            error_at_span_list_lib(target_span, vm::std_shadow_hint(vm, target, std::move(func).error())));
    }
    // element_record below is only meaningful for this kind, so closures and other functions are
    // turned away first.
    if (func.value().kind() != fnd::func::FuncKind::Element) {
        return err(error_at_span_list(target_span, "only element functions can be used in set rules"));
    }
    const fnd::content::ElementRecord& elem = func.value().element_record();

    MORLA_TRY_ASSIGN(fnd::args::Args args, call::eval_args(ast::func_call_args(node), vm));
    // Gives the arguments a usable location, so that errors reported against them can point at the
    // rule.
    if (args.span.is_detached()) args.span = node_span(node);
    // A missing set operation is treated as a broken internal invariant, not as a user error,
    // hence the panic.
    if (!elem.set_rule) morla_utils::panic("element without a set operation");
    MORLA_TRY_ASSIGN(Styles styles, elem.set_rule(vm.engine, args));
    // Must follow set_rule, which takes the arguments it knows; only the remainder can be judged
    // as unexpected.
    MORLA_TRY(args.finish());

    if (!styles.empty()) {
        // The entries are edited in place below, so both the style list and its entry storage are
        // made mutable first.
        fnd::styles::styles_make_mut(styles);
        for (fnd::styles::StyleEntry& entry : styles.entries_mut().make_mut()) {
            auto* p = std::get_if<fnd::styles::Property>(&entry.style);
            if (!p) continue;
            p->span = node_span(node);
            p->from_set_rule = true;
            // The property has just changed, so a hash stored earlier would no longer match it.
            // Any new edit to an entry here needs the same reset.
            entry.hash.reset();
        }
    }
    return styles;
}

// Splits the rule at its last colon: the nearest expression before it is the selector, and the
// last expression of the whole rule is the transformation. The selector is evaluated first.
SourceResult<Recipe> eval_show_rule(const SyntaxNode& node, Vm& vm) {
    const std::span<const SyntaxNode> children = node_children(node);
    // Stays at its default when nothing stands before the colon, as in `show: f`.
    Value selector_value;
    // Counts down without wrapping the unsigned index: with 3 children, `i` is 2, 1, 0 and then
    // the loop ends.
    for (std::size_t i = children.size(); i-- > 0;) {
        if (node_kind(children[i]) != SyntaxKind::Colon) continue;
        std::optional<Expr> selector;
        // Starts just left of the colon and moves outward. The assignment in the condition is
        // intended: it stores the expression and tests whether there was one.
        for (std::size_t j = i; j-- > 0;) {
            if ((selector = ast::expr_from_node(children[j]))) break;
        }
        if (!selector) break;
        MORLA_TRY_ASSIGN(Value v, vm::eval_expr(*selector, vm));
        auto cast = fnd::selector::showable_selector_from_value(std::move(v));
        if (cast.is_err()) {
            return err(error_at_span_list_lib(node_span(*selector->node),
                                              vm::std_shadow_hint(vm, *selector, std::move(cast).error())));
        }
        selector_value = fnd::selector::selector_value(std::move(cast).value());
        break;
    }

    const Expr transform = ast::last_expr_child(node);
    std::optional<fnd::styles::Transformation> transformation;
    // A set rule is evaluated directly because its styles are needed, not a value. If its own
    // condition is false, the recipe simply carries empty styles.
    if (transform.kind == ast::ExprKind::SetRule) {
        MORLA_TRY_ASSIGN(Styles styles, eval_set_rule(*transform.node, vm));
        transformation.emplace(fnd::styles::RecipeStyles(std::move(styles)));
    } else {
        MORLA_TRY_ASSIGN(Value v, vm::eval_expr(transform, vm));
        auto cast = transformation_from_value(std::move(v));
        if (cast.is_err())
            return err(error_at_span_list_lib(node_span(*transform.node), std::move(cast).error()));
        transformation.emplace(std::move(cast).value());
    }
    Recipe recipe{std::move(selector_value), std::move(*transformation), node_span(node), false};
    // Needs the finished recipe, since it looks at the selector, the transformation and the span
    // together.
    warn_ineffective(vm, recipe);
    return recipe;
}

// Every node that is not a set rule is handled as a show rule, so callers should pass only these
// two kinds.
SourceResult<RuleEffect> eval_rule(const SyntaxNode& rule, Vm& vm) {
    if (node_kind(rule) == SyntaxKind::SetRule) {
        MORLA_TRY_ASSIGN(Styles styles, eval_set_rule(rule, vm));
        return RuleEffect{std::move(styles)};
    }
    MORLA_TRY_ASSIGN(Recipe recipe, eval_show_rule(rule, vm));
    return RuleEffect{std::move(recipe)};
}

// `rest` is the content the rule applies to. Styles are wrapped around it directly, while a recipe
// also needs the engine and the current context.
SourceResult<Content> apply_rule(RuleEffect effect, Content rest, Vm& vm) {
    if (Styles* styles = std::get_if<Styles>(&effect.effect)) {
        return fnd::styles::content_styled_with_map(std::move(rest), std::move(*styles));
    }
    // std::get relies on the effect holding either Styles or a Recipe; a third alternative would
    // need its own branch above.
    return fnd::content::content_styled_with_recipe(std::move(rest), vm.engine, vm.context,
                                                    std::move(std::get<Recipe>(effect.effect)));
}

// Does not evaluate the body. It is packed with its captured variables into a closure inside a
// ContextElem, so errors in the body do not surface here.
SourceResult<Value> eval_contextual(const SyntaxNode& node, Vm& vm) {
    const Expr body = ast::first_expr_child(node);
    // Captures are collected now, while vm.scopes still holds the bindings visible at this point.
    // The binding kind marks them as captured by a context expression and not by an ordinary
    // closure.
    call::CapturesVisitor visitor(vm.scopes, fnd::scope::BindingKind::CapturedByContext);
    visitor.visit_cached(*body.node, vm.node_cache_owner());
    // The library stays reachable from the body (imports, math lookups).
    auto record = morla_utils::make_arc<call::ClosureRecord>(*body.node, true, std::vector<Value>{},
                                                             visitor.finish(), 0, vm.scopes.base);
    // Closure and content share the body's span, so both are located at the body and not at the
    // whole context expression.
    const Span span = node_span(*body.node);
    fnd::content::Content content = fnd::content::content_new(
        fnd::content::ContextElem{fnd::func::Func::closure(std::move(record), span)});
    content.set_span(span);
    return Value::from_content(std::move(content));
}

}  // namespace morla_eval::rules
