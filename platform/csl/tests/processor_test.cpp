/*
 * Runs the citation processor from style and entries to display trees, and compares mostly their
 * plain text. The helpers build entries and small styles in memory; a test then hands citation
 * requests to a Driver in document order and calls finish once, which returns the citations and
 * the reference list together. Numbers, year suffixes and note positions depend on all the
 * requests made, so the order of the calls is part of what is tested. Requests hold pointers to
 * entries and styles, which therefore have to stay alive until finish has returned.
 */
#include "platform_csl/processor.hpp"

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "platform_csl/biblatex.hpp"
#include "platform_csl/catalogue.hpp"
#include "platform_csl/style_parser.hpp"

namespace platform_csl {
namespace {

// Parses a built-in style on first use and keeps it for the rest of the run. Map nodes do not move
// when others are added, so the returned reference stays valid while further styles are loaded.
// The transparent comparator lets find take the string_view without building a string.
const Style& builtin(std::string_view name) {
    static std::map<std::string, Style, std::less<>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto idx = builtin_style_by_name(name);
    if (!idx) ADD_FAILURE() << "no style " << name;
    auto parsed = parse_style(builtin_style_source(*idx));
    if (!parsed) ADD_FAILURE() << parsed.error();
    return cache.emplace(std::string(name), std::move(parsed).value()).first->second;
}

Person person(std::string family, std::string given = {}) {
    Person p;
    p.family = std::move(family);
    p.given = std::move(given);
    return p;
}

// A month or day of 0 means that the part is not given, so year(1984) is a date with a year alone.
Date year(int y, int m = 0, int d = 0) {
    Date date;
    date.start = {y, std::uint8_t(m), std::uint8_t(d)};
    return date;
}

// Builder for entries. Each setter returns the builder itself, so calls can be chained on a
// temporary; the conversion at the end copies the entry out before that temporary is destroyed.
struct E {
    Entry e;
    E(std::string key, ItemType type) {
        e.key = std::move(key);
        e.type = type;
    }
    E& var(Variable v, std::string s) {
        e.set(v, RichText(std::move(s)));
        return *this;
    }
    E& names(NameVariable v, std::vector<Person> p) {
        e.set(v, std::move(p));
        return *this;
    }
    E& date(DateVariable v, Date d) {
        e.set(v, d);
        return *this;
    }
    operator Entry() const { return e; }
};

// A book by one author.
Entry book(std::string key, std::string family, std::string given, std::string title, int y) {
    return E(std::move(key), ItemType::book)
        .names(NameVariable::author, {person(std::move(family), std::move(given))})
        .var(Variable::title, std::move(title))
        .date(DateVariable::issued, year(y));
}

// The fixtures.
const std::vector<Entry>& entries() {
    // Static because items point into this vector, so its elements must keep their addresses from
    // one test to the next. Tests refer to them by index: 0 is Knuth, 1 is Smith and Doe, 2 is the
    // work with five authors, enough to bring out "et al." in several styles.
    static const std::vector<Entry> all = {
        E("knuth84", ItemType::book)
            .names(NameVariable::author, {person("Knuth", "Donald E.")})
            .var(Variable::title, "The TeXbook")
            .var(Variable::publisher, "Addison-Wesley")
            .var(Variable::publisher_place, "Reading, MA")
            .date(DateVariable::issued, year(1984)),
        E("smith20", ItemType::article_journal)
            .names(NameVariable::author, {person("Smith", "John"), person("Doe", "Jane")})
            .var(Variable::title, "A study of things")
            .var(Variable::container_title, "Journal of Studies")
            .var(Variable::volume, "12")
            .var(Variable::issue, "3")
            .var(Variable::page, "100-115")
            .var(Variable::doi, "10.1000/xyz")
            .date(DateVariable::issued, year(2020, 5, 4)),
        E("many21", ItemType::article_journal)
            .names(NameVariable::author,
                   {person("Alpha", "Anna"), person("Beta", "Bernd"), person("Gamma", "Gina"),
                    person("Delta", "Dora"), person("Epsilon", "Emil")})
            .var(Variable::title, "Many hands")
            .var(Variable::container_title, "Nature")
            .var(Variable::volume, "590")
            .var(Variable::page, "321-328")
            .date(DateVariable::issued, year(2021)),
    };
    return all;
}

// Plain texts for easy comparison, next to the full result for tests that look at formatting,
// links or marks. Citations stand in request order, references in the order of the list.
struct Rendering {
    std::vector<std::string> citations;
    std::vector<std::string> references;
    Rendered raw;
};

// Sends one citation per inner vector and then asks for the reference list in the same style and
// locale. If finish fails, the test is marked as failed and the result stays empty.
Rendering render(const Style& style, const std::vector<std::vector<CitationItem>>& requests,
                 std::string locale = "en", std::uint32_t offset = 0) {
    Driver d(offset);
    for (const auto& items : requests) {
        CitationRequest r;
        r.items = items;
        r.style = &style;
        r.locale = locale;
        r.locale_files = &builtin_locales();
        d.citation(std::move(r));
    }
    BibliographyRequest b{&style, locale, &builtin_locales()};
    auto res = d.finish(b);
    Rendering out;
    if (!res) {
        ADD_FAILURE() << res.error();
        return out;
    }
    out.raw = std::move(res).value();
    for (const auto& c : out.raw.citations) out.citations.push_back(display_plain_text(c));
    if (out.raw.bibliography) {
        for (const auto& it : out.raw.bibliography->items) {
            std::string s;
            // A first field that is set apart from the body is joined to it with a bar, as in "[1]
            // | D. E. Knuth, ...", so the expected texts show where the split lies.
            if (it.first_field) s = display_plain_text({*it.first_field}) + " | ";
            out.references.push_back(s + display_plain_text(it.body));
        }
    }
    return out;
}

// The second slot is the locator, left empty here. An index outside the fixtures throws instead of
// reading past the vector.
CitationItem item(std::size_t i, Purpose p = Purpose::none, bool hidden = false) {
    return CitationItem{&entries().at(i), std::nullopt, hidden, p};
}

// A short style around a citation layout body and optional extras.
Style inline_style(std::string_view citation, std::string_view rest = {}, std::string_view attrs = {}) {
    std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<style xmlns="http://purl.org/net/xbiblio/csl" class="in-text" version="1.0" )";
    // The style tag is still open at this point, so attrs end up as its attributes; the tag is
    // closed on the next line. The contents of rest, such as macros and a bibliography, then come
    // before the citation element.
    xml += attrs;
    xml += "><info><title>T</title><id>t</id></info>\n";
    xml += rest;
    xml += citation;
    xml += "\n</style>\n";
    auto parsed = parse_style(xml);
    if (!parsed) {
        ADD_FAILURE() << parsed.error() << "\n" << xml;
        return Style{};
    }
    return std::move(parsed).value();
}

// Two sets of attributes because CSL divides them: collapsing and disambiguation options belong on
// the citation element, while prefix, suffix and delimiter belong on the layout.
std::string layout(std::string_view body, std::string_view citation_attrs = {},
                   std::string_view layout_attrs = {}) {
    return "<citation " + std::string(citation_attrs) + "><layout " + std::string(layout_attrs) + ">" +
           std::string(body) + "</layout></citation>";
}

// The first citation of one entry through an inline layout.
std::string cite_one(const Entry& e, std::string_view body, std::string_view attrs = {},
                     std::string locale = "en") {
    Style s = inline_style(layout(body), {}, attrs);
    Driver d;
    d.citation(CitationRequest{{CitationItem{&e}}, &s, locale, &builtin_locales(), std::nullopt});
    auto r = d.finish({&s, locale, &builtin_locales()});
    // The error is returned as text, so that a failing comparison prints it beside the expected
    // value.
    if (!r) return "error: " + r.error();
    return display_plain_text(r->citations.at(0));
}

// Depth-first search for the first leaf whose own text contains the given one. A text that is
// spread over several nodes is not found, so tests search for pieces that share one formatting.
// The pointer leads into the tree and is valid only as long as the tree is.
const DisplayNode* find_text(const DisplayTree& tree, std::string_view text) {
    for (const DisplayNode& n : tree) {
        if (n.kind == DisplayNode::Kind::element) {
            if (const DisplayNode* f = find_text(n.children, text)) return f;
        } else if (n.text.find(text) != std::string::npos) {
            return &n;
        }
    }
    return nullptr;
}

const DisplayNode* find_kind(const DisplayTree& tree, DisplayNode::Kind kind) {
    for (const DisplayNode& n : tree) {
        // The node itself is tested before its children, so the outermost match in document order
        // is returned.
        if (n.kind == kind) return &n;
        if (n.kind == DisplayNode::Kind::element)
            if (const DisplayNode* f = find_kind(n.children, kind)) return f;
    }
    return nullptr;
}

const DisplayNode* find_mark(const DisplayTree& tree, Mark::Kind kind) {
    for (const DisplayNode& n : tree) {
        if (n.kind != DisplayNode::Kind::element) continue;
        if (n.mark && n.mark->kind == kind) return &n;
        if (const DisplayNode* f = find_mark(n.children, kind)) return f;
    }
    return nullptr;
}

// Entries × styles: two citations of one entry, a citation of two, and
// the reference list, as each style's rules give them.
TEST(CslProcessor, StylesRenderCitationsAndReferences) {
    struct Case {
        const char* style;
        std::vector<std::string> citations;
        std::vector<std::string> references;
    };
    // Knuth is cited first, Smith second and the five authors third, which gives the numbers 1 to
    // 3. The third request lists the five authors before Knuth, yet the numeric styles show 1
    // before 3 because cites are sorted within a citation. Under chicago-notes, Knuth in the third
    // citation and Smith in the fourth have been cited before and so appear in short form. The
    // page ranges differ by style as well: 100-115 stays whole in chicago-notes but becomes 100–15
    // in mla.
    const Case cases[] = {
        {"ieee",
         {"[1]", "[2]", "[1], [3]", "[2]"},
         {"[1] | D. E. Knuth, The TeXbook. Reading, MA: Addison-Wesley, 1984.",
          "[2] | J. Smith and J. Doe, \u201cA study of things,\u201d Journal of Studies, vol. 12, no. 3, pp. "
          "100\u2013115, May 2020, doi: 10.1000/xyz.",
          "[3] | A. Alpha, B. Beta, G. Gamma, D. Delta, and E. Epsilon, \u201cMany hands,\u201d Nature, vol. "
          "590, "
          "pp. 321\u2013328, 2021."}},
        {"apa",
         {"(Knuth, 1984)", "(Smith & Doe, 2020)", "(Alpha et al., 2021; Knuth, 1984)", "(Smith & Doe, 2020)"},
         {"Alpha, A., Beta, B., Gamma, G., Delta, D., & Epsilon, E. (2021). Many hands. Nature, 590, "
          "321\u2013328.",
          "Knuth, D. E. (1984). The TeXbook. Addison-Wesley.",
          "Smith, J., & Doe, J. (2020). A study of things. Journal of Studies, 12(3), 100\u2013115. "
          "https://doi.org/10.1000/xyz"}},
        {"chicago-notes",
         {"Donald E. Knuth, The TeXbook (Reading, MA: Addison-Wesley, 1984).",
          "John Smith and Jane Doe, \u201cA Study of Things,\u201d Journal of Studies 12, no. 3 (May 4, "
          "2020): "
          "100\u2013115, https://doi.org/10.1000/xyz.",
          "Anna Alpha et al., \u201cMany Hands,\u201d Nature 590 (2021): 321\u201328; Knuth, The TeXbook.",
          "Smith and Doe, \u201cA Study of Things.\u201d"},
         {"Alpha, Anna, Bernd Beta, Gina Gamma, Dora Delta, and Emil Epsilon. \u201cMany Hands.\u201d Nature "
          "590 "
          "(2021): 321\u201328.",
          "Knuth, Donald E. The TeXbook. Reading, MA: Addison-Wesley, 1984.",
          "Smith, John, and Jane Doe. \u201cA Study of Things.\u201d Journal of Studies 12, no. 3 (May 4, "
          "2020): "
          "100\u2013115. https://doi.org/10.1000/xyz."}},
        {"nature",
         {"1", "2", "1,3", "2"},
         {"1. | Knuth, D. E. The TeXbook. (Addison-Wesley, 1984).",
          "2. | Smith, J. & Doe, J. A study of things. Journal of Studies 12, 100\u2013115 (2020).",
          "3. | Alpha, A., Beta, B., Gamma, G., Delta, D. & Epsilon, E. Many hands. Nature 590, 321\u2013328 "
          "(2021)."}},
        {"mla",
         {"(Knuth)", "(Smith and Doe)", "(Alpha et al.; Knuth)", "(Smith and Doe)"},
         {"Alpha, Anna, et al. \u201cMany Hands.\u201d Nature, vol. 590, 2021, pp. 321\u201328.",
          "Knuth, Donald E. The TeXbook. Addison-Wesley, 1984.",
          "Smith, John, and Jane Doe. \u201cA Study of Things.\u201d Journal of Studies, vol. 12, no. 3, May "
          "2020, "
          "pp. 100\u201315, https://doi.org/10.1000/xyz."}},
        {"alphanumeric",
         {"[Knu84]", "[SD20]", "[ABG+21; Knu84]", "[SD20]"},
         {"[ABG+21] | Alpha, Anna, Beta, Bernd, Gamma, Gina, Delta, Dora, and Epsilon, Emil. Many hands. "
          "Nature, "
          "590, 321\u2013328. 2021.",
          "[Knu84] | Knuth, Donald E. The TeXbook. Reading, MA: Addison-Wesley, 1984.",
          "[SD20] | Smith, John, and Doe, Jane. A study of things. Journal of Studies, 12 (3), 100\u2013115. "
          "2020. "
          "https://doi.org/10.1000/xyz."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // The four requests go through one driver, since the repeated entries have to be
        // recognised as such across citations.
        Rendering r = render(builtin(c.style), {{item(0)}, {item(1)}, {item(2), item(0)}, {item(1)}});
        EXPECT_EQ(r.citations, c.citations);
        EXPECT_EQ(r.references, c.references);
    }
}

TEST(CslProcessor, EveryBuiltinStyleRenders) {
    // All 80 styles over the fixtures, every purpose, a locator, in two
    // locales: no error, something shown, a reference list when the style
    // has one.
    for (std::size_t i = 0; i < kBuiltinStyleCount; ++i) {
        auto parsed = parse_style(builtin_style_source(i));
        ASSERT_TRUE(parsed) << i;
        const Style& s = *parsed;
        SCOPED_TRACE(s.info.id);
        for (const char* locale : {"en", "de-AT"}) {
            // An offset of 2 makes numbering start at 3.
            Driver d(2);
            d.citation({{item(0), item(1)}, &s, locale, &builtin_locales(), std::nullopt});
            // The last value is the note number; this is the one request here that has one, and
            // the one with a locator.
            d.citation({{CitationItem(&entries()[2], CustomLocator{1})}, &s, locale, &builtin_locales(), 2});
            for (Purpose p : {Purpose::prose, Purpose::full, Purpose::author_only, Purpose::year_only})
                d.citation({{item(1, p)}, &s, locale, &builtin_locales(), std::nullopt});
            auto r = d.finish({&s, locale, &builtin_locales()});
            ASSERT_TRUE(r) << r.error();
            // One citation of two items, one with a locator and four with a purpose make six.
            ASSERT_EQ(r->citations.size(), 6u);
            for (const auto& c : r->citations) EXPECT_FALSE(c.empty());
            EXPECT_EQ(r->bibliography.has_value(), s.bibliography.has_value());
            if (r->bibliography) {
                // The three fixtures are each listed once, although Smith and Doe are cited five
                // times.
                EXPECT_EQ(r->bibliography->items.size(), 3u);
            }
        }
    }
}

TEST(CslProcessor, FormattingAndMarks) {
    // apa: the book title in italics, the journal and volume too.
    Rendering apa = render(builtin("apa"), {{item(0), item(1)}});
    // Sorted by author, so index 0 is Knuth and index 1 is Smith, whose entry has the DOI.
    const auto& refs = apa.raw.bibliography->items;
    const DisplayNode* title = find_text(refs.at(0).body, "The TeXbook");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->formatting.font_style, FontStyle::italic);
    const DisplayNode* author = find_text(refs.at(0).body, "Knuth");
    // The author is checked as the counterpart: italics must apply to the title and not to the
    // whole reference.
    EXPECT_EQ(author->formatting.font_style, FontStyle::normal);
    EXPECT_TRUE(apa.raw.bibliography->hanging_indent);
    // Each cite is an "entry i" element, i the item's index in the request.
    const DisplayTree& cite = apa.raw.citations.at(0);
    std::vector<std::uint32_t> entries;
    // A std::function and not a plain lambda, because the walk has to call itself by name for the
    // children.
    std::function<void(const DisplayTree&)> walk = [&](const DisplayTree& t) {
        for (const DisplayNode& n : t) {
            if (n.kind != DisplayNode::Kind::element) continue;
            if (n.mark && n.mark->kind == Mark::Kind::entry) entries.push_back(n.mark->entry);
            walk(n.children);
        }
    };
    walk(cite);
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{0, 1}));
    // An author-date citation contains no number, so the query must also be able to answer no.
    EXPECT_FALSE(display_has_citation_number(cite));
    // The DOI is a link.
    const DisplayNode* doi = find_text(refs.at(1).body, "10.1000/xyz");
    ASSERT_TRUE(doi);
    EXPECT_EQ(doi->kind, DisplayNode::Kind::link);
    EXPECT_EQ(doi->url, "https://doi.org/10.1000/xyz");

