// Page numbers in the automatic footer, through the real realisation and a
// few layout passes, each reading the introspector of the one before.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inline_test_support.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/introspection/counter_elems.hpp"
#include "morla_library/pdf/artifact.hpp"
#include "morla_realize/realize.hpp"
#include "pages/pages.hpp"
#include "test_support.hpp"

namespace layout_test {
namespace {

namespace counter = lib::introspection::counter;
namespace nr = lib::native_rules;
using lib::foundations::content::element_of;

// The paged rules are not built yet: an artifact shows as its body here.
lib::diag::SourceResult<Content> artifact_body(const Content& elem, lib::engine::Engine&, const StyleChain&) {
    return elem.as<lib::pdf::ArtifactElem>().body;
}

// The counter elements' rules, and the marginals' artifact wrapper.
nr::NativeRuleMap counter_rules() {
    // Without a rule for the artifact wrapper or the counter display, the footers would have
    // nothing to show. Updates get the empty rule because they change the count but draw nothing
    // themselves.
    nr::NativeRuleMap map;
    nr::native_rule_add(map, element_of<lib::pdf::ArtifactElem>(), lib::foundations::target::Target::Paged,
                        &artifact_body);
    nr::native_rule_add(map, element_of<counter::CounterDisplayElem>(),
                        lib::foundations::target::Target::Paged, &counter::counter_display_rule);
    nr::native_rule_add(map, element_of<counter::CounterUpdateElem>(),
                        lib::foundations::target::Target::Paged, &nr::empty_rule);
    return map;
}

// The routines are built on the first call and kept for the life of the program, since the engine
// stores their address and not a copy.
const lib::engine::Routines& real_routines() {
    static const lib::engine::Routines kRoutines = [] {
        lib::engine::Routines r;
        morla_realize::install_realize(r);
        morla_layout::install_layout_routines(r);
        // This is assigned after both installers, so the test's own map stands whatever they put
        // in this field.
        r.native_rules = &counter_rules;
        return r;
    }();
    return kRoutines;
}

// On failure only the error is filled and both lists stay empty. On success the lists run in
// parallel, one entry per page.
struct Result {
    std::vector<std::string> texts;  // per page, in item order
    std::vector<std::uint64_t> numbers;
    std::string error;
};

// Three passes: the first reads the empty introspector, the next ones the
// pages before them.
Result run(const Content& body, const char* numbering) {
    // The engine is given tracked views of these locals, so they are declared before it and
    // outlive it: locals are destroyed in reverse order.
    lib::diag::Sink sink;
    lib::engine::Route route;
    lib::introspection::introspector::EmptyIntrospector empty;
    lib::engine::Engine engine;
    engine.routines = &real_routines();
    engine.world = &inline_test::test_world();
    engine.sink = lib::engine::TrackedSink(sink);
    engine.route = lib::engine::TrackedRoute(route);
    engine.introspector = lib::engine::TrackedIntrospector(empty);
    const inline_test::Styled text(10);
    Content doc = styled(body, page(100, 100, 20));
    // The numbering wraps the already styled body as a further layer of page properties. The parse
    // result is unwrapped without a test, so callers must pass a valid pattern.
    doc = styled(doc, {el::property<lib::layout::PageElem, lib::layout::PageElem::kNumbering>(
                          std::optional<lib::model::numbering::Numbering>(lib::model::numbering::Numbering(
                              lib::model::numbering::numbering_pattern_parse(numbering).value())))});
    // Each layout result dies at the end of its loop pass. This pointer keeps its introspector
    // alive, because the next pass reads from it.
    std::shared_ptr<const lib::introspection::introspector::Introspector> previous;
    Result out;
    // A total such as the 3 in "1 / 3" is known only once a whole pass has finished, so the first
    // pass can't show it. Later passes read it from their predecessor, and only the third pass is
    // recorded.
    for (int pass = 0; pass < 3; ++pass) {
        // The engine must be pointed at the newest introspector before layout starts, as the
        // assignment further down may release the one it used last.
        if (previous) engine.introspector = lib::engine::TrackedIntrospector(*previous);
        auto laid = morla_layout::layout_document(engine, doc, text.chain);
        if (laid.is_err()) {
            out.error = first_message(laid.error());
            return out;
        }
        previous = laid->introspector;
        if (pass < 2) continue;
        // A std::function is used because the lambda calls itself by name. Group frames are
        // entered where they occur and text is joined without separators, so the expected strings
        // match only if the body blocks add no text of their own.
        std::function<void(const lib::layout::frame::Frame&, std::string&)> collect =
            [&](const lib::layout::frame::Frame& f, std::string& s) {
                for (const auto& e : f.entries()) {
                    if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>()) collect(g->frame, s);
                    if (const auto* t = e.item.get_if<lib::layout::frame::TextItem>()) s += t->text.view();
                }
            };
        for (const auto& p : laid->pages) {
            std::string s;
            collect(p.frame, s);
            out.texts.push_back(std::move(s));
            // This is the number stored on the page, gathered apart from the drawn text so that a
            // test can check that the two agree.
            out.numbers.push_back(p.number);
        }
    }
    return out;
}

Content update_page(counter::CounterUpdate update) {
    return lib::foundations::content::content_new(
               counter::CounterUpdateElem{counter::CounterKey::page(), update})
        .spanned(morla_syntax::Span((std::uint64_t(1) << 48) | 77));
}

// Each case lays out three pages and puts its update at the top of the second. Page 1 must stay 1,
// while the change shows on page 2 itself and carries on: setting 5 gives 1, 5, 6, and a step
// raises 2 to 3, giving 1, 3, 4.
TEST(PageNumbers, FootersShowTheLogicalNumber) {
    struct Case {
        const char* name;
        const char* numbering;
        std::vector<Content> middle;  // at the top of page 2
        std::vector<std::string> shown;
        std::vector<std::uint64_t> numbers;
    };
    const std::vector<Case> cases = {
        {"no updates", "1", {}, {"1", "2", "3"}, {1, 2, 3}},
        {"with the total", "1 / 1", {}, {"1 / 3", "2 / 3", "3 / 3"}, {1, 2, 3}},
        {"set to 5 on page 2",
         "1",
         {update_page(counter::CounterUpdate::set(counter::CounterState{5}))},
         {"1", "5", "6"},
         {1, 5, 6}},
        {"stepped on page 2",
         "1",
         {update_page(counter::CounterUpdate::step(1))},
         {"1", "3", "4"},
         {1, 3, 4}},
    };
    for (const Case& c : cases) {
        std::vector<Content> body{fixed_block(10, 10, 1), pagebreak()};
        // The update goes after the break and before the block. Placed before the break, it would
        // belong to page 1.
        for (const Content& m : c.middle) body.push_back(m);
        body.push_back(fixed_block(10, 10, 2));
        body.push_back(pagebreak());
        body.push_back(fixed_block(10, 10, 3));
        const Result r = run(seq(body), c.numbering);
        // The error is checked first, since a failed run leaves empty lists and the comparisons
        // below would only hide the message.
        ASSERT_EQ(r.error, "") << c.name;
        EXPECT_EQ(r.texts, c.shown) << c.name;
        EXPECT_EQ(r.numbers, c.numbers) << c.name;
    }
}

// No layout is run here: the page settings are resolved from a style chain and the resulting
// header and footer content is inspected directly.
TEST(PageNumbers, NumberingChoosesTheAutomaticMarginal) {
    using lib::layout::HAlignment;
    using lib::layout::NumberAlignment;
    using lib::layout::PageElem;
    using lib::layout::VAlignment;
    using Marginal = Smart<std::optional<Content>>;
    struct Case {
        const char* name;
        const char* numbering;  // none when null
        NumberAlignment align;
        // There are three levels. An empty outer optional means the property is never set, a
        // custom value holding no content means an explicit "none", and a custom value with
        // content replaces the automatic footer.
        std::optional<Marginal> footer;
        // What each side holds: "" nothing, "number", "number+total", "given".
        const char* header;
        const char* footer_shows;
        bool aligned;  // the number carries a horizontal alignment
    };
    const Content given = lib::text::text_elem_from_str(lib::foundations::Str("given"));
    // The vertical part of the alignment picks the side, and without one the number goes to the
    // footer. An explicit footer, even "none", suppresses the number there, and it does not move
    // to the header instead.
    const std::vector<Case> cases = {
        {"no numbering", nullptr, {HAlignment::Center, VAlignment::Bottom}, std::nullopt, "", "", false},
        {"default", "1", {HAlignment::Center, VAlignment::Bottom}, std::nullopt, "", "number", true},
        {"two numbers",
         "1 / 1",
         {HAlignment::Center, VAlignment::Bottom},
         std::nullopt,
         "",
         "number+total",
         true},
        {"top right", "1", {HAlignment::Right, VAlignment::Top}, std::nullopt, "number", "", true},
        {"no vertical part", "1", {std::nullopt, std::nullopt}, std::nullopt, "", "number", false},
        {"explicit footer",
         "1",
         {HAlignment::Center, VAlignment::Bottom},
         Marginal::custom(given),
         "",
         "given",
         false},
        {"footer none",
         "1",
         {HAlignment::Center, VAlignment::Bottom},
         Marginal::custom(std::optional<Content>()),
         "",
         "",
         false},
    };
    // The flag is cleared first, so each call reports only on its own marginal, also when that is
    // absent.
    auto shows = [](const std::optional<Content>& c, bool& aligned) -> std::string {
        aligned = false;
        if (!c) return "";
        const Content* inner = &*c;
        // The alignment arrives as a style wrapper around the content. It has to be taken off
        // before the counter display inside can be recognised.
        if (const auto* s = inner->to_packed<lib::foundations::content::StyledElem>()) {
            aligned = true;
            inner = &s->child;
        }
        if (const auto* d = inner->to_packed<counter::CounterDisplayElem>()) {
            // A pattern with two counting places, such as "1 / 1", makes the display show both the
            // current number and the total.
            return d->both ? "number+total" : "number";
        }
        return "given";
    };
    for (const Case& c : cases) {
        Styles styles;
        if (c.numbering) {
            styles.push(el::property<PageElem, PageElem::kNumbering>(
                std::optional<lib::model::numbering::Numbering>(lib::model::numbering::Numbering(
                    lib::model::numbering::numbering_pattern_parse(c.numbering).value()))));
        }
        styles.push(el::property<PageElem, PageElem::kNumberAlign>(c.align));
        if (c.footer) styles.push(el::property<PageElem, PageElem::kFooter>(*c.footer));
        const morla_layout::pages::PageSettings s =
            morla_layout::pages::resolve_page_settings(StyleChain(styles, nullptr));
        bool header_aligned = false;
        bool footer_aligned = false;
        EXPECT_EQ(shows(s.header, header_aligned), c.header) << c.name;
        EXPECT_EQ(shows(s.footer, footer_aligned), c.footer_shows) << c.name;
        // In these cases at most one side holds a number, so joining the flags tells whether that
        // number is aligned, wherever it stands.
        EXPECT_EQ(header_aligned || footer_aligned, c.aligned) << c.name;
    }
}

}  // namespace
}  // namespace layout_test
