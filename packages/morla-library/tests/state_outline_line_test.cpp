// States (values, updates, reads through the introspector, the convergence
// check), the outline entry element and its casts, and the line element.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "introspector_support.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/state.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/line.hpp"
#include "native_test_support.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace st = morla_library::introspection::state;
namespace outline = morla_library::model::outline;
namespace vis = morla_library::visualize;
using fnd::Value;
using fnd::content::Content;
using fnd::context::Context;
using fnd::selector::Selector;
using morla_library::diag::SourceResult;
using morla_library::introspection::introspector::Introspector;
using morla_library::introspection::location::Location;
using native_test::ArgsBuilder;
using native_test::I;
using native_test::S;

// Turns a small number into a location. Equal numbers give equal locations, so a context made with
// location_of(3) stands exactly where an element placed at 3 stands. Different numbers give
// different hashes, such as {1, 8} for 1 and {2, 9} for 2.
Location location_of(std::uint64_t n) { return Location(morla_utils::Hash128{n, n + 7}); }

// Gives the first error message, or a fixed text on success, so a call that wrongly succeeds shows
// as a readable mismatch and the error is not read from a good result.
template <class T>
std::string error_of(const SourceResult<T>& r) {
    return r.is_err() ? r.error()[0].message.to_string() : std::string("(no error)");
}

using intro_test::DocIntrospector;

// Ties an engine to a sink and an introspector so that native functions can be called as the
// evaluator would. The engine is handed the address of the fixture's own sink, which lets a test
// inspect afterwards what the calls recorded.
struct Fixture {
    morla_library::diag::Sink sink;
    morla_library::engine::Engine engine;
    // The introspector is kept by address, so it must be a named object that outlives the fixture.
    explicit Fixture(const Introspector& introspector) {
        engine.sink = &sink;
        engine.introspector = &introspector;
    }
    // Runs the function and then checks that it used up its arguments. Without a context argument
    // the call happens outside any known context, which several tests rely on to provoke the
    // context error.
    SourceResult<Value> call(const fnd::native::NativeFuncRecord& r, ArgsBuilder b,
                             const Context& context = Context()) {
        fnd::args::Args args = b.build();
        auto out = fnd::native::native_call(r, engine, context, args);
        // An error from the function itself comes before any complaint about leftover arguments.
        if (out.is_err()) return out;
        // This is where an argument the function did not read turns into an error, such as the
        // named `init` given to the state constructor.
        MORLA_TRY(args.finish());
        return out;
    }
};

// Builds the state directly, without the constructor function, so reading tests do not depend on
// argument parsing.
Value make_state(std::string_view key, Value init) { return st::state_value(st::State{fnd::Str(key), init}); }

// An update element of the state, located at n.
Content update_at(const Value& state, Value update, std::uint64_t n) {
    // Building an update reads nothing from the document, so an introspector that knows no
    // elements is enough here.
    const morla_library::introspection::introspector::EmptyIntrospector empty;
    Fixture f(empty);
    auto c = f.call(st::kStateUpdate, ArgsBuilder().pos(state).pos(std::move(update)));
    EXPECT_TRUE(c.is_ok()) << error_of(c);
    // The location is what places the update in the document. Reads at a given location decide by
    // it which updates count.
    return fnd::content::content_located(c.value().as_content(), location_of(n));
}

// `x => x + 1` for integers, counting its calls.
std::atomic<int> g_plus_one_calls{0};
// The counter goes up before the argument is read, so a call that fails on its argument is counted
// too. The memo test compares this counter with the number of folds it expects.
SourceResult<Value> plus_one_call(morla_library::engine::Engine&, const Context&, fnd::args::Args& args) {
    ++g_plus_one_calls;
    MORLA_TRY_ASSIGN(std::int64_t n, fnd::args::expect_positional<fnd::args::IntCast>(args, "n"));
    return Value::from_int(n + 1);
}
// Functions refer to their record by address, and record identity is compared by address elsewhere
// in these tests. It therefore lives at namespace scope for the whole run.
const fnd::native::NativeFuncRecord kPlusOne = {.call = &plus_one_call, .name = "plus-one"};
Value plus_one() { return Value::from_func(fnd::func::Func::native(kPlusOne)); }

// An update function that fails on each call with a fixed message, which lets the tests recognise
// the error after it has passed through a read.
SourceResult<Value> failing_call(morla_library::engine::Engine&, const Context&, fnd::args::Args& args) {
    return morla_utils::err(morla_library::diag::error_at_span_list(native_test::sp(77), "update broke"));
    (void)args;
}
const fnd::native::NativeFuncRecord kFailing = {.call = &failing_call, .name = "failing"};

// ---- the state value ---------------------------------------------------------------------

