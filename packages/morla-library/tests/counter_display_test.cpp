// Counter keys, states and updates, the recorded counter read, its
// convergence check, and the display of a counter with a numbering.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/engine.hpp"
#include "morla_library/foundations/native.hpp"
#include "morla_library/foundations/selector.hpp"
#include "morla_library/foundations/styles.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/panic.hpp"
#include "native_test_support.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace counter = morla_library::introspection::counter;
namespace num = morla_library::model::numbering;
using counter::CounterKey;
using counter::CounterState;
using counter::CounterUpdate;
using fnd::Value;
using fnd::content::Content;
using morla_library::introspection::introspector::Introspector;
using morla_library::introspection::location::Location;

Location location_of(std::uint64_t n) { return Location(morla_utils::Hash128{n, n + 1}); }

CounterKey heading_key() {
    return CounterKey::selector(fnd::selector::Selector::elem(
        fnd::content::element_of<morla_library::model::heading::HeadingElem>()));
}

// Knows one answer for every counter, or fails.
class CountingIntrospector final : public Introspector, public counter::CounterQuery {
public:
    explicit CountingIntrospector(CounterState answer) : answer_(std::move(answer)) {}
    static CountingIntrospector failing() {
        CountingIntrospector i(CounterState{});
        i.fail_ = true;
        return i;
    }

    std::optional<Location> locator(morla_utils::Hash128, Location) const override { return std::nullopt; }
    std::optional<Content> element_at(Location) const override { return std::nullopt; }
    morla_library::diag::SourceResult<CounterState> counter_at(const CounterKey&, Location) const override {
        ++asked;
        if (fail_) {
            return morla_utils::err(
                morla_library::diag::error_at_span_list(native_test::sp(99), "counter broke"));
        }
        return answer_;
    }

    mutable int asked = 0;

private:
    CounterState answer_;
    bool fail_ = false;
};

struct TestEngine {
    morla_library::diag::Sink sink;
    morla_library::engine::Engine engine;
    explicit TestEngine(const Introspector& introspector) {
        engine.sink = &sink;
        engine.introspector = &introspector;
    }
};

num::Numbering pattern(std::string_view text) {
    return num::Numbering(num::numbering_pattern_parse(text).value());
}

std::string text_of(const Content& c) {
    const auto* t = c.to_packed<morla_library::text::TextElem>();
    return t ? t->text.to_string() : std::string("(not text)");
}

// ---- keys, states, updates ----------------------------------------------------------

TEST(CounterKey, EqualityHashAndRepr) {
    const CounterKey page = CounterKey::page();
    const CounterKey theorem = CounterKey::str(fnd::Str("theorem"));
    const CounterKey heading = heading_key();
    EXPECT_EQ(counter::counter_repr(counter::Counter{page}), "counter(page)");
    EXPECT_EQ(counter::counter_repr(counter::Counter{theorem}), "counter(\"theorem\")");
    EXPECT_EQ(counter::counter_repr(counter::Counter{heading}), "counter(heading)");

    EXPECT_TRUE(heading == heading_key());
    EXPECT_FALSE(heading == page);
    EXPECT_FALSE(theorem == CounterKey::str(fnd::Str("lemma")));
    EXPECT_NE(platform_memo::hash_of(page), platform_memo::hash_of(theorem));
    EXPECT_EQ(platform_memo::hash_of(heading), platform_memo::hash_of(heading_key()));
}

TEST(CounterValue, BoxesTheKey) {
    const Value v = counter::counter_value(counter::Counter{heading_key()});
    EXPECT_EQ(&fnd::value_type(v), &fnd::ty::kCounterType);
    EXPECT_EQ(native_test::repr(v), "counter(heading)");
    const counter::Counter* c = counter::counter_of_value(v);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->key == heading_key());
    EXPECT_TRUE(fnd::values_equal(v, counter::counter_value(counter::Counter{heading_key()})));
    EXPECT_FALSE(fnd::values_equal(v, counter::counter_value(counter::Counter{CounterKey::page()})));
    EXPECT_EQ(counter::counter_of_value(native_test::I(1)), nullptr);
}

