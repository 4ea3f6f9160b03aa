// The entry points and what the snippets cannot show: module names and
// scopes, memoised reuse, string evaluation, the route of nested string
// evaluation, call traces, traced values, deprecations, captures and
// broken invariants, failed allocations.
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "eval_test_support.hpp"
#include "morla_eval/call.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/ops/ops.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_syntax/node.hpp"
#include "platform_memo/memo.hpp"

namespace {

using eval_test::MemoryWorld;
using eval_test::run_code;
using eval_test::run_file;
using morla_eval::Library;
using morla_library::diag::Sink;
using morla_library::engine::Route;
using morla_library::foundations::Value;
using morla_library::foundations::ValueKind;
using morla_library::foundations::scope::Binding;
using morla_library::foundations::scope::Scope;
using morla_syntax::SyntaxNode;

const Library& lib() { return morla_eval::foundations_library(); }

std::string first_error(const eval_test::Outcome& o) {
    return o.errors.empty() ? std::string("(no error)") : std::string(o.errors[0].message.view());
}

TEST(EvalFile, ModuleIsNamedAfterTheFileStem) {
    const std::vector<std::pair<std::string, std::string>> cases = {{"/chapter.mrl", "chapter"},
                                                                    {"/dir/archive.tar.mrl", "archive.tar"},
                                                                    {"/.hidden", ".hidden"},
                                                                    {"/notes", "notes"}};
    for (const auto& [path, name] : cases) {
        eval_test::Outcome o = run_file("text", path);
        ASSERT_TRUE(o.value) << path;
        EXPECT_EQ(o.value->as_module().name()->view(), name) << path;
    }
}

TEST(EvalFile, TopLevelDefinitionsFormTheScope) {
    eval_test::Outcome o = run_file("#let x = 1\n#let f(a) = a\n#{ let hidden = 2 }\n#for i in (1,) {}");
    ASSERT_TRUE(o.value) << eval_test::render(o);
    const Scope& scope = o.value->as_module().scope();
    ASSERT_EQ(scope.size(), 2u);
    EXPECT_EQ(scope.entries()[0].name.view(), "x");
    EXPECT_EQ(scope.entries()[1].name.view(), "f");
    EXPECT_EQ(scope.get("x")->value.as_int(), 1);
    EXPECT_TRUE(scope.get("f")->value.is(ValueKind::Func));
}

TEST(EvalFile, ReusesTheCachedModuleAndItsWarnings) {
    platform_memo::set_enabled(true);
    MemoryWorld world;
    morla_syntax::Source source = world.add("/memo.mrl", "#let is = 1\n#is");
    const Route root;
    Sink first, second;
    auto a = morla_eval::eval(world, lib(), morla_eval::Traced(), first, root, source);
    auto b = morla_eval::eval(world, lib(), morla_eval::Traced(), second, root, source);
    ASSERT_TRUE(a.is_ok() && b.is_ok());
    EXPECT_TRUE(a.value().ptr_eq(b.value()));
    ASSERT_EQ(first.warnings().size(), 1u);
    ASSERT_EQ(second.warnings().size(), 1u);
    EXPECT_EQ(first.warnings()[0].message, second.warnings()[0].message);

    // Another text under the same file is evaluated afresh.
    morla_syntax::Source changed = world.add("/memo.mrl", "#let is = 2\n#is");
    Sink third;
    auto c = morla_eval::eval(world, lib(), morla_eval::Traced(), third, root, changed);
    ASSERT_TRUE(c.is_ok());
    EXPECT_FALSE(c.value().ptr_eq(a.value()));
}

TEST(EvalFile, AFileOnTheRouteIsAnErrorOfThisCompile) {
    MemoryWorld world;
    morla_syntax::Source source = world.add("/cycle.mrl", "text");
    const Route root;
    const Route on_route(morla_library::engine::TrackedRoute(root), morla_syntax::source::source_id(source),
                         1);
    Sink sink;
    auto result = morla_eval::eval(world, lib(), morla_eval::Traced(), sink, on_route, source);
    ASSERT_TRUE(result.is_err());
    ASSERT_EQ(result.error().size(), 1u);
    EXPECT_EQ(result.error()[0].message.view(), "internal error: Tried to cyclicly evaluate /cycle.mrl");
}

// The span of the first node of `kind` whose text is `text`.
std::optional<morla_syntax::Span> find_span(const SyntaxNode& node, morla_syntax::SyntaxKind kind,
                                            std::string_view text) {
    using namespace morla_syntax::node;
    if (node_kind(node) == kind && node_text(node).view() == text) return node_span(node);
    for (const SyntaxNode& child : node_children(node)) {
        if (auto s = find_span(child, kind, text)) return s;
    }
    return std::nullopt;
}

TEST(EvalFile, TracesTheValuesAtTheTracedSpan) {
    platform_memo::set_enabled(false);
    MemoryWorld world;
    morla_syntax::Source source = world.add("/traced.mrl", "#let x = 1\n#for i in range(3) { x += i }\n#x");
    const SyntaxNode& root = morla_syntax::source::source_root(source);
    std::optional<morla_syntax::Span> span = find_span(root, morla_syntax::SyntaxKind::Ident, "i");
    ASSERT_TRUE(span);
    // The first `i` is the loop's pattern: defined three times.
    const Route route;
    Sink sink;
    auto result = morla_eval::eval(world, lib(), morla_eval::Traced(*span), sink, route, source);
    platform_memo::set_enabled(true);
    ASSERT_TRUE(result.is_ok());
    ASSERT_EQ(sink.traced_value_count(), 3u);
    EXPECT_EQ(sink.traced_value(2).value.as_int(), 2);
}

TEST(EvalFile, SyntaxErrorsComeAllAndInOrder) {
    eval_test::Outcome o = run_file("#(1 +) and #let\n#f(");
    ASSERT_EQ(o.errors.size(), 3u) << eval_test::render(o);
    EXPECT_EQ(eval_test::position(o, o.errors[0]), "1:6");
    EXPECT_EQ(eval_test::position(o, o.errors[1]), "1:16");
    EXPECT_EQ(eval_test::position(o, o.errors[2]), "2:3");
}

TEST(EvalString, BindingsStayInsideTheText) {
    Scope given;
    given.define_value("base", Value::from_int(10));
    eval_test::Outcome o = run_code("let x = 5\nbase = 1\nx + base", given);
    ASSERT_TRUE(o.value) << eval_test::render(o);
    EXPECT_EQ(o.value->as_int(), 6);
    EXPECT_FALSE(given.contains("x"));
    EXPECT_EQ(given.get("base")->value.as_int(), 10);
}

TEST(EvalString, EveryDiagnosticPointsAtASingleSpan) {
    const morla_syntax::Span at(0x0005000000000042ull);
    MemoryWorld world;
    Sink sink;
    const Route root;
    for (std::string_view text : {"1 + ", "1 + \"a\"", "break"}) {
        auto result = morla_eval::eval_string(
            world, lib(), sink, nullptr, morla_library::foundations::context::Context(), root, text,
            morla_eval::SpanSingle{at}, morla_eval::EvalMode::Code, Scope());
        ASSERT_TRUE(result.is_err()) << text;
        for (const auto& d : result.error()) EXPECT_EQ(d.span.span, at) << text;
    }
}

TEST(EvalString, MarkupModeGivesContent) {
    MemoryWorld world;
    Sink sink;
    const Route root;
    auto result = morla_eval::eval_string(world, lib(), sink, nullptr,
                                          morla_library::foundations::context::Context(), root, "a #(1 + 2)",
                                          morla_eval::SpanSingle{}, morla_eval::EvalMode::Markup, Scope());
    ASSERT_TRUE(result.is_ok());
    EXPECT_EQ(eval_test::repr_of(result.value()), "sequence([a], [ ], [3])");
}

// A markup sequence is held to the end of the compile: a long one keeps no
// room beyond its items, however it grew.
TEST(EvalString, ALongMarkupSequenceHoldsLittleRoomBeyondItsItems) {
    for (const std::size_t words : {40, 65, 100, 1000, 5000}) {
        std::string text;
        for (std::size_t i = 0; i < words; ++i) text += "word *strong* ";
        MemoryWorld world;
        Sink sink;
        const Route root;
        auto result = morla_eval::eval_string(
            world, lib(), sink, nullptr, morla_library::foundations::context::Context(), root, text,
            morla_eval::SpanSingle{}, morla_eval::EvalMode::Markup, Scope());
        ASSERT_TRUE(result.is_ok()) << words;
        const auto& children =
            result.value().as_content().as<morla_library::foundations::content::SequenceElem>().children;
        EXPECT_EQ(children.size(), 4 * words) << words;
        EXPECT_LE(children.capacity() - children.size(), std::max<std::size_t>(64, children.size() / 8))
            << words;
    }
}

TEST(EvalString, TooShortAMapperFails) {
    MemoryWorld world;
    Sink sink;
    const Route root;
    const morla_syntax::Span at(0x0006000000000010ull);
    morla_syntax::OffsetMapper mapper{eval_test::intern("/short.mrlc"), {{0, 0}}, 2};
    auto result = morla_eval::eval_string(
        world, lib(), sink, nullptr, morla_library::foundations::context::Context(), root, "1 + 2",
        morla_eval::SpanNumbered{mapper, at}, morla_eval::EvalMode::Code, Scope());
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error()[0].message.view(), "text length (5) is greater than mapper length (2)");
    EXPECT_EQ(result.error()[0].span.span, at);
}