TEST(State, ConstructReprEqualityAndCast) {
    const morla_library::introspection::introspector::EmptyIntrospector empty;
    Fixture f(empty);
    auto bare = f.call(st::kStateConstruct, ArgsBuilder().pos(S("k")));
    ASSERT_TRUE(bare.is_ok()) << error_of(bare);
    // A missing initial value becomes none, and the repr spells it out.
    EXPECT_EQ(native_test::repr(bare.value()), "state(\"k\", none)");
    // Types are compared by the address of their record, so a state must report this very record
    // and not an equal copy.
    EXPECT_EQ(&fnd::value_type(bare.value()), &fnd::ty::kStateType);

    const Value one = make_state("k", I(1));
    EXPECT_EQ(native_test::repr(one), "state(\"k\", 1)");
    EXPECT_TRUE(fnd::values_equal(one, make_state("k", I(1))));
    EXPECT_FALSE(fnd::values_equal(one, make_state("k", I(2))));
    EXPECT_FALSE(fnd::values_equal(one, make_state("j", I(1))));
    // The two states are built separately. Equal states must hash alike, or a lookup by hash would
    // treat them as different.
    EXPECT_EQ(platform_memo::hash_of(*st::state_of_value(one)),
              platform_memo::hash_of(*st::state_of_value(make_state("k", I(1)))));

    // The initial value is accepted by position and not by name, so the named form is left over
    // and refused.
    EXPECT_EQ(error_of(f.call(st::kStateConstruct, ArgsBuilder().pos(S("k")).named("init", I(1)))),
              "unexpected argument: init");
    EXPECT_EQ(error_of(f.call(st::kStateConstruct, ArgsBuilder().pos(I(1)))),
              "expected string, found integer");
    EXPECT_EQ(error_of(f.call(st::kStateConstruct, ArgsBuilder())), "missing argument: key");

    // The cast clones a state; anything else names the state type.
    auto cast = st::state_from_value(one);
    ASSERT_TRUE(cast.is_ok());
    EXPECT_EQ(cast.value().key.view(), "k");
    EXPECT_TRUE(fnd::values_equal(cast.value().init, I(1)));
    auto bad = st::state_from_value(I(3));
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error().message().view(), "expected state, found integer");
    // The methods cast their first argument to a state the same way, so a wrong receiver gives the
    // same message as the bare cast.
    EXPECT_EQ(error_of(f.call(st::kStateGet, ArgsBuilder().pos(I(3)))), "expected state, found integer");
}

TEST(State, TypeRecordHasConstructorAndMethods) {
    auto ctor = fnd::ty::type_constructor_func(fnd::ty::kStateType);
    ASSERT_TRUE(ctor.is_ok());
    // Calling the type must lead to the same record the other tests call directly, so the address
    // is compared.
    EXPECT_EQ(&ctor.value().native_record(), &st::kStateConstruct);
    const fnd::scope::Scope& scope = fnd::ty::type_scope(fnd::ty::kStateType);
    for (std::string_view name : {"update", "at", "get", "final"})
        EXPECT_NE(scope.get(name), nullptr) << name;
}

TEST(State, UpdateBuildsTheUpdateElement) {
    const morla_library::introspection::introspector::EmptyIntrospector empty;
    Fixture f(empty);
    const Value s = make_state("k", I(0));
    struct Case {
        Value given;
        st::StateUpdate::Kind kind;
    };
    // What is given decides the kind. Functions become Func, and so does a type, because it can be
    // called through its constructor. Other values, none and arrays among them, are stored as Set,
    // so updating with none really sets none.
    const Case cases[] = {
        {I(5), st::StateUpdate::Kind::Set},
        {Value::none(), st::StateUpdate::Kind::Set},
        {native_test::Arr({I(1)}), st::StateUpdate::Kind::Set},
        {plus_one(), st::StateUpdate::Kind::Func},
        {Value::from_type_record(fnd::ty::kIntType), st::StateUpdate::Kind::Func},
    };
    for (const Case& c : cases) {
        auto r = f.call(st::kStateUpdate, ArgsBuilder().pos(s).pos(c.given));
        ASSERT_TRUE(r.is_ok()) << error_of(r);
        const Content elem = r.value().as_content();
        const auto* u = elem.to_packed<st::StateUpdateElem>();
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->key.view(), "k");
        EXPECT_EQ(u->update.kind(), c.kind) << native_test::repr(c.given);
        // The element takes the span of the argument list, so later messages about the update can
        // point at the call that made it.
        EXPECT_EQ(elem.span(), native_test::sp(native_test::kListSpan));
        // The repr shows the key and leaves the update out. The debug form checked further down
        // does include it.
        EXPECT_EQ(native_test::repr(r.value()), "state-update(key: \"k\")");
    }
    // A type without a constructor fails at the argument.
    auto no_ctor =
        f.call(st::kStateUpdate, ArgsBuilder().pos(s).pos(Value::from_type_record(fnd::ty::kNoneType)));
    ASSERT_TRUE(no_ctor.is_err());
    // The type is the second argument, after the state, and 20 is the span of that argument's
    // value. The error is raised when the update is built, not later when the state is read.
    EXPECT_EQ(no_ctor.error()[0].span.span, native_test::sp(20));
    EXPECT_EQ(error_of(f.call(st::kStateUpdate, ArgsBuilder().pos(s))), "missing argument: update");

    // The update takes part in equality and hash, though the language cannot name it.
    const Content a = update_at(s, I(1), 1);
    const Content b = update_at(s, I(2), 1);
    EXPECT_FALSE(fnd::content::content_equals(a, b));
    EXPECT_NE(fnd::content::content_field_hash(a), fnd::content::content_field_hash(b));
    // The locations differ here, 1 against 2, and the elements are still equal: a location is not
    // part of the comparison.
    EXPECT_TRUE(fnd::content::content_equals(a, update_at(s, I(1), 2)));
    EXPECT_EQ(fnd::content::content_debug(a), "StateUpdateElem { key: \"k\", update: Set(1) }");
    EXPECT_NE(a.elem().capability_of<fnd::content::Locatable>(), nullptr);
}

