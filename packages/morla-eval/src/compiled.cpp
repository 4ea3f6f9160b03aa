// Closure bodies in their flat form: compiled once, run by every call.
#include "morla_eval/compiled.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "call_history.hpp"
#include "morla_eval/call.hpp"
#include "morla_eval/code.hpp"
#include "morla_eval/flow.hpp"
#include "morla_syntax/node.hpp"
#include "morla_timing/timing.hpp"

namespace morla_eval::compiled {

using morla_library::diag::error_at_span_list_lib;
using morla_library::foundations::ValueKind;
using morla_library::foundations::func::Func;
using morla_library::foundations::scope::Binding;
using morla_library::foundations::scope::Scope;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::BinOp;
using morla_syntax::ast::Expr;
using morla_syntax::ast::ExprKind;
using morla_syntax::node::node_children;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_utils::err;
using vm::SourceResult;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;
namespace ast = morla_syntax::ast;
namespace ops = morla_library::foundations::ops;

// The variables of one call, where the call holds them.
struct Body::Frame {
    const call::ClosureRecord& record;
    const Func& func;
    std::span<const Scope::Entry> captured;
    std::span<const Value> params;
    vm::Engine& engine;  // the call's
    const vm::Context& context;
    // The state of the call for the nodes the walk evaluates, its scope
    // bound as the walk binds it, once one needs it.
    std::unique_ptr<Vm> walk;
    vm::DiagnosticList& error;  // the errors of a step that failed, the caller's
    // Nearly always without a state: the check in place, the state's drop
    // out of the way.
    ~Frame() {
        if (walk) [[unlikely]]
            drop_walk();
    }
    [[gnu::noinline]] void drop_walk() noexcept { walk.reset(); }
};

Vm& Body::walk(Frame& frame) {
    if (!frame.walk) {
        frame.walk = std::make_unique<Vm>(frame.engine, frame.context, frame.record.library());
        Vm& vm = *frame.walk;
        vm.key_node_cache_by(frame.record.frame_plan()->number());
        call::bind_in_order(frame.record, frame.func, frame.params, vm);
    }
    return *frame.walk;
}

// Operations nest at most this deep: every one of them is a C++ call, and
// the walk itself keeps chains this short on the stack.
constexpr int kMaxNesting = 32;

class Body::Compiler {
public:
    Compiler(Body& body, const vm::FramePlan& plan, std::size_t captured, bool has_name)
        : body_(body), plan_(plan), captured_(captured), has_name_(has_name) {}