// A native `ev(text, scope: (..))` that evaluates code from within a call,
// as the library's `eval` function does.
morla_library::diag::SourceResult<Value> ev_call(morla_library::engine::Engine& engine,
                                                 const morla_library::foundations::context::Context& context,
                                                 morla_library::foundations::args::Args& args) {
    MORLA_TRY_ASSIGN(morla_library::foundations::Str text,
                     morla_library::foundations::args::cast_required_arg_string(args, "source"));
    MORLA_TRY_ASSIGN(std::optional<Value> bindings,
                     morla_library::foundations::args::cast_named_arg_value(args, "scope"));
    Scope scope;
    if (bindings && bindings->is(ValueKind::Dict)) {
        for (const auto& [k, v] : bindings->as_dict()) scope.define_value(k.view(), v);
    }
    return morla_eval::eval_string_in(engine, lib(), context, text.view(), morla_eval::SpanSingle{args.span},
                                      morla_eval::EvalMode::Code, scope);
}

const morla_library::foundations::native::NativeFuncRecord kEv = {.call = &ev_call, .name = "ev"};

TEST(EvalString, ANestedTextCountsTowardsTheCallDepth) {
    Scope scope;
    scope.define_native(kEv);
    eval_test::Outcome o = run_code("let f() = ev(\"f()\", scope: (f: f))\nf()", scope);
    EXPECT_EQ(first_error(o), "maximum function call depth exceeded");
}

// Stand-ins for a native function whose allocation fails, and for one that
// meets a value past the value layer's limits.
morla_library::diag::SourceResult<Value> starve_call(morla_library::engine::Engine&,
                                                     const morla_library::foundations::context::Context&,
                                                     morla_library::foundations::args::Args&) {
    throw std::bad_alloc();
}
morla_library::diag::SourceResult<Value> limit_call(morla_library::engine::Engine&,
                                                    const morla_library::foundations::context::Context&,
                                                    morla_library::foundations::args::Args&) {
    throw morla_library::foundations::ValueLimitError("a value is nested too deeply to be processed");
}
const morla_library::foundations::native::NativeFuncRecord kStarve = {.call = &starve_call, .name = "starve"};
const morla_library::foundations::native::NativeFuncRecord kLimit = {.call = &limit_call, .name = "limit"};