// ---- reading ---------------------------------------------------------------------------------

TEST(StateRead, FoldsTheUpdatesInDocumentOrder) {
    // Memoised results are dropped before and after, so this test neither sees folds left by
    // others nor leaves its own behind.
    platform_memo::evict(0);
    const Value s = make_state("k", I(10));
    const Value other = make_state("other", I(0));
    // other-key update, set 1, +1, set none is not used: 1, 2 then +1 again.
    const DocIntrospector doc({update_at(other, I(99), 1), update_at(s, I(1), 2), update_at(s, plus_one(), 3),
                               update_at(s, plus_one(), 4)});
    Fixture f(doc);
    // No element sits at 50. The final value still needs a known context, although the place has
    // no influence on the result.
    const Context nowhere(location_of(50), nullptr);
    struct Case {
        std::uint64_t at;
        std::int64_t want;
    };
    // A read includes an update at its own location. At 1 there is only the other key's update, so
    // the initial 10 stands. At 2 the value is set to 1, at 3 and 4 it grows to 2 and 3, and at
    // 50, a location not in the document, all updates count and the result is 3.
    for (const Case c : {Case{1, 10}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{50, 3}}) {
        const Context here(location_of(c.at), nullptr);
        auto v = f.call(st::kStateGet, ArgsBuilder().pos(s), here);
        ASSERT_TRUE(v.is_ok()) << error_of(v);
        EXPECT_TRUE(fnd::values_equal(v.value(), I(c.want))) << c.at << ": " << native_test::repr(v.value());
    }
    // The same key with another initial value shares the updates.
    auto shared =
        f.call(st::kStateAt, ArgsBuilder()
                                 .pos(make_state("k", I(-5)))
                                 .pos(fnd::selector::selector_value(Selector::location(location_of(1)))));
    ASSERT_TRUE(shared.is_ok()) << error_of(shared);
    // Location 1 lies before the first update of this key, so the state's own initial value comes
    // back and not the 10 of the other state.
    EXPECT_TRUE(fnd::values_equal(shared.value(), I(-5)));
    auto fin = f.call(st::kStateFinal, ArgsBuilder().pos(s), nowhere);
    ASSERT_TRUE(fin.is_ok()) << error_of(fin);
    EXPECT_TRUE(fnd::values_equal(fin.value(), I(3)));
    auto fin_other = f.call(st::kStateFinal, ArgsBuilder().pos(make_state("k", I(-5))), nowhere);
    // The first update sets 1 and thereby discards the initial -5. Two increments follow, so both
    // states end at 3.
    EXPECT_TRUE(fnd::values_equal(fin_other.value(), I(1 + 2)));
    platform_memo::evict(0);
}

TEST(StateRead, WithoutQueriesEveryReadGivesTheInitialValue) {
    const morla_library::introspection::introspector::EmptyIntrospector empty;
    Fixture f(empty);
    const Value s = make_state("k", S("init"));
    // The context does have a location, so the reads are allowed. They find no updates for the key
    // and fall back to the initial value.
    const Context here(location_of(3), nullptr);
    auto got = f.call(st::kStateGet, ArgsBuilder().pos(s), here);
    auto fin = f.call(st::kStateFinal, ArgsBuilder().pos(s), here);
    ASSERT_TRUE(got.is_ok() && fin.is_ok());
    EXPECT_EQ(native_test::repr(got.value()), "\"init\"");
    EXPECT_EQ(native_test::repr(fin.value()), "\"init\"");
}