    // The operation of `e` (its index), or none.
    std::optional<std::uint32_t> add(Expr e, int depth) {
        if (depth > kMaxNesting) return std::nullopt;
        const SyntaxNode& node = *e.node;
        Op op{&node, 0, 0, {}, Kind::Int, 0, 0};
        switch (e.kind) {
            case ExprKind::Int:
                op.data = ast::int_literal_value(node);
                return push(op);
            case ExprKind::Float:
                return constant(op, Value::from_float(ast::float_literal_value(node)));
            case ExprKind::Bool:
                return constant(op, Value::from_bool(ast::bool_literal_value(node)));
            case ExprKind::None:
                return constant(op, Value::none());
            case ExprKind::Auto:
                return constant(op, Value::auto_());
            case ExprKind::Str:
                return constant(op, Value::from_str(ast::string_literal_value(node)));
            case ExprKind::Ident: {
                const std::uint32_t at = plan_.position(&node);
                if (at == vm::FramePlan::kNone) return std::nullopt;
                op.kind = Kind::Read;
                if (at < captured_) {
                    op.sub = static_cast<std::uint8_t>(From::Captured);
                    op.data = at;
                } else if (has_name_ && at == captured_) {
                    op.sub = static_cast<std::uint8_t>(From::Name);
                } else {
                    op.sub = static_cast<std::uint8_t>(From::Param);
                    op.data = at - captured_ - (has_name_ ? 1 : 0);
                }
                return push(op);
            }
            case ExprKind::Parenthesized: {
                op.kind = Kind::Paren;
                const Expr kids[] = {ast::first_expr_child(node)};
                return with_kids(op, kids, depth);
            }
            case ExprKind::CodeBlock: {
                op.kind = Kind::Block;
                std::vector<Expr> kids;
                for (const SyntaxNode& child :
                     node_children(ast::child_or_placeholder(node, SyntaxKind::Code))) {
                    const std::optional<Expr> expr = ast::expr_from_node(child);
                    if (!expr) continue;
                    if (expr->kind == ExprKind::SetRule || expr->kind == ExprKind::ShowRule)
                        return std::nullopt;
                    kids.push_back(*expr);
                }
                return with_kids(op, kids, depth);
            }
            case ExprKind::Conditional: {
                op.kind = Kind::Cond;
                // As the walk decodes it: the condition and up to two branches.
                std::vector<Expr> kids;
                for (const SyntaxNode& child : node_children(node)) {
                    if (std::optional<Expr> expr = ast::expr_from_node(child)) {
                        if (kids.size() == 3) break;
                        kids.push_back(*expr);
                    }
                }
                if (kids.empty()) return std::nullopt;
                return with_kids(op, kids, depth);
            }
            case ExprKind::Unary: {
                op.kind = Kind::Unary;
                op.sub = static_cast<std::uint8_t>(ast::unary_op(node));
                const Expr kids[] = {ast::last_expr_child(node)};
                return with_kids(op, kids, depth);
            }
            case ExprKind::Binary: {
                const ast::BinaryParts parts = ast::binary_parts(node);
                if (code::is_assignment(parts.op)) return std::nullopt;
                op.kind = Kind::Binary;
                op.sub = static_cast<std::uint8_t>(parts.op);
                const Expr kids[] = {parts.lhs, parts.rhs};
                const std::optional<std::uint32_t> at = with_kids(op, kids, depth);
                if (!at) return at;
                // Both operands leaves, both always evaluated: the three steps
                // can be taken at once.
                Op& made = body_.ops_[*at];
                if (parts.op != BinOp::And && parts.op != BinOp::Or && is_leaf(body_.kids_[made.first]) &&
                    is_leaf(body_.kids_[made.first + 1]))
                    made.kind = Kind::LeafBinary;
                return at;
            }
            case ExprKind::FuncCall: {
                const Expr callee = ast::first_expr_child(node);
                if (callee.kind != ExprKind::Ident) return std::nullopt;
                const vm::DecodedExprs args = call::decode_positional_args(ast::func_call_args(node));
                if (!args.fits) return std::nullopt;
                op.kind = Kind::Call;
                op.data = static_cast<std::int64_t>(body_.calls_.size());
                body_.calls_.push_back(args);
                Expr kids[1 + vm::kDecodedExprs];
                kids[0] = callee;
                for (std::size_t i = 0; i < args.count; ++i) kids[1 + i] = args.exprs[i];
                return with_kids(op, std::span<const Expr>(kids, 1 + args.count), depth);
            }
            default:
                return std::nullopt;
        }
    }

private:
    bool is_leaf(std::uint32_t at) const noexcept {
        const Kind kind = body_.ops_[at].kind;
        return kind == Kind::Int || kind == Kind::Read;
    }
    std::uint32_t push(const Op& op) {
        body_.ops_.push_back(op);
        return static_cast<std::uint32_t>(body_.ops_.size() - 1);
    }
    std::uint32_t constant(Op op, Value v) {
        op.kind = Kind::Const;
        op.data = static_cast<std::int64_t>(body_.consts_.size());
        body_.consts_.push_back(std::move(v));
        return push(op);
    }
    std::optional<std::uint32_t> with_kids(Op op, std::span<const Expr> kids, int depth) {
        if (kids.size() > 255) return std::nullopt;
        std::uint32_t found[255];
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const std::optional<std::uint32_t> kid = add(kids[i], depth + 1);
            if (!kid) return std::nullopt;
            found[i] = *kid;
        }
        op.first = static_cast<std::uint32_t>(body_.kids_.size());
        op.count = static_cast<std::uint8_t>(kids.size());
        for (std::size_t i = 0; i < kids.size() && i < Op::kHeld; ++i) op.held[i] = found[i];
        body_.kids_.insert(body_.kids_.end(), found, found + kids.size());
        return push(op);
    }

    Body& body_;
    const vm::FramePlan& plan_;
    std::size_t captured_;
    bool has_name_;
};