    // ieee: citation numbers are marked, in citations and in the first field.
    Rendering ieee = render(builtin("ieee"), {{item(0)}});
    EXPECT_TRUE(display_has_citation_number(ieee.raw.citations.at(0)));
    ASSERT_TRUE(ieee.raw.bibliography->items.at(0).first_field);
    // The query takes a tree, so the single first-field node is wrapped in a tree of one.
    EXPECT_TRUE(display_has_citation_number({*ieee.raw.bibliography->items.at(0).first_field}));
    // nature: superscript numbers.
    Rendering nature = render(builtin("nature"), {{item(0)}});
    const DisplayNode* one = find_text(nature.raw.citations.at(0), "1");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->formatting.vertical_align, VerticalAlign::superscript);
}

TEST(CslProcessor, DisplayModesRichTextAndMath) {
    // Display modes become elements; markup from the source becomes
    // formatting, math nodes and an italic span that flips inside italics.
    RichText title("The x^2 of Homo sapiens");
    // Spans are half-open ranges of offsets into the text: 4 to 7 covers "x^2" and 11 to 23 covers
    // "Homo sapiens".
    title.spans.push_back({4, 7, RichText::Kind::math});
    title.spans.push_back({11, 23, RichText::Kind::italic});
    Entry e = E("m", ItemType::book).names(NameVariable::author, {person("Ng", "Al")});
    e.set(Variable::title, title);
    const std::string bib = R"(<bibliography><layout>
        <text variable="citation-number" display="left-margin"/>
        <group display="right-inline"><names variable="author"/></group>
        <text variable="title" display="block" font-style="italic"/>
        <text value="note" display="indent" font-weight="light"/></layout></bibliography>)";
    Style s = inline_style(layout(R"(<text variable="title" font-variant="small-caps"/>)"), bib);
    Driver d;
    d.citation({{CitationItem{&e}}, &s, "en", &builtin_locales(), std::nullopt});
    auto r = d.finish({&s, "en", &builtin_locales()});
    ASSERT_TRUE(r);
    const DisplayTree& body = r->bibliography->items.at(0).body;
    std::vector<DisplayMode> modes;
    // Looks at the top level of the body alone, so the list shows the display elements in layout
    // order and would reveal one that was nested or missing.
    for (const DisplayNode& n : body)
        if (n.kind == DisplayNode::Kind::element && n.display != DisplayMode::none)
            modes.push_back(n.display);
    EXPECT_EQ(modes, (std::vector<DisplayMode>{DisplayMode::left_margin, DisplayMode::right_inline,
                                               DisplayMode::block, DisplayMode::indent}));
    // The layout does not ask for a separate first field, so the number is found in the body,
    // inside its left-margin element.
    EXPECT_TRUE(display_has_citation_number(body));
    const DisplayNode* sapiens = find_text(body, "Homo sapiens");
    ASSERT_TRUE(sapiens);
    // The title is set in italics by the style and this span is italic in the source as well, so
    // the two cancel out and the name stands upright. The words around it, such as " of ", keep
    // the style's italics.
    EXPECT_EQ(sapiens->formatting.font_style, FontStyle::normal);
    const DisplayNode* of = find_text(body, " of ");
    ASSERT_TRUE(of);
    EXPECT_EQ(of->formatting.font_style, FontStyle::italic);
    EXPECT_EQ(find_text(body, "note")->formatting.font_weight, FontWeight::light);
    // Taken from the citation, where the same title is set in small caps: the formula stays a node
    // of its own and keeps its source text unchanged.
    const DisplayNode* m = find_kind(r->citations.at(0), DisplayNode::Kind::math);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "x^2");
    EXPECT_EQ(find_text(r->citations.at(0), "The ")->formatting.font_variant, FontVariant::small_caps);
}

