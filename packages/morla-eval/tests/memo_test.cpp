// Memoised string evaluation and closure calls: reuse with its warnings,
// misses on changed answers, keys that tell apart what a body can observe,
// the depth limits across cached calls, and the pass-through mode.
#include "platform_memo/memo.hpp"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "eval_test_support.hpp"
#include "morla_eval/vm.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/scope.hpp"

namespace memo_elements {

// Stands in for the counter's update element, which the hint knows by name.
struct CounterUpdateStandIn {
    static constexpr morla_library::foundations::element::ElementInfo kInfo{
        .name = "counter-update",
        .title = "Counter Update",
        .docs = "A test element named as the counter's update element.",
        .source_path = "tests/memo",
        .type_name = "CounterUpdateStandIn"};
    static constexpr std::tuple<> kFields{};
};

}  // namespace memo_elements

MORLA_DECLARE_ELEMENT(memo_elements::CounterUpdateStandIn)
MORLA_DEFINE_ELEMENT(memo_elements::CounterUpdateStandIn)

namespace {

using eval_test::MemoryWorld;
using eval_test::run_code;
using morla_library::diag::Sink;
using morla_library::engine::Route;
using morla_library::foundations::Value;
using morla_library::foundations::scope::Scope;

class Memo : public ::testing::Test {
protected:
    void SetUp() override {
        platform_memo::set_enabled(true);
        platform_memo::evict(0);
    }
    void TearDown() override { platform_memo::set_enabled(true); }
};

// Enough evaluation steps to make a result worth keeping, as a statement.
const std::string kBusy = "for _ in range(100) {}";

// `tick()`: how often it ran, counting this run.
int g_ticks = 0;
morla_library::diag::SourceResult<Value> tick_call(morla_library::engine::Engine&,
                                                   const morla_library::foundations::context::Context&,
                                                   morla_library::foundations::args::Args&) {
    return Value::from_int(++g_ticks);
}
const morla_library::foundations::native::NativeFuncRecord kTick = {.call = &tick_call, .name = "tick"};

Scope with_tick() {
    Scope scope;
    scope.define_native(kTick);
    return scope;
}

TEST_F(Memo, AReusedStringEvaluationReplaysItsWarnings) {
    g_ticks = 0;
    const std::string text = kBusy + "\nlet is = tick()\nis";
    eval_test::Outcome first = run_code(text, with_tick());
    eval_test::Outcome second = run_code(text, with_tick());
    EXPECT_EQ(g_ticks, 1);
    EXPECT_EQ(eval_test::render(second), eval_test::render(first));
    ASSERT_EQ(second.warnings.size(), 1u);
    EXPECT_EQ(second.warnings[0].message.view().substr(0, 4), "`is`");

    // Another scope is another key.
    Scope other = with_tick();
    other.define_value("unused", Value::from_int(1));
    run_code(text, other);
    EXPECT_EQ(g_ticks, 2);
}

TEST_F(Memo, AReusedClosureCallReplaysItsWarnings) {
    g_ticks = 0;
    // Two texts alike up to the call of the closure `x => f(x)`: the second
    // is evaluated afresh, its call of that closure is reused.
    const std::string text = "let f(x) = { " + kBusy + "; let is = tick(); x }\n(1,).map(x => f(x))";
    eval_test::Outcome first = run_code(text, with_tick());
    eval_test::Outcome second = run_code(text + ".len()", with_tick());
    ASSERT_TRUE(second.value) << eval_test::render(second);
    EXPECT_EQ(*first.repr, "(1,)");
    EXPECT_EQ(*second.repr, "1");
    EXPECT_EQ(g_ticks, 1);
    ASSERT_EQ(second.warnings.size(), 1u);
    EXPECT_EQ(eval_test::position(second, second.warnings[0]), "1:42");

    // At the same call site, a call with other arguments runs.
    eval_test::Outcome both =
        run_code("let f(x) = { " + kBusy + "; tick() }\n(1, 1, 2).map(x => f(x))", with_tick());
    EXPECT_EQ(*both.repr, "(2, 2, 3)");
}

TEST_F(Memo, OnlyCallsThatTookEnoughWorkAreKept) {
    // Cheap calls run again; so do calls past a step limit.
    g_ticks = 0;
    eval_test::Outcome cheap = run_code("(1, 1, 1).map(x => tick())", with_tick());
    EXPECT_EQ(*cheap.repr, "(1, 2, 3)");
    eval_test::Outcome busy = run_code("(1, 1, 1).map(x => { " + kBusy + "; tick() })", with_tick());
    EXPECT_EQ(*busy.repr, "(4, 4, 4)");

    // A million cheap calls leave next to nothing in the caches.
    platform_memo::evict(0);
    eval_test::Outcome many = run_code("range(1000000).map(x => x + 1).len()");
    EXPECT_EQ(*many.repr, "1000000");
    EXPECT_LT(platform_memo::total_entries(), 40u);
}

TEST_F(Memo, MemoisedRecursionStaysLinear) {
    // Each level's calls below are reused, though the levels near the
    // bottom are too cheap to keep: a few thousand steps in all, where
    // computing every call would take 10^30.
    const morla_eval::vm::StepLimit limit(50'000);
    eval_test::Outcome o = run_code(
        "let f(n) = if n == 0 { 1 } else { for i in range(10) { let x = f(n - 1) }; 1 }\n"
        "let fib(n) = if n <= 1 { n } else { fib(n - 1) + fib(n - 2) }\n"
        "(f(30), fib(70))");
    ASSERT_TRUE(o.value) << eval_test::render(o);
    EXPECT_EQ(*o.repr, "(1, 190392490709135)");
}

TEST_F(Memo, ARecursionWhoseCallsNeverRepeatKeepsFewEntries) {
    // 3,193 calls, each with other arguments, a thousand of them expensive
    // enough to keep: only a share of them are.
    eval_test::Outcome o = run_code(
        "let fib(n, k) = if n <= 1 { n } else { fib(n - 1, 2 * k) + fib(n - 2, 2 * k + 1) }\nfib(16, 1)");
    ASSERT_TRUE(o.value) << eval_test::render(o);
    EXPECT_EQ(*o.repr, "987");
    EXPECT_LT(platform_memo::total_entries(), 200u);
}

TEST_F(Memo, ALongRecursionWhoseCallsNeverRepeatIsLookedUpForASmallerShare) {
    // 21,891 calls that all differ: once the first share's lookups keep
    // missing, a smaller share of the rest is looked up and kept.
    eval_test::Outcome o = run_code(
        "let fib(n, k) = if n <= 1 { n } else { fib(n - 1, 2 * k) + fib(n - 2, 2 * k + 1) }\nfib(20, 1)");
    ASSERT_TRUE(o.value) << eval_test::render(o);
    EXPECT_EQ(*o.repr, "6765");
    EXPECT_LT(platform_memo::total_entries(), 100u);
}

TEST_F(Memo, KeysThatComeBackAreReusedAgain) {
    // Ten recursions 61 calls deep whose calls all differ: the first run's
    // calls miss; each later run (another text, the same calls) finds the
    // outer calls, which are always looked up.
    g_ticks = 0;
    const std::string text = "let down(n, k) = { " + kBusy +
                             "; let t = tick(); if n == 0 { k } else { down(n - 1, k + 1) } }\n"
                             "range(10).map(i => down(60, 61 * i)).sum()";
    std::vector<int> ran;
    for (int round = 0; round < 3; ++round) {
        const int before = g_ticks;
        eval_test::Outcome o = run_code(text + " + " + std::to_string(round), with_tick());
        ASSERT_TRUE(o.value) << eval_test::render(o);
        EXPECT_EQ(*o.repr, std::to_string(10 * 60 + 61 * 45 + round));
        ran.push_back(g_ticks - before);
    }
    EXPECT_EQ(ran[0], 610);
    EXPECT_EQ(ran[1], 0);
    EXPECT_EQ(ran[2], 0);

    // Calls that are not nested are all looked up and kept, however many
    // differ: a second pass over them runs none.
    const std::string flat = "let f(x) = { " + kBusy + "; let t = tick(); x }\nrange(300).map(f).len()";
    run_code(flat, with_tick());
    const int before = g_ticks;
    eval_test::Outcome again = run_code(flat + " + 1", with_tick());
    ASSERT_TRUE(again.value) << eval_test::render(again);
    EXPECT_EQ(g_ticks, before);
}

TEST_F(Memo, AStepLimitEndsEvaluationAndNothingPastItIsKept) {
    const std::string looping = "for i in range(1000000000000) {}";
    const std::string busy = "let f(x) = { for _ in range(300) {}; x }\n(f(1), f(2))";
    {
        const morla_eval::vm::StepLimit limit(500);
        for (const std::string& code : {looping, busy}) {
            eval_test::Outcome o = run_code(code);
            ASSERT_EQ(o.errors.size(), 1u) << code << "\n" << eval_test::render(o);
            EXPECT_EQ(o.errors[0].message.view(), "maximum number of evaluation steps exceeded") << code;
        }
        // Limits nest: an inner, wider one does not lift the outer.
        const morla_eval::vm::StepLimit wider(1'000'000);
        EXPECT_FALSE(run_code(busy).value);
    }
    // Without the limit, the failures were not reused.
    eval_test::Outcome o = run_code(busy);
    ASSERT_TRUE(o.value) << eval_test::render(o);
    EXPECT_EQ(*o.repr, "(1, 2)");
}

TEST_F(Memo, AStepLimitEndsALoopOfCountersAtTheSameStep) {
    // Counters counted in place stop at the bound as the dispatcher would:
    // a bound short of the loop's steps fails the loop (on line 2, not at
    // the read after it), one that covers the whole run does not.
    // Long loops also stop part way, where they count again and again.
    for (const char* code :
         {"let x = 0\nfor i in range(5) { x += i }\nx", "let x = 0\nfor i in range(5) { x += i; x -= 1 }\nx",
          "let x = 0\nwhile x < 5 { x += 1 }\nx", "let x = 0\nfor i in range(1000) { x += i }\nx",
          "let (x, k) = (0, 7)\nfor i in range(1000, 0, step: -3) { x -= k }\nx"}) {
        platform_memo::evict(0);
        const std::uint64_t before = morla_eval::vm::steps_made();
        ASSERT_TRUE(run_code(code).value) << code;
        const std::uint64_t steps = morla_eval::vm::steps_made() - before;
        std::vector<std::uint64_t> bounds = {steps / 2, steps / 2 + 1, steps / 2 + 2};
        for (std::uint64_t bound = steps - 8; bound + 1 < steps; ++bound) bounds.push_back(bound);
        for (const std::uint64_t bound : bounds) {
            platform_memo::evict(0);
            const morla_eval::vm::StepLimit limit(bound);
            eval_test::Outcome o = run_code(code);
            ASSERT_EQ(o.errors.size(), 1u) << code << " within " << bound;
            EXPECT_EQ(o.errors[0].message.view(), "maximum number of evaluation steps exceeded") << code;
            EXPECT_EQ(eval_test::position(o, o.errors[0]).substr(0, 2), "2:") << code << " within " << bound;
        }
        platform_memo::evict(0);
        const morla_eval::vm::StepLimit limit(steps);
        EXPECT_TRUE(run_code(code).value) << code;
    }
}

TEST_F(Memo, LoopBodiesCountTheirStepsAsTheDispatcherDoes) {
    // What is kept depends on the steps a computation took: a loop body
    // decoded once counts every step a body run through the dispatcher
    // would, on every path (counters, events, a body that fails).
    const struct {
        const char* code;
        std::uint64_t steps;
    } cases[] = {
        {"let x = 0\nfor i in range(100) { x += i }\nx", 306},
        {"let x = 0\nfor i in range(10) { let y = i; x += y; if i == 5 { continue }; x -= 1.5 }\nx", 116},
        {"let x = 0\nwhile x < 50 { x += 1; (x,) }.len()", 407},
        {"let x = 9223372036854775800\nfor i in range(10) { x += i }", 20},
        // A body that is one counter, which counts in place where it can.
        {"let x = 0\nwhile x < 50 { x += 1 }\nx", 307},
        {"let x = 0\nlet h = 0.5\nfor i in range(10) { x += h }\nx", 38},
        {"let x = 100\nfor i in range(10) { x -= i }\nx", 36},
        // Counters in place all the way, and ones that leave that path part
        // way (an overflow, a variable they may not write).
        {"let y = 1\nfor i in range(100) { y += y }", 194},
        {"let k = 2\nfor i in range(50) { i += k }", 155},
        {"let x = 0\nfor i in range(50, 0, step: -2) { x += i }\nx", 84},
        {"let x = 0\nlet f() = { for i in range(30) { x += i } }\nf()", 13},
        {"let f(n) = { for i in range(3) { if n > 0 { f(n - 1) } else { [a]; return 1 } } }\nf(4)", 104},
        // Calls: their bindings, literals, arguments and branches.
        {"let down(n, k) = if n == 0 { k } else { down(n - 1, k + 1) }\nlet s = 0\n"
         "for i in range(20) { s += down(10, i * 11) }\ns",
         2888},
        {"let fib(n, k) = if n <= 1 { n } else { fib(n - 1, 2 * k) + fib(n - 2, 2 * k + 1) }\nfib(12, 1)",
         6972},
        {"let a = 3\n"
         "let g(x) = { let y = x * a; let z = (y, y); if y > 9 { z.len() + y } else if y > 3 { y } }\n"
         "range(30).map(g).sum()",
         550},
        {"let h(x, y: 2) = x + y\nlet k(..r) = r.pos().len()\n"
         "range(20).map(i => h(i, y: i) + h(i) + k(i, 1, 2, 3, 4)).sum()",
         511},
    };
    for (const auto& c : cases) {
        platform_memo::evict(0);
        const std::uint64_t before = morla_eval::vm::steps_made();
        run_code(c.code);
        EXPECT_EQ(morla_eval::vm::steps_made() - before, c.steps) << c.code;
    }
}

TEST_F(Memo, StepCountsDoNotDependOnWhereTheSyntaxTreeLies) {
    // The same program takes the same steps wherever the allocator puts its
    // nodes: what the memo keeps must not change from run to run. Blocks
    // kept alive before each run move the tree it parses.
    const char* const programs[] = {
        "let x = 0\nwhile x < 50 { x += 1; (x,) }.len()",
        "let (a, b, c, d, e) = (1, 2, 3, 4, 5)\nlet s = 0\n"
        "for i in range(40) { let p = a + b; let q = c * d; let r = e - a; s += p + q + r + i; s -= b }\n"
        "(a, b, c, d, e, s)",
        "let f(n, m) = { let t = n; let u = m; let v = t + u; let w = v * t; w - u + n - m }\n"
        "let acc = 0\nfor i in range(30) { acc += f(i, i + 1) }\nacc",
    };
    for (const char* code : programs) {
        std::vector<std::uint64_t> counts;
        for (std::size_t pad = 0; pad < 24; ++pad) {
            std::vector<std::vector<char>> blocks;
            for (std::size_t i = 0; i < pad; ++i) blocks.emplace_back(16 + 40 * i + 24 * pad, 'x');
            platform_memo::evict(0);
            const std::uint64_t before = morla_eval::vm::steps_made();
            eval_test::Outcome o = run_code(code);
            ASSERT_TRUE(o.value) << code << "\n" << eval_test::render(o);
            counts.push_back(morla_eval::vm::steps_made() - before);
        }
        for (std::uint64_t n : counts) EXPECT_EQ(n, counts.front()) << code;
    }
}

// Evaluates `text` (code) against `world`, which may serve `/a.mrl`.
std::string eval_in(const MemoryWorld& world, std::string_view text) {
    static const morla_syntax::path::PathId kId = eval_test::intern("/memo.mrlc");
    Sink sink;
    const Route root;
    morla_syntax::OffsetMapper mapper{kId, {{0, 0}}, text.size()};
    auto result =
        morla_eval::eval_string(world, morla_eval::foundations_library(), sink, nullptr,
                                morla_library::foundations::context::Context(), root, text,
                                morla_eval::SpanNumbered{mapper, morla_syntax::span::span_detached()},
                                morla_eval::EvalMode::Code, Scope());
    if (result.is_err()) return "error: " + std::string(result.error()[0].message.view());
    return eval_test::repr_of(result.value());
}

TEST_F(Memo, AChangedFileIsReadAgainThroughStringsAndClosures) {
    for (std::string_view text : {"import \"/a.mrl\": x\nx", "let f() = { import \"/a.mrl\": x; x }\nf()"}) {
        MemoryWorld world;
        world.add("/a.mrl", "#let x = 1");
        EXPECT_EQ(eval_in(world, text), "1") << text;
        EXPECT_EQ(eval_in(world, text), "1") << text;
        world.add("/a.mrl", "#let x = 2");
        EXPECT_EQ(eval_in(world, text), "2") << text;
    }
}

// Pairs of values that compare equal but that a body can tell apart, made
// at the same call site so that only the values differ (the bodies are busy
// enough to be kept).
TEST_F(Memo, CallsWithValuesAlikeButDistinguishableAreNotShared) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"let f(d) = { B; d.keys() }\n((a: 1, b: 2), (b: 2, a: 1)).map(d => f(d))",
         "((\"a\", \"b\"), (\"b\", \"a\"))"},
        // The same through a closure's captured variable.
        {"((a: 1, b: 2), (b: 2, a: 1)).map(d => (() => { B; d.keys() })())",
         "((\"a\", \"b\"), (\"b\", \"a\"))"},
        {"let f(x) = { B; repr(x) }\n(0.0, -0.0).map(x => f(x))", "(\"0.0\", \"-0.0\")"},
        {"let f(v) = { B; v.len() }\n((1, (a: 1)), (1, (a: 1, b: 2))).map(p => f(p.at(1)))", "(1, 2)"},
    };
    for (auto [code, expected] : cases) {
        code.replace(code.find('B'), 1, kBusy);
        eval_test::Outcome o = run_code(code);
        ASSERT_TRUE(o.value) << code << "\n" << eval_test::render(o);
        EXPECT_EQ(*o.repr, expected) << code;
    }
}

