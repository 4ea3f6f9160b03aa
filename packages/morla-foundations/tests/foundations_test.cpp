// The foundation functions (assert, panic, eval, target), the label
// constructor and version components.
#include "morla_library/foundations/scope/foundations.hpp"

#include <string>
#include <vector>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "morla_syntax/lexer.hpp"
#include "numbers_test_util.hpp"
#include "morla_utils/panic.hpp"

namespace {

using namespace numbers_test;
namespace fnd = morla_library::foundations;
namespace engine = morla_library::engine;
using morla_library::foundations::target::Target;
using morla_syntax::lexer::LexMode;

// Passed to expect_error as its last argument where an error should carry hints; other calls leave
// that argument out.
const std::vector<std::string> kContextHints = {
    "try wrapping this in a `context` expression",
    "the `context` expression should wrap everything that depends on this function"};

// For tests that need their own engine or context. The numbers in the expected errors follow the
// place of an argument in the call: the nth value is at 10 * n and the whole nth item at 10 * n +
// 1, so 20 is the second value and 21 the second item. Named arguments are counted after the
// positional ones.
SourceResult<Value> call_in(const native::NativeFuncRecord& record, engine::Engine& engine,
                            const context::Context& context, std::initializer_list<Value> pos,
                            std::initializer_list<Named> named = {}) {
    args::Args a = native_test::make_args(native_test::kTestFile, pos, named);
    return native::native_call(record, engine, context, a);
}

// Uses a default engine and an empty context, which is enough for functions that need neither an
// evaluator nor styles, and for calls that should fail before reaching them.
SourceResult<Value> call(const native::NativeFuncRecord& record, std::initializer_list<Value> pos,
                         std::initializer_list<Named> named = {}) {
    engine::Engine engine;
    context::Context context;
    return call_in(record, engine, context, pos, named);
}

void expect_none(const SourceResult<Value>& r) {
    // A failed ASSERT leaves this helper at once, so value() is not reached on an error; the error
    // text is printed instead.
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    EXPECT_EQ(r.value().kind(), ValueKind::None);
}

void expect_str(const SourceResult<Value>& r, std::string_view text) {
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    ASSERT_EQ(r.value().kind(), ValueKind::Str);
    EXPECT_EQ(r.value().as_str().view(), text);
}

// ---- assert -----------------------------------------------------------------------

TEST(AssertTest, ConditionAndMessage) {
    // A message has no effect while the condition holds.
    expect_none(call(fnd::kAssert, {B(true)}, {{"message", S("never shown")}}));
    expect_error(call(fnd::kAssert, {B(false)}), "assertion failed", kCall);
    expect_error(call(fnd::kAssert, {B(false)}, {{"message", S("x")}}), "assertion failed: x", kCall);
    expect_error(call(fnd::kAssert, {}), "missing argument: condition", kCall);
    // There is no conversion to boolean: 1 is refused, not taken as true.
    expect_error(call(fnd::kAssert, {I(1)}), "expected boolean, found integer", 10);
    // A wrong type is reported at the value (10), a surplus argument at the whole second item
    // (21).
    expect_error(call(fnd::kAssert, {B(true), B(true)}), "unexpected argument", 21);
}

TEST(AssertTest, EqualityNamesBothRepresentations) {
    expect_none(call(fnd::kAssertEq, {I(10), I(10)}));
    expect_error(call(fnd::kAssertEq, {I(1), I(2)}), "equality assertion failed: value 1 was not equal to 2",
                 kCall);
    // Values of different types compare as unequal without a type error. A message takes the place
    // of the two representations.
    expect_error(call(fnd::kAssertEq, {S("a"), I(2)}, {{"message", S("x")}}), "equality assertion failed: x",
                 kCall);
    expect_error(call(fnd::kAssertEq, {I(1)}), "missing argument: right", kCall);
    expect_error(call(fnd::kAssertEq, {I(1), I(1), I(1)}), "unexpected argument", 31);
}

TEST(AssertTest, InequalityFollowsTheLanguagesEquality) {
    // An integer equals the float of the same value.
    expect_error(call(fnd::kAssertNe, {I(1), F(1.0)}),
                 "inequality assertion failed: value 1 was equal to 1.0", kCall);
    // 1 and 1.5 differ, so the numeric comparison across types does not merely round the float.
    expect_none(call(fnd::kAssertNe, {I(1), F(1.5)}));
    expect_error(call(fnd::kAssertNe, {S("a"), S("a")}, {{"message", S("same")}}),
                 "inequality assertion failed: same", kCall);
}

// The equality checks live in the scope of assert itself, which is how assert.eq is found; the
// order of the entries is part of the check.
TEST(AssertTest, RecordsAndScope) {
    const scope::Scope& s = native::native_scope(fnd::kAssert);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.entries()[0].name.view(), "eq");
    EXPECT_EQ(s.entries()[1].name.view(), "ne");
    EXPECT_EQ(fnd::kAssertEq.qualified_name, "assert::eq");
    EXPECT_EQ(fnd::kAssertNe.title, "Assert Not Equal");
    EXPECT_EQ(native::native_params(fnd::kAssertEq).size(), 3u);
    EXPECT_TRUE(native::native_scope(fnd::kPanic).empty());
}