TEST(CslProcessor, NumberOffsetAndHiddenItems) {
    // The offset shifts every number; a hidden item shows nothing but is
    // numbered and listed.
    Rendering r =
        render(builtin("ieee"), {{item(1, Purpose::none, true)}, {item(0)}, {item(2), item(1)}}, "en", 3);
    // With an offset of 3 the hidden Smith item takes number 4, Knuth 5 and the five authors 6.
    // The first citation is empty but still uses up its number, otherwise Knuth would be shown as
    // [4]. The last request comes out as 4 and 6, which are not consecutive and so form no range.
    EXPECT_EQ(r.citations, (std::vector<std::string>{"", "[5]", "[4], [6]"}));
    ASSERT_EQ(r.references.size(), 3u);
    // Seven characters reach exactly to the first letter after the bar, which tells the entries
    // apart: J for J. Smith, D for D. E. Knuth.
    EXPECT_EQ(r.references[0].substr(0, 7), "[4] | J");
    EXPECT_EQ(r.references[1].substr(0, 7), "[5] | D");
    EXPECT_TRUE(r.raw.citations.at(0).empty());
}

TEST(CslProcessor, CollapsingNumbersAndYears) {
    // Three consecutive numbers collapse into a range; two do not.
    Rendering ieee = render(
        builtin("ieee"), {{item(0)}, {item(1)}, {item(2)}, {item(2), item(0), item(1)}, {item(0), item(1)}});
    // The first three requests fix the numbers 1, 2 and 3. This one cites them as 3, 1, 2, so the
    // range also proves that sorting comes before collapsing.
    EXPECT_EQ(ieee.citations.at(3), "[1]\u2013[3]");
    EXPECT_EQ(ieee.citations.at(4), "[1], [2]");
    Rendering nature = render(builtin("nature"), {{item(0), item(1), item(2)}});
    EXPECT_EQ(nature.citations.at(0), "1\u20133");

    // apa collapses by author: the second work of an author shows its year.
    Entry later = book("knuth86", "Knuth", "Donald E.", "The METAFONTbook", 1986);
    Driver d;
    const Style& apa = builtin("apa");
    d.citation({{CitationItem{&entries()[0]}, CitationItem{&entries()[1]}, CitationItem{&later}},
                &apa,
                "en",
                &builtin_locales(),
                std::nullopt});
    auto res = d.finish({&apa, "en", &builtin_locales()});
    ASSERT_TRUE(res);
    // The two works by Knuth were separated by Smith in the request. They are brought together
    // under one name, with the years 1984 and 1986 behind it.
    EXPECT_EQ(display_plain_text(res->citations.at(0)), "(Knuth, 1984, 1986; Smith & Doe, 2020)");
}

