// Counter keys, states and updates, the recorded counter read, its
// convergence check, and the display of a counter with a numbering.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "introspector_support.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/counter_elems.hpp"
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
using morla_library::introspection::introspector::PagedIntrospector;
using morla_library::introspection::location::Location;

Location location_of(std::uint64_t n) { return intro_test::loc(n); }

// Builds a new key on each call, so a comparison between two results tests equality of the
// selectors they hold, not identity of one shared object.
CounterKey heading_key() {
    return CounterKey::selector(fnd::selector::Selector::elem(
        fnd::content::element_of<morla_library::model::heading::HeadingElem>()));
}

// Declared ahead because `heading` gives each heading a numbering built with it, while the
// definition comes further down.
num::Numbering pattern(std::string_view text);

// A numbered heading at a level, located.
Content heading(std::int64_t level, std::uint64_t id) {
    morla_library::model::heading::HeadingElem h;
    h.level = fnd::smart::Smart<std::int64_t>::custom(level);
    // The numbering is what makes a heading step the counter. A later test clears this field on
    // one heading, and that heading then drops out of the count.
    h.numbering = std::optional<num::Numbering>(pattern("1.1"));
    Content c = fnd::content::content_new(std::move(h));
    // The span follows from the id alone: id 1 gives 91, id 100 gives 90, id 104 gives 94. Two
    // documents built from the same levels therefore agree in their spans too, which the memo
    // tests need, since a changed span makes the work run again.
    c.set_span(native_test::sp(90 + static_cast<int>(id % 5)));
    c.set_location(location_of(id));
    return c;
}

// Headings at the given levels, ids from 100 on; the last one at location 1.
std::unique_ptr<intro_test::DocIntrospector> headings(std::vector<std::int64_t> levels) {
    std::vector<Content> elems;
    // Levels {1, 1, 2} get the locations 100, 101 and 1. Keeping location 1 for the last heading
    // lets a caller ask for the count at the end without knowing how many headings there are. An
    // empty list makes a document without headings.
    for (std::size_t i = 0; i < levels.size(); ++i)
        elems.push_back(heading(levels[i], i + 1 == levels.size() ? 1 : 100 + i));
    return std::make_unique<intro_test::DocIntrospector>(std::move(elems));
}

// A heading too deep to count: every read of the heading counter fails.
std::unique_ptr<intro_test::DocIntrospector> broken_doc() { return headings({1, 5000}); }

// An engine together with the sink it records into. The engine is given the addresses of that sink
// and of the caller's introspector, so the introspector must outlive this object, and a plain copy
// would still record into the sink of the first one.
struct TestEngine {
    morla_library::diag::Sink sink;
    morla_library::engine::Engine engine;
    explicit TestEngine(const Introspector& introspector) {
        engine.sink = &sink;
        engine.introspector = &introspector;
    }
};

// The parse result is unwrapped without a check, so pass text that is a valid pattern.
num::Numbering pattern(std::string_view text) {
    return num::Numbering(num::numbering_pattern_parse(text).value());
}

// Content of another kind gives a marker text instead of a null dereference, so a wrong result
// shows up as a readable mismatch in the comparison.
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
    // A string key is quoted and the page key is not, which keeps a counter named "page" apart
    // from the page counter in printed output.
    EXPECT_EQ(counter::counter_repr(counter::Counter{theorem}), "counter(\"theorem\")");
    EXPECT_EQ(counter::counter_repr(counter::Counter{heading}), "counter(heading)");

    EXPECT_TRUE(heading == heading_key());
    EXPECT_FALSE(heading == page);
    EXPECT_FALSE(theorem == CounterKey::str(fnd::Str("lemma")));
    EXPECT_NE(platform_memo::hash_of(page), platform_memo::hash_of(theorem));
    // Keys that compare equal must hash equally even when built separately, or a lookup by hash
    // would miss them.
    EXPECT_EQ(platform_memo::hash_of(heading), platform_memo::hash_of(heading_key()));
}

