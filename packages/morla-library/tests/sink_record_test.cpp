// Pushes through the tracked sink are recorded and replayed into the
// caller's sink when memoised work is reused; the introspection records
// they carry, with their equality, hashes and re-checks.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace diag = morla_library::diag;
namespace engine = morla_library::engine;
namespace intro = morla_library::introspection::introspection;
using morla_library::foundations::Value;
using morla_library::introspection::introspector::Introspector;
using morla_library::introspection::location::Location;
using morla_syntax::Span;
using morla_utils::CompactStr;
using morla_utils::Hash128;

Span at(std::uint64_t n) { return morla_syntax::span::span_from_number(morla_syntax::path::PathId(4), n); }
Location location_of(std::uint64_t n) { return Location(Hash128{n, ~n}); }

std::vector<std::string> messages(const diag::DiagnosticList& list) {
    std::vector<std::string> out;
    for (const diag::Diagnostic& d : list) out.emplace_back(d.message.view());
    return out;
}

// A memoised step that warns, delays an error, traces a value and records
// an introspection; it reads nothing, so every later call reuses it.
struct Noisy {
    // Counts runs of the body, not calls; a reused result leaves it unchanged.
    int runs = 0;
    int call(const engine::TrackedSink& sink, int key) {
        // Static, so the cache is shared by all Noisy objects while runs belongs to one. An entry
        // left by another object under the same key would keep runs at 0; the tests evict first
        // and use different keys.
        static platform_memo::Memo<int> memo("sink-record-test");
        // The key hashes the integer alone. The sink is passed beside it, so a call with a new
        // sink can still reuse the result and have the pushes replayed into that sink.
        return memo.call(
            platform_memo::hash_key(key),
            [this](const engine::TrackedSink& s) {
                ++runs;
                s.warn(diag::Diagnostic::warning(at(1), "first"));
                s.delay(diag::error_at_span_list(at(2), CompactStr("later")));
                s.warn(diag::Diagnostic::warning(at(1), "first"));  // dropped, and dropped again on replay
                s.warn(diag::Diagnostic::warning(at(3), "second"));
                s.push_value(diag::TracedValue{Value::from_int(7), std::nullopt});
                engine::sink_push_introspection(
                    s, morla_utils::make_arc<intro::PageIntrospection>(location_of(1), at(4)));
                return 42;
            },
            sink);
    }
};

TEST(SinkRecording, ReuseReplaysThePushesInOrder) {
    platform_memo::evict(0);
    Noisy noisy;
    diag::Sink first;
    EXPECT_EQ(noisy.call(first, 1), 42);
    diag::Sink second;
    // The caller already holds one of the warnings: the replay keeps it once.
    diag::push_warning_once(second, diag::Diagnostic::warning(at(3), "second"));
    EXPECT_EQ(noisy.call(second, 1), 42);
    EXPECT_EQ(noisy.runs, 1);

    EXPECT_EQ(messages(first.warnings()), (std::vector<std::string>{"first", "second"}));
    // This sink already held the warning "second", so the replay adds just "first", after it. The
    // order follows what the sink held before, not the order in the body.
    EXPECT_EQ(messages(second.warnings()), (std::vector<std::string>{"second", "first"}));
    for (const diag::Sink* s : {&first, &second}) {
        EXPECT_EQ(messages(s->delayed()), std::vector<std::string>{"later"});
        ASSERT_EQ(s->traced_value_count(), 1u);
        ASSERT_EQ(s->introspections().size(), 1u);
        EXPECT_TRUE(s->introspections()[0]->equals(intro::PageIntrospection(location_of(1), at(4))));
    }
    // Both sinks share the record the cache keeps a reference to.
    EXPECT_TRUE(first.introspections()[0].ptr_eq(second.introspections()[0]));
}

TEST(SinkRecording, NestedReuseReachesTheOutermostSink) {
    platform_memo::evict(0);
    Noisy noisy;
    static platform_memo::Memo<int> outer("sink-record-test-outer");
    auto run_outer = [&](diag::Sink& sink) {
        return outer.call(
            platform_memo::hash_key(2),
            [&](const engine::TrackedSink& s) {
                s.warn(diag::Diagnostic::warning(at(9), "outer"));
                // Passing s on, and not the caller's sink, makes the inner pushes part of what the
                // outer step records. Pushed straight into sink, they would be lost when the outer
                // result is reused.
                return noisy.call(s, 2);
            },
            engine::TrackedSink(sink));
    };
    diag::Sink a;
    diag::Sink b;
    run_outer(a);
    // With the same key the outer result can be reused, and then the inner step is not called at
    // all; its pushes have to come from the outer recording.
    run_outer(b);
    EXPECT_EQ(noisy.runs, 1);
    EXPECT_EQ(messages(a.warnings()), messages(b.warnings()));
    EXPECT_EQ(messages(b.warnings()), (std::vector<std::string>{"outer", "first", "second"}));
}