TEST(StateRead, RecordsEachReadAndNeedsAContext) {
    const DocIntrospector doc;
    Fixture f(doc);
    const Value s = make_state("k", I(1));
    // Outside a context: the context error at the call, nothing recorded.
    for (const auto* r : {&st::kStateGet, &st::kStateFinal}) {
        // No context is passed, so the call must fail before it reads anything.
        auto v = f.call(*r, ArgsBuilder().pos(s));
        ASSERT_TRUE(v.is_err());
        EXPECT_EQ(v.error()[0].message.view(), "can only be used when context is known");
        EXPECT_EQ(v.error()[0].span.span, native_test::sp(native_test::kListSpan));
        EXPECT_EQ(v.error()[0].hints.size(), 2u);
    }
    // This selector matches elements, and finding them needs a context. A selector that is itself
    // a location works without one, as the read with the initial value -5 in the fold test shows.
    EXPECT_EQ(
        error_of(f.call(st::kStateAt, ArgsBuilder().pos(s).pos(fnd::selector::selector_value(
                                          Selector::elem(fnd::content::element_of<st::StateUpdateElem>()))))),
        "can only be used when context is known");
    // Failed context checks must leave no trace, or the convergence check would later repeat reads
    // that did not happen.
    EXPECT_TRUE(f.sink.introspections().empty());

    const Context here(location_of(4), nullptr);
    ASSERT_TRUE(f.call(st::kStateGet, ArgsBuilder().pos(s), here).is_ok());
    ASSERT_TRUE(f.call(st::kStateFinal, ArgsBuilder().pos(s), here).is_ok());
    ASSERT_EQ(f.sink.introspections().size(), 2u);
    // A `get` is recorded as a read at the current location, with the key, the initial value and
    // the span of the call. The record is rebuilt by hand here to pin down these parts.
    const morla_library::introspection::introspection::StateAtIntrospection at(
        fnd::Str("k"), I(1), location_of(4), native_test::sp(native_test::kListSpan));
    EXPECT_TRUE(f.sink.introspections()[0]->equals(at));
    EXPECT_EQ(f.sink.introspections()[0]->hash(), at.hash());
    // The final read comes second because the sink keeps the order of the calls.
    const st::StateFinalIntrospection fin(st::State{fnd::Str("k"), I(1)},
                                          native_test::sp(native_test::kListSpan));
    EXPECT_TRUE(f.sink.introspections()[1]->equals(fin));
    EXPECT_EQ(f.sink.introspections()[1]->hash(), fin.hash());
    // The same key and span with another initial value is a different read, since the result may
    // depend on the initial value.
    EXPECT_FALSE(fin.equals(st::StateFinalIntrospection(st::State{fnd::Str("k"), I(2)}, fin.span)));
    // Comparing across kinds must give false rather than treat one kind as the other, even for the
    // same key and initial value.
    EXPECT_FALSE(fin.equals(at));
}

TEST(StateRead, AFailingUpdateFailsEveryReadAndIsStillRecorded) {
    platform_memo::evict(0);
    const Value s = make_state("k", I(0));
    const DocIntrospector doc(
        {update_at(s, I(1), 1), update_at(s, Value::from_func(fnd::func::Func::native(kFailing)), 2)});
    Fixture f(doc);
    // The read stands at 1 and the failing update at 2, so the value here would be 1 if updates
    // were applied just up to the reader. The updates of a key are folded as one sequence, so a
    // later failure also reaches earlier reads.
    const Context here(location_of(1), nullptr);
    auto got = f.call(st::kStateGet, ArgsBuilder().pos(s), here);
    auto fin = f.call(st::kStateFinal, ArgsBuilder().pos(s), here);
    EXPECT_EQ(error_of(got), "update broke");
    EXPECT_EQ(error_of(fin), "update broke");
    // Both reads are recorded although they failed, which lets the convergence check compare them
    // between runs.
    EXPECT_EQ(f.sink.introspections().size(), 2u);
    platform_memo::evict(0);
}

TEST(StateRead, TheSequenceIsReusedWhileTheUpdatesStayTheSame) {
    platform_memo::evict(0);
    const Value s = make_state("memo", I(0));
    const DocIntrospector doc({update_at(s, plus_one(), 1), update_at(s, plus_one(), 2)});
    // The counter is shared by the whole program, so it is reset before counting starts.
    g_plus_one_calls = 0;
    Fixture f(doc);
    // Three reads at different places share one fold of the sequence, including the read at 9,
    // where no element sits.
    for (std::uint64_t at : {1, 2, 9}) {
        ASSERT_TRUE(f.call(st::kStateGet, ArgsBuilder().pos(s), Context(location_of(at), nullptr)).is_ok());
    }
    // Each of the two updates ran once. Folding anew for each read would have given 1 + 2 + 2 = 5
    // calls.
    EXPECT_EQ(g_plus_one_calls.load(), 2);
    // Other updates: folded again.
    const DocIntrospector changed({update_at(s, plus_one(), 1)});
    Fixture g(changed);
    auto v = g.call(st::kStateFinal, ArgsBuilder().pos(s), Context(location_of(1), nullptr));
    EXPECT_TRUE(fnd::values_equal(v.value(), I(1)));
    // The shorter document adds one call to the earlier two. Making an update element does not run
    // its function, so building the second document adds nothing.
    EXPECT_EQ(g_plus_one_calls.load(), 3);
    platform_memo::evict(0);
}