std::shared_ptr<const Body> Body::compile(Expr body, const vm::FramePlan& plan, std::size_t captured,
                                          bool has_name, std::size_t params) {
    // Every name the call binds in its place, each once.
    if (params > kMaxParams || plan.empty() || plan.names() != captured + (has_name ? 1 : 0) + params)
        return nullptr;
    auto out = std::make_shared<Body>();
    Compiler compiler(*out, plan, captured, has_name);
    const std::optional<std::uint32_t> root = compiler.add(body, 0);
    if (!root) return nullptr;
    out->root_ = *root;
    return out;
}

[[gnu::always_inline]] inline bool Body::run_into(const call::ClosureRecord& record, const Func& func,
                                                  std::span<const Value> params, vm::Engine& engine,
                                                  const vm::Context& context, Value& out,
                                                  vm::DiagnosticList& error) const {
    // One call level more: what the call-depth limit counts.
    const morla_library::engine::Route route(engine.route, std::nullopt, 1);
    vm::Engine inner = engine;
    inner.route = morla_library::engine::TrackedRoute(route);
    Frame frame{record, func, record.captured().entries(), params, inner, context, nullptr, error};
    return eval(root_, frame, out);
}

SourceResult<Value> Body::run(const call::ClosureRecord& record, const Func& func,
                              std::span<const Value> params, vm::Engine& engine,
                              const vm::Context& context) const {
    Value out;
    vm::DiagnosticList error;
    if (run_into(record, func, params, engine, context, out, error)) return out;
    return err(std::move(error));
}

namespace {

using vm::detail::t_step_end;
using vm::detail::t_steps;

}  // namespace

// Gives `out`, none as every operation finds it, the value `v`: with
// nothing to drop, built in place rather than assigned (an assignment
// checks what it replaces).
[[gnu::always_inline]] inline void made(Value& out, Value&& v) noexcept {
    std::construct_at(&out, std::move(v));
}
[[gnu::always_inline]] inline void made(Value& out, const Value& v) { std::construct_at(&out, v); }

bool Body::fail(Frame& frame, vm::DiagnosticList&& errors) const {
    frame.error = std::move(errors);
    return false;
}

bool Body::take(Frame& frame, SourceResult<Value>&& result, Value& out) const {
    if (result.is_err()) return fail(frame, std::move(result).error());
    made(out, std::move(result).value());
    return true;
}

// The step of `node` around `body` (which gives whether it made `out`), as
// `vm::eval_as_step` makes one: a level deeper, bounded, its limit failures
// reported at the node, and its value settled.
template <class F>
[[gnu::always_inline]] inline bool Body::step(const SyntaxNode& node, Frame& frame, Value& out,
                                              F&& body) const {
    vm::DepthGuard guard;
    if (guard.exceeded() || ++t_steps > t_step_end) [[unlikely]]
        return fail(frame, vm::step_limit_error(guard.exceeded(), node_span(node)).error());
    bool made = false;
    try {
        made = body();
    } catch (...) {
        return fail(frame, vm::limit_failure(node_span(node)));
    }
    if (made) vm::settle_span(out, node);
    return made;
}

// A leaf's step: taken in place where it cannot fail, else as the
// dispatcher takes it (and fails it).
[[gnu::always_inline]] inline bool Body::leaf_step(const SyntaxNode& node, Frame& frame) const {
    if (vm::take_leaf_steps()) [[likely]]
        return true;
    vm::DepthGuard guard;
    if (guard.exceeded() || ++t_steps > t_step_end)
        return fail(frame, vm::step_limit_error(guard.exceeded(), node_span(node)).error());
    return true;
}

bool Body::read(const Op& op, Frame& frame, Value& out) const {
    const SyntaxNode& node = *op.node;
    decltype(Binding::deprecation) deprecation = nullptr;
    if (!leaf_step(node, frame)) return false;
    switch (static_cast<From>(op.sub)) {
        case From::Captured: {
            const Binding& b = frame.captured[static_cast<std::size_t>(op.data)].binding;
            deprecation = b.deprecation;
            made(out, b.value);
            break;
        }
        case From::Name:
            made(out, Value::from_func(frame.func));
            break;
        case From::Param:
            made(out, frame.params[static_cast<std::size_t>(op.data)]);
            break;
    }
    if (deprecation) {
        morla_library::diag::warn_with_hints(
            frame.engine, node_span(node),
            morla_library::foundations::scope::binding_deprecation_messages(*deprecation));
    }
    try {
        vm::settle_span(out, node);
    } catch (...) {
        return fail(frame, vm::limit_failure(node_span(node)));
    }
    return true;
}

