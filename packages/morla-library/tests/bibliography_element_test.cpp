// The bibliography element beyond its calls (which the snippets cover): the
// key look-up through the introspector, references that become citations,
// the title heading, the show defaults and the synthesized locale.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "introspector_support.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/model/bibliography/bibliography.hpp"
#include "morla_library/model/cite.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/pico.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
using fnd::Value;
using fnd::content::Content;
using fnd::content::element_of;
using namespace morla_library::model::bibliography;
using morla_library::model::cite::CiteElem;
using morla_library::model::reference::RefElem;
using morla_library::text::TextElem;
using morla_library::text::lang::Lang;
using native_test::ArgsBuilder;

// Labels are interned names, so a label made here compares equal to one made elsewhere from the
// same text.
fnd::Label label(std::string_view s) { return morla_utils::pico::pico_intern(s); }

// Bytes are read as the bibliography itself, where a string would name a file to load; the tests
// thus need no files.
Value bytes(std::string_view s) {
    return Value::from_bytes(fnd::bytes::Bytes(std::vector<std::uint8_t>(s.begin(), s.end())));
}

// A located bibliography of YAML entries given inline.
Content located_bibliography(std::string_view yaml, std::uint64_t id) {
    Content b = element_test::built(element_of<BibliographyElem>(), ArgsBuilder().pos(bytes(yaml)));
    return intro_test::located(std::move(b), id);
}

// The heading gets its label before its location, so the located element the introspector receives
// already carries it.
Content labelled_heading(std::string_view name, std::uint64_t id) {
    morla_library::model::heading::HeadingElem h;
    h.body = morla_library::text::text_elem_from_str(fnd::Str("Intro"));
    Content c = fnd::content::content_new(std::move(h));
    c.set_label(label(name));
    return intro_test::located(std::move(c), id);
}

// The span is set to a known, attached value so that tests can tell whether a citation made from
// the reference took it over.
Content ref(std::string_view target) {
    RefElem r;
    r.target = label(target);
    Content c = fnd::content::content_new(std::move(r));
    c.set_span(native_test::sp(3));
    return c;
}

// The engine holds plain pointers to the introspector and the sink beside it. They are declared
// first so that they outlive it, and a Doc should stay where it was built, as a copied engine
// would still point into the old one.
struct Doc {
    intro_test::DocIntrospector introspector;
    morla_library::diag::Sink sink;
    morla_library::engine::Engine engine;
    explicit Doc(std::vector<Content> elems) : introspector(std::move(elems)) {
        engine.sink = &sink;
        engine.introspector = &introspector;
    }
};

TEST(BibliographyHasKey, AnyBibliographyOfTheDocumentAndTheQuestionIsRecorded) {
    // With no bibliography in the document the answer is a plain no, not an error.
    Doc empty({});
    EXPECT_FALSE(bibliography_has_key(empty.engine, label("knuth"), native_test::sp(1)));

    // Two bibliographies with one key each: finding both `knuth` and `lamport` shows that the
    // look-up stops neither at the first nor considers only the last.
    Doc doc({located_bibliography("lamport:\n  title: LaTeX\n", 10),
             located_bibliography("knuth:\n  title: TAOCP\n", 11)});
    EXPECT_TRUE(bibliography_has_key(doc.engine, label("knuth"), native_test::sp(1)));
    EXPECT_TRUE(bibliography_has_key(doc.engine, label("lamport"), native_test::sp(1)));
    EXPECT_FALSE(bibliography_has_key(doc.engine, label("turing"), native_test::sp(1)));
    // Three calls give three records. The failed look-up of `turing` counts as well, since a no
    // also depends on what the document holds.
    ASSERT_EQ(doc.sink.introspections().size(), 3u);
    EXPECT_EQ(doc.sink.introspections()[0]->type_id(),
              morla_library::introspection::query::QueryIntrospection::kind_id());
}

