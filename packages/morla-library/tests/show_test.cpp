// Show rules applied to content: attaching recipes, and the three kinds of
// transformation with their spans and traces.
#include "morla_library/foundations/styles/show.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"
#include "test_elements.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace styles = morla_library::foundations::styles;
using fnd::Value;
using fnd::content::Content;
using fnd::content::StyledElem;
using fnd::func::Func;
using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_syntax::Span;
using native_test::sp;
using test_elements::ProbeElem;

// Ranges made here share one path id, so the tests can place an error inside or outside an element
// by its numbers alone.
Span range(std::uint64_t start, std::uint64_t end) {
    return morla_syntax::span::span_from_range(morla_syntax::path::PathId(1), start, end);
}

Content probe(std::optional<std::int64_t> level = std::nullopt) {
    ProbeElem e;
    e.level = level;
    return fnd::content::content_new(std::move(e));
}
Content txt(std::string_view t) { return morla_library::text::text_elem_from_str(fnd::Str(t)); }
// Selects by element type alone, with no condition on the level.
Value probe_selector() {
    return fnd::selector::selector_value(
        fnd::selector::Selector::elem(fnd::content::element_of<ProbeElem>()));
}

// What the transformation functions saw.
std::vector<Value> g_received;
// What `answer` returns next.
Value g_answer;

// The record holds a plain function pointer, which cannot carry state, so the arguments seen and
// the answer to give pass through the two globals. Emptying the list leaves no argument unconsumed
// on return.
SourceResult<Value> answer_call(Engine&, const fnd::context::Context&, fnd::args::Args& args) {
    for (const fnd::args::Arg& a : args.items) g_received.push_back(a.value);
    args.items.clear();
    return g_answer;
}
const fnd::native::NativeFuncRecord kAnswer = {.call = &answer_call, .name = "answer"};

// Fails inside the rule (range 10..20) or elsewhere (range 100..110).
SourceResult<Value> fail_call(Engine&, const fnd::context::Context&, fnd::args::Args& args) {
    args.items.clear();
    // The error lies at 100..110 on each call; the tests choose element ranges that contain it or
    // miss it.
    return morla_utils::err(
        morla_library::diag::error_at_span_list(range(100, 110), morla_utils::CompactStr("boom")));
}
const fnd::native::NativeFuncRecord kFail = {.call = &fail_call, .name = "fail"};

// Span 77 marks the rule, while the functions mostly carry span 5, so a result's span tells which
// of the two it came from. Leaving out the selector gives a rule that applies to the whole
// content.
styles::Recipe recipe(styles::Transformation t, Value selector = Value::none()) {
    return styles::Recipe{std::move(selector), std::move(t), sp(77)};
}

class ShowTest : public ::testing::Test {
protected:
    // The globals outlive a single test, so without this reset the argument counts of one test
    // would carry over into the next.
    void SetUp() override {
        g_received.clear();
        g_answer = Value::none();
    }
    Engine engine;
    fnd::context::Context context;
};

TEST_F(ShowTest, RuleWithoutSelectorTransformsEverythingAtOnce) {
    Content body = fnd::content::content_sequence_of_two(txt("a"), probe());
    g_answer = native_test::S("done");
    // With no selector the function runs during this very call, which is why its argument is
    // already recorded on the next check.
    auto r =
        fnd::content::content_styled_with_recipe(body, engine, context, recipe(Func::native(kAnswer, sp(5))));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_TRUE(g_received[0].as_content().ptr_eq(body));  // all of it, as one argument
    // The string returned by the function has been turned into text content.
    EXPECT_EQ(fnd::content::content_repr(r.value()).view(), "[done]");
    EXPECT_EQ(r.value().span(), sp(77));  // made by the engine: the rule's span

    // Its errors get no show-rule entry.
    Content failing = probe();
    failing.set_span(range(0, 200));
    auto e = fnd::content::content_styled_with_recipe(failing, engine, context,
                                                      recipe(Func::native(kFail, sp(5))));
    ASSERT_TRUE(e.is_err());
    EXPECT_TRUE(e.error()[0].trace.empty());
}

TEST_F(ShowTest, RuleWithSelectorIsStoredInFront) {
    // Other content is wrapped, detached, with the one entry.
    Content plain = probe(1);
    plain.set_span(sp(40));
    auto wrapped =
        fnd::content::content_styled_with_recipe(plain, engine, context, recipe(txt("x"), probe_selector()));
    ASSERT_TRUE(wrapped.value().is<StyledElem>());
    const StyledElem& w = wrapped.value().as<StyledElem>();
    // The child is the same node, not an equal copy, and the span 40 stays with it rather than
    // moving to the wrapper.
    EXPECT_TRUE(w.child.ptr_eq(plain));
    ASSERT_EQ(w.styles.size(), 1u);
    ASSERT_NE(w.styles.view()[0].recipe(), nullptr);
    EXPECT_TRUE(fnd::values_equal(w.styles.view()[0].recipe()->selector, probe_selector()));
    EXPECT_TRUE(wrapped.value().span().is_detached());
    EXPECT_TRUE(g_received.empty());

    // A styled element takes the entry in front and keeps its span.
    Content styled = wrapped.value();
    styled.set_span(sp(41));
    // A second holder of the same content, so that adding an entry has to copy the element first.
    // Changing it in place would show up here as a list of two entries.
    Content other_holder = styled;
    auto again = fnd::content::content_styled_with_recipe(styled, engine, context,
                                                          recipe(Func::native(kAnswer), probe_selector()));
    const StyledElem& s = again.value().as<StyledElem>();
    ASSERT_EQ(s.styles.size(), 2u);
    // The new function rule sits at index 0 and the earlier content rule moves to 1; the order
    // matters because both select the same element.
    EXPECT_TRUE(std::holds_alternative<Func>(s.styles.view()[0].recipe()->transform));
    EXPECT_TRUE(std::holds_alternative<Content>(s.styles.view()[1].recipe()->transform));
    // Unlike the wrapper created above, the result is the element that came in, so its span 41
    // remains.
    EXPECT_EQ(again.value().span(), sp(41));
    EXPECT_EQ(other_holder.as<StyledElem>().styles.size(), 1u);  // copy-on-write
}