TEST(StateRead, ConvergenceCheckComparesTheLastTwoRuns) {
    platform_memo::evict(0);
    const Value s = make_state("k", I(0));
    // Each introspector plays the part of one layout run. For this state the first gives 1, the
    // second 2, and the third an error.
    const DocIntrospector one({update_at(s, I(1), 1)});
    const DocIntrospector two({update_at(s, I(2), 1)});
    const DocIntrospector broken({update_at(s, Value::from_func(fnd::func::Func::native(kFailing)), 1)});
    Fixture f(one);
    const st::StateFinalIntrospection fin(st::State{fnd::Str("k"), I(0)}, native_test::sp(5));
    // The read stands at the location of the update, so its value in each run equals the final
    // value and both checks can use the same lists.
    const morla_library::introspection::introspection::StateAtIntrospection at(
        fnd::Str("k"), I(0), location_of(1), native_test::sp(6));

    // The last two runs agree on 1, so there is no warning, however much the earlier runs jumped
    // between 2, 1 and an error.
    const std::vector<const Introspector*> settled = {&two, &one, &two, &broken, &one, &one};
    EXPECT_FALSE(fin.check(f.engine, settled).has_value());
    EXPECT_FALSE(at.check(f.engine, settled).has_value());

    // The last two runs give 1 and 2, which is enough for a warning.
    const std::vector<const Introspector*> alternating = {&broken, &two, &one, &two, &one, &two};
    auto w = at.check(f.engine, alternating);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->message.view(), "value of `state(\"k\")` did not converge");
    // The warning points at the read that was recorded, here the one with span 6.
    EXPECT_EQ(w->span.span, native_test::sp(6));
    ASSERT_EQ(w->hints.size(), 2u);
    // The first hint lists the result of each run in order. A run that failed is shown as errored
    // instead of ending the check, and the last of the six is labelled "final" rather than "run
    // 6".
    EXPECT_EQ(
        w->hints[0].text.view(),
        "the following values were observed:\n- run 1: (errored)\n- run 2: `2`\n- run 3: `1`\n- run 4: `2`\n"
        "- run 5: `1`\n- final: `2`");
    EXPECT_TRUE(w->hints[1].text.view().starts_with("see "));
    EXPECT_TRUE(w->hints[1].text.view().ends_with("/help/state-convergence for help"));
    EXPECT_TRUE(fin.check(f.engine, alternating).has_value());
    EXPECT_TRUE(f.sink.introspections().empty());  // the runs use scratch sinks
    platform_memo::evict(0);
}

// ---- outline entries ---------------------------------------------------------------------------

Content text(std::string_view s) { return morla_library::text::text_elem_from_str(fnd::Str(s)); }

// Numbering and location can be chosen independently because the entry methods depend on different
// ones: a prefix needs the numbering, a page number the location. Without numbering the field
// stays unset and is not set to none.
Content heading(bool numbered, std::optional<std::uint64_t> at) {
    morla_library::model::heading::HeadingElem h;
    h.body = text("Intro");
    if (numbered) {
        h.numbering = std::optional<morla_library::model::numbering::Numbering>(
            morla_library::model::numbering::numbering_pattern_parse("1.").value());
    }
    Content c = fnd::content::content_new(std::move(h));
    if (at) c = fnd::content::content_located(std::move(c), location_of(*at));
    return c;
}

// Fills the entry's fields directly, without the constructor's argument checks, so a test can wrap
// any element, including one that cannot be outlined.
Content entry_of(Content element, std::int64_t level = 1) {
    outline::OutlineEntry e;
    e.level = level;
    e.element = std::move(element);
    return fnd::content::content_new(std::move(e));
}

const fnd::content::ElementRecord& entry_elem() { return fnd::content::element_of<outline::OutlineEntry>(); }

TEST(OutlineEntry, ConstructFieldsAndBinding) {
    const Content h = heading(false, std::nullopt);
    const Content e = element_test::built(entry_elem(), ArgsBuilder().pos(I(2)).pos(Value::from_content(h)));
    EXPECT_EQ(element_test::field(e, "level"), "2");
    // A field that was not given reads as unset, which is kept apart from an explicit none: the
    // second entry below differs in that field and must not compare equal.
    EXPECT_EQ(element_test::field(e, "fill"), "(unset)");
    EXPECT_EQ(e.elem().name, "entry");
    EXPECT_EQ(e.elem().title, "Outline Entry");
    // The entry holds the very heading it was given, not a rebuilt one.
    EXPECT_TRUE(e.as<outline::OutlineEntry>().element.ptr_eq(h));
    const Content no_fill = element_test::built(
        entry_elem(), ArgsBuilder().pos(I(1)).pos(Value::from_content(h)).named("fill", Value::none()));
    EXPECT_EQ(element_test::field(no_fill, "fill"), "none");
    EXPECT_FALSE(fnd::content::content_equals(e, no_fill));

    // Levels count from 1. The element argument is present, so the zero level is the cause of the
    // error.
    EXPECT_EQ(element_test::error_of(element_test::call(entry_elem(), ArgsBuilder().pos(I(0)).pos(S("x")))),
              "number must be positive");
    EXPECT_EQ(element_test::error_of(element_test::call(entry_elem(), ArgsBuilder().pos(I(1)))),
              "missing argument: element");
    EXPECT_NE(entry_elem().capability_of<fnd::content::Locatable>(), nullptr);
    EXPECT_NE(entry_elem().capability_of<fnd::content::Taggable>(), nullptr);

    // The outline reaches the element as its member `entry`.
    const fnd::scope::Scope scope = outline::outline_scope();
    const auto* bound = scope.get("entry");
    ASSERT_NE(bound, nullptr);
    // The binding must lead to the same element record, compared by address, so that rules on
    // `outline.entry` apply to the entries built here.
    EXPECT_EQ(&bound->value.as_func().element_record(), &entry_elem());
    // The methods live in the scope of the element itself and not in that of the outline.
    for (std::string_view m : {"prefix", "body", "page"})
        EXPECT_NE(entry_elem().scope_ref().get(m), nullptr) << m;
}