TEST(CounterValue, BoxesTheKey) {
    const Value v = counter::counter_value(counter::Counter{heading_key()});
    // Types are compared by address: each type is one object, and the value has to point at the
    // counter type itself.
    EXPECT_EQ(&fnd::value_type(v), &fnd::ty::kCounterType);
    EXPECT_EQ(native_test::repr(v), "counter(heading)");
    // Gives a pointer to the counter held in the value, and null for a value of another type, as
    // the integer at the end shows.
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
    // Grows the state one number at a time from two to seven, so that the copy, move and
    // truncation below work on a longer state than the literals do.
    for (std::uint64_t n = 3; n <= 7; ++n) s.push_back(n);
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s[6], 7u);
    // The copy is taken before the move and serves as the expected value for it, since `s` may not
    // be relied on once it has been moved from.
    CounterState copy = s;
    CounterState moved = std::move(s);
    EXPECT_TRUE(copy == moved);
    moved.truncate(2);
    EXPECT_TRUE(moved == (CounterState{1, 2}));
    CounterState small{4};
    CounterState small_moved = std::move(small);
    EXPECT_TRUE(small_moved == CounterState{4});
    // Assigns a state of one number over one of seven. The longer tail must be gone afterwards, or
    // the two would not compare equal.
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
    // Both updates carry the number 1, so equality has to look at the kind as well as at the
    // number.
    EXPECT_FALSE(CounterUpdate::step(1) == CounterUpdate::set(CounterState{1}));
    EXPECT_TRUE(CounterUpdate::set(CounterState{1, 2}) == CounterUpdate::set(CounterState{1, 2}));
    EXPECT_EQ(CounterUpdate::step(2).level(), std::optional<std::uint64_t>(2));
    EXPECT_EQ(CounterUpdate::step(2).kind(), CounterUpdate::Kind::Step);
    // Levels count from one. Level zero is refused while the update is being built, by an
    // exception and not by an error result.
    EXPECT_THROW(CounterUpdate::step(0), morla_utils::InternalError);
}

// ---- arithmetic ----------------------------------------------------------------------------

TEST(CounterStep, PadsStepsAndDrops) {
    // One step and its result. A step at level n pads missing numbers with zeros, adds `by` to the
    // nth number and drops those after it: {3, 1} at level 1 becomes {4}, and {1} at level 3
    // becomes {1, 0, 1}.
    struct Case {
        CounterState before;
        std::uint64_t level, by;
        CounterState after;
    };
    // The largest number stepped by 5 stays where it is. Wrapping round would turn a huge count
    // into a small one.
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // The fourth case steps by zero: {1, 2} at level 1 becomes {1}, so the deeper numbers are
    // dropped even when nothing is added.
    for (const Case& c : std::vector<Case>{{{3}, 2, 1, {3, 1}},
                                           {{3, 1}, 1, 1, {4}},
                                           {{1}, 3, 1, {1, 0, 1}},
                                           {{1, 2}, 1, 0, {1}},
                                           {{max}, 1, 5, {max}},
                                           {{}, 1, 1, {1}}}) {
        CounterState s = c.before;
        ASSERT_TRUE(counter::counter_state_step(s, c.level, c.by).is_ok());
        EXPECT_TRUE(s == c.after) << counter::counter_state_text(s);
    }
    // A level that would pad the state with a billion zeros is refused.
    CounterState s{1};
    // One past the limit, so refused. The state is compared again below because the refusal must
    // come before any padding is done.
    auto deep = counter::counter_state_step(s, counter::kMaxCounterLevel + 1, 1);
    ASSERT_TRUE(deep.is_err());
    EXPECT_EQ(deep.error().view(), "counter level must be at most 1000");
    EXPECT_TRUE(s == CounterState{1});
    // The limit itself is allowed, and it pads {1} out to the full number of levels.
    EXPECT_TRUE(counter::counter_state_step(s, counter::kMaxCounterLevel, 1).is_ok());
    EXPECT_EQ(s.size(), counter::kMaxCounterLevel);
}

TEST(CounterCasts, StatesAndUpdatesFromValues) {
    // A bare integer is short for a state with one number.
    EXPECT_TRUE(counter::counter_state_from_value(native_test::I(3)).value() == CounterState{3});
    fnd::Array items;
    items.push_back(native_test::I(1));
    items.push_back(native_test::I(2));
    EXPECT_TRUE(counter::counter_state_from_value(Value::from_array(items)).value() == (CounterState{1, 2}));
    EXPECT_TRUE(counter::counter_state_from_value(Value::from_array({})).value() == CounterState{});
    EXPECT_EQ(counter::counter_state_from_value(native_test::I(-1)).error().message().view(),
              "number must be at least zero");
    // The array now holds 1, 2 and a string. One bad item fails the whole conversion, although the
    // two before it are fine.
    items.push_back(Value::from_str(std::string_view("x")));
    EXPECT_EQ(counter::counter_state_from_value(Value::from_array(items)).error().message().view(),
              "expected integer, found string");
    EXPECT_EQ(
        counter::counter_update_from_value(Value::from_str(std::string_view("x"))).error().message().view(),
        "expected integer, array, or function, found string");
    // An integer given as an update means "set to this number", not "step at this level".
    EXPECT_EQ(counter::counter_update_from_value(native_test::I(2)).value().kind(), CounterUpdate::Kind::Set);
    // The largest unsigned number does not fit a signed 64-bit integer, so it comes out as a float
    // and prints rounded, while the 1 beside it stays an integer.
    const Value arr =
        counter::counter_state_to_array(CounterState{1, std::numeric_limits<std::uint64_t>::max()});
    EXPECT_EQ(native_test::repr(arr), "(1, 1.8446744073709552e19)");
}