TEST(CslProcessor, YearSuffixCollapsing) {
    Entry a = book("a", "Lee", "Ann", "One", 1999);
    Entry b = book("b", "Lee", "Ann", "Two", 1999);
    Entry c = book("c", "Lee", "Ann", "Three", 1999);
    const std::string body =
        R"(<group delimiter=" "><names variable="author"><name form="short"/></names><date variable="issued"><date-part name="year"/></date></group>)";
    // The reference list is sorted by title, and that order decides which entry gets which letter.
    const std::string bib =
        R"(<bibliography><sort><key variable="title"/></sort><layout><text variable="title"/></layout></bibliography>)";
    struct Case {
        const char* collapse;
        const char* expected;
    };
    // The citation layout has no sort, so the cites keep the request order a, b, c, whose letters
    // are a, c, b. With "year" the whole year is repeated for each cite, with "year-suffix" the
    // letter alone. The ranged form gives the same text here, because a, c, b is not an ascending
    // run.
    for (const Case& k : {Case{"year", "(Lee 1999a, 1999c, 1999b)"}, Case{"year-suffix", "(Lee 1999a, c, b)"},
                          Case{"year-suffix-ranged", "(Lee 1999a, c, b)"}}) {
        SCOPED_TRACE(k.collapse);
        std::string attrs =
            std::string("disambiguate-add-year-suffix=\"true\" year-suffix-delimiter=\", \" collapse=\"") +
            k.collapse + "\"";
        Style s = inline_style(bib + layout(body, attrs, R"x(prefix="(" suffix=")" delimiter="; ")x"));
        Driver d;
        d.citation({{CitationItem{&a}, CitationItem{&b}, CitationItem{&c}},
                    &s,
                    "en",
                    &builtin_locales(),
                    std::nullopt});
        d.citation({{CitationItem{&b}, CitationItem{&c}, CitationItem{&a}},
                    &s,
                    "en",
                    &builtin_locales(),
                    std::nullopt});
        auto res = d.finish({&s, "en", &builtin_locales()});
        ASSERT_TRUE(res);
        // Titles sort "One", "Three", "Two": a, c and b get a, b and c.
        EXPECT_EQ(display_plain_text(res->citations.at(0)), k.expected);
    }
    // Ranged: three letters in a row.
    std::string attrs =
        "disambiguate-add-year-suffix=\"true\" year-suffix-delimiter=\", \" collapse=\"year-suffix-ranged\"";
    Style s = inline_style(bib + layout(body, attrs, R"x(prefix="(" suffix=")" delimiter="; ")x"));
    Driver d;
    // Requested as a, c, b, the entries carry the letters a, b, c in a row, so they shrink to a
    // range from first to last.
    d.citation(
        {{CitationItem{&a}, CitationItem{&c}, CitationItem{&b}}, &s, "en", &builtin_locales(), std::nullopt});
    auto res = d.finish({&s, "en", &builtin_locales()});
    ASSERT_TRUE(res);
    EXPECT_EQ(display_plain_text(res->citations.at(0)), "(Lee 1999a\u2013c)");
}

TEST(CslProcessor, Disambiguation) {
    const Style& apa = builtin("apa");
    // Same author and year: year suffixes, in reference-list (title) order.
    Entry a = book("a", "Lee", "Ann", "Zebras", 2001);
    Entry b = book("b", "Lee", "Ann", "Apes", 2001);
    // Same family name and year, other given names: initials.
    Entry c = book("c", "Park", "Jin", "C", 2010);
    Entry e = book("e", "Park", "Min", "E", 2010);
    // Et-al alike, later authors differ: names are added.
    Entry f = E("f", ItemType::book)
                  .names(NameVariable::author, {person("Ho", "A"), person("Yu", "B"), person("Xi", "C")})
                  .var(Variable::title, "F")
                  .date(DateVariable::issued, year(2015));
    Entry g = E("g", ItemType::book)
                  .names(NameVariable::author, {person("Ho", "A"), person("Wu", "D"), person("Xi", "C")})
                  .var(Variable::title, "G")
                  .date(DateVariable::issued, year(2015));
    Driver d;
    // One citation for each entry, so the results line up with this list. No citation can be made
    // unambiguous on its own: the processor has to compare it with the others.
    for (const Entry* x : {&a, &b, &c, &e, &f, &g})
        d.citation({{CitationItem{x}}, &apa, "en", &builtin_locales(), std::nullopt});
    auto res = d.finish({&apa, "en", &builtin_locales()});
    ASSERT_TRUE(res);
    std::vector<std::string> got;
    for (const auto& t : res->citations) got.push_back(display_plain_text(t));
    // "Zebras" is cited first but gets the letter b, since "Apes" comes before it in the list. For
    // the last pair, "Ho et al., 2015" would fit both works; showing the second name, Yu or Wu,
    // tells them apart, and the shared third name stays hidden behind "et al.".
    EXPECT_EQ(got,
              (std::vector<std::string>{"(Lee, 2001b)", "(Lee, 2001a)", "(J. Park, 2010)", "(M. Park, 2010)",
                                        "(Ho, Yu, et al., 2015)", "(Ho, Wu, et al., 2015)"}));
    // The reference list shows the same suffixes.
    std::string apes = display_plain_text(res->bibliography->items.at(2).body);
    EXPECT_EQ(apes, "Lee, A. (2001a). Apes.");
}

TEST(CslProcessor, Purposes) {
    struct Case {
        const char* style;
        Purpose purpose;
        const char* expected;
    };
    // The purpose changes the form of the cite and not the entry. In prose the name moves out of
    // the parentheses in apa, and for ieee it is placed before the number, which alone would not
    // read as a sentence. The full form gives the reference-list text, for ieee without its
    // leading number.
    const Case cases[] = {
        {"apa", Purpose::prose, "Knuth (1984)"},
        {"apa", Purpose::author_only, "Knuth"},
        {"apa", Purpose::year_only, "1984"},
        {"apa", Purpose::full, "Knuth, D. E. (1984). The TeXbook. Addison-Wesley."},
        {"ieee", Purpose::prose, "D. E. Knuth [1]"},
        {"ieee", Purpose::author_only, "D. E. Knuth"},
        {"ieee", Purpose::full, "D. E. Knuth, The TeXbook. Reading, MA: Addison-Wesley, 1984."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(int(c.purpose)));
        // Each case uses a fresh rendering with one cite, which is why ieee always shows number 1.
        Rendering r = render(builtin(c.style), {{item(0, c.purpose)}});
        EXPECT_EQ(r.citations.at(0), c.expected);
    }
}

