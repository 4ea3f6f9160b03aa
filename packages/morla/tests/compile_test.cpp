// The compile loop with layout steps that build their introspector by hand:
// convergence, the five-pass limit with its reports, reads that bypass
// tracking, and which sink output survives.
#include "morla/compile.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "introspector_support.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/introspection/state.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace diag = morla_library::diag;
namespace engine = morla_library::engine;
namespace fnd = morla_library::foundations;
namespace intro = morla_library::introspection::introspector;
namespace num = morla_library::model::numbering;
using fnd::content::Content;
using fnd::selector::Selector;
using IntrospectorRef = std::shared_ptr<const intro::Introspector>;

// The location is set by hand from `id`. A caller that uses the same id in each pass gets the same
// element back, which lets reads at a location be compared between passes; ids within one document
// must differ.
Content heading(std::uint64_t id) {
    morla_library::model::heading::HeadingElem h;
    h.numbering = std::optional<num::Numbering>(num::Numbering(num::numbering_pattern_parse("1").value()));
    h.body = morla_library::text::text_elem_from_str(fnd::Str("h"));
    return intro_test::located(fnd::content::content_new(std::move(h)), id);
}

// The live query and the record left in the sink both use this selector, so they ask the same
// question.
Selector headings() {
    return Selector::elem(fnd::content::element_of<morla_library::model::heading::HeadingElem>());
}

// A document of n headings on n pages.
IntrospectorRef doc_of(std::size_t n, std::vector<Content> extra = {}) {
    intro_test::DocBuilder b;
    // Heading i gets location 100 + i and page i + 1: `doc_of(3)` has the headings 100, 101 and
    // 102 on pages 1, 2 and 3. The extra elements follow the last heading, so a counter read at
    // one of them has passed every heading.
    for (std::size_t i = 0; i < n; ++i) b.add(heading(100 + i), i + 1);
    for (Content& c : extra) b.add(std::move(c));
    // A document without headings still has one page. A page count of 0 can thus come only from
    // the empty introspector that the first pass reads.
    b.pages(std::max<std::size_t>(n, 1));
    return std::make_shared<intro::PagedIntrospector>(b.take());
}

// Spans are plain numbers, so a test can tell by the number which read a diagnostic points to.
morla_syntax::Span at(std::uint64_t n) { return native_test::sp(n); }

// A read of every heading, as `query` makes it.
std::size_t count_headings(engine::Engine& e, bool tracked = true) {
    // The answer comes from the document of the previous pass, so it is 0 in the first one. With
    // `tracked` false the query goes around the recorder, and the record pushed below is the only
    // trace of the read. That record carries span 3, where the warning about headings then points.
    const std::size_t n = tracked ? morla_library::introspection::ask(e.introspector).query(headings()).size()
                                  : e.introspector.untracked().query(headings()).size();
    engine::sink_push_introspection(
        e.sink,
        morla_utils::make_arc<morla_library::introspection::query::QueryIntrospection>(headings(), at(3)));
    return n;
}

// Keeps the order of the list but drops spans and hints, for tests that only ask which messages
// survive.
std::vector<std::string> messages(const diag::DiagnosticList& list) {
    std::vector<std::string> out;
    for (const diag::Diagnostic& d : list) out.push_back(d.message.to_string());
    return out;
}

// One run of the compile loop with a sink and base engine of its own, so that tests with several
// loops do not mix their messages.
struct Loop {
    diag::Sink sink;
    engine::Engine base;
    diag::SourceResult<std::size_t> run(const morla::LayoutStep& step, const morla::LayoutStep* replay = nullptr) {
        // Drops memoised results, so that no loop is answered from the work of an earlier one.
        platform_memo::evict(0);
        return morla::compile_loop(base, sink, step, replay);
    }
    // Moves the sink out, so call it once, after `run`.
    diag::DiagnosticList warnings() { return diag::sink_into_warnings(std::move(sink)); }
};