TEST(ReferenceToAKey, BecomesACitationWithTheContentSupplement) {
    Doc doc({located_bibliography("knuth:\n  title: TAOCP\n", 10)});
    Content r = ref("knuth");
    // The field nests three layers: Smart tells automatic from given, the optional tells none from
    // a value, and the Supplement holds content or a function.
    r.as_mut<RefElem>().supplement =
        fnd::smart::Smart<std::optional<morla_library::model::reference::Supplement>>::custom(
            morla_library::model::reference::Supplement(
                morla_library::text::text_elem_from_str(fnd::Str("p. 7"))));
    fnd::styles::Styles rules;
    rules.push(fnd::element::property<TextElem, TextElem::kLang>(Lang::from_code("de")));
    const fnd::styles::StyleChain none;
    const fnd::styles::StyleChain chain = none.chain(rules);
    auto shown = morla_library::model::reference::reference_realize(r, doc.engine, chain);
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a successful result.
    ASSERT_TRUE(shown.is_ok()) << shown.error()[0].message.view();
    ASSERT_TRUE(shown.value().is<CiteElem>());
    const CiteElem& cite = shown.value().as<CiteElem>();
    EXPECT_EQ(cite.key, label("knuth"));
    // The outer optional says that the field was set, the inner one that there is a supplement;
    // both must hold before the double dereference below.
    ASSERT_TRUE(cite.supplement && *cite.supplement);
    EXPECT_EQ(fnd::content::content_plain_text(**cite.supplement).view(), "p. 7");
    // Form and style stay unset rather than being filled with a default, while the language is
    // taken from the chain.
    EXPECT_FALSE(cite.form.has_value());
    EXPECT_FALSE(cite.style.has_value());
    EXPECT_EQ(cite.lang->as_str(), "de");
    EXPECT_EQ(shown.value().span(), r.span());
}

// A function given as the supplement gives a citation whose supplement is set but none: the outer
// optional has a value and the inner one is empty. The conversion takes no engine, only the
// reference and the styles.
TEST(ReferenceToAKey, AFunctionSupplementIsNotCalled) {
    Content r = ref("knuth");
    r.as_mut<RefElem>().supplement =
        fnd::smart::Smart<std::optional<morla_library::model::reference::Supplement>>::custom(
            morla_library::model::reference::Supplement(
                fnd::func::Func::element(element_of<morla_library::model::heading::HeadingElem>())));
    const Content cite = morla_library::model::cite::cite_from_reference(r, fnd::styles::StyleChain());
    ASSERT_TRUE(cite.as<CiteElem>().supplement.has_value());
    EXPECT_FALSE(cite.as<CiteElem>().supplement->has_value());
    // The bare conversion leaves the span detached; the realized citation in the test above
    // carries the span of its reference.
    EXPECT_TRUE(cite.span().is_detached());
}

// When a name is both the label of an element and a bibliography key, the reference fails instead
// of preferring one of them. The hint names the kind of the labelled element, here a heading.
TEST(ReferenceToAKey, ALabelInTheDocumentToo) {
    Doc doc({labelled_heading("knuth", 9), located_bibliography("knuth:\n  title: TAOCP\n", 10)});
    auto shown = morla_library::model::reference::reference_realize(ref("knuth"), doc.engine,
                                                                    fnd::styles::StyleChain());
    ASSERT_TRUE(shown.is_err());
    EXPECT_EQ(shown.error()[0].message.view(),
              "label `<knuth>` occurs both in the document and a bibliography");
    ASSERT_EQ(shown.error()[0].hints.size(), 1u);
    EXPECT_EQ(shown.error()[0].hints[0].text.view(),
              "change either the heading's label or the bibliography key to resolve the ambiguity");
}

// A reference resolves to one of two things, and synthesis records which. For a key the citation
// is filled and the element is set to none; for a label in the document the element holds a copy
// of what was found.
TEST(ReferenceToAKey, SynthesisFillsTheCitationAndNoElement) {
    Doc doc({labelled_heading("intro", 9), located_bibliography("knuth:\n  title: TAOCP\n", 10)});
    Content key = ref("knuth");
    ASSERT_TRUE(
        morla_library::model::reference::reference_synthesize(key, doc.engine, fnd::styles::StyleChain())
            .is_ok());
    const RefElem& r = key.as<RefElem>();
    ASSERT_TRUE(r.citation && *r.citation);
    EXPECT_TRUE((*r.citation)->is<CiteElem>());
    // Set but empty is the expected state here: an unset outer optional would mean that synthesis
    // never wrote the field.
    ASSERT_TRUE(r.element.has_value());
    EXPECT_FALSE(r.element->has_value());

    Content intro = ref("intro");
    ASSERT_TRUE(
        morla_library::model::reference::reference_synthesize(intro, doc.engine, fnd::styles::StyleChain())
            .is_ok());
    ASSERT_TRUE(intro.as<RefElem>().element && *intro.as<RefElem>().element);
    EXPECT_TRUE((*intro.as<RefElem>().element)->is<morla_library::model::heading::HeadingElem>());
}