TEST_F(Memo, IdentityHashesOrderEntriesAndKeepEqualValuesTogether) {
    auto identity = [](const Value& v) {
        morla_utils::Hasher h;
        morla_library::foundations::value_identity_hash(v, h);
        return h.finish128();
    };
    auto equality = [](const Value& v) {
        morla_utils::Hasher h;
        morla_library::foundations::value_hash(v, h);
        return h.finish128();
    };
    // Equal values (equal hashes) that the identity hash tells apart.
    for (std::string_view code :
         {"((a: 1, b: 2), (b: 2, a: 1))", "(0.0, -0.0)", "(decimal(\"1.0\"), decimal(\"1.00\"))",
          "(version(1), version(1, 0))", "(((a: 1, b: 2),), ((b: 2, a: 1),))"}) {
        eval_test::Outcome o = run_code(code);
        ASSERT_TRUE(o.value) << code << "\n" << eval_test::render(o);
        const auto& pair = o.value->as_array();
        EXPECT_EQ(equality(pair[0]), equality(pair[1])) << code;
        EXPECT_NE(identity(pair[0]), identity(pair[1])) << code;
    }
    // Named arguments in another order, at the same spans.
    const morla_syntax::Span at = morla_syntax::span::span_detached();
    morla_library::foundations::args::Args ab(at), ba(at);
    ab.push_named("a", at, Value::from_int(1));
    ab.push_named("b", at, Value::from_int(2));
    ba.push_named("b", at, Value::from_int(2));
    ba.push_named("a", at, Value::from_int(1));
    EXPECT_EQ(equality(Value::from_args(ab)), equality(Value::from_args(ba)));
    EXPECT_NE(identity(Value::from_args(ab)), identity(Value::from_args(ba)));
    // Values built apart but alike share their identity; a function's is
    // that of the expression that made it.
    for (std::string_view code :
         {"((a: 1, b: (1, \"x\")), (a: 1, b: (1, \"x\")))", "let h = calc.abs\n(h, h)"}) {
        eval_test::Outcome o = run_code(code);
        ASSERT_TRUE(o.value) << code << "\n" << eval_test::render(o);
        EXPECT_EQ(identity(o.value->as_array()[0]), identity(o.value->as_array()[1])) << code;
    }
}