// Pass 1 reads 0 headings and lays out 3, so its read would now be answered differently and a
// second pass is due. Pass 2 reads 3 and lays out 3 again, which settles the loop.
TEST(CompileLoop, ConvergesOnceTheReadsAnswerAlike) {
    Loop loop;
    std::vector<std::size_t> seen;
    auto passes = loop.run([&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        seen.push_back(count_headings(e));
        return doc_of(3);
    });
    ASSERT_TRUE(passes.is_ok());
    EXPECT_EQ(passes.value(), 2u);
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 3}));
    EXPECT_TRUE(loop.warnings().empty());

    // A document that reads nothing is done after one pass.
    Loop plain;
    // The document goes from nothing to one heading here too, but no read depends on it, so no
    // second pass is needed.
    EXPECT_EQ(
        plain.run([](engine::Engine&) -> diag::SourceResult<IntrospectorRef> { return doc_of(1); }).value(),
        1u);
}

TEST(CompileLoop, CounterDisplayShowsItsValueInTheSecondPass) {
    // Three headings, then a counter display at location 9.
    Loop loop;
    std::vector<std::string> shown;
    // The display keeps location 9 in every pass. The first pass reads an empty introspector and
    // shows 0; the second finds the display after three headings and shows 3.
    Content display = intro_test::located(morla_library::text::text_elem_from_str(fnd::Str("d")), 9);
    auto passes = loop.run([&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        const fnd::styles::StyleChain chain;
        auto text = morla_library::introspection::counter::counter_display_numbered(
            morla_library::introspection::counter::CounterKey::selector(headings()), e, intro_test::loc(9),
            chain, num::Numbering(num::numbering_pattern_parse("1").value()), at(4));
        if (text.is_err()) return morla_utils::err(std::move(text).error());
        shown.push_back(text.value().to_packed<morla_library::text::TextElem>()->text.to_string());
        return doc_of(3, {display});
    });
    ASSERT_TRUE(passes.is_ok());
    EXPECT_EQ(passes.value(), 2u);
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "3"}));
}

// Pass k reads k - 1 headings and lays out k. The five passes therefore read 0 to 4, and the last
// document has 5, which the report lists as "final".
TEST(CompileLoop, FivePassesThenTheReports) {
    Loop loop;
    int passes_run = 0;
    auto passes = loop.run([&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        ++passes_run;
        // One more heading than the previous pass had: never settles.
        return doc_of(count_headings(e) + 1);
    });
    // Reaching the limit is not an error: the loop returns 5 and the trouble shows only in the
    // warnings.
    ASSERT_TRUE(passes.is_ok());
    EXPECT_EQ(passes.value(), 5u);
    EXPECT_EQ(passes_run, 5);
    const diag::DiagnosticList w = loop.warnings();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].message.view(), "document did not converge within five attempts");
    ASSERT_EQ(w[0].hints.size(), 2u);
    // The number counts the reports that follow the general warning, here the one about headings.
    EXPECT_EQ(w[0].hints[0].text.view(), "see 1 additional warning for more details");
    EXPECT_EQ(w[0].hints[1].text.view(), "see https://dorvex.app/docs/help/convergence for help");
    EXPECT_EQ(w[1].message.view(), "number of heading elements did not stabilize");
    // Span 3 is the one `count_headings` puts in its record, so the report points at the read and
    // not at the heading elements.
    EXPECT_EQ(w[1].span.span, at(3));
    ASSERT_EQ(w[1].hints.size(), 1u);
    EXPECT_EQ(
        w[1].hints[0].text.view(),
        "the following numbers of elements were observed:\n- run 1: 0\n- run 2: 1\n- run 3: 2\n- run 4: 3\n"
        "- run 5: 4\n- final: 5");
}

