// The methods of the type `function`: `with` and `where`.
#include "morla_library/foundations/func/func_methods.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "native_test_support.hpp"
#include "test_elements.hpp"

namespace {

namespace fnd = morla_library::foundations;
using fnd::Value;
using fnd::func::Func;
using fnd::func::FuncKind;
using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using native_test::ArgsBuilder;
using native_test::I;
using native_test::sp;
using test_elements::ProbeElem;

// Answers the arguments it was called with.
SourceResult<Value> collect_call(Engine&, const fnd::context::Context&, fnd::args::Args& args) {
    // Taking the list leaves it empty, so the call finds no leftover to refuse. The answer shows
    // the order and the names in which the arguments arrived.
    return Value::from_args(args.take());
}
const fnd::native::NativeFuncRecord kCollect = {.call = &collect_call, .name = "collect"};

// Stands for a user-written function in the refusals of where. It is never called or compared, so
// it needs no body, and a constant hash is enough.
class TestClosure final : public fnd::func::Closure {
public:
    std::optional<std::string_view> name() const override { return std::nullopt; }

protected:
    morla_utils::Hash128 compute_hash() const override { return {1, 2}; }
};

Value probe_func() { return Value::from_func(Func::element(fnd::content::element_of<ProbeElem>(), sp(3))); }

// Calls a method the way a method call does: through Func::call.
SourceResult<Value> call_method(const fnd::native::NativeFuncRecord& method, fnd::args::Args args) {
    // The receiver has no parameter of its own: it must be the first positional argument in args.
    // Going through Func::call also brings the check for leftover arguments, which calling the
    // record's handler directly would miss.
    Engine engine;
    fnd::context::Context context;
    return Func::native(method).call(engine, context, args);
}

// Looks at the first diagnostic only. A success gives a text that matches no expected message, so
// the comparison fails readably without touching an absent error.
std::string first_error(const SourceResult<Value>& r) {
    return r.is_err() ? std::string(r.error()[0].message.view()) : "(no error)";
}

TEST(FuncMethods, ScopeOfTheFunctionType) {
    std::vector<std::string> names;
    for (const auto& e : fnd::ty::type_scope(fnd::ty::kFuncType).entries())
        names.push_back(e.name.to_string());
    // Compared in order, as the scope lists them.
    EXPECT_EQ(names, (std::vector<std::string>{"with", "where"}));
}

TEST(FuncMethods, WithCapturesTheArgumentsAsTheyAre) {
    const Value collect = Value::from_func(Func::native(kCollect, sp(4)));
    // The first positional argument is the function to wrap; the others, named ones included, are
    // captured.
    auto once =
        call_method(fnd::func::kFuncWith, ArgsBuilder().pos(collect).pos(I(1)).named("k", I(2)).build());
    ASSERT_TRUE(once.is_ok());
    const Func& f = once.value().as_func();
    EXPECT_EQ(f.kind(), FuncKind::With);
    // The new function keeps the span of the function it wraps. Below, the captured 1 still has
    // the span of the second argument, though the receiver before it was removed.
    EXPECT_EQ(f.span(), sp(4));
    // The captured item keeps its place.
    EXPECT_EQ(f.partial().args.items[0].value_span, sp(20));

    // Wraps the wrapped function again, so that arguments now come from three places.
    auto twice = call_method(fnd::func::kFuncWith, ArgsBuilder().pos(once.value()).pos(I(3)).build());
    Engine engine;
    fnd::context::Context context;
    fnd::args::Args last = ArgsBuilder().pos(I(4)).build();
    auto called = twice.value().as_func().call(engine, context, last);
    // The innermost capture comes first (1, k: 2), then the outer one (3), then the argument of
    // the call itself (4). The name k stays between the positional values where it was written.
    EXPECT_EQ(native_test::repr(called.value()), "arguments(1, k: 2, 3, 4)");

    EXPECT_EQ(first_error(call_method(fnd::func::kFuncWith, ArgsBuilder().build())),
              "missing argument: self");
}

TEST(FuncMethods, WhereBuildsAFilteredSelector) {
    // Named arguments become filters, written here in an order that differs from the order of the
    // fields and with data given twice.
    auto r = call_method(fnd::func::kFuncWhere,
                         ArgsBuilder()
                             .pos(probe_func())
                             .named("data", I(5))
                             .named("label", Value::from_label(fnd::label::label_from_str("x")))
                             .named("level", I(1))
                             .named("data", I(6))
                             .build());
    ASSERT_TRUE(r.is_ok());
    // A repeated name keeps its first place and its last value.
    EXPECT_EQ(native_test::repr(r.value()), "probe.where(data: 6, label: <x>, level: 1)");
    // The result is an ordinary value, so the selector is taken out of it to look at the filters
    // directly and not only at their printed form.
    const fnd::selector::Selector* s = fnd::selector::selector_of_value(r.value());
    ASSERT_NE(s, nullptr);
    const auto& e = *s->get_if<fnd::selector::ElemSelector>();
    ASSERT_EQ(e.filters.size(), 3u);
    // Filters refer to fields by index: data is 3 and level is 0. A label is no declared field of
    // the element and has a reserved index. The order 3, label, 0 shows that filters are not
    // sorted by index.
    EXPECT_EQ(e.filters[0].field, 3);
    EXPECT_EQ(e.filters[1].field, fnd::selector::kLabelFieldIndex);
    EXPECT_EQ(e.filters[2].field, 0);

    // No named arguments: an empty filter list.
    auto bare = call_method(fnd::func::kFuncWhere, ArgsBuilder().pos(probe_func()).build());
    // The empty filter list prints as (:), which keeps it distinct from a bare element.
    EXPECT_EQ(native_test::repr(bare.value()), "probe.where(:)");
    // "label" is accepted for every element.
    auto ctx = call_method(
        fnd::func::kFuncWhere,
        ArgsBuilder()
            .pos(Value::from_func(Func::element(fnd::content::element_of<fnd::content::ContextElem>())))
            .named("label", Value::from_label(fnd::label::label_from_str("y")))
            .build());
    EXPECT_EQ(native_test::repr(ctx.value()), "context.where(label: <y>)");
}

TEST(FuncMethods, WhereRefusals) {
    // The span tells what is blamed: 1000 is the call as a whole, 31 the third item of the
    // argument list, here the surplus 7.
    struct Case {
        fnd::args::Args args;
        std::string message;
        morla_syntax::Span span;
    };
    // A closure and a native function are both refused because neither stands for an element. The
    // closure is given a field name that the probe element would accept, so the refusal is due to
    // the function and not to the name.
    const Value closure = Value::from_func(Func::closure(morla_utils::make_arc<TestClosure>(), sp(2)));
    std::vector<Case> cases;
    cases.push_back({ArgsBuilder().pos(closure).named("level", I(1)).build(),
                     "`where()` can only be called on element functions", sp(1000)});
    cases.push_back({ArgsBuilder().pos(Value::from_func(Func::native(kCollect))).build(),
                     "`where()` can only be called on element functions", sp(1000)});
    cases.push_back({ArgsBuilder().pos(probe_func()).named("nope", I(1)).build(),
                     "element `probe` does not have field `nope`", sp(1000)});
    // Positional arguments are left for the call to report.
    cases.push_back({ArgsBuilder().pos(probe_func()).named("level", I(1)).pos(I(7)).build(),
                     "unexpected argument", sp(31)});
    // A selector held in a filter counts towards the nesting limit.
    fnd::selector::Selector deep = fnd::selector::Selector::elem(fnd::content::element_of<ProbeElem>());
    // Each turn wraps the selector in an alternative with one branch, adding one level. The loop
    // stops exactly at the limit, where building still succeeds, so value() holds on every turn.
    while (deep.depth() < fnd::selector::kMaxSelectorDepth) {
        deep = fnd::selector::Selector::or_of(morla_utils::CowVec<fnd::selector::Selector>({deep})).value();
    }
    // Putting the deepest allowed selector into a filter adds the level that exceeds the limit.
    cases.push_back(
        {ArgsBuilder().pos(probe_func()).named("data", fnd::selector::selector_value(deep)).build(),
         "maximum selector depth exceeded", sp(1000)});
    for (Case& c : cases) {
        // The arguments are moved out, so c.args must not be read again; the loop variable is
        // non-const for this reason.
        auto r = call_method(fnd::func::kFuncWhere, std::move(c.args));
        EXPECT_EQ(first_error(r), c.message);
        // Without an error there is no diagnostic to look at, and the comparison above has already
        // failed.
        if (r.is_err()) {
            EXPECT_EQ(r.error()[0].span.span, c.span);
            EXPECT_TRUE(r.error()[0].hints.empty());
        }
    }
}

}  // namespace