TEST(OutlineEntry, Cast) {
    const Content e = entry_of(heading(false, std::nullopt));
    auto kept = outline::outline_entry_from_value(Value::from_content(e));
    ASSERT_TRUE(kept.is_ok());
    // A successful cast hands back the same content, so the heading inside keeps its identity.
    EXPECT_TRUE(kept.value().ptr_eq(e));
    struct Case {
        Value v;
        std::string message;
    };
    // Text and strings both end at "expected outline entry", because a string is first turned into
    // content. An integer already fails that step, so its expected message is taken from the
    // content cast itself and stays right if the wording changes.
    const Case cases[] = {
        {Value::from_content(text("a")), "expected outline entry"},
        {S("a"), "expected outline entry"},
        {I(1), fnd::cast::content_from_value(I(1)).error().message().to_string()},
    };
    for (const Case& c : cases) {
        auto r = outline::outline_entry_from_value(c.v);
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error().message().view(), c.message);
    }
}

TEST(OutlineEntry, BodyPrefixAndPage) {
    // The outlined heading is the document's only one.
    const DocIntrospector doc({heading(true, 3)});
    Fixture f(doc);
    // The context stores the address of this chain, so the chain has to stay alive as long as the
    // context is used.
    const fnd::styles::StyleChain chain;
    const Context styled(location_of(9), &chain);
    const Value unnumbered_unlocated = Value::from_content(entry_of(heading(false, std::nullopt)));
    // This heading is a separate object from the one in the document but has the same location, 3.
    // Lookups by location therefore find the document's heading.
    const Value numbered = Value::from_content(entry_of(heading(true, 3)));
    const Value strong = Value::from_content(entry_of(
        fnd::content::content_new(morla_library::model::strong::StrongElem{std::nullopt, text("b")})));

    // The body comes straight from the heading, so no context is needed.
    auto body = f.call(outline::kOutlineEntryBody, ArgsBuilder().pos(numbered));
    ASSERT_TRUE(body.is_ok()) << error_of(body);
    EXPECT_EQ(native_test::repr(body.value()), "[Intro]");
    EXPECT_EQ(error_of(f.call(outline::kOutlineEntryBody, ArgsBuilder().pos(strong))),
              "cannot outline strong");
    EXPECT_EQ(error_of(f.call(outline::kOutlineEntryBody, ArgsBuilder().pos(S("x")))),
              "expected outline entry");

    // No numbering: no prefix, even unlocated and without styles.
    auto none = f.call(outline::kOutlineEntryPrefix, ArgsBuilder().pos(unnumbered_unlocated));
    ASSERT_TRUE(none.is_ok()) << error_of(none);
    // A missing numbering is settled before context or location are looked at. Otherwise this
    // call, which has neither, would fail.
    EXPECT_TRUE(none.value().is_none());
    auto prefix = f.call(outline::kOutlineEntryPrefix, ArgsBuilder().pos(numbered), styled);
    ASSERT_TRUE(prefix.is_ok()) << error_of(prefix);
    // The heading is the first and only one, so its counter stands at 1, and the pattern "1."
    // turns that into the prefix.
    EXPECT_EQ(native_test::repr(prefix.value()), "[1.]");
    EXPECT_EQ(error_of(f.call(outline::kOutlineEntryPrefix, ArgsBuilder().pos(numbered))),
              "can only be used when context is known");

    auto page = f.call(outline::kOutlineEntryPage, ArgsBuilder().pos(numbered), styled);
    ASSERT_TRUE(page.is_ok()) << error_of(page);
    EXPECT_EQ(native_test::repr(page.value()), "[1]");
    auto unlocated = f.call(outline::kOutlineEntryPage, ArgsBuilder().pos(unnumbered_unlocated), styled);
    // The context does have a location, 9, but the page is that of the heading, and this heading
    // has none.
    ASSERT_TRUE(unlocated.is_err());
    EXPECT_EQ(unlocated.error()[0].message.view(), "heading must have a location");
    ASSERT_EQ(unlocated.error()[0].hints.size(), 1u);
    EXPECT_EQ(unlocated.error()[0].hints[0].text.view(),
              "try using a show rule to customize the outline.entry instead");
    // The strong element has no location either, yet the message is about its kind: whether an
    // element can be outlined is checked before its location.
    EXPECT_EQ(error_of(f.call(outline::kOutlineEntryPage, ArgsBuilder().pos(strong), styled)),
              "cannot outline strong");
}