TEST(CompileLoop, IntrospectorsNoPassReadsGoAndComeBackForTheReports) {
    // One more heading than the previous pass had: never settles. Each pass
    // checks that the introspector of two passes before is gone.
    std::vector<std::weak_ptr<const intro::Introspector>> made;
    // `made` holds weak pointers so that the test itself keeps no introspector alive. In pass p it
    // has p - 1 entries, so the one checked is that of pass p - 2; passes 3, 4 and 5 make the
    // check, which gives three answers.
    std::vector<bool> gone;
    const morla::LayoutStep step = [&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        if (made.size() >= 2) gone.push_back(made[made.size() - 2].expired());
        IntrospectorRef next = doc_of(count_headings(e) + 1);
        made.push_back(next);
        return next;
    };
    std::vector<std::size_t> replayed;
    // The replay must build the same documents as `step`, because its introspectors take the place
    // of the dropped ones when the observed values are listed.
    const morla::LayoutStep replay = [&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        const std::size_t n = count_headings(e);
        replayed.push_back(n);
        return doc_of(n + 1);
    };
    Loop with;
    ASSERT_EQ(with.run(step, &replay).value(), 5u);
    EXPECT_EQ(gone, (std::vector<bool>{true, true, true}));
    // Passes 1 to 3 laid out again, each against the one made before.
    EXPECT_EQ(replayed, (std::vector<std::size_t>{0, 1, 2}));
    // Without a replay step the loop has no way to make an introspector again, so it must hold all
    // of them until the reports are written.
    Loop without;
    made.clear();
    gone.clear();
    ASSERT_EQ(without.run(step).value(), 5u);
    EXPECT_EQ(gone, (std::vector<bool>{false, false, false}));
    const diag::DiagnosticList a = with.warnings();
    const diag::DiagnosticList b = without.warnings();
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(a.size(), b.size());
    // Messages and hints must match in both runs. The hints hold the values seen in each pass, so
    // a replay against the wrong introspector would show up here.
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].message.view(), b[i].message.view());
        ASSERT_EQ(a[i].hints.size(), b[i].hints.size());
        for (std::size_t h = 0; h < a[i].hints.size(); ++h)
            EXPECT_EQ(a[i].hints[h].text.view(), b[i].hints[h].text.view());
    }

    // A document that settles in its third pass never replays.
    replayed.clear();
    Loop settles;
    const morla::LayoutStep capped = [&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        // The passes read 0, 1 and 2 headings and lay out 1, 2 and 2, so the third read is
        // answered alike. With nothing to report, the dropped introspectors are not needed again.
        return doc_of(std::min<std::size_t>(count_headings(e) + 1, 2));
    };
    EXPECT_EQ(settles.run(capped, &replay).value(), 3u);
    EXPECT_TRUE(replayed.empty());
    EXPECT_TRUE(settles.warnings().empty());
}

TEST(CompileLoop, AStateThatReadsItsOwnFinalValueDoesNotSettle) {
    namespace st = morla_library::introspection::state;
    // The state starts at 0, and each pass sets it to one more than the final value it read. The
    // passes read 0 to 4, and the last document ends at 5, so the value chases itself until the
    // limit.
    const st::State state{fnd::Str("x"), fnd::Value::from_int(0)};
    Loop loop;
    auto passes = loop.run([&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        const fnd::context::Context here(intro_test::loc(1), nullptr);
        auto last = st::state_final_value(state, e, here, at(7));
        if (last.is_err()) return morla_utils::err(std::move(last).error());
        // An update to one more than the final value.
        Content update = fnd::content::content_new(st::StateUpdateElem{
            state.key, st::StateUpdate::set(fnd::Value::from_int(last.value().as_int() + 1))});
        // No headings, just the update at location 50 on a single page.
        return doc_of(0, {intro_test::located(update, 50)});
    });
    ASSERT_TRUE(passes.is_ok());
    const diag::DiagnosticList w = loop.warnings();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].message.view(), "document did not converge within five attempts");
    EXPECT_EQ(w[1].message.view(), "value of `state(\"x\")` did not converge");
    ASSERT_EQ(w[1].hints.size(), 2u);
    EXPECT_EQ(w[1].hints[0].text.view(),
              "the following values were observed:\n- run 1: `0`\n- run 2: `1`\n- run 3: `2`\n- run 4: `3`\n"
              "- run 5: `4`\n- final: `5`");
    // The report on a state brings its own help hint after the observed values, unlike the one on
    // headings, which has the values alone.
    EXPECT_EQ(w[1].hints[1].text.view(), "see https://dorvex.app/docs/help/state-convergence for help");
}