// ---- reading ------------------------------------------------------------------------------

TEST(CounterRead, TheEmptyIntrospectorGivesTheInitialNumbers) {
    const morla_library::introspection::introspector::EmptyIntrospector empty;
    TestEngine t(empty);
    // Without any document the page counter starts at 1 and the other counters at 0, since content
    // before any page break is already on the first page.
    EXPECT_TRUE(counter::counter_at(CounterKey::page(), location_of(1), t.engine).value() == CounterState{1});
    EXPECT_TRUE(counter::counter_at(heading_key(), location_of(1), t.engine).value() == CounterState{0});
    const CounterKey x = CounterKey::str(fnd::Str("x"));
    EXPECT_TRUE(counter::counter_at(x, location_of(1), t.engine).value() == CounterState{0});
    EXPECT_TRUE(counter::counter_final(x, location_of(1), t.engine).value() == CounterState{0});
    // The result pairs the first number at the place with the first number at the end, here both
    // the initial 1.
    EXPECT_TRUE(counter::counter_both(CounterKey::page(), location_of(1), t.engine).value() ==
                (CounterState{1, 1}));
}

TEST(CounterRead, HeadingsCountAlongTheDocument) {
    // The states after each heading are {1}, {1, 1}, {1, 2}, {2} and {2, 0, 1}. The last heading
    // skips a level, which leaves a zero in the middle.
    const auto doc = headings({1, 2, 2, 1, 3});
    TestEngine t(*doc);
    // At the last heading: its own step counts.
    EXPECT_TRUE(counter::counter_at(heading_key(), location_of(1), t.engine).value() ==
                (CounterState{2, 0, 1}));
    EXPECT_TRUE(counter::counter_at(heading_key(), location_of(102), t.engine).value() ==
                (CounterState{1, 2}));
    // The location passed is the first heading's, yet the answer is the state at the end of the
    // document: the place does not limit a final read.
    EXPECT_TRUE(counter::counter_final(heading_key(), location_of(100), t.engine).value() ==
                (CounterState{2, 0, 1}));
    // At location 101 the state is {1, 1} and the final one is {2, 0, 1}. Taking the first number
    // of each gives {1, 2}.
    EXPECT_TRUE(counter::counter_both(heading_key(), location_of(101), t.engine).value() ==
                (CounterState{1, 2}));
}

TEST(CounterRead, PagesThatComeOutOfOrderNeverStepBackwards) {
    // Insertion order may put a later page first; the page counter must not
    // wrap around.
    intro_test::DocBuilder b;
    // The heading on page 3 is added before the one on page 1, so going from the first to the
    // second means a page difference of minus two.
    b.add(heading(1, 10), 3).add(heading(1, 11), 1).pages(4);
    const PagedIntrospector doc(b.take());
    TestEngine t(doc);
    const fnd::selector::Selector counted =
        fnd::selector::Selector::elem(fnd::content::element_of<morla_library::model::heading::HeadingElem>());
    // Follows the page counter while also letting the headings step it, so a state can grow by
    // pages and by the headings' own steps.
    auto seq = counter::counter_sequence(CounterKey::page(), counted, t.engine);
    ASSERT_TRUE(seq.is_ok());
    // One entry for the initial state and one after each of the two headings.
    ASSERT_EQ(seq.value()->size(), 3u);
    // The counter starts at 1, gains 2 on the way to page 3, and the heading's own step makes it
    // 4.
    EXPECT_TRUE((*seq.value())[1].state == CounterState{4});
    // The entry keeps page 3 though its heading is on page 1. No pages are added or taken off, so
    // the state grows only by the heading's step, from 4 to 5.
    EXPECT_EQ((*seq.value())[2].page, 3u);
    EXPECT_TRUE((*seq.value())[2].state == CounterState{5});
}

TEST(CounterRead, IsRecordedAfterTheAnswerAlsoOnFailure) {
    const auto broken = broken_doc();
    TestEngine t(*broken);
    // No heading has location 3, so the read runs through the whole document and meets the heading
    // at level 5000, where the step is refused.
    auto r = counter::counter_at_recorded(t.engine, heading_key(), location_of(3), native_test::sp(5));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message.view(), "counter level must be at most 1000");
    // The failed read must still leave a record. Without it the later convergence check would not
    // know that this value was asked for.
    ASSERT_EQ(t.sink.introspections().size(), 1u);
    const counter::CounterAtIntrospection expected(heading_key(), location_of(3), native_test::sp(5));
    EXPECT_TRUE(t.sink.introspections()[0]->equals(expected));
    EXPECT_EQ(t.sink.introspections()[0]->hash(), expected.hash());
    // The location takes part in equality, so reads at two places stay two records.
    EXPECT_FALSE(
        expected.equals(counter::CounterAtIntrospection(heading_key(), location_of(4), native_test::sp(5))));
    // An "at" record and a "final" record with the same key, place and span must still differ, as
    // they ask different questions.
    EXPECT_FALSE(expected.equals(
        counter::CounterFinalIntrospection(heading_key(), location_of(3), native_test::sp(5))));
    std::string debug;
    expected.debug(debug);
    // With start position 0, `rfind` gives 0 exactly when the text begins with the prefix, so the
    // digits of the location are left unpinned.
    EXPECT_EQ(debug.rfind("CounterAtIntrospection { key: Selector(heading), location: Location(0x", 0), 0u);

    auto f = counter::counter_final_recorded(t.engine, heading_key(), location_of(3), native_test::sp(6));
    ASSERT_TRUE(f.is_err());
    ASSERT_EQ(t.sink.introspections().size(), 2u);
    std::string final_debug;
    t.sink.introspections()[1]->debug(final_debug);
    EXPECT_EQ(final_debug.rfind("CounterFinalIntrospection {", 0), 0u);
}