TEST(CounterState, InlineAndHeapStorage) {
    CounterState s{1, 2};
    EXPECT_EQ(s.size(), 2u);
    for (std::uint64_t n = 3; n <= 7; ++n) s.push_back(n);
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s[6], 7u);
    CounterState copy = s;
    CounterState moved = std::move(s);
    EXPECT_TRUE(copy == moved);
    moved.truncate(2);
    EXPECT_TRUE(moved == (CounterState{1, 2}));
    CounterState small{4};
    CounterState small_moved = std::move(small);
    EXPECT_TRUE(small_moved == CounterState{4});
    copy = small_moved;
    EXPECT_TRUE(copy == CounterState{4});
    EXPECT_EQ(counter::counter_state_text(CounterState{2, 1, 3}), "2, 1, 3");
    EXPECT_EQ(counter::counter_state_text(CounterState{}), "");
    // The count takes part in the hash.
    EXPECT_NE(platform_memo::hash_of(CounterState{1}), platform_memo::hash_of(CounterState{1, 0}));
}

TEST(CounterUpdate, VariantsAndEquality) {
    EXPECT_TRUE(CounterUpdate::step(1) == CounterUpdate::step(1));
    EXPECT_FALSE(CounterUpdate::step(1) == CounterUpdate::step(2));
    EXPECT_FALSE(CounterUpdate::step(1) == CounterUpdate::set(CounterState{1}));
    EXPECT_TRUE(CounterUpdate::set(CounterState{1, 2}) == CounterUpdate::set(CounterState{1, 2}));
    EXPECT_EQ(CounterUpdate::step(2).level(), std::optional<std::uint64_t>(2));
    EXPECT_EQ(CounterUpdate::step(2).kind(), CounterUpdate::Kind::Step);
    EXPECT_THROW(CounterUpdate::step(0), morla_utils::InternalError);
}

// ---- reading ------------------------------------------------------------------------------

TEST(CounterRead, AnIntrospectorWithoutCountersGivesTheInitialNumbers) {
    const morla_library::introspection::introspector::EmptyIntrospector empty;
    EXPECT_TRUE(counter::introspector_counter_at(empty, CounterKey::page(), location_of(1)).value() ==
                CounterState{1});
    EXPECT_TRUE(counter::introspector_counter_at(empty, heading_key(), location_of(1)).value() ==
                CounterState{0});
    EXPECT_TRUE(
        counter::introspector_counter_at(empty, CounterKey::str(fnd::Str("x")), location_of(1)).value() ==
        CounterState{0});
}

TEST(CounterRead, IsRecordedAfterTheAnswerAlsoOnFailure) {
    const CountingIntrospector broken = CountingIntrospector::failing();
    TestEngine t(broken);
    auto r = counter::counter_at_recorded(t.engine, heading_key(), location_of(3), native_test::sp(5));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message.view(), "counter broke");
    ASSERT_EQ(t.sink.introspections().size(), 1u);
    const counter::CounterAtIntrospection expected(heading_key(), location_of(3), native_test::sp(5));
    EXPECT_TRUE(t.sink.introspections()[0]->equals(expected));
    EXPECT_EQ(t.sink.introspections()[0]->hash(), expected.hash());
    EXPECT_FALSE(
        expected.equals(counter::CounterAtIntrospection(heading_key(), location_of(4), native_test::sp(5))));
    std::string debug;
    expected.debug(debug);
    EXPECT_EQ(debug.rfind("CounterAtIntrospection { key: Selector(heading), location: Location(0x", 0), 0u);
}

// Displays through a memoised step, as layout would.
struct MemoisedDisplay {
    int runs = 0;
    std::string show(morla_library::engine::Engine& engine) {
        static platform_memo::Memo<std::string> memo("counter-display-test");
        return memo.call(
            platform_memo::hash_key(1),
            [this](const morla_library::engine::TrackedIntrospector& i,
                   const morla_library::engine::TrackedSink& s) -> std::string {
                ++runs;
                morla_library::engine::Engine inner;
                inner.introspector = i;
                inner.sink = s;
                const fnd::styles::StyleChain chain;
                auto shown = counter::counter_display_numbered(heading_key(), inner, location_of(1), chain,
                                                               pattern("1.1"), native_test::sp(2));
                return shown.is_ok() ? text_of(shown.value()) : std::string("(failed)");
            },
            engine.introspector, engine.sink);
    }
};