TEST(OutlineEntry, EnclosingOutlineIsAStyleProperty) {
    const fnd::styles::StyleChain empty;
    // Outside an outline the property is unset, and the result is an empty optional rather than
    // empty content.
    EXPECT_FALSE(outline::outline_entry_enclosing_outline(empty).has_value());
    fnd::styles::Styles s;
    const Content marker = text("outline");
    // The entry finds its outline through the styles and not through a parent pointer. Any content
    // can serve as the marker here, as the lookup just has to return the same object.
    s.push(outline::outline_entry_outline_property(marker));
    const fnd::styles::StyleChain chain(s, nullptr);
    const std::optional<Content> found = outline::outline_entry_enclosing_outline(chain);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->ptr_eq(marker));
}

// ---- lines -----------------------------------------------------------------------------------

const fnd::content::ElementRecord& line_elem() { return fnd::content::element_of<vis::LineElem>(); }

Value pt(double v) {
    return Value::from_length(morla_library::layout::Length::from_abs(morla_library::layout::Abs::pt(v)));
}

TEST(Line, FieldsResolveToTheirDefaults) {
    // The line is built without arguments, so each value below comes from the defaults.
    const Content l = element_test::built(line_elem(), ArgsBuilder());
    const fnd::styles::StyleChain empty;
    struct Case {
        std::string_view field;
        std::string resolved;
    };
    for (const Case& c :
         {Case{"start", "(0% + 0pt, 0% + 0pt)"}, Case{"end", "none"}, Case{"length", "0% + 30pt"},
          Case{"angle", "0deg"}, Case{"stroke", "1pt + black"}}) {
        // Without a chain the lookup sees just what the element itself stores. The same field with
        // a chain, even an empty one, falls back to the default.
        EXPECT_EQ(element_test::field(l, c.field), "(unset)") << c.field;
        EXPECT_EQ(element_test::field(l, c.field, &empty), c.resolved) << c.field;
    }
    // A name that is no field is reported differently from a field that is unset.
    EXPECT_EQ(element_test::field(l, "radius"), "(no field)");
}

TEST(Line, SetRulesResolveAndFoldTheStroke) {
    auto length = element_test::set_rule(
        line_elem(), ArgsBuilder().named("length", Value::from_ratio(morla_library::layout::Ratio(1.0))));
    auto thick = element_test::set_rule(line_elem(), ArgsBuilder().named("stroke", pt(2)));
    ASSERT_TRUE(length.is_ok() && thick.is_ok());
    // The chains are linked through pointers, each to its outer neighbour, so the styles and the
    // outer links must outlive the inner ones.
    const fnd::styles::StyleChain a(length.value(), nullptr);
    const fnd::styles::StyleChain b(thick.value(), &a);
    const Content l = element_test::built(
        line_elem(), ArgsBuilder().named("angle", Value::from_angle(morla_library::layout::Angle::deg(90))));
    // The length was set in the outer link, so the lookup has to pass through the inner one, which
    // sets just the stroke.
    EXPECT_EQ(element_test::field(l, "length", &b), "100% + 0pt");
    EXPECT_EQ(element_test::field(l, "angle", &b), "90deg");
    // The rule gave a thickness and no paint. The resolved stroke prints just "2pt", so the black
    // of the default stroke is not mixed in.
    EXPECT_EQ(element_test::field(l, "stroke", &b), "2pt");

    // An own stroke folds over the chain's: own thickness, the chain's paint.
    const Content own = element_test::built(line_elem(), ArgsBuilder().named("stroke", pt(3)));
    fnd::styles::Styles paint;
    vis::Stroke blue;
    blue.paint = vis::Color::in_space(vis::ColorSpace::Srgb, {0.0f, 0.0f, 1.0f, 1.0f});
    // Index 4 is the stroke, and the same index is used on the record's field list below. If the
    // order of the line's fields changes, both have to change with it.
    paint.push(fnd::element::property<vis::LineElem, 4>(blue));
    const fnd::styles::StyleChain c(paint, &b);
    const std::string folded = element_test::field(own, "stroke", &c);
    // Thickness and paint are folded separately. The element's 3pt wins over the 2pt of the rule,
    // while the paint, which the element does not set, comes from the innermost link.
    EXPECT_NE(folded.find("3pt"), std::string::npos) << folded;
    EXPECT_NE(folded.find("rgb"), std::string::npos) << folded;
    // Materialising stores the chain's folded stroke in an unset field only.
    Content unset = element_test::built(line_elem(), ArgsBuilder());
    // The fields are then read without a chain, so what they show was really stored in the
    // element: 2pt from one link and the paint from another.
    line_elem().fields[4].fill_from_styles(unset, c);
    EXPECT_NE(element_test::field(unset, "stroke").find("2pt"), std::string::npos);
    EXPECT_NE(element_test::field(unset, "stroke").find("rgb"), std::string::npos);

    // One property per given field, `end: none` included.
    for (Value end : {Value::none(), native_test::Arr({pt(10), pt(10)})}) {
        auto r = element_test::set_rule(line_elem(), ArgsBuilder().named("end", end));
        ASSERT_TRUE(r.is_ok()) << element_test::error_of(r);
        // An explicit none must still produce a property. If it were taken for a missing argument,
        // the set rule would come out empty and could not undo an outer end point.
        ASSERT_EQ(r.value().size(), 1u);
    }
    // An own `end: none` hides an end point set by a rule.
    auto end_rule =
        element_test::set_rule(line_elem(), ArgsBuilder().named("end", native_test::Arr({pt(10), pt(10)})));
    const fnd::styles::StyleChain e(end_rule.value(), nullptr);
    const Content no_end = element_test::built(line_elem(), ArgsBuilder().named("end", Value::none()));
    // The stored none counts as a value and stops the lookup. An unset end goes on to the chain
    // and finds 10pt for both axes, as the next check shows.
    EXPECT_EQ(element_test::field(no_end, "end", &e), "none");
    EXPECT_EQ(element_test::field(element_test::built(line_elem(), ArgsBuilder()), "end", &e),
              "(0% + 10pt, 0% + 10pt)");
    // Unset and none print alike with default styles but behave differently under a rule, so they
    // must not be equal.
    EXPECT_FALSE(fnd::content::content_equals(no_end, element_test::built(line_elem(), ArgsBuilder())));
    EXPECT_TRUE(fnd::content::content_equals(
        no_end, element_test::built(line_elem(), ArgsBuilder().named("end", Value::none()))));
}

