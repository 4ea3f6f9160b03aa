#pragma once
// Closure bodies compiled once into a flat form.
//
// A body that only computes from the call's own variables (literals, the
// closure's captures, name and parameters, operators other than
// assignments, conditionals, blocks and calls of such variables with
// positional arguments) is decoded once into an array of operations, each
// naming its children by index and its variable by where the call holds
// it. A call then runs it on the argument values as they are, without
// binding them in a scope or walking the syntax. Each operation is the
// evaluation step the dispatcher would make of its node: the same steps and
// depth, the same values, errors and spans. Where a call takes a path the
// flat form does not cover (a callee that is no closure of plain
// parameters, say), the call's scope is bound as the tree walk would have
// bound it and that node is evaluated by the walk.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "morla_eval/vm.hpp"

namespace morla_eval::call {
class ClosureRecord;
}

namespace morla_eval::compiled {

class Body {
public:
    // Parameters the flat form takes, at most.
    static constexpr std::size_t kMaxParams = 8;

    // The flat form of the body of a closure whose calls bind, apart and in
    // this order, its captures, its name (when `has_name`) and `params`
    // plain parameters, the positions of `plan`; null where the body holds
    // anything the form does not cover.
    static std::shared_ptr<const Body> compile(vm::Expr body, const vm::FramePlan& plan, std::size_t captured,
                                               bool has_name, std::size_t params);

    // Evaluates the body for a call of `record` (whose function is `func`)
    // with the parameters' values (not consumed), from the caller's
    // `engine`, one call level deeper: as a fresh state of the call would,
    // which is made only where the walk evaluates a node. Nothing in the
    // body raises an event.
    vm::SourceResult<vm::Value> run(const call::ClosureRecord& record,
                                    const morla_library::foundations::func::Func& func,
                                    std::span<const vm::Value> params, vm::Engine& engine,
                                    const vm::Context& context) const;

private:
    enum class Kind : std::uint8_t { Int, Const, Read, Paren, Block, Cond, Unary, Binary, LeafBinary, Call };
    // Where a read finds its variable.
    enum class From : std::uint8_t { Captured, Name, Param };
    struct Op {
        const vm::SyntaxNode* node;
        // Int: the number; Const: the index in `consts_`; Read: the index in
        // its source; Call: the index in `calls_`.
        std::int64_t data = 0;
        std::uint32_t first = 0;  // the first child's index in `kids_`
        // The first children's indices, held here as well: read without
        // going through `kids_`.
        static constexpr std::size_t kHeld = 3;
        std::uint32_t held[kHeld] = {};
        Kind kind;
        std::uint8_t count = 0;  // children
        std::uint8_t sub = 0;    // Binary, Unary: the operator; Read: `From`
    };
    struct Frame;
    class Compiler;

    // `run`, the value made in `out` (none before), or false with the
    // errors in `error`: a call made from a flat body runs the callee's
    // this way, without a result to unwrap.
    bool run_into(const call::ClosureRecord& record, const morla_library::foundations::func::Func& func,
                  std::span<const vm::Value> params, vm::Engine& engine, const vm::Context& context,
                  vm::Value& out, vm::DiagnosticList& error) const;

    // The state the walk evaluates a node of `frame` in.
    static vm::Vm& walk(Frame& frame);

    // Each gives whether it made `out` (none before), or false with the
    // errors in the frame.
    bool eval(std::uint32_t at, Frame& frame, vm::Value& out) const;
    // `eval` of each kind (never inlined into it).
    [[gnu::noinline]] bool eval_int(const Op& op, Frame& frame, vm::Value& out) const;
    [[gnu::noinline]] bool eval_const(const Op& op, Frame& frame, vm::Value& out) const;
    [[gnu::noinline]] bool eval_paren(const Op& op, Frame& frame, vm::Value& out) const;
    [[gnu::noinline]] bool eval_block(const Op& op, Frame& frame, vm::Value& out) const;
    [[gnu::noinline]] bool eval_cond(const Op& op, Frame& frame, vm::Value& out) const;
    [[gnu::noinline]] bool eval_unary(const Op& op, Frame& frame, vm::Value& out) const;
    [[gnu::noinline]] bool eval_leaf_binary(const Op& op, Frame& frame, vm::Value& out) const;
    // The step of a call and the call.
    [[gnu::noinline]] bool eval_call(const Op& op, Frame& frame, vm::Value& out) const;
    bool operand(std::uint32_t at, Frame& frame, vm::Value& out) const;
    bool plain_leaf(const Op& op, const Frame& frame, std::size_t levels, vm::Value& out) const noexcept;
    [[gnu::noinline]] bool read(const Op& op, Frame& frame, vm::Value& out) const;
    bool call(const Op& op, Frame& frame, vm::Value& out) const;
    [[gnu::noinline]] bool binary(const Op& op, Frame& frame, vm::Value& out) const;
    // A binary operator on two leaves (literals or variables).
    bool leaf_binary(const Op& op, Frame& frame, vm::Value& out) const;
    bool leaf_int(const Op& op, const Frame& frame, std::int64_t& out) const noexcept;
    // The rest of one whose operands are integers the operator's function
    // takes (a division, say).
    bool ints_by_function(const Op& op, std::int64_t a, std::int64_t b, Frame& frame, vm::Value& out) const;
    template <class F>
    bool step(const vm::SyntaxNode& node, Frame& frame, vm::Value& out, F&& body) const;
    bool leaf_step(const vm::SyntaxNode& node, Frame& frame) const;
    bool fail(Frame& frame, vm::DiagnosticList&& errors) const;
    bool take(Frame& frame, vm::SourceResult<vm::Value>&& result, vm::Value& out) const;
    // The index of the operation's child `i`.
    std::uint32_t kid(const Op& op, std::size_t i) const noexcept {
        return i < Op::kHeld ? op.held[i] : kids_[op.first + i];
    }
    const vm::SyntaxNode& kid_node(const Op& op, std::size_t i) const noexcept {
        return *ops_[kid(op, i)].node;
    }

    std::vector<Op> ops_;
    std::vector<std::uint32_t> kids_;
    std::vector<vm::Value> consts_;
    std::vector<vm::DecodedExprs> calls_;  // each call's arguments, as the walk decodes them
    std::uint32_t root_ = 0;
};

}  // namespace morla_eval::compiled