// ---- panic ------------------------------------------------------------------------

TEST(PanicTest, Messages) {
    expect_error(call(fnd::kPanic, {}), "panicked", kCall);
    // A string passed directly is shown without quotes, while inside an array it appears in its
    // quoted representation. The comma in the next case marks an array of one item.
    expect_error(call(fnd::kPanic, {S("a"), I(1)}), "panicked with: a, 1", kCall);
    expect_error(call(fnd::kPanic, {native_test::Arr({S("b")})}), "panicked with: (\"b\",)", kCall);
    // Positional values are accepted in any number, but a name is not.
    expect_error(call(fnd::kPanic, {I(1)}, {{"code", I(2)}}), "unexpected argument: code", 21);
    EXPECT_EQ(fnd::kPanic.keywords.size(), 1u);
    // No type is listed as the result, since a panic gives no value back.
    EXPECT_TRUE(native::native_returns(fnd::kPanic).items().empty());
}

// ---- eval -------------------------------------------------------------------------

// What the evaluator was asked.
struct EvalSeen {
    std::string text;
    Span span;
    LexMode mode = LexMode::Markup;
    // Each binding as its name and the representation of its value, so that a scope can be
    // compared as plain text.
    std::vector<std::pair<std::string, std::string>> names;
};
// Global because fake_eval is a plain function with nowhere else to leave its record. A later call
// overwrites it, so the checks must directly follow the call they are about.
EvalSeen g_seen;

// Evaluates nothing and answers 42 to every text. A 42 from eval therefore shows that the
// evaluator's result is passed through, while g_seen shows what it was given.
SourceResult<Value> fake_eval(engine::Engine&, const context::Context&, std::string_view text, Span span,
                              LexMode mode, const scope::Scope& scope) {
    // The whole record is replaced, so names from an earlier call cannot linger. The text is
    // copied because the view need not outlive the call.
    g_seen = EvalSeen{std::string(text), span, mode, {}};
    for (const auto& e : scope.entries()) {
        g_seen.names.emplace_back(e.name.to_string(), native_test::repr(e.binding.value));
    }
    return I(42);
}

// The engine holds only a pointer to the routines, so they are declared first and outlive it.
TEST(EvalTest, ReadsItsParametersAndCallsTheEvaluator) {
    engine::Routines routines;
    routines.eval_string = &fake_eval;
    engine::Engine e;
    e.routines = &routines;
    context::Context c;

    expect_int(call_in(fnd::kEval, e, c, {S("1 + 1")}), 42);
    EXPECT_EQ(g_seen.text, "1 + 1");
    // The evaluator gets the span of the source string, not that of the call.
    EXPECT_EQ(g_seen.span, sp(10));
    // A fresh EvalSeen starts as Markup, so Code can only have come from the call: it is the
    // default mode.
    EXPECT_EQ(g_seen.mode, LexMode::Code);
    EXPECT_TRUE(g_seen.names.empty());

    expect_int(call_in(fnd::kEval, e, c, {S("*a*")},
                       {{"mode", S("markup")}, {"scope", native_test::Dict({{"x", I(1)}})}}),
               42);
    // The entries of the dictionary reach the evaluator as bindings of a scope.
    EXPECT_EQ(g_seen.mode, LexMode::Markup);
    EXPECT_EQ(g_seen.names, (std::vector<std::pair<std::string, std::string>>{{"x", "1"}}));
    expect_int(call_in(fnd::kEval, e, c, {S("x")}, {{"mode", S("math")}}), 42);
    EXPECT_EQ(g_seen.mode, LexMode::Math);
}

// fake_eval is not installed in the engine these calls use, so each error has to arise from the
// arguments alone.
TEST(EvalTest, Errors) {
    expect_error(call(fnd::kEval, {}), "missing argument: source", kCall);
    expect_error(call(fnd::kEval, {S("1")}, {{"mode", S("prose")}}),
                 "expected \"markup\", \"math\", or \"code\"", 20);
    expect_error(call(fnd::kEval, {S("1")}, {{"scope", I(1)}}), "expected dictionary, found integer", 20);
    expect_error(call(fnd::kEval, {S("1"), S("2")}), "unexpected argument", 21);
    // The defaults as documented.
    const auto params = native::native_params(fnd::kEval);
    ASSERT_EQ(params.size(), 3u);
    // The defaults are compared by representation: a quoted string and the empty dictionary.
    EXPECT_EQ(native_test::repr(params[1].default_value()), "\"code\"");
    EXPECT_EQ(native_test::repr(params[2].default_value()), "(:)");
}

// ---- target -----------------------------------------------------------------------

TEST(TargetTest, NeedsContext) {
    // The context made by call has no styles, so the function cannot answer and gives both hints.
    expect_error(call(fnd::kTarget, {}), "can only be used when context is known", kCall, kContextHints);
    EXPECT_TRUE(fnd::kTarget.contextual);
}