TEST(CompileLoop, UnsettledWithoutARecordStillWarns) {
    // The pass reads the page count through the tracked handle but leaves no
    // record: nothing to report, yet the document did not converge.
    Loop loop;
    auto passes = loop.run([&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        // Each pass lays out one page more than it read, so the tracked answer changes every time
        // and all five passes run.
        return doc_of(morla_library::introspection::ask(e.introspector).pages(intro_test::loc(1)) + 1);
    });
    ASSERT_TRUE(passes.is_ok());
    EXPECT_EQ(passes.value(), 5u);
    const diag::DiagnosticList w = loop.warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].message.view(), "document did not converge within five attempts");
    // There is no report to point to, so the hint that counts additional warnings is absent and
    // only the help hint remains.
    ASSERT_EQ(w[0].hints.size(), 1u);
    EXPECT_EQ(w[0].hints[0].text.view(), "see https://dorvex.app/docs/help/convergence for help");
}

TEST(CompileLoop, AReadAroundTheTrackedHandleNeverLooksSettled) {
    Loop loop;
    auto passes = loop.run([&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        // The recorder sees no read, and by itself would let the loop stop after one pass. The
        // record in the sink is checked as well: it answers 0 against the empty introspector and 2
        // against the new document, so a second pass follows, where both answers are 2.
        count_headings(e, false);
        return doc_of(2);
    });
    ASSERT_TRUE(passes.is_ok());
    EXPECT_EQ(passes.value(), 2u);  // not 1: the record says the answer changed
}

TEST(CompileLoop, CounterReadsAroundTheTrackedHandleSettleByWhatTheyAsk) {
    namespace ctr = morla_library::introspection::counter;
    using Record = morla_utils::Arc<diag::Introspection>;
    // Each case pushes `first` and one other record. Two records may count as one question only if
    // they differ in nothing but their span; a difference in place, counter or kind of read makes
    // a question that must be checked for itself.
    const ctr::CounterKey heads = ctr::CounterKey::selector(headings());
    // Pass k lays out heading 200, then k - 1 more, then heading 100, all on
    // page k: heading 200 stays the first heading, while the count, the
    // place of heading 100 and the page move on each pass.
    const auto doc_of_pass = [](std::size_t k) -> IntrospectorRef {
        // In pass 3, for example, headings 200, 201, 202 and 100 all lie on page 3. The heading
        // counter is 1 at heading 200 in every pass, but at heading 100, and in total, it is k +
        // 1, which is 4 here.
        intro_test::DocBuilder b;
        for (std::size_t i = 0; i < k; ++i) b.add(heading(200 + i), k);
        b.add(heading(100), k);
        b.pages(k);
        return std::make_shared<intro::PagedIntrospector>(b.take());
    };
    const auto at_record = [](const ctr::CounterKey& key, std::uint64_t id, std::uint64_t span) -> Record {
        return morla_utils::make_arc<ctr::CounterAtIntrospection>(key, intro_test::loc(id), at(span));
    };
    // Goes from 0 to 1 after the first pass and then stays, so alone it would settle in two
    // passes.
    const Record first = at_record(heads, 200, 4);
    struct Case {
        const char* name;
        Record second;
        std::size_t passes;
    };
    // Two passes mean the second record settles along with `first`; five mean it moves in every
    // pass. If a moving record were taken for a repeat of `first`, its case would stop after two.
    const Case cases[] = {
        // The same question from elsewhere (a heading and its outline entry).
        {"same question, other span", at_record(heads, 200, 5), 2},
        {"other place", at_record(heads, 100, 4), 5},
        {"other counter", at_record(ctr::CounterKey::page(), 200, 4), 5},
        {"other read",
         morla_utils::make_arc<ctr::CounterFinalIntrospection>(heads, intro_test::loc(200), at(4)), 5},
        {"the page there",
         morla_utils::make_arc<morla_library::introspection::introspection::PageIntrospection>(
             intro_test::loc(200), at(4)),
         5},
    };
    for (const Case& c : cases) {
        // Both orders are run, because a moving read must be noticed whether it comes before or
        // after the settled one.
        for (const bool settled_first : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (settled_first ? "" : ", read first"));
            Loop loop;
            std::size_t pass = 0;
            auto passes = loop.run([&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
                // The reads leave their records only: the recorder sees none.
                engine::sink_push_introspection(e.sink, settled_first ? first : c.second);
                engine::sink_push_introspection(e.sink, settled_first ? c.second : first);
                // The counter is raised before the call, so the document always matches the number
                // of the pass, whatever the reads answered.
                return doc_of_pass(++pass);
            });
            ASSERT_TRUE(passes.is_ok());
            EXPECT_EQ(passes.value(), c.passes);
            const diag::DiagnosticList w = loop.warnings();
            if (c.passes < morla::kMaxPasses) {
                EXPECT_TRUE(w.empty());
            } else {
                // Only the read that moved is blamed.
                ASSERT_EQ(w.size(), 2u);
                EXPECT_EQ(w[0].message.view(), "document did not converge within five attempts");
                // The wording depends on the kind of record, so the check looks only for the part
                // that the messages share.
                EXPECT_NE(w[1].message.view().find(" did not "), std::string_view::npos);
                EXPECT_EQ(w[1].span.span.raw(), at(4).raw());
            }
        }
    }
}