// Takes `steps` steps, the deepest `depth` levels below this one, where
// none of them can fail.
[[gnu::always_inline]] inline bool take_steps(std::size_t steps, std::size_t depth) noexcept {
    const std::size_t deepest = vm::detail::t_depth + depth;
    if (deepest > vm::kMaxEvalDepth || t_steps + steps > t_step_end) return false;
    t_steps += steps;
    if (deepest > vm::detail::t_high) vm::detail::t_high = deepest;
    return true;
}

// The integer a leaf reads without settling or warning, if it reads one.
[[gnu::always_inline]] inline bool Body::leaf_int(const Op& op, const Frame& frame,
                                                  std::int64_t& out) const noexcept {
    const Value* v = nullptr;
    if (op.kind == Kind::Int) {
        out = op.data;
        return true;
    }
    switch (static_cast<From>(op.sub)) {
        case From::Captured: {
            const Binding& b = frame.captured[static_cast<std::size_t>(op.data)].binding;
            if (b.deprecation) return false;
            v = &b.value;
            break;
        }
        case From::Name:
            return false;
        case From::Param:
            v = &frame.params[static_cast<std::size_t>(op.data)];
            break;
    }
    if (!v->is(ValueKind::Int)) return false;
    out = v->as_int();
    return true;
}

[[gnu::always_inline]] inline bool Body::leaf_binary(const Op& op, Frame& frame, Value& out) const {
    std::int64_t a = 0, b = 0;
    const BinOp bin = static_cast<BinOp>(op.sub);
    if (leaf_int(ops_[kid(op, 0)], frame, a) && leaf_int(ops_[kid(op, 1)], frame, b) && take_steps(3, 2))
        [[likely]] {
        std::int64_t n = 0;
        if (code::int_arith(bin, a, b, n)) {
            made(out, Value::from_int(n));
            return true;
        }
        bool holds = false;
        if (code::int_compare(bin, a, b, holds)) {
            made(out, Value::from_bool(holds));
            return true;
        }
        return ints_by_function(op, a, b, frame, out);
    }
    return binary(op, frame, out);
}

bool Body::ints_by_function(const Op& op, std::int64_t a, std::int64_t b, Frame& frame, Value& out) const {
    // The operator's own function, its steps taken: one level deeper for it.
    const vm::DepthGuard guard;
    try {
        if (!take(frame,
                  code::binary_values(*op.node, static_cast<BinOp>(op.sub), Value::from_int(a),
                                      Value::from_int(b)),
                  out))
            return false;
    } catch (...) {
        return fail(frame, vm::limit_failure(node_span(*op.node)));
    }
    vm::settle_span(out, *op.node);
    return true;
}

// A literal or a parameter that needs no settling, read at once with the
// steps of `levels` nested steps that each evaluate only the next (the last
// the leaf's own); false (nothing taken) where the walk's steps are needed.
[[gnu::always_inline]] inline bool Body::plain_leaf(const Op& op, const Frame& frame, std::size_t levels,
                                                    Value& out) const noexcept {
    if (op.kind == Kind::Int) {
        if (!vm::take_leaf_steps(levels)) return false;
        made(out, Value::from_int(op.data));
        return true;
    }
    if (op.kind != Kind::Read || static_cast<From>(op.sub) != From::Param) return false;
    const Value& v = frame.params[static_cast<std::size_t>(op.data)];
    if (v.is(ValueKind::Func) || v.is(ValueKind::Content) || !vm::take_leaf_steps(levels)) return false;
    made(out, v);
    return true;
}

// An operand: a plain leaf read at once.
[[gnu::always_inline]] inline bool Body::operand(std::uint32_t at, Frame& frame, Value& out) const {
    const Op& op = ops_[at];
    if (op.kind == Kind::LeafBinary) return leaf_binary(op, frame, out);
    if (plain_leaf(op, frame, 1, out)) return true;
    return eval(at, frame, out);
}