TEST(Line, WithStrokeReplacesTheStrokeOfItsOwnCopy) {
    const Content original = element_test::built(line_elem(), ArgsBuilder().named("stroke", pt(3)));
    vis::Stroke thin;
    thin.thickness = morla_library::layout::Length::from_abs(morla_library::layout::Abs::pt(0.5));
    // The original must keep its 3pt, because content can be shared and a change in place would
    // show up in other holders.
    const Content changed = vis::line_with_stroke(original, thin);
    EXPECT_EQ(element_test::field(changed, "stroke"), "0.5pt");
    EXPECT_EQ(element_test::field(original, "stroke"), "3pt");
    // The hash has to follow the new stroke. A hash carried over from the original would make the
    // two lines look the same to anything that compares hashes.
    EXPECT_NE(fnd::content::content_field_hash(changed), fnd::content::content_field_hash(original));
}

TEST(Line, ArgumentErrors) {
    struct Case {
        std::string_view name;
        Value v;
        std::string message;
    };
    // The number of items is checked before their types: the first case has three items, one of
    // them itself an array, and the error is about the count. The end point also accepts none, so
    // its message names it, while a stroke accepts neither none nor auto.
    const Case cases[] = {
        {"start", native_test::Arr({native_test::Arr({}), I(1), I(2)}),
         "array must contain exactly two items"},
        {"start", native_test::Arr({Value::from_length(morla_library::layout::Length())}),
         "array must contain exactly two items"},
        {"start", I(5), "expected array, found integer"},
        {"start", native_test::Arr({S("a"), I(1)}), "expected relative length, found string"},
        {"end", I(5), "expected array or none, found integer"},
        {"length", S("x"), "expected relative length, found string"},
        {"angle", I(1), "expected angle, found integer"},
        {"stroke", Value::none(),
         "expected length, color, gradient, tiling, dictionary, or stroke, found none"},
        {"stroke", Value::auto_(),
         "expected length, color, gradient, tiling, dictionary, or stroke, found auto"},
    };
    for (const Case& c : cases) {
        auto r = element_test::call(line_elem(), ArgsBuilder().named(c.name, c.v));
        EXPECT_EQ(element_test::error_of(r), c.message) << c.name;
    }
    // One item is too few, and the integer would not be a valid length either. The count is
    // reported first, with a hint on which item belongs to which axis.
    auto two = element_test::call(line_elem(), ArgsBuilder().named("start", native_test::Arr({I(1)})));
    ASSERT_TRUE(two.is_err());
    ASSERT_EQ(two.error()[0].hints.size(), 1u);
    EXPECT_EQ(
        two.error()[0].hints[0].text.view(),
        "the first item determines the value for the X axis and the second item the value for the Y axis");
    // All fields of a line are named, so a positional value is left over and refused.
    EXPECT_EQ(element_test::error_of(element_test::call(line_elem(), ArgsBuilder().pos(I(1)))),
              "unexpected argument");
}

}  // namespace