TEST(Failures, AllocationFailuresAndValueLimitsAreErrorsWhereTheyHappen) {
    Scope scope;
    scope.define_native(kStarve);
    scope.define_native(kLimit);
    EXPECT_EQ(eval_test::render(run_code("let x = 1\n(x, starve())", scope)), "error 2:5 out of memory");
    EXPECT_EQ(eval_test::render(run_code("let f() = limit()\n(1, f())", scope)),
              "error 1:11 a value is nested too deeply to be processed");
}

TEST(Calls, CallsAroundTheErrorAddNoTracePoint) {
    // The failing expression is the recursive call itself: the recursive
    // calls lie around it and add nothing; the call in g and the call of g
    // add one each.
    eval_test::Outcome o = run_code("let f() = f()\nlet g() = f()\ng()");
    ASSERT_EQ(o.errors.size(), 1u) << eval_test::render(o);
    EXPECT_EQ(o.errors[0].message.view(), "maximum function call depth exceeded");
    const auto& trace = o.errors[0].trace;
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].name.view(), "f");
    EXPECT_EQ(trace[1].name.view(), "g");
    EXPECT_EQ(trace[1].kind, morla_library::diag::TraceKind::FunctionCall);
}

TEST(Calls, EveryCallOutsideTheErrorAddsATracePoint) {
    eval_test::Outcome o = run_code("let f(n) = if n == 0 { 1 + \"a\" } else { f(n - 1) }\nf(2)");
    ASSERT_EQ(o.errors.size(), 1u) << eval_test::render(o);
    ASSERT_EQ(o.errors[0].trace.size(), 3u);
    EXPECT_EQ(eval_test::position(o, o.errors[0]), "1:24");
}

TEST(Calls, AFunctionReadThroughTheFrameIsCalledAndTracedAsAnyOther) {
    // The later calls of `apply` read `f` through its frame plan: the failing
    // call still names `bad`, then `apply` and `map`, at their calls.
    eval_test::Outcome o = run_code(
        "let apply(f, x) = f(x)\nlet bad(x) = x + \"a\"\n"
        "range(6).map(i => if i < 5 { apply(calc.abs, -i) } else { apply(bad, i) })");
    ASSERT_EQ(o.errors.size(), 1u) << eval_test::render(o);
    EXPECT_EQ(eval_test::position(o, o.errors[0]), "2:14");
    const auto& trace = o.errors[0].trace;
    ASSERT_EQ(trace.size(), 3u);
    const char* const names[] = {"bad", "apply", "map"};
    const char* const places[] = {"1:19", "3:59", "3:1"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(trace[i].name.view(), names[i]);
        morla_library::diag::Diagnostic d = o.errors[0];
        d.span = morla_library::diag::WideSpan(trace[i].span);
        EXPECT_EQ(eval_test::position(o, d), places[i]) << names[i];
    }
}

TEST(Calls, AnUnnamedClosureAddsAnUnnamedTracePoint) {
    eval_test::Outcome o = run_code("let h = (x) => x + \"a\"\nh(1)");
    ASSERT_EQ(o.errors.size(), 1u);
    // `h` names the binding, not the closure.
    ASSERT_EQ(o.errors[0].trace.size(), 1u);
    EXPECT_EQ(o.errors[0].trace[0].kind, morla_library::diag::TraceKind::FunctionCallUnnamed);
}

TEST(Calls, EndlessRecursionStopsAtTheLimit) {
    eval_test::Outcome o = run_code("let f(n) = f(n + 1)\nf(0)");
    EXPECT_EQ(first_error(o), "maximum function call depth exceeded");
    // A call proceeds while at most 80 calls are in progress: 81 nest. The
    // text of a string counts no level of its own.
    o = run_code("let depth(n) = if n == 81 { n } else { depth(n + 1) }\ndepth(1)");
    ASSERT_TRUE(o.value) << eval_test::render(o);
    o = run_code("let depth(n) = if n == 82 { n } else { depth(n + 1) }\ndepth(1)");
    EXPECT_EQ(first_error(o), "maximum function call depth exceeded");
}

TEST(Deprecations, WarnOncePerPlace) {
    static const morla_library::foundations::scope::Deprecation kOld{"`old` is deprecated", "0.9"};
    Scope scope;
    Binding b(Value::from_int(1), morla_syntax::span::span_detached());
    b.deprecation = &kOld;
    scope.bind("old", b);
    eval_test::Outcome o = run_code("for i in range(3) { let x = old }\nold", scope);
    ASSERT_TRUE(o.value) << eval_test::render(o);
    ASSERT_EQ(o.warnings.size(), 2u);
    EXPECT_EQ(o.warnings[0].message.view(), "`old` is deprecated");
    ASSERT_EQ(o.warnings[0].hints.size(), 1u);
    EXPECT_EQ(o.warnings[0].hints[0].text.view(), "it will be removed in Morla 0.9");
}

TEST(Captures, InOrderOfFirstUseAndReadOnly) {
    eval_test::Outcome o = run_code(
        "let a = 1\nlet b = 2\nlet c = 3\n"
        "(x, y: a) => { let a = x; for k in (c,) { k }; b + c + a + calc.pi + ((z) => z + b)(y) }");
    ASSERT_TRUE(o.value) << eval_test::render(o);
    const auto& closure = static_cast<const morla_eval::call::ClosureRecord&>(o.value->as_func().closure());
    std::vector<std::string> names;
    for (const auto& e : closure.captured().entries()) {
        names.emplace_back(e.name.view());
        EXPECT_EQ(e.binding.kind, morla_library::foundations::scope::BindingKind::CapturedByClosure);
    }
    // The default's `a` first: defaults are visited too.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "b", "calc"}));
    EXPECT_EQ(closure.defaults().size(), 1u);
    EXPECT_EQ(closure.positional_params(), 1u);
}