// Displays a counter at location 1 through a memoised step, as layout
// would; each display has its own memo key.
struct MemoisedDisplay {
    CounterKey key = heading_key();
    const char* numbering = "1.1";
    // The only part of this struct that enters the memo key. A display with another counter key or
    // numbering therefore needs another id, or it could be given the wrong stored text.
    std::uint64_t id = 1;
    // Counts how often the work was really done; a call answered from the memo leaves it
    // unchanged.
    int runs = 0;
    std::string show(morla_library::engine::Engine& engine) {
        // Static, so all displays share one memo, across tests as well. That is why the tests
        // using it evict before and after.
        static platform_memo::Memo<std::string> memo("counter-display-test");
        return memo.call(
            platform_memo::hash_key(id),
            [this](const morla_library::engine::TrackedIntrospector& i,
                   const morla_library::engine::TrackedSink& s) -> std::string {
                ++runs;
                morla_library::engine::Engine inner;
                // The inner engine is built from the tracked introspector and sink handed to the
                // closure. Reading through the outer engine would hide the reads from the memo,
                // which then could not tell when a stored result is out of date or what to replay.
                inner.introspector = i;
                inner.sink = s;
                const fnd::styles::StyleChain chain;
                auto shown = counter::counter_display_numbered(key, inner, location_of(1), chain,
                                                               pattern(numbering), native_test::sp(2));
                // An error becomes a plain text because the memo stores strings.
                return shown.is_ok() ? text_of(shown.value()) : std::string("(failed)");
            },
            engine.introspector, engine.sink);
    }
};

TEST(CounterRead, MemoisedWorkDependsOnTheAnswerAndReplaysTheRecord) {
    // The next test also uses id 1 and starts from the same counts. A result left over from it
    // would be found here, and `runs` would stay at 0.
    platform_memo::evict(0);
    MemoisedDisplay display;
    const auto first = headings({1, 1, 2});
    TestEngine a(*first);
    EXPECT_EQ(display.show(a.engine), "2.1");
    EXPECT_EQ(display.runs, 1);

    // A different introspector object that gives equal answers. The stored result must hold for
    // it, so validity rests on the answers and not on the object.
    const auto same = headings({1, 1, 2});
    TestEngine b(*same);
    EXPECT_EQ(display.show(b.engine), "2.1");
    EXPECT_EQ(display.runs, 1);
    // This sink started empty and the work did not run for it, so the record can only have come
    // from the memo.
    EXPECT_EQ(b.sink.introspections().size(), 1u);  // replayed

    // The last heading is now at level 1, so the state is {3} and the pattern shows a single
    // number.
    const auto other = headings({1, 1, 1});
    TestEngine c(*other);
    EXPECT_EQ(display.show(c.engine), "3");
    EXPECT_EQ(display.runs, 2);
    platform_memo::evict(0);
}

// Headings at the given levels as `headings` makes them, each with a body
// and the number it showed (fields no count reads).
std::unique_ptr<intro_test::DocIntrospector> shown_headings(std::vector<std::int64_t> levels,
                                                            std::string_view body, std::string_view shown) {
    std::vector<Content> elems;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Ids and spans are those `headings` would give, so two documents made here from the same
        // levels differ only in the fields set below.
        Content c = heading(levels[i], i + 1 == levels.size() ? 1 : 100 + i);
        auto& h = c.as_mut<morla_library::model::heading::HeadingElem>();
        h.body = morla_library::text::text_elem_from_str(fnd::Str(body));
        h.numbers = fnd::Str(shown);
        elems.push_back(std::move(c));
    }
    return std::make_unique<intro_test::DocIntrospector>(std::move(elems));
}