TEST(CounterRead, MemoisedWorkDependsOnTheAnswerAndReplaysTheRecord) {
    platform_memo::evict(0);
    MemoisedDisplay display;
    const CountingIntrospector first(CounterState{2, 1});
    TestEngine a(first);
    EXPECT_EQ(display.show(a.engine), "2.1");
    EXPECT_EQ(display.runs, 1);

    const CountingIntrospector same(CounterState{2, 1});
    TestEngine b(same);
    EXPECT_EQ(display.show(b.engine), "2.1");
    EXPECT_EQ(display.runs, 1);
    EXPECT_EQ(b.sink.introspections().size(), 1u);  // replayed

    const CountingIntrospector other(CounterState{3});
    TestEngine c(other);
    EXPECT_EQ(display.show(c.engine), "3");
    EXPECT_EQ(display.runs, 2);
    platform_memo::evict(0);
}

// ---- the convergence check ------------------------------------------------------------------

std::optional<morla_library::diag::Diagnostic> check(const counter::CounterAtIntrospection& record,
                                                     const std::vector<CountingIntrospector>& runs) {
    std::vector<const Introspector*> history;
    for (const CountingIntrospector& i : runs) history.push_back(&i);
    morla_library::engine::Engine engine;
    return record.check(engine, history);
}

TEST(CounterAtIntrospection, OnlyTheLastTwoAnswersDecide) {
    const counter::CounterAtIntrospection record(CounterKey::str(fnd::Str("x")), location_of(1),
                                                 native_test::sp(8));
    std::vector<CountingIntrospector> settled;
    for (std::uint64_t n : {1, 2, 3, 4, 5, 5}) settled.emplace_back(CounterState{n});
    EXPECT_FALSE(check(record, settled).has_value());

    std::vector<CountingIntrospector> moving;
    for (std::uint64_t n : {1, 1, 1, 1, 1}) moving.emplace_back(CounterState{n});
    moving.push_back(CountingIntrospector::failing());
    auto w = check(record, moving);
    ASSERT_TRUE(w.has_value());
    EXPECT_FALSE(w->is_error());
    EXPECT_EQ(w->span.span, native_test::sp(8));
    EXPECT_EQ(w->message.view(), "value of `counter(\"x\")` did not converge");
    ASSERT_EQ(w->hints.size(), 1u);
    EXPECT_EQ(
        w->hints[0].text.view(),
        "the following values were observed:\n- run 1: 1\n- run 2: 1\n- run 3: 1\n- run 4: 1\n- run 5: 1\n"
        "- final: (errored)");

    const counter::CounterAtIntrospection page(CounterKey::page(), location_of(1), native_test::sp(8));
    std::vector<CountingIntrospector> pages;
    for (std::uint64_t n : {1, 1, 1, 1, 1, 2}) pages.emplace_back(CounterState{n});
    auto pw = check(page, pages);
    ASSERT_TRUE(pw.has_value());
    EXPECT_EQ(pw->message.view(), "value of the page counter did not converge");
}

// ---- display ---------------------------------------------------------------------------------

// Shows its numbers when it knows where and in which styles it runs.
morla_library::diag::SourceResult<Value> where_am_i(morla_library::engine::Engine&,
                                                    const fnd::context::Context& context,
                                                    fnd::args::Args& args) {
    auto loc = fnd::context::tracked_context_location(context);
    const bool known =
        loc.is_ok() && loc.value() == location_of(1) && fnd::context::tracked_context_styles(context).is_ok();
    std::string out = known ? "here" : "lost";
    for (const fnd::args::Arg& a : args.items) {
        out += ' ';
        out += std::to_string(a.value.as_int());
    }
    args.items.truncate(0);
    return Value::from_str(std::string_view(out));
}
const fnd::native::NativeFuncRecord kWhereAmI = {.call = &where_am_i, .name = "where-am-i"};