TEST_F(Memo, ACachedCallMadeDeeperStillMeetsTheCallDepthLimit) {
    // f(70) is cached from the top level; from 21 calls down the same call
    // nests past the limit.
    const std::string code =
        "let f(n) = if n == 0 { 0 } else { f(n - 1) + 1 }\n"
        "let g(n) = if n == 0 { f(70) } else { g(n - 1) }\n";
    eval_test::Outcome shallow = run_code(code + "(f(70), g(5))");
    ASSERT_TRUE(shallow.value) << eval_test::render(shallow);
    EXPECT_EQ(*shallow.repr, "(70, 70)");
    eval_test::Outcome deep = run_code(code + "(f(70), g(20))");
    ASSERT_EQ(deep.errors.size(), 1u) << eval_test::render(deep);
    EXPECT_EQ(deep.errors[0].message.view(), "maximum function call depth exceeded");
}

TEST_F(Memo, PassThroughGivesTheSameOutcomes) {
    const std::vector<std::string> programs = {
        "let fib(n) = if n <= 1 { n } else { fib(n - 1) + fib(n - 2) }\nfib(15)",
        "let f(d) = d.keys()\n((a: 1, b: 2), (b: 2, a: 1)).map(d => f(d))",
        "let f(x) = { let is = x; is }\n(f(1), f(1), f(2))",
        "let f(n) = if n == 0 { 0 } else { f(n - 1) + 1 }\nlet g(n) = if n == 0 { f(70) } else { g(n - 1) }\n"
        "(f(70), g(20))",
        "let f(x) = x + \"a\"\n(f(\"b\"), f(1))",
    };
    for (const std::string& program : programs) {
        platform_memo::set_enabled(true);
        const std::string cold = eval_test::render(run_code(program));
        const std::string warm = eval_test::render(run_code(program));
        platform_memo::set_enabled(false);
        const std::string plain = eval_test::render(run_code(program));
        platform_memo::set_enabled(true);
        EXPECT_EQ(cold, plain) << program;
        EXPECT_EQ(warm, plain) << program;
    }
}