TEST(CounterRead, MemoisedWorkStaysValidWhileOnlyWhatNoCountReadsChanges) {
    platform_memo::evict(0);
    MemoisedDisplay display;
    const auto first = shown_headings({1, 1, 2}, "Intro", "0");
    TestEngine a(*first);
    EXPECT_EQ(display.show(a.engine), "2.1");
    EXPECT_EQ(display.runs, 1);

    // The next pass's headings: other texts and the numbers they now show.
    const auto renamed = shown_headings({1, 1, 2}, "Other", "2.1");
    TestEngine b(*renamed);
    EXPECT_EQ(display.show(b.engine), "2.1");
    EXPECT_EQ(display.runs, 1);
    EXPECT_EQ(b.sink.introspections().size(), 1u);  // replayed

    // What a count reads: a level, an unnumbered heading (no step), a span.
    const auto deeper = shown_headings({1, 2, 2}, "Other", "2.1");
    // Levels {1, 2, 2} count {1}, {1, 1}, {1, 2}. The reads now give another answer, so the work
    // must be done again.
    TestEngine c(*deeper);
    EXPECT_EQ(display.show(c.engine), "1.2");
    EXPECT_EQ(display.runs, 2);

    std::vector<Content> elems{heading(1, 100), heading(1, 101), heading(2, 1)};
    // Without its numbering the second heading does not step, so the count goes {1}, then {1, 1}.
    elems[1].as_mut<morla_library::model::heading::HeadingElem>().numbering = std::optional<num::Numbering>();
    const intro_test::DocIntrospector unnumbered(elems);
    TestEngine d(unnumbered);
    EXPECT_EQ(display.show(d.engine), "1.1");
    EXPECT_EQ(display.runs, 3);

    // Bodies and shown numbers unset count as the first pass's did.
    elems = {heading(1, 100), heading(1, 101), heading(2, 1)};
    const intro_test::DocIntrospector plain(elems);
    TestEngine e(plain);
    EXPECT_EQ(display.show(e.engine), "2.1");
    // Still 3: the result of the first document is found again, although two other results under
    // the same memo key came after it.
    EXPECT_EQ(display.runs, 3);
    // The moved span changes no number, and the text below is the same, yet the work runs once
    // more because the span is among the things a count reads.
    elems[0].set_span(native_test::sp(70));
    const intro_test::DocIntrospector moved(elems);
    TestEngine f(moved);
    EXPECT_EQ(display.show(f.engine), "2.1");
    EXPECT_EQ(display.runs, 4);
    platform_memo::evict(0);
}

// The page number of location 1 through a memoised step. A page counter
// that nothing updates counts pages alone; the work must be done again
// once an update comes before the location, and not be fooled by one after.
TEST(CounterRead, MemoisedPageNumberFollowsUpdatesAppearingLater) {
    platform_memo::evict(0);
    // Sets the counter key, the numbering and the memo id; `runs` keeps its initial 0. Id 2 keeps
    // this display apart from the heading displays, which use id 1.
    MemoisedDisplay display{CounterKey::page(), "1", 2};
    const auto show = [&display](const Introspector& doc) {
        TestEngine t(doc);
        return display.show(t.engine);
    };
    // A reference, so it follows the counter inside `display` as the calls go on.
    int& runs = display.runs;
    const auto update = [](std::uint64_t to, std::uint64_t id) {
        counter::CounterUpdateElem u;
        // Sets the counter outright, whatever it had reached, and pages that follow count on from
        // there.
        u.update = CounterUpdate::set(CounterState{to});
        return intro_test::located(fnd::content::content_new(std::move(u)), id);
    };
    // Location 1 on page 3; an update of the page counter on the page given.
    const auto doc = [&](std::optional<std::uint64_t> update_page, bool update_first) {
        intro_test::DocBuilder b;
        b.add(heading(1, 100), 1);
        if (update_page && update_first) b.add(update(10, 200), *update_page);
        b.add(heading(1, 1), 3);
        if (update_page && !update_first) b.add(update(10, 200), *update_page);
        b.pages(5);
        return std::make_unique<PagedIntrospector>(b.take());
    };
    EXPECT_EQ(show(*doc(std::nullopt, false)), "3");
    // The first document is gone by now, as each is a temporary that lasts for its own call. The
    // repeated answer comes from the memo and needs nothing from that document.
    EXPECT_EQ(show(*doc(std::nullopt, false)), "3");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(show(*doc(2, true)), "11");  // 10 on page 2, one page on
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(show(*doc(4, false)), "3");  // after the location: no effect
    // The text is "3" as in the first run, but the work was done again: an update now exists where
    // there was none, so the earlier result could not simply be taken over.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(show(*doc(std::nullopt, false)), "3");
    platform_memo::evict(0);
}

// ---- the convergence check ------------------------------------------------------------------

template <class Record>
std::optional<morla_library::diag::Diagnostic> check(
    const Record& record, const std::vector<std::unique_ptr<intro_test::DocIntrospector>>& runs) {
    // Oldest run first, the final one last. These are plain pointers, so the introspectors must
    // stay alive during the check.
    std::vector<const Introspector*> history;
    for (const auto& i : runs) history.push_back(i.get());
    // Neither a sink nor an introspector is set, as the check takes its introspectors from the
    // history.
    morla_library::engine::Engine engine;
    return record.check(engine, history);
}

