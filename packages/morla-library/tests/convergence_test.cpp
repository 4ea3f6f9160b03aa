// The convergence analysis and its reports: the head warning, de-duplicated
// record warnings, the query subjects, positions and located reports.
#include "morla_library/introspection/convergence.hpp"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "introspector_support.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/panic.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace cv = morla_library::introspection::convergence;
namespace intro = morla_library::introspection::introspector;
namespace q = morla_library::introspection::query;
using fnd::content::Content;
using fnd::selector::Selector;
using native_test::sp;

Selector headings() {
    // Selects by element type alone, with no field filter, so every heading in a run matches
    // whatever its location.
    return Selector::elem(fnd::content::element_of<morla_library::model::heading::HeadingElem>());
}

Content heading(std::uint64_t id, morla_syntax::Span span = {}) {
    morla_library::model::heading::HeadingElem h;
    h.body = morla_library::text::text_elem_from_str(fnd::Str("h"));
    Content c = fnd::content::content_new(std::move(h));
    c.set_span(span);
    // The location is attached last, after the span is set. PagedIntrospector throws on an element
    // that lacks one, as the last test shows.
    return intro_test::located(c, id);
}

TEST(Convergence, QuerySubjects) {
    morla_utils::CowVec<fnd::selector::FieldFilter> filters;
    filters.push_back(fnd::selector::FieldFilter{0, fnd::Value::from_int(1)});
    const Selector filtered =
        Selector::elem_where(fnd::content::element_of<morla_library::model::heading::HeadingElem>(), filters);
    // The caller supplies the noun, singular or plural, and the selector decides what surrounds
    // it. A field filter adds "matching", and a location is shown as `location(..)` without its
    // value.
    EXPECT_EQ(cv::query_subject(headings(), "elements"), "heading elements");
    EXPECT_EQ(cv::query_subject(filtered, "element"), "matching heading element");
    EXPECT_EQ(cv::query_subject(Selector::label(fnd::label::label_from_str("a")), "element"),
              "element labelled `<a>`");
    EXPECT_EQ(cv::query_subject(Selector::location(intro_test::loc(1)), "elements"),
              "elements matching `location(..)`");
}

TEST(Convergence, PositionsRoundToWholePoints) {
    intro::PagedPosition p;
    p.page = 3;
    p.point.x = morla_library::layout::Abs::pt(72.4);
    p.point.y = morla_library::layout::Abs::pt(-0.3);
    // 72.4 rounds to 72, and -0.3 rounds to zero and must print as "0pt", not "-0pt".
    EXPECT_EQ(q::position_text(p), "page 3 at (72pt, 0pt)");
    EXPECT_EQ(q::position_text(std::nullopt), "none");
}

TEST(Convergence, HeadWarningCountsTheRest) {
    EXPECT_EQ(cv::not_converged_warning(1).hints[0].text.view(), "see 1 additional warning for more details");
    EXPECT_EQ(cv::not_converged_warning(2).hints[0].text.view(),
              "see 2 additional warnings for more details");
    // Even with nothing left to count, the hint is still present, so reading hints[0] stays valid.
    EXPECT_EQ(cv::not_converged_warning(0).hints.size(), 1u);
}

// Six runs: n headings in each, the last run's heading created at span 40.
struct History {
    std::vector<std::unique_ptr<intro::PagedIntrospector>> runs;
    std::vector<const intro::Introspector*> ptrs;
    explicit History(std::vector<std::size_t> counts) {
        for (std::size_t n : counts) {
            intro_test::DocBuilder b;
            // Heading i has location 10 + i and sits on page 1 + i, so a run with n headings knows
            // locations 10 to 9 + n. Location 14 therefore needs at least five headings and is on
            // page 5.
            for (std::size_t i = 0; i < n; ++i) b.add(heading(10 + i, sp(40)), 1 + i, 10.0 * i, 0);
            runs.push_back(std::make_unique<intro::PagedIntrospector>(b.take()));
        }
        // These are borrowed pointers into `runs`, which must live as long as they are used. The
        // introspectors are held by unique_ptr, so their addresses do not depend on the vector's
        // storage.
        for (const auto& r : runs) ptrs.push_back(r.get());
    }
};