TEST(CslProcessor, CustomLocatorIsTheSupplementPlaceholder) {
    Driver d;
    const Style& apa = builtin("apa");
    CitationItem a{&entries()[0], CustomLocator{7}};
    CitationItem b{&entries()[1]};
    // Smith is item 0 and Knuth item 1 of the request, the reverse of the sorted output, so a
    // position in the output could not pass for the request index.
    d.citation({{b, a}, &apa, "en", &builtin_locales(), std::nullopt});
    auto res = d.finish({&apa, "en", &builtin_locales()});
    ASSERT_TRUE(res);
    const DisplayTree& t = res->citations.at(0);
    // Sorted: Knuth first, his cite is item 1 of the request.
    const DisplayNode* supp = find_kind(t, DisplayNode::Kind::supplement);
    ASSERT_TRUE(supp);
    EXPECT_EQ(supp->item, 1u);
    // The placeholder has no plain text of its own. The comma before it shows that the locator's
    // place was kept, which leaves "1984, ;" here.
    EXPECT_EQ(display_plain_text(t), "(Knuth, 1984, ; Smith & Doe, 2020)");
}

TEST(CslProcessor, NotePositions) {
    // The requests carry no note numbers, so positions follow from the order of the citations
    // alone.
    const Style& s = builtin("chicago-notes");
    Driver d;
    auto req = [&](std::vector<CitationItem> items) {
        d.citation({std::move(items), &s, "en", &builtin_locales(), std::nullopt});
    };
    req({CitationItem{&entries()[0]}});
    req({CitationItem{&entries()[0]}});                    // ibid
    req({CitationItem{&entries()[0], CustomLocator{1}}});  // ibid with locator
    req({CitationItem{&entries()[1]}});                    // first
    req({CitationItem{&entries()[0]}});                    // subsequent
    auto res = d.finish({&s, "en", &builtin_locales()});
    ASSERT_TRUE(res);
    std::vector<std::string> got;
    for (const auto& t : res->citations) got.push_back(display_plain_text(t));
    EXPECT_EQ(got.at(0), "Donald E. Knuth, The TeXbook (Reading, MA: Addison-Wesley, 1984).");
    // The same work directly after itself is reduced to the name.
    EXPECT_EQ(got.at(1), "Knuth.");
    // A locator after the same work adds a comma and the placeholder, which is empty in plain
    // text, hence the comma followed by a period.
    EXPECT_EQ(got.at(2), "Knuth, .");
    // Smith was cited in between, so this is no longer a direct repetition and the short title
    // comes back to identify the work.
    EXPECT_EQ(got.at(4), "Knuth, The TeXbook.");
}

TEST(CslProcessor, NoteNumbers) {
    // With note numbers: near-note within the style's distance, and the
    // note of the first citation.
    Style s = inline_style(layout(
        R"(<choose><if position="near-note"><text value="near"/></if><else-if position="subsequent"><text value="far "/><text variable="first-reference-note-number"/></else-if><else><text value="first"/></else></choose>)",
        R"(near-note-distance="2")"));
    Driver d;
    for (std::uint32_t note : {1u, 2u, 3u, 9u, 10u})
        d.citation({{CitationItem{&entries()[note % 2 == 1 ? 0 : 1]}}, &s, "en", &builtin_locales(), note});
    auto r = d.finish({&s, "en", &builtin_locales()});
    ASSERT_TRUE(r);
    std::vector<std::string> got;
    for (const auto& t : r->citations) got.push_back(display_plain_text(t));
    // The number after "far" is the note of the first citation, not of the latest: Knuth in note 9
    // was last cited in note 3, but 1 is shown.
    EXPECT_EQ(got, (std::vector<std::string>{"first", "first", "near", "far 1", "far 2"}));
}

TEST(CslProcessor, Locales) {
    // A regional variant goes through the main variant of its language before it reaches US
    // English, which ends each chain. A bare language code is first turned into its main variant,
    // so "en" gives a chain of one.
    EXPECT_EQ(locale_fallback_chain("de-AT"), (std::vector<std::string>{"de-AT", "de-DE", "en-US"}));
    EXPECT_EQ(locale_fallback_chain("en"), (std::vector<std::string>{"en-US"}));
    EXPECT_EQ(locale_fallback_chain("fil-PH"), (std::vector<std::string>{"fil-PH", "en-US"}));
    // German terms and date formats; an unknown locale falls back to English.
    Rendering de = render(builtin("mla"), {{item(1)}}, "de-AT");
    EXPECT_EQ(de.citations.at(0), "(Smith und Doe)");
    Entry e = entries()[1];
    const std::string date = R"(<date variable="issued" form="text"/>)";
    // The style stays the same in these three calls, so the order of day and month and the name of
    // the month come from the locale.
    EXPECT_EQ(cite_one(e, date, {}, "de"), "4. Mai 2020");
    EXPECT_EQ(cite_one(e, date, {}, "xx-YY"), "May 4, 2020");
    EXPECT_EQ(cite_one(e, date, {}, "en-GB"), "4 May 2020");
}

