/*
 * Feeds hand-built element lists to works_generate and checks what each citation group and
 * reference list comes out as. Helpers turn inline YAML into bibliographies and place groups and
 * lists at numbered locations; giving the same number to shown or references later finds the
 * matching result in the returned Works. The order of the elements in a list stands for document
 * order, and the expected numbers and the choice of bibliography depend on it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "model/bibliography/works.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/text/text.hpp"
#include "platform_csl/yaml.hpp"

namespace {

namespace lib = morla_library;
using lib::foundations::content::Content;
using lib::introspection::location::Location;
using namespace lib::model::bibliography;

morla_utils::Arc<Bibliography> bib_of(std::string_view yaml) {
    auto library = platform_csl::read_yaml(yaml);
    EXPECT_TRUE(library.is_ok());
    std::vector<std::pair<lib::foundations::Label, platform_csl::Entry>> entries;
    for (auto& e : library.value().entries) entries.emplace_back(morla_utils::pico::pico_intern(e.key), e);
    // The hash covers the YAML text alone, so bibliographies built from equal text get equal
    // hashes wherever they are placed.
    morla_utils::Hasher h;
    h.write_str(yaml);
    return morla_utils::make_arc<Bibliography>(h.finish128(), std::move(entries));
}

CslStyleField builtin(std::size_t row) {
    // The source and the loaded style come from the same row, so the two always agree.
    return CslStyleField{CslSource{CslSource::Builtin{BuiltinStyle{row}, std::nullopt}},
                         csl_style_from_builtin(BuiltinStyle{row})};
}
// Rows for builtin. The expected strings depend on the style each row selects: "(Aaa, 2001)" under
// kApa, "[1]" under kIeee.
constexpr std::size_t kApa = 11;
constexpr std::size_t kChicagoNotes = 26;
constexpr std::size_t kIeee = 46;

// The same n always gives the same location, which lets shown and references rebuild a lookup key
// instead of keeping the element.
Location loc(std::uint64_t n) { return Location(morla_utils::Hash128{n, n ^ 0x5a5a}); }

WorksBibliography bibliography(std::uint64_t n, std::string_view yaml, std::size_t row = kIeee) {
    WorksBibliography b{loc(n), {}, bib_of(yaml), builtin(row)};
    b.locale = "en";
    return b;
}

WorksCitation cite(std::string_view key, std::uint64_t n = 0) {
    WorksCitation c;
    c.key = morla_utils::pico::pico_intern(key);
    c.form = lib::model::cite::CiteForm::Normal;
    c.locale = "en";
    // Citations start at 1000, clear of the small numbers that groups and lists use. Every call
    // here leaves n at 0, so all citations share one location; results are looked up by the
    // group's location instead.
    c.location = loc(1000 + n);
    return c;
}

WorksGroup group(std::uint64_t n, std::vector<std::variant<WorksCitation, Content>> children) {
    return WorksGroup{loc(n), {}, std::move(children)};
}

Content space() { return lib::text::text_elem_from_str(" "); }

std::string plain(const Content& c) {
    return std::string(lib::foundations::content::content_plain_text(c).view());
}

// The group's text, or its first error.
std::string shown(const Works& works, std::uint64_t n) {
    auto found = works.citations.find(loc(n).hash());
    if (found == works.citations.end()) return "(missing)";
    if (found->second.is_err()) return "error: " + found->second.error()[0].message.to_string();
    return plain(found->second.value());
}

// One string per reference. When the style gives the item a prefix, it comes first with a bar
// after it, as in "[4]|" and then the body. A failed lookup comes back as a single string starting
// with "error: ".
std::vector<std::string> references(const Works& works, std::uint64_t n) {
    std::vector<std::string> out;
    auto list = locate_bibliography(works, loc(n), {});
    if (list.is_err()) return {"error: " + list.error()[0].message.to_string()};
    for (const auto& item : list.value().items) {
        out.push_back((item.prefix ? plain(*item.prefix) + "|" : std::string()) + plain(item.body));
    }
    return out;
}

// Both texts use the key `k` with different authors and years, so the rendered citation reveals
// which bibliography supplied it.
const char kAlpha[] = "k:\n  title: Alpha\n  author: Aaa, Xavier\n  date: 2001\n";
const char kBeta[] = "k:\n  title: Beta\n  author: Bbb, Yvonne\n  date: 2002\n";
const char kThree[] =
    "a:\n  title: First\n  author: Ant, Ann\n  date: 2001\n"
    "b:\n  title: Second\n  author: Bee, Bob\n  date: 2002\n"
    "c:\n  title: Third\n  author: Cat, Cid\n  date: 2003\n";

TEST(WorksGeneration, NearestBibliography) {
    element_test::TestEngine t;
    // Before A goes to A; between A and B to B (following first); after B to B.
    const std::vector<WorksElement> elements{
        group(1, {cite("k")}),         bibliography(10, kAlpha, kApa), group(2, {cite("k")}),
        bibliography(11, kBeta, kApa), group(3, {cite("k")}),
    };
    auto works = works_generate(t.engine, elements);
    EXPECT_EQ(shown(*works, 1), "(Aaa, 2001)");
    EXPECT_EQ(shown(*works, 2), "(Bbb, 2002)");
    EXPECT_EQ(shown(*works, 3), "(Bbb, 2002)");
    EXPECT_EQ(references(*works, 10).size(), 1u);
    EXPECT_EQ(references(*works, 11).size(), 1u);
    // No element sits at location 99, so the lookup itself fails.
    EXPECT_EQ(references(*works, 99)[0], "error: bibliography could not be located");
}

TEST(WorksGeneration, AssignmentErrors) {
    element_test::TestEngine t;
    struct Case {
        std::vector<WorksElement> elements;
        const char* error;
    };
    // The message changes with the number of bibliographies: none at all, exactly one without the
    // key, or several without it.
    const Case cases[] = {
        {{group(1, {cite("k")})}, "error: the document does not contain a bibliography"},
        {{group(1, {cite("zz")}), bibliography(10, kAlpha)},
         "error: citation key `zz` is not present in the bibliography"},
        {{group(1, {cite("zz")}), bibliography(10, kAlpha), bibliography(11, kBeta)},
         "error: citation key `zz` is not present in any bibliography"},
    };
    for (const Case& c : cases) {
        auto works = works_generate(t.engine, c.elements);
        EXPECT_EQ(shown(*works, 1), c.error);
    }
    // Every error of a group, in order; the other groups still render.
    auto works = works_generate(t.engine, {group(1, {cite("x"), space(), cite("y")}), group(2, {cite("k")}),
                                           bibliography(10, kAlpha)});
    // Read directly because shown reports only the first error, while this checks that both `x`
    // and `y` are reported.
    auto errors = works->citations.at(loc(1).hash());
    ASSERT_TRUE(errors.is_err());
    EXPECT_EQ(errors.error().size(), 2u);
    // The failed group stands earlier in the document but uses up no number, so `k` is still 1.
    EXPECT_EQ(shown(*works, 2), "[1]");
}

TEST(WorksGeneration, SubgroupsKeepTheirSpaces) {
    element_test::TestEngine t;
    const char kB[] = "b:\n  title: Other\n  author: Bee, Bob\n  date: 2002\n";
    const char kAc[] =
        "a:\n  title: First\n  author: Ant, Ann\n  date: 2001\n"
        "c:\n  title: Third\n  author: Cat, Cid\n  date: 2003\n";
    auto works = works_generate(
        t.engine, {group(1, {cite("a"), space(), cite("b"), space(), cite("c")}),
                   group(2, {cite("a"), space(), cite("c")}), bibliography(10, kAc), bibliography(11, kB)});
    // a and c number in the first bibliography; b continues after its two.
    EXPECT_EQ(shown(*works, 1), "[1] [3] [2]");
    // Both keys are in one bibliography, so the style's own ", " joins them. In group 1
    // neighbouring citations belong to different bibliographies, and the written spaces remain
    // between them.
    EXPECT_EQ(shown(*works, 2), "[1], [2]");
}

TEST(WorksGeneration, NumberingGroups) {
    element_test::TestEngine t;
    // Only the numbering group of the second bibliography varies. The first one lists three works,
    // so a continued count gives 4 and a separate count gives 1.
    const auto run = [&](WorksBibliography::Group second) {
        WorksBibliography b2 = bibliography(11, kAlpha);
        b2.group = second;
        // Set in every run, yet Auto still continues from the first list.
        b2.group_name = "other";
        return works_generate(t.engine, {group(1, {cite("a"), space(), cite("b"), space(), cite("c")}),
                                         bibliography(10, kThree), group(2, {cite("k")}), std::move(b2)});
    };
    auto continued = run(WorksBibliography::Group::Auto);
    EXPECT_EQ(shown(*continued, 2), "[4]");
    // Four characters cover the label and the bar that references adds, so the list is checked to
    // carry the same number as the citation.
    EXPECT_EQ(references(*continued, 11)[0].substr(0, 4), "[4]|");
    EXPECT_EQ(shown(*run(WorksBibliography::Group::None), 2), "[1]");
    EXPECT_EQ(shown(*run(WorksBibliography::Group::Named), 2), "[1]");
}

TEST(WorksGeneration, FormsFullAndNotes) {
    element_test::TestEngine t;
    WorksCitation hidden = cite("b");
    // A citation without a form renders as empty text, but its group still succeeds.
    hidden.form.reset();
    WorksCitation prose = cite("c");
    prose.form = lib::model::cite::CiteForm::Prose;
    WorksBibliography full = bibliography(10, kThree, kApa);
    full.full = true;
    auto works = works_generate(t.engine, {group(1, {hidden}), group(2, {cite("a")}), full});
    EXPECT_EQ(shown(*works, 1), "");
    // The groups cite only `a` and `b`; `c` is listed because full is set.
    EXPECT_EQ(references(*works, 10).size(), 3u);

    auto notes = works_generate(
        t.engine, {group(1, {cite("a")}), group(2, {prose}), bibliography(10, kThree, kChicagoNotes)});
    // The content is inspected directly because shown flattens it to plain text, which would hide
    // whether a footnote wraps it. Under this style a normal citation becomes a footnote and a
    // prose one stays in the text.
    const auto& normal = notes->citations.at(loc(1).hash());
    ASSERT_TRUE(normal.is_ok());
    EXPECT_TRUE(normal.value().is<lib::model::footnote::FootnoteElem>()) << plain(normal.value());
    const auto& in_text = notes->citations.at(loc(2).hash());
    ASSERT_TRUE(in_text.is_ok());
    EXPECT_FALSE(in_text.value().is<lib::model::footnote::FootnoteElem>());
}

TEST(WorksGeneration, AConversionErrorReplacesOnlyItsList) {
    element_test::TestEngine t;
    // The address comes to 8021 characters, 20 before the padding and 8001 of padding, which makes
    // converting this reference fail.
    const std::string yaml =
        "k:\n  title: Long\n  author: Doe, Jane\n  date: 2000\n  url: https://example.org/" +
        std::string(8001, 'a') + "\n";
    auto works = works_generate(t.engine, {group(1, {cite("k")}), bibliography(10, yaml),
                                           group(2, {cite("a")}), bibliography(11, kThree)});
    EXPECT_EQ(references(*works, 10)[0], "error: URL is too long");
    // The citation needs only its number, so it renders although its list holds an error.
    EXPECT_EQ(shown(*works, 1), "[1]");
    // One of the three entries of kThree, as only `a` is cited and full is not set.
    EXPECT_EQ(references(*works, 11).size(), 1u);
}

}  // namespace