// What the closures among a value's items (arrays nested) captured: names,
// kinds, values and spans, through the records' hashes.
void describe_captures(const Value& v, std::string& out) {
    if (v.kind() == ValueKind::Array) {
        for (const Value& item : v.as_array()) describe_captures(item, out);
        return;
    }
    if (v.kind() != ValueKind::Func ||
        v.as_func().kind() != morla_library::foundations::func::FuncKind::Closure)
        return;
    const auto& record = static_cast<const morla_eval::call::ClosureRecord&>(v.as_func().closure());
    out += "[";
    for (const auto& e : record.captured().entries()) {
        out += std::string(e.name.view()) + "/" + std::to_string(static_cast<int>(e.binding.kind)) + " ";
    }
    const morla_utils::Hash128 h = record.hash();
    out += std::to_string(h.lo) + ":" + std::to_string(h.hi) + "]";
}

// A shortcut's runs over a table of cases: switched off, on, on again, on
// a thread of its own, each with the memo off, then on through the memo.
struct SwitchedRuns {
    std::vector<std::string> off, on, again, threaded, cached;
};
SwitchedRuns run_switched(const std::function<std::vector<std::string>()>& run_all, void (*set)(bool)) {
    SwitchedRuns r;
    platform_memo::set_enabled(false);
    set(false);
    r.off = run_all();
    set(true);
    r.on = run_all();
    r.again = run_all();
    std::thread([&] { r.threaded = run_all(); }).join();
    platform_memo::set_enabled(true);
    r.cached = run_all();
    return r;
}

TEST(Captures, ListedOnceAsWalkedEveryTime) {
    // Closures made again and again at one place, against scopes that
    // differ: shadowing, names bound later or in inner blocks, math,
    // defaults, patterns, nested closures and loops.
    const std::vector<std::string> cases = {
        "let a = 1\nrange(3).map(i => { let b = i; (x) => x + a + b + i })",
        "let a = 1\nlet b = 2\nrange(3).map(i => (x, y: a) => { let a = x; for k in (b,) { k }; a + b + i + "
        "calc.pi + ((z) => z + b)(y) })",
        "let v = 5\nrange(2).map(i => (x) => $v + x + i + pi$)",
        "range(3).map(i => { let f = (x) => x + later; let later = i; (f, (y) => later) })",
        "let out = ()\nfor i in range(3) { if i == 1 { let w = i; out.push((x) => w) } "
        "else { out.push((x) => w) } }\nout",
        "range(2).map(i => (x, y: i * 2, z: (w) => w + i) => (x, y, z))",
        "range(2).map(i => ((a, b), ..rest) => { for (k, v) in (a: i) { v }; (a, b, k, v, rest, i) })",
        "let f(n) = if n == 0 { (x) => x } else { let g = (x) => f(n - 1) + n; (g, f(n - 1)) }\nf(3)",
        "let g = 1\nrange(2).map(i => { import calc: pi; let g = g + i; (x) => (pi, g, sys, x) })",
        "let s = \"t\"\nrange(2).map(i => ((x) => x, (s) => s, (..s) => s, (i) => i + s.len()))",
    };
    const auto run_all = [&] {
        std::vector<std::string> out;
        for (const std::string& code : cases) {
            eval_test::Outcome o = run_code(code);
            std::string d = o.repr.value_or("(none)") + " ";
            if (o.value) describe_captures(*o.value, d);
            out.push_back(d);
        }
        return out;
    };
    // Again with the lists kept from the first run, and on a thread of its own.
    const SwitchedRuns r = run_switched(run_all, &morla_eval::call::CapturesVisitor::keep_lists);
    const std::vector<std::string>& walked = r.off;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_NE(walked[i].find('['), std::string::npos) << cases[i] << "\n" << walked[i];
        EXPECT_EQ(r.on[i], walked[i]) << cases[i];
        EXPECT_EQ(r.again[i], walked[i]) << cases[i];
        EXPECT_EQ(r.threaded[i], walked[i]) << cases[i];
        EXPECT_EQ(r.cached[i], walked[i]) << cases[i];
    }
}