TEST(SinkRecording, ExtendMovesEverythingThroughTheHandle) {
    diag::Sink other;
    diag::push_warning_once(other, diag::Diagnostic::warning(at(1), "w"));
    diag::sink_delay(other, diag::error_at_span_list(at(2), CompactStr("e")));
    diag::sink_push_introspection(
        other, morla_utils::make_arc<intro::LinkAnchorIntrospection>(location_of(2), at(3)));

    // This sink holds the same warning at the same span as other, so the merge has to drop a
    // duplicate and not just append.
    diag::Sink sink;
    diag::push_warning_once(sink, diag::Diagnostic::warning(at(1), "w"));
    engine::Engine eng;
    eng.sink = &sink;
    engine::sink_extend(eng.sink, std::move(other));
    // Goes through the engine, whose sink pointer refers to the same sink, so "x" ends up behind
    // the merged warning.
    engine::engine_push_warning(eng, diag::Diagnostic::warning(at(5), "x"));
    EXPECT_EQ(messages(sink.warnings()), (std::vector<std::string>{"w", "x"}));
    EXPECT_EQ(messages(sink.delayed()), std::vector<std::string>{"e"});
    EXPECT_EQ(sink.introspections().size(), 1u);
}

// ---- introspection records ------------------------------------------------------------

TEST(IntrospectionRecords, EqualityAndHashFollowKindAndFields) {
    // page and anchor hold the same location and span, so only their kind separates them below.
    const intro::PageIntrospection page(location_of(1), at(2));
    const intro::LinkAnchorIntrospection anchor(location_of(1), at(2));
    EXPECT_TRUE(intro::page_introspection_eq(page, intro::PageIntrospection(location_of(1), at(2))));
    EXPECT_FALSE(intro::page_introspection_eq(page, intro::PageIntrospection(location_of(1), at(3))));
    EXPECT_FALSE(intro::page_introspection_eq(page, intro::PageIntrospection(location_of(2), at(2))));
    // Same fields, other kind.
    EXPECT_FALSE(page.equals(anchor));
    EXPECT_NE(page.hash(), anchor.hash());
    EXPECT_EQ(page.hash(), intro::PageIntrospection(location_of(1), at(2)).hash());

    // The state's value is compared by value and not by kind: integer 1 equals float 1.0, so these
    // records are equal, while a value of 2 or another name breaks equality.
    const intro::StateAtIntrospection state(CompactStr("count"), Value::from_int(1), location_of(5), at(6));
    EXPECT_TRUE(intro::state_at_introspection_eq(
        state,
        intro::StateAtIntrospection(CompactStr("count"), Value::from_float(1.0), location_of(5), at(6))));
    EXPECT_FALSE(intro::state_at_introspection_eq(
        state, intro::StateAtIntrospection(CompactStr("count"), Value::from_int(2), location_of(5), at(6))));
    EXPECT_FALSE(intro::state_at_introspection_eq(
        state, intro::StateAtIntrospection(CompactStr("other"), Value::from_int(1), location_of(5), at(6))));

    const intro::MeasureIntrospection m(Hash128{1, 2}, location_of(3), at(4), at(5));
    EXPECT_TRUE(m.equals(intro::MeasureIntrospection(Hash128{1, 2}, location_of(3), at(4), at(5))));
    EXPECT_FALSE(m.equals(intro::MeasureIntrospection(Hash128{1, 3}, location_of(3), at(4), at(5))));
    EXPECT_NE(m.type_id(), page.type_id());

    std::string out;
    page.debug(out);
    // rfind from position 0 matches only at the start, so this is a prefix check; the digits of
    // the hash are left open, and the full text is printed on failure.
    EXPECT_EQ(out.rfind("PageIntrospection { location: Location(0x", 0), 0u) << out;
}

// Answers from a table: the closest match per key, the element per location.
class TableIntrospector final : public morla_library::introspection::introspector::EmptyIntrospector {
public:
    std::optional<Location> match;
    std::map<std::uint64_t, morla_library::foundations::content::Content> elements;

