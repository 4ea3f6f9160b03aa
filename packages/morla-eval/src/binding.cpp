// `let` bindings, destructuring and destructuring assignment.
#include "morla_eval/binding.hpp"

#include <string>
#include <vector>

#include "morla_eval/access.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/node.hpp"

namespace morla_eval::binding {

using morla_library::diag::concat;
using morla_library::diag::diagnostic_list_of;
using morla_library::diag::DiagnosticList;
using morla_library::diag::error_at_span_list;
using morla_library::foundations::Array;
using morla_library::foundations::ValueKind;
using morla_library::foundations::dict::Dict;
using morla_library::foundations::dict::DictMap;
using morla_library::foundations::scope::Binding;
using morla_syntax::Span;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::DestructuringItem;
using morla_syntax::ast::DestructuringItemKind;
using morla_syntax::ast::ExprKind;
using morla_syntax::ast::PatternKind;
using morla_syntax::node::node_children;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_syntax::node::node_text;
using morla_utils::err;
namespace ast = morla_syntax::ast;

namespace {

// Selects what the shared walk does at its leaves: Define introduces a new variable, Assign writes
// to a place that is already there. The walk itself is the same for both, so a change to the
// matching rules affects `let` and destructuring assignment together.
enum class Mode : std::uint8_t { Define, Assign };

// The first child of a node that reads as a pattern.
std::optional<Pattern> first_pattern(const SyntaxNode& node) {
    // Children that do not read as a pattern, such as keywords or punctuation, are skipped rather
    // than treated as an error.
    for (const SyntaxNode& child : node_children(node)) {
        if (std::optional<Pattern> p = ast::pattern_from_node(child)) return p;
    }
    return std::nullopt;
}

// Scans from the back because a named item holds its key before its pattern: for `key: target` the
// wanted child is `target`, while a forward scan could stop at the key.
std::optional<Pattern> last_pattern(const SyntaxNode& node) {
    std::span<const SyntaxNode> children = node_children(node);
    // The decrement sits in the condition, so the unsigned index runs from size - 1 down to 0 and
    // an empty list never enters the body.
    for (std::size_t i = children.size(); i-- > 0;) {
        if (std::optional<Pattern> p = ast::pattern_from_node(children[i])) return p;
    }
    return std::nullopt;
}

// The expression of an argument sink, if it has one.
std::optional<Expr> sink_expr(const SyntaxNode& spread) {
    // A bare `..` has no expression child and gives nullopt, which callers take to mean that the
    // matched part is dropped.
    for (const SyntaxNode& child : node_children(spread)) {
        if (std::optional<Expr> e = ast::expr_from_node(child)) return e;
    }
    return std::nullopt;
}

// Keeps the items in source order, which the positional matching of arrays depends on. Children
// that are no item are left out, so the size of the result is the number of items.
std::vector<DestructuringItem> items_of(const SyntaxNode& destructuring) {
    std::vector<DestructuringItem> items;
    for (const SyntaxNode& child : node_children(destructuring)) {
        if (std::optional<DestructuringItem> item = ast::destructuring_item_from_node(child))
            items.push_back(*item);
    }
    return items;
}

// The end of every array element, array or dictionary sink and plain pattern that reaches a
// target. In Assign mode the place is looked up first and written straight afterwards, so an
// expression without a mutable place fails before anything is stored.
SourceResult<void> leaf(Vm& vm, Mode mode, Expr expr, Value value) {
    if (mode == Mode::Define) return define_leaf(vm, expr, std::move(value));
    MORLA_TRY_ASSIGN(Value * place, access::access_mut(expr, vm));
    *place = std::move(value);
    return morla_utils::ok;
}

// Declared ahead because bind and the two destructuring functions call each other for nested
// patterns.
SourceResult<void> bind(Vm& vm, Mode mode, const Pattern& pattern, Value value);

// Walks the pattern with `i` as the next unread element. Targets are bound as they are met, so an
// error found later leaves the earlier ones already defined or assigned.
SourceResult<void> destructure_array(Vm& vm, Mode mode, const SyntaxNode& node, Array array) {
    const std::vector<DestructuringItem> items = items_of(node);
    const std::size_t n = array.size();
    const std::size_t k = items.size();
    // Taken by value, so an array that bind moved in from an otherwise unshared value is still
    // unique here.
    const bool unique = array.is_unique();
    // Items move out of unshared storage; shared storage is copied from.
    Value* owned = unique && n > 0 ? array.make_mut().data() : nullptr;
    // With owned storage this empties slot `i`, so an element may be read once only. The walk
    // keeps to that because `i` only moves forward.
    auto element = [&](std::size_t i) -> Value { return owned ? std::move(owned[i]) : array[i]; };
    std::size_t i = 0;
    for (const DestructuringItem& item : items) {
        switch (item.kind) {
            case DestructuringItemKind::Named:
                return err(error_at_span_list(node_span(*item.node),
                                              "cannot destructure named pattern from an array"));
            case DestructuringItemKind::Spread: {
                // The sink takes what the other k - 1 items leave over. For `(a, ..rest, b)` and
                // five elements, k is 3 and m is 5 + 1 - 3 = 3, so `rest` gets elements 1 to 3.
                // Comparing n + 1 with k first keeps the unsigned subtraction from wrapping; m may
                // be 0, which gives an empty sink.
                if (n + 1 < k) return err(diagnostic_list_of(wrong_element_count(node, n)));
                const std::size_t m = n + 1 - k;
                // Each spread advances by the same m, so a second one can run past the end; this
                // bound stops it before any element is read.
                if (i + m > n) return err(diagnostic_list_of(wrong_element_count(node, n)));
                if (std::optional<Expr> target = sink_expr(*item.node)) {
                    Array taken;
                    taken.reserve(m);
                    for (std::size_t j = i; j < i + m; ++j) taken.push_back(element(j));
                    MORLA_TRY(leaf(vm, mode, *target, Value::from_array(std::move(taken))));
                }
                // Advances for a bare `..` too: the elements are skipped although nothing receives
                // them.
                i += m;
                break;
            }
            case DestructuringItemKind::Pattern:
                // Checked before element(i), which would otherwise read one past the last element.
                if (i == n) return err(diagnostic_list_of(wrong_element_count(node, n)));
                MORLA_TRY(bind(vm, mode, item.pattern, element(i)));
                ++i;
                break;
        }
    }
    // Elements left over without a sink to take them are an error, unlike the unused keys of a
    // dictionary.
    if (i < n) return err(diagnostic_list_of(wrong_element_count(node, n)));
    return morla_utils::ok;
}

SourceResult<void> destructure_dict(Vm& vm, Mode mode, const SyntaxNode& node, const Dict& dict) {
    // These views point into the text of the syntax nodes and not into the dictionary; they are
    // compared with its keys once all items have been handled.
    std::vector<std::string_view> used;
    std::optional<Expr> sink;
    bool has_sink = false;
    for (const DestructuringItem& item : items_of(node)) {
        switch (item.kind) {
            case DestructuringItemKind::Pattern: {
                // A dictionary is matched by key, so an item without an explicit key must be a
                // plain identifier, which serves as both key and variable name. A nested pattern
                // or a field access has no name to look up.
                if (item.pattern.kind != PatternKind::Normal || item.pattern.expr_kind != ExprKind::Ident) {
                    return err(error_at_span_list(node_span(*item.node),
                                                  "cannot destructure unnamed pattern from dictionary"));
                }
                const SyntaxNode& ident = *item.pattern.node;
                const std::string_view key = node_text(ident).view();
                const Value* v = dict.get(key);
                if (!v)
                    return err(
                        error_at_span_list(node_span(ident), morla_library::diag::dict_missing_key(key)));
                // The value is copied, since the dictionary is only borrowed and a sink still has
                // to iterate over it.
                if (mode == Mode::Define) {
                    vm.define(ident, Binding(*v, node_span(ident)));
                } else {
                    // Goes to the identifier lookup directly, as the check above has already
                    // established that the target is one.
                    MORLA_TRY_ASSIGN(Value * place, access::access_ident_mut(ident, vm));
                    *place = *v;
                }
                used.push_back(key);
                break;
            }
            case DestructuringItemKind::Named: {
                // For `key: target` the key only selects the entry and no variable of that name is
                // bound; the pattern after it receives the value and may itself destructure.
                const SyntaxNode& key_node = ast::child_or_placeholder(*item.node, SyntaxKind::Ident);
                const std::string_view key = node_text(key_node).view();
                const Value* v = dict.get(key);
                if (!v) {
                    return err(
                        error_at_span_list(node_span(key_node), morla_library::diag::dict_missing_key(key)));
                }
                if (std::optional<Pattern> sub = last_pattern(*item.node))
                    MORLA_TRY(bind(vm, mode, *sub, *v));
                used.push_back(key);
                break;
            }
            case DestructuringItemKind::Spread:
                // Only noted here and filled after the loop, because keys named after the sink
                // must be left out of it as well.
                has_sink = true;
                sink = sink_expr(*item.node);
                break;
        }
    }
    if (has_sink && sink) {
        DictMap rest;
        // Collects the entries whose key no item named. With keys a, b and c and the pattern `(a,
        // ..rest)`, `rest` holds b and c. Without a sink such entries are ignored silently.
        for (const auto& [key, value] : dict) {
            bool taken = false;
            for (std::string_view u : used) taken = taken || u == key.view();
            if (!taken) rest.insert(key, value);
        }
        MORLA_TRY(leaf(vm, mode, *sink, Value::from_dict(Dict(std::move(rest)))));
    }
    return morla_utils::ok;
}

// Sends a value to the handler for its pattern. A placeholder drops it, parentheses are peeled off
// by recursion, and only a destructuring pattern looks at the kind of the value.
SourceResult<void> bind(Vm& vm, Mode mode, const Pattern& pattern, Value value) {
    switch (pattern.kind) {
        case PatternKind::Normal:
            return leaf(vm, mode, pattern.expr(), std::move(value));
        case PatternKind::Placeholder:
            return morla_utils::ok;
        case PatternKind::Parenthesized: {
            std::optional<Pattern> inner = first_pattern(*pattern.node);
            if (!inner) return morla_utils::ok;
            return bind(vm, mode, *inner, std::move(value));
        }
        case PatternKind::Destructuring:
            break;
    }
    if (value.is(ValueKind::Array))
        return destructure_array(vm, mode, *pattern.node, std::move(value.as_array()));
    // Passes a reference into `value`, which lives until this call returns and so outlasts the
    // walk over the entries.
    if (value.is(ValueKind::Dict)) return destructure_dict(vm, mode, *pattern.node, value.as_dict());
    return err(error_at_span_list(
        node_span(*pattern.node),
        concat({"cannot destructure ", morla_library::foundations::value_type(value).long_name})));
}

}  // namespace

SourceResult<Value> eval_let(const SyntaxNode& node, Vm& vm) {
    Value value;
    // Without an initializer `value` keeps its default, none, and the pattern is bound to that.
    if (std::optional<Expr> init = ast::expr_after_pattern(node)) {
        MORLA_TRY_ASSIGN(value, vm::eval_expr(*init, vm));
    }
    // The initializer may have triggered a control flow event; the binding is then skipped, as the
    // statement did not complete normally.
    if (vm.flow) return Value::none();
    const std::optional<Pattern> pattern = first_pattern(node);
    if (!pattern) return Value::none();
    // In `let f(x) = ..` the pattern reads as a closure expression. Its first child is the
    // function's name, and the evaluated closure is bound to that instead of going through
    // define_leaf, which would reject a closure as a target.
    if (pattern->kind == PatternKind::Normal && pattern->expr_kind == ExprKind::Closure) {
        std::span<const SyntaxNode> children = node_children(*pattern->node);
        if (!children.empty() && node_kind(children[0]) == SyntaxKind::Ident) {
            vm.define(children[0], Binding(std::move(value), node_span(children[0])));
        }
        return Value::none();
    }
    MORLA_TRY(destructure_define(vm, *pattern, std::move(value)));
    return Value::none();
}

SourceResult<Value> eval_destruct_assignment(const SyntaxNode& node, Vm& vm) {
    // The right side is evaluated in full before any target is written. With a = 1 and b = 2, `(a,
    // b) = (b, a)` first builds (2, 1) and then stores a = 2 and b = 1.
    MORLA_TRY_ASSIGN(Value value, vm::eval_expr(ast::last_expr_child(node), vm));
    if (std::optional<Pattern> pattern = first_pattern(node)) {
        MORLA_TRY(destructure_assign(vm, *pattern, std::move(value)));
    }
    return Value::none();
}

SourceResult<void> destructure_define(Vm& vm, const Pattern& pattern, Value value) {
    return bind(vm, Mode::Define, pattern, std::move(value));
}

SourceResult<void> destructure_assign(Vm& vm, const Pattern& pattern, Value value) {
    return bind(vm, Mode::Assign, pattern, std::move(value));
}

// A definition can only introduce a name, so any other expression, such as a field access, is
// rejected here even though it may be a valid target in Assign mode.
SourceResult<void> define_leaf(Vm& vm, Expr expr, Value value) {
    if (expr.kind == ExprKind::Ident) {
        vm.define(*expr.node, Binding(std::move(value), node_span(*expr.node)));
        return morla_utils::ok;
    }
    return err(error_at_span_list(node_span(*expr.node), "cannot assign to this expression"));
}

// Builds the error without needing the position at which matching stopped: the items are counted
// again and compared with the length. Sinks do not count towards the number but turn it into a
// lower bound.
Diagnostic wrong_element_count(const SyntaxNode& destructuring, std::size_t len) {
    std::size_t count = 0;
    bool sink = false;
    for (const DestructuringItem& item : items_of(destructuring)) {
        count += item.kind == DestructuringItemKind::Pattern;
        sink = sink || item.kind == DestructuringItemKind::Spread;
    }
    std::string expected;
    if (sink) {
        expected = count == 1 ? "at least 1 element" : "at least " + std::to_string(count) + " elements";
    } else if (count == 0) {
        expected = "an empty array";
    } else if (count == 1) {
        expected = "a single element";
    } else {
        expected = std::to_string(count) + " elements";
    }
    // For `(a, b)` and three elements, count 2 is below len 3, which gives "too many elements",
    // and the hint says that the pattern expects 2 elements.
    Diagnostic d =
        Diagnostic::error(node_span(destructuring), count < len ? "too many elements to destructure"
                                                                : "not enough elements to destructure");
    morla_library::diag::diagnostic_push_hint(
        d, concat({"the provided array has a length of ", std::to_string(len), ", but the pattern expects ",
                   expected}));
    return d;
}

}  // namespace morla_eval::binding