TEST(Captures, ListedOnceForTreesEvaluatedAgain) {
    // One project evaluated again and again over the same trees, as a
    // program that compiles a file again does: the lists found in one
    // evaluation serve the next ones, against scopes made anew, on any
    // thread. More closures than the lists have room for, more syntax in all
    // than they keep alive, a body too large to be kept (listed on its
    // thread while its Vm lasts), more names bound inside than are scanned,
    // and a module's closures.
    MemoryWorld world;
    world.add("/lib.mrl",
              "#let base = 10\n#let make(k) = (x) => x + k + base\n"
              "#let shadowed(base) = (x) => (x, base)\n#let ctx = context base\n");
    std::string main =
        "#import \"/lib.mrl\": make, shadowed, ctx\n#let a = 1\n#let b = 2\n"
        "#let nested = (x) => (y) => (z) => x + y + z + a + make(z)(1)\n"
        "#let shadow = (a) => { let b = a; (c) => a + b + c }\n"
        "#let defaults = (x, y: a + b, z: (w) => w + a) => (x, y, z)\n"
        "#let destructured = ((p, q), (r: s, ..rest)) => (p, q, s, rest, a)\n"
        "#let looped = range(3).map(i => { let w = i * a; (x) => (w, i, x, b, shadowed(w)) })\n"
        "#let in-math = (x) => $a + x + b + pi$\n"
        "#let context-body = context (a, b, ctx)\n"
        "#let later-use = (x) => (x, later)\n#let later = 3\n"
        "#let again = (x) => (a, a, $a$, a, b, a + b)\n";
    main += "#let bound-many = (x) => {";
    for (int i = 0; i < 40; ++i) main += " let n" + std::to_string(i) + " = " + std::to_string(i) + ";";
    main += " n0 + n39 + a + b }\n#let big = range(2).map(i => (x) => (";
    for (int i = 0; i < 12000; ++i) main += "a + i, ";
    main += "b))\n";
    for (int i = 0; i < 1200; ++i)
        main += "#let f" + std::to_string(i) + " = (x) => x + " + (i % 2 ? "a" : "b") + "\n";
    // More nodes in all than the lists keep alive at once.
    std::string reads;
    for (int i = 0; i < 1400; ++i) reads += i % 2 ? "a, " : "b, ";
    for (int i = 0; i < 70; ++i) main += "#let g" + std::to_string(i) + " = (x) => (x, " + reads + ")\n";
    morla_syntax::Source source = world.add("/main.mrl", main);
    const auto run_all = [&] {
        std::vector<std::string> out;
        eval_test::Outcome o = eval_test::eval_source(world, source, main);
        if (!o.value) return std::vector<std::string>{eval_test::render(o)};
        for (const auto& e : o.value->as_module().scope().entries()) {
            std::string d = std::string(e.name.view()) + " ";
            describe_captures(e.binding.value, d);
            out.push_back(d);
        }
        return out;
    };
    const SwitchedRuns r = run_switched(run_all, &morla_eval::call::CapturesVisitor::keep_lists);
    ASSERT_GT(r.off.size(), 1200u) << r.off.front();
    std::size_t closures = 0;
    for (const std::string& d : r.off) closures += d.find('[') != std::string::npos;
    EXPECT_GT(closures, 1200u);
    EXPECT_EQ(r.on, r.off);
    EXPECT_EQ(r.again, r.off);
    EXPECT_EQ(r.threaded, r.off);
    EXPECT_EQ(r.cached, r.off);

    // Threads that make the same closures at once share the lists.
    platform_memo::set_enabled(false);
    std::vector<std::vector<std::string>> together(4);
    {
        std::vector<std::thread> threads;
        for (std::vector<std::string>& t : together) threads.emplace_back([&t, &run_all] { t = run_all(); });
        for (std::thread& t : threads) t.join();
    }
    platform_memo::set_enabled(true);
    for (const std::vector<std::string>& t : together) EXPECT_EQ(t, r.off);
}

TEST(Calls, PlansSharedAtOnePlaceAsMadeForEachClosure) {
    // Closures made again and again at one place, each called often enough
    // to use a plan: loop variables captured, names that shadow the
    // library, recursion, defaults, named and spread arguments, patterns,
    // strings with escapes, `+` of every kind and errors with their places.
    const std::vector<std::string> cases = {
        "range(6).map(k => range(7).map(r => range(5).map(i => \"v\\u{1F600}-\\\"\" + str(k * 7 + r) + "
        "\"-é\" + str(i))))",
        "let str = (x) => \"s\" + repr(x)\nrange(4).map(k => range(6).map(i => str(i) + str(k)))",
        "range(4).map(k => { let f(n) = if n < 2 { n } else { f(n - 1) + f(n - 2) + k }; range(6).map(f) })",
        "range(4).map(k => { let g(x, y: k, ..rest) = (x, y, rest); range(6).map(i => (g(i), g(i, y: 1), "
        "g(i, 2, 3), g(..(i, 4)), g(i, ..(y: 9)))) })",
        "range(4).map(k => range(6).map(((a, b)) => a + b + k).len() + range(6).map(i => ((i, k), "
        "[x])).len())",
        "range(4).map(k => range(6).map(i => (none + (i,), (k,) + (i,), [a] + [#i], (x: k) + (y: i), "
        "\"t\" + none, none + none)))",
        "range(4).map(k => range(6).map(i => if i == 4 + k { i + \"s\" } else { i }))",
        "range(4).map(k => range(6).map(i => if i == 5 { (x) => x + i + k } else { i }).last()(1))",
        "range(3).map(k => range(6).map(i => { let k = k + i; for j in range(2) { k += j }; k }))",
        "range(3).map(k => range(6).map(i => { import calc: pi; pi + i + k }))",
        "let s = \"t\"\nrange(3).map(k => range(6).map(i => ((x) => x, (s) => s, (..s) => s, (i) => i + "
        "s.len()).map(f => f(i))))",
        "range(3).map(k => range(6).map(i => eval(\"a + b\", scope: (a: i, b: k))))",
        "range(3).map(k => range(6).map(i => range(2).map(j => i * j + k).sum() + undefined-name))",
        "let f(n) = if n == 0 { 0 } else { range(5).map(i => i + n).sum() + f(n - 1) }\nf(200)",
        // One place, one maker, other names captured: as many, but not the same.
        "let mk(m) = { import m: *; (x) => if x > 3 { pi } else if x < -1 { inputs } else { x } }\n"
        "(mk(calc), mk(sys)).map(f => range(6).map(f))",
    };
    const auto run_all = [&] {
        std::vector<std::string> out;
        for (const std::string& code : cases) out.push_back(eval_test::render(run_code(code)));
        return out;
    };
    const SwitchedRuns r = run_switched(run_all, &morla_eval::call::ClosureRecord::share_plans);
    const std::vector<std::string> hit = run_all();
    const std::vector<std::string>& apart = r.off;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(r.on[i], apart[i]) << cases[i];
        EXPECT_EQ(r.again[i], apart[i]) << cases[i];
        EXPECT_EQ(r.threaded[i], apart[i]) << cases[i];
        EXPECT_EQ(r.cached[i], apart[i]) << cases[i];
        EXPECT_EQ(hit[i], apart[i]) << cases[i];
    }
    // The cases show what they are meant to: values and errors.
    EXPECT_NE(apart[0].find("v😀-\\\"41-é4"), std::string::npos) << apart[0];
    EXPECT_NE(apart[1].find("s0s0"), std::string::npos) << apart[1];
    EXPECT_NE(apart[6].find("cannot add integer and string"), std::string::npos) << apart[6];
    EXPECT_NE(apart[12].find("unknown variable: undefined-name"), std::string::npos) << apart[12];
    EXPECT_NE(apart[14].find("unknown variable: pi"), std::string::npos) << apart[14];
}