bool Body::binary(const Op& op, Frame& frame, Value& out) const {
    return step(*op.node, frame, out, [&] {
        const BinOp bin = static_cast<BinOp>(op.sub);
        Value lhs;
        if (!operand(kid(op, 0), frame, lhs)) return false;
        if (lhs.is(ValueKind::Bool) &&
            (bin == BinOp::And ? !lhs.as_bool() : bin == BinOp::Or && lhs.as_bool())) {
            made(out, std::move(lhs));
            return true;
        }
        Value rhs;
        if (!operand(kid(op, 1), frame, rhs)) return false;
        if (lhs.is(ValueKind::Int) && rhs.is(ValueKind::Int)) {
            std::int64_t n = 0;
            if (code::int_arith(bin, lhs.as_int(), rhs.as_int(), n)) {
                made(out, Value::from_int(n));
                return true;
            }
            bool b = false;
            if (code::int_compare(bin, lhs.as_int(), rhs.as_int(), b)) {
                made(out, Value::from_bool(b));
                return true;
            }
        }
        return take(frame, code::binary_values(*op.node, bin, std::move(lhs), std::move(rhs)), out);
    });
}

[[gnu::always_inline]] inline bool Body::call(const Op& op, Frame& frame, Value& out) const {
    const SyntaxNode& node = *op.node;
    // The route asked as the call-depth check asks it; its error made (the
    // question asked again) only past the limit.
    if (!frame.engine.route.within(morla_library::engine::Route::kMaxCallDepth)) [[unlikely]] {
        if (std::optional<vm::DiagnosticList> depth = call::func_call_depth_error(node, frame.engine))
            return fail(frame, std::move(*depth));
    }
    // The callee read in place, as the walk reads a closure in a variable
    // that nothing changes during the call (nothing here assigns).
    const Op& callee = ops_[kid(op, 0)];
    const Value* held = nullptr;
    switch (static_cast<From>(callee.sub)) {
        case From::Captured: {
            const Binding& b = frame.captured[static_cast<std::size_t>(callee.data)].binding;
            if (!b.deprecation) held = &b.value;
            break;
        }
        case From::Name:
            break;
        case From::Param:
            held = &frame.params[static_cast<std::size_t>(callee.data)];
            break;
    }
    const Func* func = static_cast<From>(callee.sub) == From::Name ? &frame.func
                       : held && held->is(ValueKind::Func)         ? &held->as_func()
                                                                   : nullptr;
    // A function without a span takes the callee's as its read gives it
    // (and the call's where that has none either), in a copy where that
    // changes it.
    std::optional<Func> spanned;
    if (func && func->span().is_detached()) {
        morla_syntax::Span span = node_span(*callee.node);
        if (span.is_detached()) span = node_span(node);
        if (span != func->span()) {
            spanned.emplace(Func(*func).spanned(span));
            func = &*spanned;
        }
    }
    const vm::DecodedExprs& args = calls_[static_cast<std::size_t>(op.data)];
    const call::ClosureRecord* record = func ? call::in_order_record(*func, frame.engine) : nullptr;
    if (record && record->positional_params() == args.count && vm::take_leaf_steps()) {
        // Only as many values as the call has arguments are made.
        struct Given {
            union {
                Value at[vm::kDecodedExprs];
            };
            std::size_t made = 0;
            Given() noexcept {}
            ~Given() { std::destroy(at, at + made); }
        } given;
        for (std::size_t i = 0; i < args.count; ++i) {
            std::construct_at(&given.at[i]);
            ++given.made;
            if (!operand(kid(op, 1 + i), frame, given.at[i])) return false;
        }
        const std::span<Value> values(given.at, args.count);
        history::CallHistory* calls = nullptr;
        const bool lookup = history::looked_up(*record, values, calls);
        const vm::FramePlan* plan = !lookup && record->binds_apart() ? record->made_frame_plan() : nullptr;
        if (const Body* flat = plan ? plan->compiled() : nullptr) {
            // Run here, as `call_closure_in_order_decided` would run it.
            const bool made = history::run_unlooked(calls, *record, *func, [&] {
                return flat->run_into(*record, *func, values, frame.engine, frame.context, out, frame.error);
            });
            if (!made)
                frame.error =
                    call::add_call_trace(frame.engine, std::move(frame.error), func->name(), node_span(node));
            return made;
        }
        return take(frame,
                    call::call_closure_in_order_decided(lookup, calls, node, *func, *record, args, values,
                                                        frame.engine, frame.context),
                    out);
    }
    // Any other call as the walk makes it, from the call's scope.
    return take(frame, call::eval_func_call(node, walk(frame)), out);
}