    // Ignores both arguments, so one introspector stands for one run with one fixed answer.
    std::optional<Location> locator(Hash128, Location) const override { return match; }
    std::optional<morla_library::foundations::content::Content> query_first(
        const morla_library::foundations::selector::Selector& s) const override {
        // Other kinds of selector find nothing. A location is looked up by the low half of its
        // hash, which is the key the test stores elements under.
        const auto* l = s.get_if<morla_library::foundations::selector::LocationSelector>();
        if (!l) return std::nullopt;
        auto it = elements.find(l->location.hash().lo);
        if (it == elements.end()) return std::nullopt;
        return it->second;
    }
};

TEST(MeasureRecheck, OnlyTheLastTwoRunsDecide) {
    const intro::MeasureIntrospection record(Hash128{1, 1}, location_of(1), at(10), at(20));
    // Early runs differ, the fifth and final agree: settled.
    std::vector<TableIntrospector> runs(6);
    // Runs 0 to 3 answer with locations 0 to 3, and runs 4 and 5 both with 9.
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i].match = location_of(i < 4 ? i : 9);
    // Holds pointers into runs, so runs must not grow after this; a later change to runs[4] is
    // seen through history without rebuilding it.
    std::vector<const Introspector*> history;
    for (const auto& r : runs) history.push_back(&r);
    engine::Engine eng;
    EXPECT_FALSE(record.check(eng, history));

    // An answer appearing only in the final run differs from none.
    runs[4].match = std::nullopt;
    // Run 4 now has no match and run 5 still has 9, so the last two differ and a warning is due.
    std::optional<diag::Diagnostic> w = record.check(eng, history);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->is_error());
    EXPECT_EQ(w->message.view(), "a measured element did not stabilize");
    // The warning stands at the record's first span, 10, and its second hint at the other, 20; the
    // general hint between them points at no place.
    EXPECT_EQ(w->span.span.raw(), at(10).raw());
    ASSERT_EQ(w->hints.size(), 2u);
    EXPECT_EQ(
        w->hints[0].text.view(),
        "measurement tries to resolve introspections by finding the closest matching elements in the real "
        "document");
    EXPECT_TRUE(w->hints[0].span.span.is_detached());
    EXPECT_EQ(w->hints[1].text.view(), "the closest match for this element did not stabilize");
    EXPECT_EQ(w->hints[1].span.span.raw(), at(20).raw());

    // With a default span there is no place for the second hint to point at, so it is left out and
    // the general one remains.
    const intro::MeasureIntrospection detached(Hash128{1, 1}, location_of(1), at(10), Span());
    std::optional<diag::Diagnostic> one = detached.check(eng, history);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->hints.size(), 1u);
}

TEST(LinkAnchorWarning, ListsEveryRunAndNamesTheDestination) {
    const intro::LinkAnchorIntrospection record(location_of(3), at(7));
    // One entry per run, the last being the final one: it is labeled "final" and not "run 6". A
    // run without an anchor is still listed, so the numbering does not shift.
    const std::vector<std::optional<CompactStr>> anchors = {
        CompactStr("a"), CompactStr("b"), std::nullopt, CompactStr("c"), CompactStr("d"), CompactStr("e")};
    // It holds no elements yet, so the lookup of the destination finds nothing and the message
    // falls back to the word "element".
    TableIntrospector final_run;
    diag::Diagnostic unnamed = intro::link_anchor_unstable_warning(record, final_run, anchors);
    EXPECT_EQ(unnamed.message.view(), "link anchor assigned to the destination element did not stabilize");
    EXPECT_EQ(unnamed.span.span.raw(), at(7).raw());
    EXPECT_FALSE(unnamed.is_error());
    ASSERT_EQ(unnamed.hints.size(), 1u);
    EXPECT_EQ(
        unnamed.hints[0].text.view(),
        "the following anchors were observed:\n- run 1: a\n- run 2: b\n- run 3: (no anchor)\n- run 4: c\n"
        "- run 5: d\n- final: e");

    // Stored under the low half of the hash, where query_first looks it up. The element is an
    // empty sequence, and the message then uses its name.
    final_run.elements.emplace(location_of(3).hash().lo,
                               morla_library::foundations::content::sequence_new(
                                   morla_utils::CowVec<morla_library::foundations::content::Content>()));
    diag::Diagnostic named = intro::link_anchor_unstable_warning(record, final_run, anchors);
    EXPECT_EQ(named.message.view(), "link anchor assigned to the destination sequence did not stabilize");
    // Records of this kind settle: no introspector assigns anchors.
    engine::Engine eng;
    std::vector<const Introspector*> history(6, &final_run);
    EXPECT_FALSE(record.check(eng, history));
}

}  // namespace