TEST(CslProcessor, Names) {
    E e = E("n", ItemType::book)
              .names(NameVariable::author,
                     {[] {
                          Person p = person("Beethoven", "Ludwig");
                          p.non_dropping_particle = "van";
                          return p;
                      }(),
                      person("Sartre", "Jean-Paul"), person("King", "Martin Luther"), person("Doe", "Jo")});
    // The index 0 picks the author list, the first name variable that was set, and 2 picks King,
    // the third person in it.
    e.e.names[0].second[2].suffix = "Jr.";
    struct Case {
        const char* body;
        const char* attrs;
        const char* expected;
    };
    // The four names each cover one difficulty: a particle, a hyphenated given name, two given
    // names with a suffix, and a plain name. Inverting a name moves "van" behind the given name
    // unless demotion is switched off, while the short form keeps it before the family name. With
    // et-al-min 3 the four names are cut: after two of them a comma stands before "et al.", after
    // one it does not. The count form gives the number of names instead of the names.
    const Case cases[] = {
        {R"(<names variable="author"/>)", "",
         "Ludwig van Beethoven, Jean-Paul Sartre, Martin Luther King Jr., Jo Doe"},
        {R"(<names variable="author"><name and="text"/></names>)", "",
         "Ludwig van Beethoven, Jean-Paul Sartre, Martin Luther King Jr., and Jo Doe"},
        {R"(<names variable="author"><name and="symbol" delimiter-precedes-last="never" initialize-with=". "/></names>)",
         "", "L. van Beethoven, J.-P. Sartre, M. L. King Jr. & J. Doe"},
        {R"(<names variable="author"><name initialize-with="."/></names>)",
         R"(initialize-with-hyphen="false")", "L. van Beethoven, J.P. Sartre, M.L. King Jr., J. Doe"},
        {R"(<names variable="author"><name name-as-sort-order="first" and="text"/></names>)", "",
         "Beethoven, Ludwig van, Jean-Paul Sartre, Martin Luther King Jr., and Jo Doe"},
        {R"(<names variable="author"><name name-as-sort-order="all" form="long"/></names>)",
         R"(demote-non-dropping-particle="never")",
         "van Beethoven, Ludwig, Sartre, Jean-Paul, King, Martin Luther, Jr., Doe, Jo"},
        {R"(<names variable="author"><name form="short" et-al-min="3" et-al-use-first="2"/></names>)", "",
         "van Beethoven, Sartre, et al."},
        {R"(<names variable="author"><name form="short" et-al-min="3" et-al-use-first="1"/><et-al term="and others"/></names>)",
         "", "van Beethoven and others"},
        {R"(<names variable="author"><name form="short" et-al-min="3" et-al-use-first="2" et-al-use-last="true"/></names>)",
         "", "van Beethoven, Sartre, \u2026 Doe"},
        {R"(<names variable="author"><name form="count"/></names>)", "", "4"},
        {R"(<names variable="author"><name><name-part name="family" text-case="uppercase"/></name></names>)",
         "", "Ludwig VAN BEETHOVEN, Jean-Paul SARTRE, Martin Luther KING Jr., Jo DOE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(cite_one(e, c.body, c.attrs), c.expected);
    }
    // Editors with their label; a literal name; substitution.
    Entry ed = E("ed", ItemType::book)
                   .names(NameVariable::editor, {person("Roe", "Al"), person("Poe", "Ed")})
                   .var(Variable::title, "T");
    // The label takes the plural from the number of editors, so two of them give "eds.".
    EXPECT_EQ(
        cite_one(
            ed,
            R"x(<names variable="editor"><name and="text"/><label form="short" prefix=" (" suffix=")"/></names>)x"),
        "Al Roe and Ed Poe (eds.)");
    // The entry has no author, so the first substitute that yields something is used, here the
    // editors. The title was not needed as a substitute and therefore still appears after the
    // slash.
    EXPECT_EQ(
        cite_one(
            ed,
            R"(<names variable="author"><substitute><names variable="editor"/><text variable="title"/></substitute></names><text variable="title" prefix=" / "/>)"),
        "Al Roe, Ed Poe / T");
    Entry org = E("o", ItemType::report).names(NameVariable::author, {[] {
                                                   Person p;
                                                   p.literal = "World Health Organization";
                                                   return p;
                                               }()});
    const std::string org_body =
        R"(<names variable="author"><name name-as-sort-order="all" initialize-with="."/></names>)";
    // A literal name is one unit: it is neither inverted nor reduced to initials, although the
    // style asks for both.
    EXPECT_EQ(cite_one(org, org_body), "World Health Organization");
}

TEST(CslProcessor, DatesNumbersAndLabels) {
    E e = E("d", ItemType::book)
              .var(Variable::edition, "2")
              .var(Variable::volume, "4")
              .var(Variable::page, "321-28")
              .var(Variable::issue, "7")
              .var(Variable::number_of_pages, "1");
    Date range = year(2020, 5, 3);
    // The range shares month and year, so its output repeats just the part that differs: "May 3–5,
    // 2020" in text form and "05/03–05/2020" in numeric form.
    range.end = DateParts{2020, 5, 5};
    e.date(DateVariable::issued, range);
    Date months = year(2019, 11, 0);
    // Both ends have no day and lie in different years, so each end is shown with its own month
    // and year.
    months.end = DateParts{2020, 2, 0};
    e.date(DateVariable::event_date, months);
    e.date(DateVariable::accessed, year(2023, 1, 1));
    struct Case {
        const char* body;
        const char* attrs;
        const char* expected;
    };
    // The page value 321-28 is already shortened. Without a range format it keeps its digits and
    // merely gets an en dash; with one, the end is first understood as 328 and then written as
    // 328, 28 or 8. Labels look at the value: a page range gives the plural "pp.", while a single
    // page gives "1 page".
    const Case cases[] = {
        {R"(<date variable="issued" form="text"/>)", "", "May 3\u20135, 2020"},
        {R"(<date variable="event-date" form="text" date-parts="year-month"/>)", "",
         "November 2019\u2013February 2020"},
        {R"(<date variable="issued" form="numeric"/>)", "", "05/03\u201305/2020"},
        {R"(<date variable="accessed" delimiter=" "><date-part name="day" form="ordinal"/><date-part name="month" form="short" strip-periods="true"/><date-part name="year" form="short"/></date>)",
         "", "1st Jan 23"},
        {R"(<date variable="accessed" delimiter="-"><date-part name="year"/><date-part name="month" form="numeric-leading-zeros"/><date-part name="day" form="numeric-leading-zeros"/></date>)",
         "", "2023-01-01"},
        {R"(<number variable="edition" form="ordinal"/>)", "", "2nd"},
        {R"(<number variable="edition" form="long-ordinal"/>)", "", "second"},
        {R"(<number variable="volume" form="roman" text-case="uppercase"/>)", "", "IV"},
        {R"(<group delimiter=" "><label variable="page" form="short"/><text variable="page"/></group>)", "",
         "pp. 321\u201328"},
        {R"(<text variable="page"/>)", R"(page-range-format="expanded")", "321\u2013328"},
        {R"(<text variable="page"/>)", R"(page-range-format="minimal")", "321\u20138"},
        {R"(<text variable="page"/>)", R"(page-range-format="minimal-two")", "321\u201328"},
        {R"(<text variable="page"/>)", R"(page-range-format="chicago")", "321\u201328"},
        {R"(<group delimiter=" "><label variable="issue"/><text variable="issue"/></group>)", "", "number 7"},
        {R"(<group delimiter=" "><text variable="number-of-pages"/><label variable="number-of-pages"/></group>)",
         "", "1 page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(cite_one(e, c.body, c.attrs), c.expected);
    }
    // Chicago's page rules, case by case.
    for (auto [in, out] :
         std::initializer_list<std::pair<const char*, const char*>>{{"71-72", "71\u201372"},
                                                                    {"100-104", "100\u2013104"},
                                                                    {"1100-1113", "1100\u20131113"},
                                                                    {"101-108", "101\u20138"},
                                                                    {"808-33", "808\u201333"},
                                                                    {"1496-1504", "1496\u20131504"},
                                                                    {"2787-2816", "2787\u20132816"}}) {
        Entry p = E("p", ItemType::book).var(Variable::page, in);
        EXPECT_EQ(cite_one(p, R"(<text variable="page"/>)", R"(page-range-format="chicago")"), out) << in;
    }
}

TEST(CslProcessor, TextCaseQuotesAndGroups) {
    Entry e =
        E("t", ItemType::article_journal).var(Variable::title, "the rise of NASA: a history of the moon");
    RichText protected_title("on the {nasa} way");
    // The braces in the constructor argument show which part is protected; the final text is set
    // without them, and the span offsets 7 to 11 count in that final text.
    protected_title.text = "on the nasa way";
    protected_title.spans.push_back({7, 11, RichText::Kind::verbatim});
    Entry p = E("p", ItemType::book);
    p.set(Variable::title, protected_title);
    // A protected last word, and a protected letter glued to the rest of its word.
    RichText last_title("an application to the {X}");
    last_title.text = "an application to the X";
    // Offset 22 is the last character of the text, so the protected word is also the last word of
    // the title.
    last_title.spans.push_back({22, 23, RichText::Kind::verbatim});
    Entry l = E("l", ItemType::book);
    l.set(Variable::title, last_title);
    RichText glued_title("the {E}ntscheidung");
    glued_title.text = "the Entscheidung";
    // The span covers the E alone, and the rest of the word is ordinary text.
    glued_title.spans.push_back({4, 5, RichText::Kind::verbatim});
    Entry g = E("g", ItemType::book);
    g.set(Variable::title, glued_title);
    struct Case {
        const Entry* entry;
        const char* body;
        const char* expected;
    };
    // Title case leaves short words such as "of" and "the" small, except at the start and after a
    // colon. NASA keeps its capitals in all modes but lowercase. In the "X" title the protected
    // word counts as the last one, so the "the" before it is not capitalised as a final word. In
    // "Entscheidung" the letters after the protected E continue its word; taken as a new word they
    // would give "ENtscheidung". Uppercase passes over protected text, which leaves "nasa" small.
    const Case cases[] = {
        {&e, R"(<text variable="title" text-case="title"/>)", "The Rise of NASA: A History of the Moon"},
        {&e, R"(<text variable="title" text-case="capitalize-first"/>)",
         "The rise of NASA: a history of the moon"},
        {&e, R"(<text variable="title" text-case="capitalize-all"/>)",
         "The Rise Of NASA: A History Of The Moon"},
        {&e, R"(<text variable="title" text-case="uppercase"/>)", "THE RISE OF NASA: A HISTORY OF THE MOON"},
        {&e, R"(<text variable="title" text-case="lowercase"/>)", "the rise of nasa: a history of the moon"},
        {&e, R"(<text variable="title" text-case="sentence"/>)", "The rise of NASA: a history of the moon"},
        {&p, R"(<text variable="title" text-case="uppercase"/>)", "ON THE nasa WAY"},
        {&p, R"(<text variable="title" text-case="title"/>)", "On the nasa Way"},
        {&l, R"(<text variable="title" text-case="title"/>)", "An Application to the X"},
        {&g, R"(<text variable="title" text-case="title"/>)", "The Entscheidung"},
        {&g, R"(<text variable="title" text-case="uppercase"/>)", "THE ENTSCHEIDUNG"},
        // Quotes and punctuation moved inside them (en-US).
        {&e, R"(<text variable="title" quotes="true" suffix="."/>)",
         "\u201cthe rise of NASA: a history of the moon.\u201d"},
        {&e, R"(<group delimiter=", "><text variable="title" quotes="true"/><text value="x"/></group>)",
         "\u201cthe rise of NASA: a history of the moon,\u201d x"},
        // A group whose variables are all empty renders nothing, terms and all.
        {&e,
         R"(<group delimiter=" "><text term="volume"/><text variable="volume"/></group><text value="|"/>)",
         "|"},
        {&e,
         R"(<group delimiter=" "><text value="in"/><text variable="title" text-case="uppercase"/><text variable="volume"/></group>)",
         "in THE RISE OF NASA: A HISTORY OF THE MOON"},
        {&e, R"(<group><text value="only terms"/></group>)", "only terms"},
        // Doubled punctuation is dropped, a comma before a period too.
        {&e, R"(<text value="Ed." suffix="."/>)", "Ed."},
        {&e, R"(<text value="Press" suffix=","/><text value="." suffix=" "/>)", "Press."},
        {&e, R"(<group delimiter=": "><text value="Place:"/><text value="Press"/></group>)", "Place: Press"},
        {&e, R"(<text value="Title" suffix=". "/><text value="." suffix=" "/><text value="Place"/>)",
         "Title. Place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The style is parsed anew for each body, so punctuation left at the end of one case
        // cannot run into the next.
        EXPECT_EQ(cite_one(*c.entry, c.body), c.expected);
    }
    // British quotes keep the punctuation outside.
    EXPECT_EQ(cite_one(e, R"(<text variable="title" quotes="true" suffix="."/>)", {}, "en-GB"),
              "\u2018the rise of NASA: a history of the moon\u2019.");
}

TEST(CslProcessor, ChooseConditions) {
    // Both values could be read as numbers by a person, but "12" counts as numeric and "second"
    // does not.
    E e = E("c", ItemType::book).var(Variable::volume, "12").var(Variable::edition, "second");
    Date circa = year(1900);
    // The flag makes the date uncertain; the year is the same as for an exact date.
    circa.circa = true;
    e.date(DateVariable::issued, circa);
    struct Case {
        const char* cond;
        bool holds;
    };
    // Without a match attribute all listed values have to hold, so "volume issue" fails because
    // the entry has no issue, and match="any" turns it into a success. The position tests see a
    // single citation, which makes it a first and not a subsequent one, and no locator is given.
    const Case cases[] = {
        {R"(type="book")", true},
        {R"(type="chapter report")", false},
        {R"(type="chapter report book" match="any")", true},
        {R"(variable="volume")", true},
        {R"(variable="volume issue")", false},
        {R"(variable="volume issue" match="any")", true},
        {R"(variable="issue" match="none")", true},
        {R"(is-numeric="volume")", true},
        {R"(is-numeric="edition")", false},
        {R"(is-uncertain-date="issued")", true},
        {R"(position="first")", true},
        {R"(position="subsequent")", false},
        {R"(locator="page")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cond);
        // Either branch prints something, so an empty result would point to a failure and not to a
        // condition that is false.
        std::string body = std::string("<choose><if ") + c.cond +
                           R"(><text value="yes"/></if><else><text value="no"/></else></choose>)";
        EXPECT_EQ(cite_one(e, body), c.holds ? "yes" : "no");
    }
}

TEST(CslProcessor, SortingAndSubsequentAuthorSubstitute) {
    Entry a = book("a", "Zola", "Emile", "B", 1880);
    Entry b = book("b", "Zola", "Emile", "A", 1870);
    Entry c = E("c", ItemType::book)
                  .names(NameVariable::author, {[] {
                             // Å has to sort with A, before Zola. A comparison of bytes would put
                             // it after Z.
                             Person p = person("Åberg", "Ulf");
                             return p;
                         }()})
                  .var(Variable::title, "C");
    Entry d0 = E("d", ItemType::book)
                   .names(NameVariable::author, {person("Zola", "Emile"), person("Ake", "B")})
                   .var(Variable::title, "D")
                   .date(DateVariable::issued, year(1890));
    // Under complete-all the dashes replace the names only if the whole list equals that of the
    // entry before, so the work by Zola and Ake keeps both names. Under partial-each names are
    // compared one by one from the start, so Zola is replaced there and Ake remains.
    for (auto [rule, expected] : std::initializer_list<std::pair<const char*, std::vector<std::string>>>{
             {"complete-all", {"Åberg, Ulf. C", "Zola, Emile. A", "---. B", "Zola, Emile, Ake, B. D"}},
             {"partial-each", {"Åberg, Ulf. C", "Zola, Emile. A", "---. B", "---, Ake, B. D"}},
         }) {
        SCOPED_TRACE(rule);
        std::string bib =
            std::string(
                R"(<bibliography subsequent-author-substitute="---" subsequent-author-substitute-rule=")") +
            rule +
            R"("><sort><key macro="author"/><key variable="issued"/></sort><layout><group delimiter=". "><text macro="author"/><text variable="title"/></group></layout></bibliography>)";
        std::string macro =
            R"(<macro name="author"><names variable="author"><name name-as-sort-order="all"/></names></macro>)";
        // The author macro is used twice, as sort key and in the layout, and stands in front of
        // the bibliography.
        Style s = inline_style(layout(R"(<text variable="title"/>)"), macro + bib);
        Driver d;
        for (const Entry* x : {&a, &b, &c, &d0})
            d.citation({{CitationItem{x}}, &s, "en", &builtin_locales(), std::nullopt});
        auto res = d.finish({&s, "en", &builtin_locales()});
        ASSERT_TRUE(res);
        std::vector<std::string> got;
        for (const auto& it : res->bibliography->items) got.push_back(display_plain_text(it.body));
        EXPECT_EQ(got, expected);
    }
}

TEST(CslProcessor, HostileEntries) {
    // Thousands of names, extreme years, odd page ranges, a long title:
    // output, no crash, no blow-up.
    std::vector<Person> crowd;
    for (int i = 0; i < 5000; ++i) crowd.push_back(person(std::string("F").append(std::to_string(i)), "G"));
    Entry e = E("h", ItemType::article_journal)
                  .names(NameVariable::author, crowd)
                  .var(Variable::page, "12--15, 999999999999-1, -, 7-, x-y, 0-0")
                  .var(Variable::title, std::string(200000, 'a') + " of " + std::string(1000, 'b'))
                  .date(DateVariable::issued, year(-2147483647 - 1));
    // Month 13 and day 99 do not exist but do fit in the eight-bit fields, so they reach the
    // processor unchanged. The entry has neither author nor title, which leaves the styles with
    // little more than the date.
    Entry f = E("g", ItemType::book).date(DateVariable::issued, year(2147483647, 13, 99));
    for (const char* style : {"apa", "ieee", "chicago-notes", "mla", "nature", "alphanumeric"}) {
        SCOPED_TRACE(style);
        const Style& s = builtin(style);
        Driver d;
        d.citation({{CitationItem{&e}, CitationItem{&f}}, &s, "en", &builtin_locales(), std::nullopt});
        auto r = d.finish({&s, "en", &builtin_locales()});
        ASSERT_TRUE(r) << r.error();
        EXPECT_FALSE(display_plain_text(r->citations.at(0)).empty());
        ASSERT_TRUE(r->bibliography);
        EXPECT_EQ(r->bibliography->items.size(), 2u);
    }
    // The minimal format shortens 12--15 to 12–5. Parts that are no complete range of numbers keep
    // their text and just get an en dash, and the odd values do not stop the parts after them from
    // being handled.
    EXPECT_EQ(cite_one(e, R"(<text variable="page"/>)", R"(page-range-format="minimal")"),
              "12\u20135, 999999999999\u20131, \u2013, 7\u2013, x\u2013y, 0\u20130");
    // The impossible month and day are left out, and the year alone remains.
    EXPECT_EQ(cite_one(f, R"(<date variable="issued" form="text"/>)"), "2147483647");
    const std::string title = cite_one(e, R"(<text variable="title" text-case="title"/>)");
    EXPECT_EQ(title.substr(0, 2), "Aa");
    // 200000 letters, the 4 characters of " of " and 1000 letters make 201004: title case changes
    // letters but must not add or lose a character, even in a very long word.
    EXPECT_EQ(title.size(), 201004u);
}

TEST(CslProcessor, EntriesFromBibLatex) {
    // The reader's entries straight into the processor: braces keep their
    // case under chicago's title case, particles and accents come through.
    auto lib = read_biblatex(R"(
@article{vdw,
  author = {van der Waals, Johannes Diderik and M{\"u}ller, Hans},
  title = {On the continuity of the {GAS} and liquid state},
  journaltitle = {Annalen der Physik},
  volume = {4},
  pages = {12--34},
  date = {1873-05},
}
@book{knuth, author = {Knuth, Donald E.}, title = {The {\TeX}book}, publisher = {Addison-Wesley}, year = 1984}
)");
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->entries.size(), 2u);
    const Style& s = builtin("chicago-notes");
    Driver d;
    d.citation({{CitationItem{&lib->entries[0]}}, &s, "en", &builtin_locales(), std::nullopt});
    d.citation({{CitationItem{&lib->entries[1]}}, &s, "en", &builtin_locales(), std::nullopt});
    auto r = d.finish({&s, "en", &builtin_locales()});
    ASSERT_TRUE(r);
    // GAS keeps its capitals because of the braces, while "of the" stays small under title case.
    // The journal name is changed as well, to "Annalen Der Physik", since the entry states no
    // language. The double hyphen in the pages becomes an en dash, and the date has a month but no
    // day.
    EXPECT_EQ(
        display_plain_text(r->citations.at(0)),
        "Johannes Diderik van der Waals and Hans M\u00fcller, \u201cOn the Continuity of the GAS and Liquid "
        "State,\u201d Annalen Der Physik 4 (May 1873): 12\u201334.");
    std::vector<std::string> refs;
    for (const auto& it : r->bibliography->items) refs.push_back(display_plain_text(it.body));
    // Title case is for English: an entry in another language keeps its case.
    Entry german = lib->entries[0];
    // Set on a copy, so the entry in the library and the results made from it stay as they were.
    german.set(Variable::language, RichText("de"));
    EXPECT_EQ(cite_one(german, R"(<text variable="title" text-case="title"/>)"),
              "On the continuity of the GAS and liquid state");
    // Sorted by family name with the particle demoted: Knuth before Waals.
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].substr(0, 6), "Knuth,");
    // The first 27 characters end just after "van", which shows the particle behind the given
    // names and not at the front.
    EXPECT_EQ(refs[1].substr(0, 27), "Waals, Johannes Diderik van");
}

TEST(CslProcessor, CitationLabels) {
    Entry one = E("1", ItemType::book)
                    .names(NameVariable::author, {person("Knuth", "D")})
                    .date(DateVariable::issued, year(1984));
    Entry three = E("3", ItemType::book)
                      .names(NameVariable::author,
                             {person("Lamport", "L"), person("Shostak", "R"), person("Pease", "M")})
                      .date(DateVariable::issued, year(1982));
    Entry given = E("g", ItemType::book)
                      .var(Variable::citation_label, "Own")
                      .names(NameVariable::author, {person("X", "Y")});
    Entry none = E("n", ItemType::book).var(Variable::title, "Anonymous works");
    const char* body = R"(<text variable="citation-label"/>)";
    // One author gives the first three letters of the family name and the last two digits of the
    // year.
    EXPECT_EQ(cite_one(one, body), "Knu84");
    // Several authors give one initial each: Lamport, Shostak and Pease in 1982 become LSP82.
    EXPECT_EQ(cite_one(three, body), "LSP82");
    // A label that the entry brings along is used as it is, and the author plays no part.
    EXPECT_EQ(cite_one(given, body), "Own");
    // Without an author the title supplies the three letters, and without a date no digits follow.
    EXPECT_EQ(cite_one(none, body), "Ano");
}

TEST(CslProcessor, LimitsAreErrorsNotCrashes) {
    // A macro that calls itself (the parser refuses it; a hand-made style
    // does not get past the processor either).
    Style s;
    Macro m;
    m.name = "loop";
    Element call;
    TextElem t;
    // Index 0 is the macro that holds this very element, which closes the loop. The same element
    // in the citation layout starts it.
    t.source = TextMacro{0};
    call.kind = t;
    m.body.push_back(call);
    s.macros.push_back(m);
    s.citation.layout.elements.push_back(call);
    Driver d;
    d.citation({{CitationItem{&entries()[0]}}, &s, "en", &builtin_locales(), std::nullopt});
    auto r = d.finish({&s, "en", &builtin_locales()});
    ASSERT_FALSE(r);
    // The check on the message makes sure that the nesting limit stopped the run and not some
    // other error.
    EXPECT_NE(r.error().find("macros nested"), std::string::npos);
    // Many entries with the same author and year: suffixes past "z".
    std::vector<Entry> same;
    // The titles run from "Aa" to "Az" and on from "Ba" to "Bd", so their alphabetical order
    // equals the order of creation and the letter for each entry can be predicted.
    for (int i = 0; i < 30; ++i)
        same.push_back(E(std::string("s").append(std::to_string(i)), ItemType::book)
                           .names(NameVariable::author, {person("Same", "A")})
                           .var(Variable::title, std::string(1, char('A' + i / 26)) + char('a' + i % 26))
                           .date(DateVariable::issued, year(2000)));
    const Style& apa = builtin("apa");
    Driver d2;
    // A loop of its own after the vector is complete: adding more entries could move the earlier
    // ones and break the pointers held by the requests.
    for (const Entry& x : same)
        d2.citation({{CitationItem{&x}}, &apa, "en", &builtin_locales(), std::nullopt});
    auto r2 = d2.finish({&apa, "en", &builtin_locales()});
    ASSERT_TRUE(r2);
    // Index 29 is the 30th work. The letters a to z cover 26, then aa, ab, ac and ad stand for 27
    // to 30.
    EXPECT_EQ(display_plain_text(r2->citations.at(29)), "(Same, 2000ad)");
}

}  // namespace
}  // namespace platform_csl