// A record made by a read keeps what it found: its check asks only the
// last introspector when the one before last is the one it read, and asks
// both otherwise, equal as the others may be to it.
TEST(CounterAtIntrospection, ARecordedReadIsCheckedAsOneMadeAfterIt) {
    // `one` and `same` hold equal documents in two separate objects, which lets the cases tell
    // "the one that was read" from "one that looks the same". At location 1 they count 2, and
    // `more` counts 3.
    const auto one = headings({1, 1});
    const auto same = headings({1, 1});
    const auto more = headings({1, 1, 1});
    TestEngine t(*one);
    ASSERT_TRUE(
        counter::counter_at_recorded(t.engine, heading_key(), location_of(1), native_test::sp(8)).is_ok());
    ASSERT_EQ(t.sink.introspections().size(), 1u);
    const morla_library::diag::Introspection& read = *t.sink.introspections()[0];
    // Built by hand from key, place and span, with no read behind it. It must equal and hash like
    // the recorded one, so whatever a record keeps from its read stays out of both.
    const counter::CounterAtIntrospection made_after(heading_key(), location_of(1), native_test::sp(8));
    EXPECT_TRUE(read.equals(made_after));
    EXPECT_EQ(read.hash(), made_after.hash());

    struct Case {
        std::vector<const Introspector*> history;
        std::optional<std::string> observed;  // the warning's hint, if any
    };
    // The last entry of a history is shown as "final" and those before it as numbered runs. A
    // warning depends on the last two: more, one, same gives 3, 2, 2 and is settled, while one,
    // more, one gives 2, 3, 2 and is not. A history of one entry has nothing to compare and gives
    // no warning.
    const Case cases[] = {
        {{one.get(), same.get()}, std::nullopt},
        {{one.get(), more.get()}, "the following values were observed:\n- run 1: 2\n- final: 3"},
        {{more.get(), one.get()}, "the following values were observed:\n- run 1: 3\n- final: 2"},
        {{same.get(), more.get()}, "the following values were observed:\n- run 1: 2\n- final: 3"},
        {{more.get(), more.get()}, std::nullopt},
        {{one.get(), more.get(), one.get()},
         "the following values were observed:\n- run 1: 2\n- run 2: 3\n- final: 2"},
        {{more.get(), one.get(), same.get()}, std::nullopt},
        {{one.get()}, std::nullopt},
    };
    for (const Case& c : cases) {
        morla_library::engine::Engine engine;
        // Both records go through the same expectations, so an answer kept from the read may save
        // work but not change the outcome. The cast gives the two list entries one common type,
        // which the loop needs.
        for (const morla_library::diag::Introspection* record :
             {&read, static_cast<const morla_library::diag::Introspection*>(&made_after)}) {
            const auto w = record->check(engine, c.history);
            ASSERT_EQ(w.has_value(), c.observed.has_value()) << c.history.size();
            if (!w) continue;
            EXPECT_EQ(w->message.view(), "value of `counter(heading)` did not converge");
            ASSERT_EQ(w->hints.size(), 1u);
            EXPECT_EQ(w->hints[0].text.view(), *c.observed);
        }
    }
}

TEST(Introspector, EachOneAndEachCopyHasASerialOfItsOwn) {
    using morla_library::introspection::introspector::EmptyIntrospector;
    const auto paged = headings({1});
    const EmptyIntrospector a;
    const EmptyIntrospector b;
    // A copy has the same content but is a new object, so it gets a serial of its own and not that
    // of its source.
    EmptyIntrospector copy(a);
    EXPECT_NE(a.serial(), b.serial());
    EXPECT_NE(paged->serial(), a.serial());
    EXPECT_NE(copy.serial(), a.serial());
    const std::uint64_t before = copy.serial();
    // Assignment replaces what the object holds, so it may keep neither its old serial, which
    // stood for the former content, nor take over the one of `b`, which would leave two objects
    // with one serial.
    copy = b;
    EXPECT_NE(copy.serial(), before);
    EXPECT_NE(copy.serial(), b.serial());
}