const Content& shown_content() {
    static const Content c = morla_library::text::text_elem_from_str(fnd::Str("shown"));
    return c;
}
morla_library::diag::SourceResult<Value> give_content(morla_library::engine::Engine&,
                                                      const fnd::context::Context&, fnd::args::Args& args) {
    args.items.truncate(0);
    return Value::from_content(shown_content());
}
const fnd::native::NativeFuncRecord kGiveContent = {.call = &give_content, .name = "give-content"};

morla_library::diag::SourceResult<Value> fail(morla_library::engine::Engine&, const fnd::context::Context&,
                                              fnd::args::Args& args) {
    return morla_utils::err(morla_library::diag::error_at_span_list(args.span, "numbering failed"));
}
const fnd::native::NativeFuncRecord kFail = {.call = &fail, .name = "fail"};

morla_library::diag::SourceResult<Content> display(const Introspector& introspector,
                                                   const num::Numbering& numbering,
                                                   morla_library::diag::Sink* sink_out = nullptr) {
    TestEngine t(introspector);
    const fnd::styles::StyleChain chain;
    auto r = counter::counter_display_numbered(heading_key(), t.engine, location_of(1), chain, numbering,
                                               native_test::sp(4));
    if (sink_out) *sink_out = std::move(t.sink);
    return r;
}

TEST(CounterDisplay, PatternGivesTextAndRecordsTheRead) {
    const CountingIntrospector i(CounterState{2, 1, 3});
    morla_library::diag::Sink sink;
    auto shown = display(i, pattern("1.1"), &sink);
    ASSERT_TRUE(shown.is_ok());
    EXPECT_EQ(text_of(shown.value()), "2.1.3");
    EXPECT_EQ(i.asked, 1);
    ASSERT_EQ(sink.introspections().size(), 1u);
    EXPECT_TRUE(sink.introspections()[0]->equals(
        counter::CounterAtIntrospection(heading_key(), location_of(1), native_test::sp(4))));
}

TEST(CounterDisplay, PatternWarningsGoToTheSink) {
    const CountingIntrospector i(CounterState{0});
    morla_library::diag::Sink sink;
    auto shown = display(i, pattern("a"), &sink);
    ASSERT_TRUE(shown.is_ok());
    EXPECT_EQ(text_of(shown.value()), "0");
    ASSERT_EQ(sink.warnings().size(), 1u);
    EXPECT_EQ(sink.warnings()[0].message.view(), "the numeral system `latin` cannot represent zero");
    EXPECT_EQ(sink.warnings()[0].span.span, native_test::sp(4));
}

TEST(CounterDisplay, FunctionSeesTheDisplayedPlace) {
    const CountingIntrospector i(CounterState{4, 2});
    auto shown = display(i, num::Numbering(fnd::func::Func::native(kWhereAmI)));
    ASSERT_TRUE(shown.is_ok());
    EXPECT_EQ(text_of(shown.value()), "here 4 2");

    auto content = display(i, num::Numbering(fnd::func::Func::native(kGiveContent)));
    ASSERT_TRUE(content.is_ok());
    EXPECT_TRUE(content.value().ptr_eq(shown_content()));
}

TEST(CounterDisplay, ErrorsAreReturned) {
    const CountingIntrospector broken = CountingIntrospector::failing();
    morla_library::diag::Sink sink;
    auto r = display(broken, pattern("1"), &sink);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message.view(), "counter broke");
    EXPECT_EQ(sink.introspections().size(), 1u);

    const CountingIntrospector i(CounterState{1});
    auto failed = display(i, num::Numbering(fnd::func::Func::native(kFail)));
    ASSERT_TRUE(failed.is_err());
    EXPECT_EQ(failed.error()[0].message.view(), "numbering failed");

    const CountingIntrospector big(CounterState{51});
    auto warned = display(big, pattern("①"));
    ASSERT_TRUE(warned.is_ok());
    EXPECT_EQ(text_of(warned.value()), "51");
}

}  // namespace