TEST(Calls, ValuesBoundInOrderAsTheListBindsThem) {
    // Closures the library calls with values (map, fold, filter, sorted,
    // find, …): plain names of every count, names the call cannot bind in
    // order (defaults, sinks, patterns, `is`, the closure's own name),
    // counts that do not match, returns, errors in the body and at the call,
    // recursion to the call-depth limit, cheap calls and calls worth keeping.
    const std::vector<std::string> cases = {
        "range(300).map(x => x * 2).sum()",
        "range(6).map(k => range(40).map(r => range(8).map(i => \"v-\" + str(k * 40 + r) + \"-\" + str(i))))",
        "range(60).fold(0, (a, b) => a + b * b)",
        "range(50).map(x => range(80).fold(0, (a, b) => a + b + x))",
        "range(20).filter(x => calc.odd(x)).map(x => (x,)).find(p => p.first() > 7)",
        "(3, 1, 2, -5).sorted(key: x => -x)",
        "(1, 2).map((x, y: 2) => x + y)",
        "(1, 2).map((..xs) => xs)",
        "((1, 2), (3, 4)).map(((a, b)) => a + b)",
        "(1, 2).map(is => is + 1)",
        "let f(f) = f\n(1, 2).map(f)",
        "let g(x) = if x > 0 { g(x - 1) + 1 } else { 0 }\n(3, 5).map(g)",
        "(1, 2).map(() => 1)",
        "(1, 2).map((a, b) => a)",
        "range(40).fold(0, a => a)",
        "(1, 2, 3).map(x => { if x == 2 { return 0 }; x })",
        "(1, \"a\").map(x => x + 1)",
        "range(5).map(x => { break })",
        "let f(n) = (n,).map(m => f(m + 1))\nf(0)",
        "let h(n) = if n == 0 { 0 } else { (n,).map(m => h(m - 1)).first() + 1 }\nh(60)",
        "(1, 2).map(((a, b) => a + b).with(10))",
        "let k = 3\nrange(200).map(x => x + k).map(str).join()",
        // Natives given values, whose lists are used again: one kept in
        // what it returns, one with the values of a partial call first.
        "let a = range(12).map(arguments)\n(a.map(x => x.pos()), range(12).map(str), a.last())",
        "range(6).map(calc.max.with(3)) + range(4).map(x => calc.max(..(x, 2)))",
    };
    const auto run_all = [&] {
        std::vector<std::string> out;
        for (const std::string& code : cases) out.push_back(eval_test::render(run_code(code)));
        return out;
    };
    const SwitchedRuns r = run_switched(run_all, &morla_eval::bind_values_in_order);
    const std::vector<std::string> hit = run_all();
    const std::vector<std::string>& listed = r.off;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(r.on[i], listed[i]) << cases[i];
        EXPECT_EQ(r.again[i], listed[i]) << cases[i];
        EXPECT_EQ(r.threaded[i], listed[i]) << cases[i];
        EXPECT_EQ(r.cached[i], listed[i]) << cases[i];
        EXPECT_EQ(hit[i], listed[i]) << cases[i];
    }
    // The cases show what they are meant to.
    EXPECT_NE(listed[1].find("v-239-7"), std::string::npos) << listed[1];
    EXPECT_NE(listed[12].find("unexpected argument"), std::string::npos) << listed[12];
    EXPECT_NE(listed[13].find("missing argument: b"), std::string::npos) << listed[13];
    EXPECT_NE(listed[16].find("cannot add string and integer"), std::string::npos) << listed[16];
    EXPECT_NE(listed[18].find("maximum function call depth exceeded"), std::string::npos) << listed[18];
    EXPECT_EQ(listed[22], eval_test::render(run_code(
                              "(((0,), (1,), (2,), (3,), (4,), (5,), (6,), (7,), (8,), (9,), (10,), (11,)), "
                              "(\"0\", \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\", \"9\", "
                              "\"10\", \"11\"), arguments(11))")));
    EXPECT_NE(listed[23].find("(3, 3, 3, 3, 4, 5, 2, 2, 2, 3)"), std::string::npos) << listed[23];
}