// The outcome with each error's trace: the name (or `_`) and place of
// every call point, innermost first.
std::string render_traced(const eval_test::Outcome& o) {
    std::string out = eval_test::render(o);
    for (const morla_library::diag::Diagnostic& e : o.errors) {
        out += "\ntrace:";
        for (const morla_library::diag::TraceEntry& t : e.trace) {
            morla_library::diag::Diagnostic at = e;
            at.span = morla_library::diag::WideSpan(t.span);
            out += ' ';
            out += t.name.empty() ? std::string("_") : std::string(t.name.view());
            out += '@';
            out += eval_test::position(o, at);
        }
    }
    return out;
}

TEST_F(Memo, ClosureCallsGiveTheSameOutcomesStepsAndTracesOnEveryPath) {
    // Calls of closures whose parameters are plain names with as many
    // positional arguments, and the calls around them that are not: the
    // value or the errors with their traces, the warnings, and the steps,
    // cached (cold and warm) or not.
    const struct {
        const char* code;
        const char* outcome;
        std::uint64_t steps;           // cached, from cold
        std::uint64_t uncached_steps;  // with the cache off
    } cases[] = {
        // Defaults, named arguments, spreads, sinks, too few and too many.
        {"let f(x, y: 2) = x + y\n(f(1), f(1, y: 3))", "(3, 4)", 17, 17},
        {"let f(x, y) = x - y\n(f(1, y: 2), 0)",
         "error 2:7 the argument `y` is positional\nhint: try removing `y:`\ntrace:", 7, 7},
        {"let f(x, y) = x - y\n(f(..(5, 2)), f(5, ..(2,)))", "(3, 3)", 19, 19},
        {"let f(..r) = r.pos().len()\nlet g(x, ..r) = r.pos().len() + x\n(f(1, 2), g(1), g(1, 2))",
         "(2, 1, 2)", 29, 29},
        {"let f(x, y) = x\nf(1)", "error 2:1 missing argument: y\ntrace:", 5, 5},
        {"let f(x, y) = x\nf(1, 2, 3)", "error 2:9 unexpected argument\ntrace:", 7, 7},
        {"let f() = 7\nlet g(x) = x\n(f(), g(f()))", "(7, 7)", 14, 14},
        // Captures, a parameter that shadows one, the closure's own name as a
        // parameter, `is`, a name bound twice, the own name assigned, four
        // parameters.
        {"let a = 10\nlet f(x) = x + a\nlet x = 5\nlet g(x) = x * a\n(f(1), g(2), x)", "(11, 20, 5)", 22, 22},
        {"let f(f) = f + 1\nf(3)", "4", 8, 8},
        {"let f(is) = is + 1\n(f(1), f(2))",
         "(2, 3)\nwarning 1:7 `is` will likely become a keyword in future versions and will not be allowed "
         "as an identifier\nhint: rename this variable to avoid future errors\nhint: try `is_` instead",
         15, 15},
        {"let f(x, x) = x\nf(1, 2)", "error 1:10 duplicate parameter: x\ntrace:", 0, 0},
        {"let f(x) = { f = 5; f + x }\nlet g(x) = { g = y => y * 2; g(x) }\n"
         "let h(a, b, c, d) = if a == 0 { b + c + d } else { h(a - 1, b + 1, c, d) }\n"
         "(f(1), f(2), g(3), g(4), h(70, 0, 2, 3))",
         "(6, 7, 6, 8, 75)", 1115, 1115},
        // A closure in a variable that an argument changes, called from
        // variables, from captures and from other closures.
        {"let f(x) = x + 1\nlet g(x) = x * 2\nlet h = f\nlet r = h({ h = g; 3 })\n"
         "let k(v) = h(v) + f(v)\n(r, h(3), h(h(1)), ((a) => h(a))(4), k(5), h(h))",
         "error 2:12 cannot multiply function with integer\ntrace: g@6:44", 69, 69},
        // Unnamed closures, closures that return themselves or another.
        {"((x, y) => x * y)(3, 4)", "12", 8, 8},
        {"let f(x) = f\nlet g(x) = y => x + y\n(repr(f(1)), g(1)(2), f(1)(2)(3) == f)", "(\"f\", 3, true)",
         32, 32},
        // Recursion, returns, events and errors inside, at the call-depth limit
        // and in an argument.
        {"let down(n, k) = if n == 0 { k } else { down(n - 1, k + 1) }\n(down(60, 0), down(3, 1))", "(60, 4)",
         842, 842},
        {"let f(x) = { return x * 2; 0 }\nlet g(x) = { if x > 1 { return }; x }\n(f(4), g(1), g(2))",
         "(8, 1, none)", 32, 32},
        {"let f(x) = { break }\nf(1)", "error 1:14 cannot break outside of loop\ntrace: f@2:1", 7, 7},
        {"let f(n) = if n == 0 { 1 + \"a\" } else { f(n - 1) }\nlet g(x) = f(x)\ng(3)",
         "error 1:24 cannot add integer and string\ntrace: f@1:41 f@1:41 f@1:41 f@2:12 g@3:1", 48, 48},
        {"let f(n) = f(n + 1)\nf(0)", "error 1:12 maximum function call depth exceeded\ntrace: f@2:1", 406,
         406},
        {"let f(x) = x\nlet g(x) = f(x + \"a\")\ng(1)",
         "error 2:14 cannot add integer and string\ntrace: g@3:1", 12, 12},
        {"let f(x) = x\nf(undefined)", "error 2:3 unknown variable: undefined\ntrace:", 5, 5},
        {"let f(a, b, c, d, e) = a + e\n(f(1, 2, 3, 4, 5), f(1, 2, 3, 4))",
         "error 2:20 missing argument: e\ntrace:", 19, 19},
        // Context, content and functions as arguments.
        {"let f(x) = context x\nlet g(h, v) = h(v)\n(f(1), g(calc.abs, -2), g(f, [a]))",
         "(context(), 2, context())", 27, 27},
        // Calls that turn expensive, nested and not, with keys that come back.
        {"let f(n, k) = if n <= 1 { n } else { f(n - 1, 2 * k) + f(n - 2, 2 * k + 1) }\nlet g(n) = if n <= 1 "
         "{ n } else { g(n - 1) + g(n - 2) }\n(f(14, 1), g(18), f(14, 1))",
         "(377, 2584, 377)", 30416, 128534},
    };
    for (const auto& c : cases) {
        std::vector<std::string> outcomes;
        std::vector<std::uint64_t> steps;
        for (const bool cached : {true, true, false}) {
            platform_memo::set_enabled(cached);
            if (outcomes.empty()) platform_memo::evict(0);
            const std::uint64_t before = morla_eval::vm::steps_made();
            outcomes.push_back(render_traced(run_code(c.code)));
            steps.push_back(morla_eval::vm::steps_made() - before);
        }
        platform_memo::set_enabled(true);
        EXPECT_EQ(outcomes[0], c.outcome) << c.code;
        EXPECT_EQ(outcomes[1], c.outcome) << c.code;
        EXPECT_EQ(outcomes[2], c.outcome) << c.code;
        EXPECT_EQ(steps[0], c.steps) << c.code;
        EXPECT_EQ(steps[2], c.uncached_steps) << c.code;
    }
}