// Each kind's evaluation in a function of its own, which `eval` jumps to:
// the dispatch itself then needs no frame, and each kind's frame is only as
// large as the kind needs.
bool Body::eval_int(const Op& op, Frame& frame, Value& out) const {
    if (!leaf_step(*op.node, frame)) return false;
    made(out, Value::from_int(op.data));
    return true;
}

bool Body::eval_const(const Op& op, Frame& frame, Value& out) const {
    if (!leaf_step(*op.node, frame)) return false;
    made(out, consts_[static_cast<std::size_t>(op.data)]);
    return true;
}

bool Body::eval_paren(const Op& op, Frame& frame, Value& out) const {
    // Around a plain leaf, its step and the leaf's at once: neither can fail
    // and neither value needs settling.
    if (plain_leaf(ops_[kid(op, 0)], frame, 2, out)) return true;
    return step(*op.node, frame, out, [&] { return eval(kid(op, 0), frame, out); });
}

bool Body::eval_block(const Op& op, Frame& frame, Value& out) const {
    if (op.count == 1 && plain_leaf(ops_[kid(op, 0)], frame, 2, out)) return true;
    return step(*op.node, frame, out, [&] {
        // Its scope is never entered: nothing here binds into it, and what
        // the walk evaluates binds nothing either.
        if (op.count == 1) return eval(kid(op, 0), frame, out);
        for (std::size_t i = 0; i < op.count; ++i) {
            Value value;
            if (!eval(kid(op, i), frame, value)) return false;
            if (out.is_none()) {
                out = std::move(value);
            } else if (!value.is_none()) {
                ops::OpResult joined = ops::join_values(std::move(out), std::move(value));
                if (joined.is_err()) {
                    return fail(
                        frame, error_at_span_list_lib(node_span(kid_node(op, i)), std::move(joined).error()));
                }
                out = std::move(joined).value();
            }
        }
        return true;
    });
}

bool Body::eval_cond(const Op& op, Frame& frame, Value& out) const {
    return step(*op.node, frame, out, [&] [[gnu::always_inline]] {
        Value condition;
        if (!operand(kid(op, 0), frame, condition)) return false;
        if (!condition.is(ValueKind::Bool))
            return fail(frame, flow::condition_error(kid_node(op, 0), condition));
        if (const std::size_t branch = condition.as_bool() ? 1 : 2; branch < op.count)
            return eval(kid(op, branch), frame, out);
        return true;
    });
}

bool Body::eval_unary(const Op& op, Frame& frame, Value& out) const {
    return step(*op.node, frame, out, [&] {
        Value operand_value;
        if (!operand(kid(op, 0), frame, operand_value)) return false;
        const ops::UnaryOpFn fn = ops::unary_operator(static_cast<morla_syntax::ast::UnOp>(op.sub));
        return take(frame,
                    morla_library::diag::hinted_at_span(fn(std::move(operand_value)), node_span(*op.node)),
                    out);
    });
}

bool Body::eval_leaf_binary(const Op& op, Frame& frame, Value& out) const {
    return leaf_binary(op, frame, out);
}

bool Body::eval_call(const Op& op, Frame& frame, Value& out) const {
    return step(*op.node, frame, out, [&] [[gnu::always_inline]] { return call(op, frame, out); });
}

bool Body::eval(std::uint32_t at, Frame& frame, Value& out) const {
    const Op& op = ops_[at];
    switch (op.kind) {
        case Kind::Int:
            return eval_int(op, frame, out);
        case Kind::Const:
            return eval_const(op, frame, out);
        case Kind::Read:
            return read(op, frame, out);
        case Kind::Paren:
            return eval_paren(op, frame, out);
        case Kind::Block:
            return eval_block(op, frame, out);
        case Kind::Cond:
            return eval_cond(op, frame, out);
        case Kind::Unary:
            return eval_unary(op, frame, out);
        case Kind::Binary:
            return binary(op, frame, out);
        case Kind::LeafBinary:
            return eval_leaf_binary(op, frame, out);
        case Kind::Call:
            return eval_call(op, frame, out);
    }
    morla_utils::panic("a compiled operation of an unknown kind");
}

}  // namespace morla_eval::compiled