TEST(Convergence, AnalysisDeduplicatesAndHeads) {
    const History h({0, 1, 2, 3, 4, 5});
    std::vector<morla_utils::Arc<morla_library::diag::Introspection>> records;
    records.push_back(morla_utils::make_arc<q::QueryIntrospection>(headings(), sp(3)));
    records.push_back(
        morla_utils::make_arc<q::QueryIntrospection>(headings(), sp(3)));  // same place and text
    records.push_back(morla_utils::make_arc<morla_library::introspection::introspection::PageIntrospection>(
        intro_test::loc(14), sp(4)));
    records.push_back(
        morla_utils::make_arc<q::PositionIntrospection>(intro_test::loc(99), sp(5)));  // settled
    morla_library::engine::Engine engine;
    const morla_library::diag::DiagnosticList w = cv::analyze_introspections(engine, h.ptrs, records);
    // Four records give three warnings: the head, one for the duplicated query and one for the
    // page number. Location 99 is missing from every run, so its answer is the same throughout and
    // nothing is reported.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].message.view(), "document did not converge within five attempts");
    EXPECT_EQ(w[0].hints[0].text.view(), "see 2 additional warnings for more details");
    EXPECT_EQ(w[1].message.view(), "number of heading elements did not stabilize");
    EXPECT_EQ(w[2].message.view(), "page number of the heading did not stabilize");
    ASSERT_EQ(w[2].hints.size(), 2u);
    EXPECT_EQ(w[2].hints[0].text.view(), "heading was created here");
    // The span comes from the heading itself, set to 40 in History, and not from span 4 of the
    // record that asked.
    EXPECT_EQ(w[2].hints[0].span.span, sp(40));
    EXPECT_EQ(w[2].hints[1].text.view(),
              "the following page numbers were observed:\n- run 1: none\n- run 2: none\n- run 3: none\n"
              "- run 4: none\n- run 5: none\n- final: page 5");
}

TEST(Convergence, ReportsOfLocationsAndOfEqualCounts) {
    // The element at location 10 moves right each run.
    const History moving({1, 2, 3, 4, 5, 6});
    morla_library::engine::Engine engine;
    // Location 14 first appears with five headings, in the fifth run, and the last run places it
    // identically. Differences among earlier runs do not count once the final two agree.
    const q::PositionIntrospection pos(intro_test::loc(14), sp(6));
    auto w = pos.check(engine, moving.ptrs);
    ASSERT_FALSE(w.has_value()) << "absent until run 5, then the same";

    // Same number of headings, different contents: "query for", no numbers.
    std::vector<std::unique_ptr<intro::PagedIntrospector>> runs;
    std::vector<const intro::Introspector*> ptrs;
    for (std::uint64_t r = 0; r < 6; ++r) {
        intro_test::DocBuilder b;
        // Each run holds one heading at a new location, 100 to 105. The count stays 1 while the
        // query's result changes, so a message about numbers would mislead.
        b.add(heading(100 + r));
        runs.push_back(std::make_unique<intro::PagedIntrospector>(b.take()));
        ptrs.push_back(runs.back().get());
    }
    const q::QueryIntrospection query(headings(), sp(7));
    auto qw = query.check(engine, ptrs);
    ASSERT_TRUE(qw.has_value());
    EXPECT_EQ(qw->message.view(), "query for heading elements did not stabilize");
    EXPECT_TRUE(qw->hints.empty());

    // A position the last run does not know: the element is "element", with
    // no hint of where it was made.
    const q::PositionIntrospection gone(intro_test::loc(104), sp(8));
    auto gw = gone.check(engine, ptrs);
    ASSERT_TRUE(gw.has_value());
    EXPECT_EQ(gw->message.view(), "element position did not stabilize");
    // Must be exactly one: the list of observed positions, with no "was created here" hint ahead
    // of it as in the page number report.
    ASSERT_EQ(gw->hints.size(), 1u);
    EXPECT_EQ(gw->hints[0].text.view(),
              "the following positions were observed:\n- run 1: none\n- run 2: none\n- run 3: none\n"
              "- run 4: none\n- run 5: page 1 at (0pt, 0pt)\n- final: none");
}

TEST(PagedIntrospector, RefusesAnElementWithoutLocation) {
    intro_test::DocBuilder b;
    // The text element is added without going through intro_test::located, so it has no location,
    // and building the introspector must throw instead of indexing it.
    b.add(morla_library::text::text_elem_from_str(fnd::Str("x")));
    EXPECT_THROW(intro::PagedIntrospector(b.take()), morla_utils::InternalError);
}

}  // namespace