TEST(Calls, FlatBodiesRunAsTheWalkRunsThem) {
    // Closures whose bodies compute from their own variables alone, called
    // often enough to run in their flat form: every kind of operation,
    // values of every kind, callees that are no closure of plain parameters
    // (natives, values that are no functions, functions without a span),
    // deprecated captures, errors with their places and traces, the depth
    // limits, and calls worth keeping.
    static const morla_library::foundations::scope::Deprecation kOld{"`old` is deprecated", "0.9"};
    Scope scope;
    Binding old(Value::from_int(7), morla_syntax::span::span_detached());
    old.deprecation = &kOld;
    scope.bind("old", old);
    const std::vector<std::string> cases = {
        "let f(n, k) = if n <= 1 { n } else { f(n - 1, 2 * k) + f(n - 2, 2 * k + 1) }\nf(16, 1)",
        "let down(n, k) = if n == 0 { k } else { down(n - 1, k + 1) }\nrange(20).map(i => down(30, i * 31))",
        "range(10).map(x => -x * 2 + (x - 1) - +x)",
        "range(10).map(x => not (x > 3) and x != 2 or x == 9 or x / 0)",
        "range(10).map(x => x / 2 + 1.5 * x - 0.25)",
        "range(6).map(x => { \"a\"; \"b\" + \"c\"; none; x * 0 == 0 })",
        "range(6).map(x => { x; x })",
        "range(6).map(x => if x > 2 { \"big\" } else if x == 1 { none } else { (x) })",
        "range(6).map(x => if x == 3 { 1 } else if x { 2 })",
        "range(6).map(x => 9223372036854775806 + x)",
        "range(6).map(x => x * \"ab\" + \"é\" + auto)",
        "let k = 3\nlet g(x) = x + k\nrange(6).map(x => g(x) + g(k) * old)",
        "let f(x) = str(x)\nrange(6).map(f)",
        "let f(x, g) = g(x)\nrange(6).map(x => f(x, y => y * 2))",
        "let f(x, g) = g(x)\nlet abs = calc.abs\nrange(6).map(x => f(-x, abs))",
        "let f(x, g) = g(x)\nrange(6).map(x => f(x, 5))",
        "let f(x, g) = g(x, x)\nrange(6).map(x => f(x, y => y))",
        "let f(x, g) = g(x)\nrange(6).map(x => f(x, eval(\"(y) => y + 1\")))",
        "let f(n) = f\nrange(5).map(i => f(i)(i)(i))",
        "let f(n) = if n == 0 { 0 } else { f(n - 1) + 1 }\nf(2000)",
        "let f(n) = if n == 0 { 0 } else { f(n - 1) + 1 }\nrange(10).map(i => f(i * 8))",
        "let f(a, b, c, d, e) = a + b * c - d * e\nrange(5).map(i => f(i, i, 2, i, 3))",
        "let f(c) = c\nrange(5).map(i => f([a]) + f([#i]))",
        "let f(x) = (((((x + 1) + 1) + 1) + 1) + 1)\nrange(5).map(f)",
        "let slow(n) = if n == 0 { 0 } else { slow(n - 1) + slow(n - 1) }\nrange(4).map(i => slow(12) + "
        "slow(12 + i % 2))",
        // Flat bodies calling flat bodies: an error deep down, traced at
        // every call on the way out; calls that hit; callees that are no
        // flat body (a `let` inside, defaults, a sink), failing as well.
        "let f(n) = if n == 0 { 1 / 0 } else { f(n - 1) * 2 }\nrange(3).map(i => f(i + 4))",
        "let fib(n) = if n <= 1 { n } else { fib(n - 1) + fib(n - 2) }\n(fib(18), fib(17), fib(18))",
        "let g(x) = { let y = x; y + \"s\" }\nlet f(n) = if n == 0 { g(n) } else { f(n - 1) "
        "}\nrange(3).map(f)",
        "let h(x, y: 2, ..r) = x * y + r.pos().len()\nlet f(n) = if n == 0 { h(n) } else { f(n - 1) + h(n) "
        "}\n"
        "range(4).map(f)",
        "let k = 5\nlet h(x, y: k) = x * y\nlet f(n, m) = if n == 0 { h(m) } else { f(n - 1, m + k) }\n"
        "range(4).map(i => f(i * 3, i))",
    };
    const auto run_all = [&] {
        std::vector<std::string> out;
        for (const std::string& code : cases) {
            // On a thread of its own with the memo emptied: the steps are
            // those of a fresh run (a thread keeps the history of the calls
            // made at each place of a text).
            platform_memo::evict(0);
            std::thread([&] {
                const std::uint64_t before = morla_eval::vm::steps_made();
                const eval_test::Outcome o = run_code(code, scope);
                std::string r = eval_test::render(o);
                // The errors' traces too: each call on the way out, where it was made.
                for (const morla_library::diag::Diagnostic& d : o.errors) {
                    for (const morla_library::diag::TraceEntry& e : d.trace) {
                        r += "\ntrace " + std::to_string(static_cast<int>(e.kind)) + " " +
                             std::string(e.name.view()) + " " +
                             (e.span.is_range() ? std::to_string(e.span.range_start()) : "?");
                    }
                }
                out.push_back(r + "\nsteps " + std::to_string(morla_eval::vm::steps_made() - before));
            }).join();
        }
        return out;
    };
    for (const bool memo : {false, true}) {
        platform_memo::set_enabled(memo);
        morla_eval::call::ClosureRecord::compile_bodies(false);
        const std::vector<std::string> walked = run_all();
        morla_eval::call::ClosureRecord::compile_bodies(true);
        const std::vector<std::string> flat = run_all();
        const std::vector<std::string> again = run_all();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(flat[i], walked[i]) << cases[i] << (memo ? " (memo)" : "");
            EXPECT_EQ(again[i], walked[i]) << cases[i] << (memo ? " (memo)" : "");
        }
        if (memo) continue;
        // The cases show what they are meant to.
        EXPECT_NE(walked[0].find("987\n"), std::string::npos) << walked[0];
        EXPECT_NE(walked[6].find("cannot join integer with integer"), std::string::npos) << walked[6];
        EXPECT_NE(walked[8].find("expected boolean, found integer"), std::string::npos) << walked[8];
        EXPECT_NE(walked[9].find("error 1:19 value is too large"), std::string::npos) << walked[9];
        EXPECT_NE(walked[11].find("`old` is deprecated"), std::string::npos) << walked[11];
        EXPECT_NE(walked[15].find("expected function, found integer"), std::string::npos) << walked[15];
        EXPECT_NE(walked[19].find("maximum function call depth exceeded"), std::string::npos) << walked[19];
        EXPECT_NE(walked[25].find("cannot divide by zero"), std::string::npos) << walked[25];
        EXPECT_NE(walked[26].find("(2584, 1597, 2584)"), std::string::npos) << walked[26];
        EXPECT_NE(walked[27].find("cannot add integer and string"), std::string::npos) << walked[27];
        EXPECT_NE(walked[28].find("(0, 2, 6, 12)"), std::string::npos) << walked[28];
        EXPECT_NE(walked[29].find("(0, 80, 160, 240)"), std::string::npos) << walked[29];
    }
    platform_memo::set_enabled(true);
}