// With no title given, the heading's text follows the language of the chain: `de` gives the German
// term, and an empty chain gives the English one. A title of none gives no heading at all.
TEST(BibliographyTitle, TermOfTheLanguageNoneOrTheGivenTitle) {
    const Content b = located_bibliography("k:\n  title: T\n", 1);
    fnd::styles::Styles german;
    german.push(fnd::element::property<TextElem, TextElem::kLang>(Lang::from_code("de")));
    const fnd::styles::StyleChain none;
    const auto de = bibliography_title_heading(b, none.chain(german));
    ASSERT_TRUE(de.has_value());
    EXPECT_EQ(fnd::content::content_plain_text(*de).view(), "Bibliographie");
    // The heading is made at depth 1 explicitly, not left unset.
    EXPECT_EQ(de->as<morla_library::model::heading::HeadingElem>().depth, std::optional<std::int64_t>(1));
    EXPECT_EQ(fnd::content::content_plain_text(*bibliography_title_heading(b, none)).view(), "Bibliography");

    // An explicit none differs from leaving the title out, which would bring the term of the
    // language as above.
    const Content untitled =
        element_test::built(element_of<BibliographyElem>(),
                            ArgsBuilder().pos(bytes("k:\n  title: T\n")).named("title", Value::none()));
    EXPECT_FALSE(bibliography_title_heading(untitled, none).has_value());
}

// The defaults are read back through a chain, as layout would see them, instead of by looking into
// the style list.
TEST(BibliographyShowDefaults, UnnumberedHeadingsAndALeftPad) {
    const Content b = located_bibliography("k:\n  title: T\n", 1);
    const fnd::styles::Styles s = bibliography_style_defaults(b, fnd::styles::StyleChain());
    ASSERT_EQ(s.size(), 2u);
    const fnd::styles::StyleChain none;
    const fnd::styles::StyleChain chain = none.chain(s);
    // Fields are addressed by their position in the element's table, so reordering the fields of
    // HeadingElem or PadElem changes what this test reads. Position 3 has to be the numbering and
    // position 0 of the pad its left side.
    EXPECT_EQ(native_test::repr(
                  *element_of<morla_library::model::heading::HeadingElem>().fields[3].from_styles(chain)),
              "none");
    EXPECT_EQ(
        native_test::repr(*element_of<morla_library::layout::pad::PadElem>().fields[0].from_styles(chain)),
        "0% + 1em");
}

// Synthesis copies language and region from the chain into the element, so that they can be read
// later without the styles.
TEST(BibliographySynthesis, TheLocaleWhereItStands) {
    element_test::TestEngine t;
    Content b = located_bibliography("k:\n  title: T\n", 1);
    fnd::styles::Styles rules;
    rules.push(fnd::element::property<TextElem, TextElem::kLang>(Lang::from_code("de")));
    rules.push(fnd::element::property<TextElem, TextElem::kRegion>(
        std::optional<morla_library::text::lang::Region>(morla_library::text::lang::Region{{'A', 'T'}})));
    const fnd::styles::StyleChain none;
    ASSERT_TRUE(bibliography_synthesize(b, t.engine, none.chain(rules)).is_ok());
    EXPECT_EQ(b.as<BibliographyElem>().lang->as_str(), "de");
    // The region is an optional within an optional: the outer one is set by synthesis, the inner
    // one holds the region if there is one.
    EXPECT_EQ((*b.as<BibliographyElem>().region)->as_str(), "AT");

    Content plain = located_bibliography("k:\n  title: T\n", 2);
    ASSERT_TRUE(bibliography_synthesize(plain, t.engine, none).is_ok());
    EXPECT_EQ(plain.as<BibliographyElem>().lang->as_str(), "en");
    // Without rules the language is `en` and the region is set to none. The arrow reads through
    // the outer optional, so synthesis must have filled it.
    EXPECT_FALSE(plain.as<BibliographyElem>().region->has_value());
}

}  // namespace