TEST_F(Memo, ACheapClosureThatTurnsExpensiveIsLookedUpAgain) {
    // Cheap calls first, run without the cache; at one call site, the first
    // expensive call runs so too and makes the next looked up, which the
    // ones after it find.
    g_ticks = 0;
    eval_test::Outcome o =
        run_code("let f(n) = if n < 0 { " + kBusy +
                     "; tick() } else { n }\nlet s = 0\nfor i in range(100) { s += f(i) }\n"
                     "let t = ()\nfor i in range(4) { t.push(f(-1)) }\n(s, t)",
                 with_tick());
    EXPECT_EQ(render_traced(o), "(4950, (1, 2, 2, 2))");
    // Along a recursion whose nested calls are looked up for a share only,
    // the calls below the first are found again from another call site.
    g_ticks = 0;
    o = run_code("let d(n, k) = if n == 0 { tick() } else { " + kBusy +
                     "; d(n - 1, k + 1) }\n"
                     "range(4).map(i => d(70, 0)) + range(3).map(i => d(70, i))",
                 with_tick());
    EXPECT_EQ(render_traced(o), "(1, 1, 1, 1, 1, 2, 3)");
}

TEST_F(Memo, TheReturnWarningHintsAtDiscardedUpdates) {
    Scope scope;
    scope.define_value("upd", Value::from_content(morla_library::foundations::content::content_new(
                                  memo_elements::CounterUpdateStandIn{})));
    const std::string second_hint =
        "state/counter updates are content that must end up in the document to have "
        "an effect";
    // Directly, nested in other content, and not at all.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"let f() = { upd; return 1 }\nf()", 2},
        {"let f() = { strong[a #upd]; return 1 }\nf()", 2},
        {"let f() = { [a]; return 1 }\nf()", 1}};
    for (const auto& [code, hints] : cases) {
        eval_test::Outcome o = run_code(code, scope);
        ASSERT_EQ(o.warnings.size(), 1u) << code << "\n" << eval_test::render(o);
        const auto& w = o.warnings[0];
        EXPECT_EQ(w.message.view(), "this return unconditionally discards the content before it") << code;
        ASSERT_EQ(w.hints.size(), hints) << code;
        if (hints == 2) {
            EXPECT_EQ(w.hints[1].text.view(), second_hint) << code;
        }
    }
}

}  // namespace