TEST(Calls, FlatBodiesMeetEveryStepBoundWhereTheWalkDoes) {
    // The same evaluation bounded at every step count up to its own: it
    // ends at the same step with the same error, or gives the same value.
    // Blocks and parentheses around a single leaf as well.
    for (const std::string code : {
             "let f(n, k) = if n <= 1 { n + k * 0 } else { f(n - 1, 2 * k) + f(n - 2, -k) }\nrange(3).map(i "
             "=> "
             "f(5, i))",
             "let g(n, k) = if n <= 1 { n } else { g(n - 1, (k)) + g((n - 2), { 2 }) - (1) }\nrange(3).map(i "
             "=> "
             "g(5 + i, i))",
         }) {
        platform_memo::set_enabled(false);
        const auto run_bounded = [&](std::uint64_t bound) {
            std::string r;
            std::thread([&] {
                const morla_eval::vm::StepLimit limit(bound);
                const std::uint64_t before = morla_eval::vm::steps_made();
                r = eval_test::render(run_code(code)) + "\nsteps " +
                    std::to_string(morla_eval::vm::steps_made() - before);
            }).join();
            return r;
        };
        morla_eval::call::ClosureRecord::compile_bodies(false);
        const std::uint64_t before = morla_eval::vm::steps_made();
        run_code(code);
        const std::uint64_t total = morla_eval::vm::steps_made() - before;
        ASSERT_GT(total, 200u);
        std::vector<std::string> walked;
        for (std::uint64_t b = 1; b <= total + 1; ++b) walked.push_back(run_bounded(b));
        morla_eval::call::ClosureRecord::compile_bodies(true);
        for (std::uint64_t b = 1; b <= total + 1; ++b)
            EXPECT_EQ(run_bounded(b), walked[b - 1]) << "bound " << b;
        EXPECT_NE(walked[total / 2].find("maximum number of evaluation steps exceeded"), std::string::npos);
        platform_memo::set_enabled(true);
    }
}

TEST(Binary, PlusAsTheOperatorMakesIt) {
    // Read from variables and written out, over strings (empty, Unicode,
    // escapes, longer than fits in place), symbols, none and other kinds.
    const std::vector<std::string> operands = {
        "\"\"", "\"a\"",  "\"\\u{1F600}\\\"\\\\n é\"", "\"x\" * 40", "sym.arrow", "none", "(1,)", "[c]",
        "1",    "(k: 1)",
    };
    const auto value_of = [](const std::string& code) {
        eval_test::Outcome o = run_code(code);
        EXPECT_TRUE(o.value) << code << "\n" << eval_test::render(o);
        return o.value.value_or(Value::none());
    };
    for (const std::string& a : operands) {
        for (const std::string& b : operands) {
            const std::string code = "let a = " + a + "\nlet b = " + b +
                                     "\nlet c = a + b\nlet d = a\nd += b\n(c, d, a, b, " + a + " + " + b +
                                     ", ((x, y) => x + y)(a, b))";
            const Value left = value_of(a);
            const Value right = value_of(b);
            const morla_library::foundations::ops::OpResult expected =
                morla_library::foundations::ops::add(left, right);
            eval_test::Outcome o = run_code(code);
            if (expected.is_err()) {
                EXPECT_EQ(first_error(o), std::string(expected.error().message().view())) << code;
                continue;
            }
            ASSERT_TRUE(o.value) << code << "\n" << eval_test::render(o);
            const std::string sum = eval_test::repr_of(expected.value());
            const auto& items = o.value->as_array();
            for (std::size_t i : {0u, 1u, 4u, 5u})
                EXPECT_EQ(eval_test::repr_of(items[i]), sum) << code << " " << i;
            EXPECT_EQ(eval_test::repr_of(items[2]), eval_test::repr_of(left)) << code;
            EXPECT_EQ(eval_test::repr_of(items[3]), eval_test::repr_of(right)) << code;
            if (left.is(ValueKind::Str) && right.is(ValueKind::Str)) {
                EXPECT_EQ(items[0].as_str().view(),
                          std::string(left.as_str().view()) + std::string(right.as_str().view()))
                    << code;
            }
        }
    }
}

TEST(Values, StringLiteralsDecodedOnceAsEveryTime) {
    // Short and long, with escapes and Unicode, read again in loops, in
    // closure calls and where one literal's slot meets another's.
    const std::vector<std::string> literals = {
        "\"\"",
        "\"a\"",
        "\"\\\\\"",
        "\"\\\"q\\\"\"",
        "\"\\n\\t\\r\"",
        "\"\\u{1F600}\\u{e9}\"",
        "\"é😀\"",
        "\"fifteen bytes..\"",
        "\"sixteen bytes...\"",
        "\"a much longer literal, well past what fits in place\"",
        "\"\\u{10FFFF}\\\\u{41}\"",
    };
    std::string all = "(";
    for (const std::string& l : literals) all += l + ", ";
    all += ")";
    const std::string code = "let f(i) = " + all + "\nlet out = ()\nfor i in range(5) { out.push(" + all +
                             ") }\n(out, range(5).map(f), range(3).map(k => range(4).map(i => " + all + ")))";
    eval_test::Outcome o = run_code(code);
    ASSERT_TRUE(o.value) << eval_test::render(o);
    std::vector<std::string> expected;
    for (const std::string& l : literals)
        expected.emplace_back(morla_syntax::ast::string_literal_value(l).view());
    std::size_t tuples = 0;
    const std::function<void(const Value&)> check = [&](const Value& v) {
        const auto& items = v.as_array();
        if (!items.empty() && items[0].is(ValueKind::Str)) {
            ASSERT_EQ(items.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(items[i].as_str().view(), expected[i]);
            ++tuples;
            return;
        }
        for (const Value& item : items) check(item);
    };
    check(*o.value);
    EXPECT_EQ(tuples, 5u + 5u + 12u);
}

TEST(Values, ContentAndFunctionsGetTheExpressionSpan) {
    eval_test::Outcome o = run_code("([a], (x) => x)");
    ASSERT_TRUE(o.value);
    const auto& items = o.value->as_array();
    EXPECT_FALSE(items[0].as_content().span().is_detached());
    EXPECT_FALSE(items[1].as_func().span().is_detached());
}

}  // namespace