TEST(CounterAtIntrospection, OnlyTheLastTwoAnswersDecide) {
    // Read at a place the documents do not hold: every heading counts.
    const counter::CounterAtIntrospection record(heading_key(), location_of(77), native_test::sp(8));
    std::vector<std::unique_ptr<intro_test::DocIntrospector>> settled;
    // The answers are 1, 2, 3, 4, 5 and 5. The value moved for most of the history, but the last
    // two agree, so there is no warning.
    for (std::size_t n : {1, 2, 3, 4, 5, 5}) settled.push_back(headings(std::vector<std::int64_t>(n, 1)));
    EXPECT_FALSE(check(record, settled).has_value());

    std::vector<std::unique_ptr<intro_test::DocIntrospector>> moving;
    for (int i = 0; i < 5; ++i) moving.push_back(headings({1}));
    // Five equal answers are followed by a document whose read fails. An error after a number
    // counts as a change.
    moving.push_back(broken_doc());
    auto w = check(record, moving);
    ASSERT_TRUE(w.has_value());
    // Failing to converge is reported as a warning, placed at the span of the read.
    EXPECT_FALSE(w->is_error());
    EXPECT_EQ(w->span.span, native_test::sp(8));
    EXPECT_EQ(w->message.view(), "value of `counter(heading)` did not converge");
    ASSERT_EQ(w->hints.size(), 1u);
    EXPECT_EQ(
        w->hints[0].text.view(),
        "the following values were observed:\n- run 1: 1\n- run 2: 1\n- run 3: 1\n- run 4: 1\n- run 5: 1\n"
        "- final: (errored)");

    // The page counter at an element that moves to page 2 in the final run.
    const counter::CounterAtIntrospection page(CounterKey::page(), location_of(1), native_test::sp(8));
    std::vector<std::unique_ptr<intro_test::DocIntrospector>> first_page;
    // The one heading is on the first page, so the page counter at it reads 1 in each of these
    // five runs.
    for (int i = 0; i < 5; ++i) first_page.push_back(headings({1}));
    intro_test::DocBuilder b;
    b.add(heading(1, 1), 2).pages(2);
    const PagedIntrospector moved(b.take());
    std::vector<const Introspector*> history;
    for (const auto& i : first_page) history.push_back(i.get());
    history.push_back(&moved);
    morla_library::engine::Engine engine;
    auto pw = page.check(engine, history);
    ASSERT_TRUE(pw.has_value());
    EXPECT_EQ(pw->message.view(), "value of the page counter did not converge");
    EXPECT_TRUE(pw->hints[0].text.view().ends_with("- run 5: 1\n- final: 2"));
}

// ---- display ---------------------------------------------------------------------------------

// Shows its numbers when it knows where and in which styles it runs.
morla_library::diag::SourceResult<Value> where_am_i(morla_library::engine::Engine&,
                                                    const fnd::context::Context& context,
                                                    fnd::args::Args& args) {
    auto loc = fnd::context::tracked_context_location(context);
    // Needs the right location and available styles together; if either is missing the text begins
    // with "lost".
    const bool known =
        loc.is_ok() && loc.value() == location_of(1) && fnd::context::tracked_context_styles(context).is_ok();
    std::string out = known ? "here" : "lost";
    // Each number of the state arrives as an argument of its own, so {4, 2} gives "here 4 2".
    for (const fnd::args::Arg& a : args.items) {
        out += ' ';
        out += std::to_string(a.value.as_int());
    }
    // Empties the argument list once the numbers are used, so that none is left over as
    // unexpected.
    args.items.truncate(0);
    return Value::from_str(std::string_view(out));
}
const fnd::native::NativeFuncRecord kWhereAmI = {.call = &where_am_i, .name = "where-am-i"};

const Content& shown_content() {
    // Made once and shared, so a test can check by pointer that the display hands on this very
    // content.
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
    // The error is placed at the span of the arguments, and its message is what the display has to
    // pass on unchanged.
    return morla_utils::err(morla_library::diag::error_at_span_list(args.span, "numbering failed"));
}
const fnd::native::NativeFuncRecord kFail = {.call = &fail, .name = "fail"};

// Displays the heading counter at location 1 with an engine of its own and span 4, which the tests
// look for in records and warnings.
morla_library::diag::SourceResult<Content> display(const Introspector& introspector,
                                                   const num::Numbering& numbering,
                                                   morla_library::diag::Sink* sink_out = nullptr) {
    TestEngine t(introspector);
    const fnd::styles::StyleChain chain;
    auto r = counter::counter_display_numbered(heading_key(), t.engine, location_of(1), chain, numbering,
                                               native_test::sp(4));
    // The sink would end with the local engine, so it is moved out for callers that ask. This
    // happens after a failed display too, which lets the error test count the records.
    if (sink_out) *sink_out = std::move(t.sink);
    return r;
}

TEST(CounterDisplay, PatternGivesTextAndRecordsTheRead) {
    // The states run {1}, {2}, {2, 1}, {2, 1, 1}, {2, 1, 2}, {2, 1, 3}. The pattern has two places
    // but shows three numbers, so its last part repeats for deeper levels.
    const auto i = headings({1, 1, 2, 3, 3, 3});
    morla_library::diag::Sink sink;
    auto shown = display(*i, pattern("1.1"), &sink);
    ASSERT_TRUE(shown.is_ok());
    EXPECT_EQ(text_of(shown.value()), "2.1.3");
    ASSERT_EQ(sink.introspections().size(), 1u);
    EXPECT_TRUE(sink.introspections()[0]->equals(
        counter::CounterAtIntrospection(heading_key(), location_of(1), native_test::sp(4))));
}