// Links two style lists into a chain to show that the lookup starts at the newest link. Each link
// points at the one before it, so the earlier chains must stay alive while a later one is used.
TEST(TargetTest, ReadsTheNewestTargetProperty) {
    engine::Engine e;
    const styles::StyleChain empty;
    // A known but empty style chain is no error: the default applies.
    expect_str(call_in(fnd::kTarget, e, context::Context(std::nullopt, &empty), {}), "paged");

    styles::Styles outer;
    outer.push(element::property<content::TargetElem, 0>(Target::Bundle));
    styles::Styles inner;
    inner.push(element::property<content::TargetElem, 0>(Target::Html));
    const styles::StyleChain base(outer, &empty);
    // From here the lookup meets Html first and does not get to Bundle; starting from base it
    // still finds Bundle.
    const styles::StyleChain top(inner, &base);
    expect_str(call_in(fnd::kTarget, e, context::Context(std::nullopt, &base), {}), "bundle");
    expect_str(call_in(fnd::kTarget, e, context::Context(std::nullopt, &top), {}), "html");
    EXPECT_EQ(fnd::target_from_styles(top), Target::Html);

    // The context is known here, so the surplus argument is what remains to complain about.
    expect_error(call_in(fnd::kTarget, e, context::Context(std::nullopt, &empty), {I(1)}),
                 "unexpected argument", 11);
}

// ---- label --------------------------------------------------------------------------

TEST(LabelConstructTest, AnyNonEmptyName) {
    auto r = call(fnd::label::kConstruct, {S("a name: with (punctuation)")});
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    ASSERT_EQ(r.value().kind(), ValueKind::Label);
    // Both ways of making a label from the same text must give equal labels.
    EXPECT_EQ(r.value().as_label(), fnd::label::label_from_str("a name: with (punctuation)"));

    // A symbol is accepted as a name through its text.
    auto sym = call(fnd::label::kConstruct, {native_test::Sym(U'→')});
    ASSERT_TRUE(sym.is_ok()) << error_of(sym);
    EXPECT_EQ(sym.value().as_label(), fnd::label::label_from_str("→"));

    // The type stores a function that returns the record, not the record itself, so it is called
    // before the name is read.
    ASSERT_EQ(ty::kLabelType.constructor, &fnd::label::constructor_record);
    EXPECT_EQ(ty::kLabelType.constructor()->qualified_name, "Label::construct");
}

TEST(LabelConstructTest, Errors) {
    // The empty string has the right type and is refused afterwards, at the call; an integer is
    // refused at its value, 10.
    expect_error(call(fnd::label::kConstruct, {S("")}), "label name must not be empty", kCall);
    expect_error(call(fnd::label::kConstruct, {}), "missing argument: name", kCall);
    expect_error(call(fnd::label::kConstruct, {I(1)}), "expected string, found integer", 10);
    expect_error(call(fnd::label::kConstruct, {S("a")}, {{"b", I(1)}}), "unexpected argument: b", 21);
}

// ---- version components -------------------------------------------------------------

TEST(VersionComponentTest, OnlyTheComponentsItHas) {
    // With two components, patch is absent and does not read as zero. It fails with the same
    // message as build.
    const fnd::version::Version v(morla_utils::CowVec<std::uint32_t>{1, 2});
    EXPECT_EQ(v.component("major").value().as_int(), 1);
    EXPECT_EQ(v.component("minor").value().as_int(), 2);
    EXPECT_EQ(v.component("patch").error().message(), "unknown version component");
    EXPECT_EQ(v.component("build").error().message(), "unknown version component");
}

}  // namespace

namespace {

// A smart index is one word, auto its largest value: every value the
// language can give (up to the largest integer) stays custom, reads back
// and compares as a general smart value does; the one value it cannot tell
// from auto is refused, not taken for auto.
TEST(SmartIndex, TellsEveryIntegerFromAuto) {
    using Index = fnd::smart::Smart<std::uint64_t>;
    const Index none = Index::auto_();
    EXPECT_TRUE(none.is_auto());
    EXPECT_EQ(none.get_if(), nullptr);
    EXPECT_EQ(none.unwrap_or(7), 7u);
    // A default-constructed index is auto, not a custom zero.
    EXPECT_EQ(none, Index());
    // The edges: 0 and 1 at the bottom, the largest signed integer, and 2^64 - 2, the direct
    // neighbour of the word that stands for auto.
    for (const std::uint64_t v : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{INT64_MAX},
                                  ~std::uint64_t{0} - 1}) {
        const Index i = Index::custom(v);
        EXPECT_TRUE(i.is_custom()) << v;
        ASSERT_NE(i.get_if(), nullptr);
        EXPECT_EQ(*i.get_if(), v);
        EXPECT_EQ(i.get(), v);
        // 3 is none of the tested values, so getting it back would reveal that a custom index was
        // taken for auto.
        EXPECT_EQ(i.unwrap_or(3), v);
        EXPECT_FALSE(i == none);
        EXPECT_EQ(i, Index::custom(v));
    }
    // 2^64 - 1 is the word used for auto, so storing it would silently change its meaning; it
    // throws instead.
    EXPECT_THROW(Index::custom(~std::uint64_t{0}), morla_utils::InternalError);
}

}  // namespace