TEST(CompileLoop, OnlyTheLastPassSinkSurvivesAndItsErrorsFail) {
    Loop loop;
    int pass = 0;
    auto passes = loop.run([&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        ++pass;
        // Both passes warn, each with its own number, so the surviving message tells whose sink
        // was kept. The tracked page read goes from 0 to 1, which forces the second pass; there
        // the condition is false and no error is delayed.
        e.sink->warn(diag::Diagnostic::warning(at(1), diag::concat({"pass ", std::to_string(pass)})));
        // An error made only against the empty introspector is dropped with
        // its pass.
        if (morla_library::introspection::ask(e.introspector).pages(intro_test::loc(1)) == 0)
            e.sink->delay(diag::error_at_span_list(at(2), "early"));
        return doc_of(1);
    });
    ASSERT_TRUE(passes.is_ok());
    EXPECT_EQ(passes.value(), 2u);
    EXPECT_EQ(messages(loop.warnings()), (std::vector<std::string>{"pass 2"}));

    // An error delayed in the last pass fails the compile.
    Loop failing;
    // The heading read goes from 0 to 1, so two passes run and each delays the error. The list
    // holds it once, which shows that only the last pass's sink counts.
    auto failed = failing.run([&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        count_headings(e);
        e.sink->delay(diag::error_at_span_list(at(2), "show rule failed"));
        return doc_of(1);
    });
    ASSERT_TRUE(failed.is_err());
    EXPECT_EQ(messages(failed.error()), (std::vector<std::string>{"show rule failed"}));

    // Also after five unsettled passes.
    Loop unsettled;
    // The heading count never settles, so this loop has grounds for convergence warnings too. The
    // delayed error still decides the result, and it is the only message in the error list.
    auto late = unsettled.run([&](engine::Engine& e) -> diag::SourceResult<IntrospectorRef> {
        e.sink->delay(diag::error_at_span_list(at(2), "still failing"));
        return doc_of(count_headings(e) + 1);
    });
    ASSERT_TRUE(late.is_err());
    EXPECT_EQ(messages(late.error()), (std::vector<std::string>{"still failing"}));

    // A layout error ends the loop at once.
    Loop broken;
    int runs = 0;
    // This error is returned and not delayed in the sink, so no further pass gets the chance to
    // replace it.
    auto error = broken.run([&](engine::Engine&) -> diag::SourceResult<IntrospectorRef> {
        ++runs;
        return morla_utils::err(diag::error_at_span_list(at(5), "layout failed"));
    });
    ASSERT_TRUE(error.is_err());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(messages(error.error()), (std::vector<std::string>{"layout failed"}));
}

}  // namespace