TEST(CounterDisplay, PatternWarningsGoToTheSink) {
    // No headings at all, so the counter is still at 0. Letters have no zero: the display falls
    // back to the digit and warns instead of failing.
    const auto i = headings({});
    morla_library::diag::Sink sink;
    auto shown = display(*i, pattern("a"), &sink);
    ASSERT_TRUE(shown.is_ok());
    EXPECT_EQ(text_of(shown.value()), "0");
    ASSERT_EQ(sink.warnings().size(), 1u);
    EXPECT_EQ(sink.warnings()[0].message.view(), "the numeral system `latin` cannot represent zero");
    EXPECT_EQ(sink.warnings()[0].span.span, native_test::sp(4));
}

TEST(CounterDisplay, FunctionSeesTheDisplayedPlace) {
    // Four headings at level 1 and two below them give {4, 2}.
    const auto i = headings({1, 1, 1, 1, 2, 2});
    auto shown = display(*i, num::Numbering(fnd::func::Func::native(kWhereAmI)));
    ASSERT_TRUE(shown.is_ok());
    EXPECT_EQ(text_of(shown.value()), "here 4 2");

    auto content = display(*i, num::Numbering(fnd::func::Func::native(kGiveContent)));
    ASSERT_TRUE(content.is_ok());
    // Content returned by the function is passed on as it is, neither copied nor wrapped.
    EXPECT_TRUE(content.value().ptr_eq(shown_content()));
}

TEST(CounterDisplay, ErrorsAreReturned) {
    const auto broken = broken_doc();
    morla_library::diag::Sink sink;
    auto r = display(*broken, pattern("1"), &sink);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message.view(), "counter level must be at most 1000");
    // The read failed before any number could be formatted, yet it is recorded.
    EXPECT_EQ(sink.introspections().size(), 1u);

    const auto i = headings({1});
    auto failed = display(*i, num::Numbering(fnd::func::Func::native(kFail)));
    ASSERT_TRUE(failed.is_err());
    EXPECT_EQ(failed.error()[0].message.view(), "numbering failed");

    // The circled numbers of Unicode end at 50, so 51 is shown in plain digits and the display
    // still succeeds.
    const auto big = headings(std::vector<std::int64_t>(51, 1));
    auto warned = display(*big, pattern("①"));
    ASSERT_TRUE(warned.is_ok());
    EXPECT_EQ(text_of(warned.value()), "51");
}

// Inside a reuse scope an equal display through the same engine gives the
// first one's content and neither reads nor records again; a display that
// differs in place, span, pattern or engine is made anew.
TEST(CounterDisplay, ReuseScopeGivesAnEqualDisplayOnce) {
    const auto i = headings({1, 1, 2});
    TestEngine t(*i);
    // A second engine over the same introspector, with a sink of its own, to show that reuse is
    // bound to the engine and not to the document.
    TestEngine other(*i);
    const fnd::styles::StyleChain chain;
    auto show = [&](TestEngine& e, std::uint64_t at, int span, std::string_view numbering) {
        auto r = counter::counter_display_numbered(heading_key(), e.engine, location_of(at), chain,
                                                   pattern(numbering), native_test::sp(span));
        EXPECT_TRUE(r.is_ok());
        return r.is_ok() ? text_of(r.value()) : std::string();
    };
    {
        // Reuse lasts as long as this object, hence the block around it.
        const counter::CounterDisplayReuse reuse(t.engine);
        EXPECT_EQ(show(t, 1, 4, "1.1"), "2.1");
        EXPECT_EQ(show(t, 1, 4, "1.1"), "2.1");
        // Two equal displays but one record, so the second did no read.
        EXPECT_EQ(t.sink.introspections().size(), 1u);
        EXPECT_EQ(show(t, 1, 5, "1.1"), "2.1");
        EXPECT_EQ(show(t, 1, 4, "1.a"), "2.a");
        EXPECT_EQ(show(t, 100, 4, "1.1"), "1");
        // One record from the equal pair, and one each for the other span, the other pattern and
        // the other place.
        EXPECT_EQ(t.sink.introspections().size(), 4u);
        EXPECT_EQ(show(other, 1, 4, "1.1"), "2.1");
        // Had the other engine been given the first one's content, its own sink would have missed
        // the read.
        EXPECT_EQ(other.sink.introspections().size(), 1u);
    }
    // Past its scope a display reads again.
    EXPECT_EQ(show(t, 1, 4, "1.1"), "2.1");
    // The same request as the very first one, but a fifth record appears, so nothing was kept past
    // the scope.
    EXPECT_EQ(t.sink.introspections().size(), 5u);
}

}  // namespace