TEST_F(ShowTest, FunctionResultsBecomeContent) {
    struct Case {
        Value answer;
        std::string repr;
    };
    // Strings and integers become text, none becomes empty content, and content passes through as
    // it is.
    const std::vector<Case> cases = {
        {native_test::S("hi"), "[hi]"},
        {Value::none(), "[]"},
        {native_test::I(3), "[3]"},
        {Value::from_content(probe(2)), "probe(level: 2, body: [])"},
    };
    for (const Case& c : cases) {
        // `SetUp` runs once per test, not per case, so the record is cleared here to keep the
        // count at one.
        g_received.clear();
        g_answer = c.answer;
        auto r = fnd::content::apply_show_transformation(
            recipe(Func::native(kAnswer, sp(5)), probe_selector()), engine, context, probe(1));
        EXPECT_EQ(fnd::content::content_repr(r.value()).view(), c.repr);
        ASSERT_EQ(g_received.size(), 1u);
        // The function gets the matched element itself, with level 1; the last case returns level
        // 2, so input and output cannot be confused.
        EXPECT_EQ(native_test::repr(g_received[0]), "probe(level: 1, body: [])");
    }
}

TEST_F(ShowTest, ResultsKeepTheirOwnSpan) {
    Content own = txt("own");
    own.set_span(sp(9));
    g_answer = Value::from_content(own);
    auto r = fnd::content::apply_show_transformation(recipe(Func::native(kAnswer)), engine, context, probe());
    // The returned text already has span 9, so the rule's span 77 does not replace it.
    EXPECT_EQ(r.value().span(), sp(9));

    // The styles kind restyles the element, sharing the rule's list; the
    // wrapper is the engine's and so takes the rule's span.
    styles::Styles list;
    list.push(styles::Style(fnd::element::property<ProbeElem, 0>(std::int64_t{4})));
    const styles::Recipe show_set = recipe(styles::RecipeStyles(list), probe_selector());
    auto restyled = fnd::content::apply_show_transformation(show_set, engine, context, probe());
    const StyledElem& s = restyled.value().as<StyledElem>();
    // Pointer equality shows that the rule's list is reused; a copy with equal entries would fail.
    EXPECT_TRUE(s.styles.ptr_eq(list));
    EXPECT_EQ(restyled.value().span(), sp(77));
}

// A rule that holds content ignores what it replaces: levels 1 and 2 both lead to the one stored
// text.
TEST_F(ShowTest, ContentReplacementIsSharedAcrossElements) {
    Content replacement = txt("same");
    const styles::Recipe r = recipe(replacement, probe_selector());
    auto a = fnd::content::apply_show_transformation(r, engine, context, probe(1));
    auto b = fnd::content::apply_show_transformation(r, engine, context, probe(2));
    EXPECT_TRUE(a.value().ptr_eq(replacement));
    EXPECT_TRUE(b.value().ptr_eq(replacement));
    // The text was given no span of its own, so the result takes the rule's. Identity still holds
    // above, so setting the span must not produce a separate node.
    EXPECT_EQ(a.value().span(), sp(77));
}

TEST_F(ShowTest, FailuresOfARuleWithSelectorNameTheElement) {
    const styles::Recipe r = recipe(Func::native(kFail, sp(5)), probe_selector());

    // The error lies outside the element: one entry at the element's span.
    Content elem = probe();
    elem.set_span(range(0, 50));
    // The element covers 0..50 and the error lies at 100..110, so the two do not meet and the
    // trace has to say which element led there.
    auto outside = fnd::content::apply_show_transformation(r, engine, context, elem);
    ASSERT_TRUE(outside.is_err());
    // The original message is kept; the show rule adds to the trace and does not rewrite the
    // error.
    EXPECT_EQ(outside.error()[0].message.view(), "boom");
    ASSERT_EQ(outside.error()[0].trace.size(), 1u);
    EXPECT_EQ(outside.error()[0].trace[0].kind, morla_library::diag::TraceKind::ShowRule);
    EXPECT_EQ(outside.error()[0].trace[0].name.view(), "probe");
    // The entry points to the element, not to the rule's span 77 or the function's span 5.
    EXPECT_EQ(outside.error()[0].trace[0].span, range(0, 50));

    // Inside the element's own range, and for a detached element: none.
    Content around = probe();
    // 90..120 encloses the error at 100..110, so the error's own position already lies within the
    // element.
    around.set_span(range(90, 120));
    EXPECT_TRUE(fnd::content::apply_show_transformation(r, engine, context, around).error()[0].trace.empty());
    EXPECT_TRUE(
        fnd::content::apply_show_transformation(r, engine, context, probe()).error()[0].trace.empty());
}

}  // namespace
