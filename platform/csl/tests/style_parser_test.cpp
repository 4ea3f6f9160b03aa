/*
 * Feeds CSL style and locale XML to parse_style and parse_locale and checks either the resulting
 * tree or the error text. Both return a result that tests as true on success and otherwise carries
 * an error string, so success is asserted before the tree is read. Input comes from the built-in
 * catalogue or is assembled as strings, mostly through `style`, which adds the XML header, info
 * block and, if needed, a citation around a body. `error_of` reduces a style parse to one string
 * for the refusal tests. The tests share no mutable state and can run in any order.
 */
#include "platform_csl/style_parser.hpp"

#include <gtest/gtest.h>

#include "platform_csl/catalogue.hpp"
#include "platform_csl/locale_parser.hpp"

namespace platform_csl {
namespace {

// A style around the given body: the citation layout is the body unless the
// body brings its own <citation>.
std::string style(std::string_view body, std::string_view attrs = "") {
    std::string out = R"(<?xml version="1.0" encoding="utf-8"?>
<style xmlns="http://purl.org/net/xbiblio/csl" class="in-text" version="1.0")";
    out += attrs;
    out += ">\n<info><title>T</title><id>t</id></info>\n";
    out += body;
    // A plain substring test, so a body of macros alone still gets a minimal citation. Without it
    // such a style would be refused for lacking a `citation`, which would hide the macro error a
    // case is after.
    if (body.find("<citation") == std::string_view::npos)
        out += "\n<citation><layout><text variable=\"title\"/></layout></citation>";
    out += "\n</style>\n";
    return out;
}

// A style that parses yields "(parsed)", which matches none of the expected messages. A wrongly
// accepted input therefore fails the comparison with readable output.
std::string error_of(const std::string& xml) {
    auto r = parse_style(xml);
    return r ? std::string("(parsed)") : r.error();
}

// ASSERT ends the test at the first style that fails, before `r` is dereferenced; the index and
// first catalogue name in the message tell which one it was.
TEST(CslStyles, AllBuiltinStylesParseAsIndependentStyles) {
    for (std::size_t i = 0; i < kBuiltinStyleCount; ++i) {
        auto r = parse_style(builtin_style_source(i));
        ASSERT_TRUE(r) << i << " " << builtin_styles()[i].names[0] << ": " << r.error();
        EXPECT_FALSE(r->citation.layout.elements.empty()) << i;
    }
}

TEST(CslStyles, OurOwnStyles) {
    // Positions 0 here and 22 below are fixed places in the catalogue. Reordering it or inserting
    // an entry before them makes the title checks fail, and the numbers have to be adjusted along
    // with it.
    auto alpha = parse_style(builtin_style_source(0));
    ASSERT_TRUE(alpha) << alpha.error();
    EXPECT_EQ(alpha->info.title, "Alphanumeric");
    ASSERT_TRUE(alpha->bibliography);
    EXPECT_EQ(alpha->bibliography->options.second_field_align, SecondFieldAlign::flush);
    // The citation shows the label.
    const auto& group = std::get<GroupElem>(alpha->citation.layout.elements.at(0).kind);
    // std::get throws if the variant holds another alternative and at() throws on an empty list,
    // so these lines also check the shape: a group whose first child is a text element.
    const auto& label = std::get<TextElem>(group.children.at(0).kind);
    EXPECT_EQ(std::get<TextElem::VariableRef>(label.source).variable, Variable::citation_label);

    auto bristol = parse_style(builtin_style_source(22));
    ASSERT_TRUE(bristol) << bristol.error();
    EXPECT_EQ(bristol->info.title, "Bristol University Press");
    EXPECT_EQ(bristol->info.style_class, StyleClass::in_text);
    EXPECT_TRUE(bristol->citation.options.disambiguate_add_year_suffix);
    ASSERT_TRUE(bristol->bibliography);
    EXPECT_TRUE(bristol->bibliography->options.hanging_indent);
}

TEST(CslStyles, NotesStyleAndBibliography) {
    // Looked up by name, so unlike the two styles above this one does not depend on its catalogue
    // position.
    auto r = parse_style(builtin_style_source(*builtin_style_by_name("chicago-notes")));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->info.style_class, StyleClass::note);
    EXPECT_TRUE(r->bibliography);
    EXPECT_FALSE(r->macros.empty());
    EXPECT_FALSE(r->locales.empty());
}

TEST(CslStyles, ReadsElementsAndOptions) {
    // One style that packs in many elements and attributes, with values chosen to be told apart:
    // et-al-min is 3 on the name and 4 on the citation, for instance. Macro `author` refers to
    // `title`, which is defined after it, so references to later macros are covered as well. When
    // the XML changes, the indices in the checks below follow its document order.
    const std::string xml = style(
        R"xml(
<locale xml:lang="en"><terms><term name="editor" form="short"><single>ed.</single><multiple>eds.</multiple></term></terms></locale>
<macro name="author">
  <names variable="author editor" delimiter="; " prefix="(">
    <label form="short" prefix=" " />
    <name and="symbol" initialize-with=". " name-as-sort-order="first" et-al-min="3">
      <name-part name="family" font-variant="small-caps"/>
    </name>
    <et-al term="and others" font-style="italic"/>
    <substitute><names variable="translator"/><text macro="title"/></substitute>
  </names>
</macro>
<macro name="title"><text variable="title" form="short" text-case="title" quotes="true"/></macro>
<citation et-al-min="4" et-al-use-first="1" disambiguate-add-year-suffix="true" collapse="year-suffix" cite-group-delimiter="; ">
  <sort><key macro="author" names-min="2"/><key variable="issued" sort="descending"/></sort>
  <layout prefix="(" suffix=")" delimiter="; " vertical-align="sup">
    <group delimiter=", ">
      <text macro="author"/>
      <date variable="issued" form="numeric" date-parts="year"><date-part name="year" form="short"/></date>
      <choose>
        <if type="book chapter" variable="page" match="any"><label variable="page" form="short" plural="never"/><number variable="page" form="roman"/></if>
        <else-if position="ibid-with-locator" locator="sub verbo page"><text term="ibid" form="short"/></else-if>
        <else><text value="n.p." font-weight="bold"/></else>
      </choose>
    </group>
  </layout>
</citation>
<bibliography hanging-indent="true" second-field-align="margin" entry-spacing="0" subsequent-author-substitute="---" subsequent-author-substitute-rule="partial-each">
  <layout><text macro="author" display="block"/></layout>
</bibliography>)xml",
        R"( page-range-format="chicago-16" demote-non-dropping-particle="sort-only" initialize-with-hyphen="false" names-delimiter=", " default-locale="de-DE")");
    auto r = parse_style(xml);
    ASSERT_TRUE(r) << r.error();
    const Style& s = *r;
    EXPECT_EQ(s.default_locale, "de-DE");
    EXPECT_EQ(s.options.page_range_format, PageRangeFormat::chicago16);
    EXPECT_EQ(s.options.demote_non_dropping_particle, DemoteParticle::sort_only);
    EXPECT_FALSE(s.options.initialize_with_hyphen);
    EXPECT_EQ(s.name_options.names_delimiter, ", ");

    ASSERT_EQ(s.locales.size(), 1u);
    EXPECT_EQ(s.locales[0].lang, "en");
    ASSERT_EQ(s.locales[0].terms.size(), 1u);
    // The expected value is the short form, given as `form="short"`, and the plural flag below
    // comes with the term having separate `single` and `multiple` children.
    EXPECT_EQ(s.locales[0].terms[0].form, TermForm::short_form);
    EXPECT_EQ(s.locales[0].terms[0].multiple, "eds.");
    EXPECT_TRUE(s.locales[0].terms[0].has_plural);

    ASSERT_EQ(s.macros.size(), 2u);
    const Element& names_el = s.macros[0].body.at(0);
    EXPECT_EQ(names_el.rendering.prefix, "(");
    const auto& names = std::get<NamesElem>(names_el.kind);
    // A space-separated attribute becomes a list in written order: "author editor" gives author,
    // then editor.
    EXPECT_EQ(names.variables, (std::vector{NameVariable::author, NameVariable::editor}));
    EXPECT_EQ(names.delimiter, "; ");
    // The three are optional children of `names` and are dereferenced below, so they are asserted
    // together first.
    ASSERT_TRUE(names.name && names.label && names.et_al);
    // The label stands ahead of `name` in the XML, and that order is what the flag records.
    EXPECT_TRUE(names.label->before_name);
    EXPECT_EQ(names.label->rendering.prefix, " ");
    EXPECT_EQ(names.name->options.and_, NameAnd::symbol);
    EXPECT_EQ(names.name->options.initialize_with, ". ");
    EXPECT_EQ(names.name->options.name_as_sort_order, NameAsSortOrder::first);
    // The name keeps its own 3 although the citation says 4; the parser stores each value where it
    // was written and does not merge them.
    EXPECT_EQ(names.name->options.et_al_min, 3u);
    ASSERT_EQ(names.name->parts.size(), 1u);
    EXPECT_EQ(names.name->parts[0].rendering.formatting.font_variant, FontVariant::small_caps);
    EXPECT_EQ(names.et_al->term, "and others");
    EXPECT_EQ(names.et_al->formatting.font_style, FontStyle::italic);
    ASSERT_EQ(names.substitute.size(), 2u);
    // Macro calls are stored as positions in `macros` instead of names. Entry 1 of the substitute
    // list calls `title`, the second macro defined, hence index 1.
    EXPECT_EQ(std::get<TextElem::Macro>(std::get<TextElem>(names.substitute[1].kind).source).index, 1u);

    const Element& title_el = s.macros[1].body.at(0);
    EXPECT_EQ(title_el.rendering.text_case, TextCase::title);
    EXPECT_TRUE(title_el.rendering.quotes);
    EXPECT_TRUE(std::get<TextElem::VariableRef>(std::get<TextElem>(title_el.kind).source).short_form);

    const Citation& c = s.citation;
    EXPECT_EQ(c.name_options.et_al_min, 4u);
    EXPECT_EQ(c.name_options.et_al_use_first, 1u);
    EXPECT_TRUE(c.options.disambiguate_add_year_suffix);
    EXPECT_EQ(c.options.collapse, Collapse::year_suffix);
    EXPECT_EQ(c.options.cite_group_delimiter, "; ");
    ASSERT_EQ(c.sort.size(), 2u);
    // Index 0 is the `author` macro. The other key names a variable directly, so the key variant
    // holds a variable there, and `issued` has to come out as a date variable.
    EXPECT_EQ(std::get<SortKey::MacroRef>(c.sort[0].key).index, 0u);
    EXPECT_EQ(c.sort[0].names_min, 2u);
    EXPECT_EQ(std::get<AnyVariable>(c.sort[1].key), AnyVariable(DateVariable::issued));
    EXPECT_TRUE(c.sort[1].descending);
    EXPECT_EQ(c.layout.delimiter, "; ");
    EXPECT_EQ(c.layout.rendering.suffix, ")");
    EXPECT_EQ(c.layout.rendering.formatting.vertical_align, VerticalAlign::superscript);

    const auto& group = std::get<GroupElem>(c.layout.elements.at(0).kind);
    EXPECT_EQ(group.delimiter, ", ");
    ASSERT_EQ(group.children.size(), 3u);
    const auto& date = std::get<DateElem>(group.children[1].kind);
    EXPECT_EQ(date.form, DateForm::numeric);
    // `date-parts` on the date and the `date-part` children are kept apart: the first sets which
    // parts are shown, the second holds the formatting of single parts.
    EXPECT_EQ(date.shown, DatePartsShown::year);
    ASSERT_EQ(date.parts.size(), 1u);
    EXPECT_EQ(date.parts[0].form, DatePartForm::short_form);
    const auto& choose = std::get<ChooseElem>(group.children[2].kind);
    // if, else-if and else become one ordered list of branches. The else is the last of them,
    // marked by a condition for which is_else() holds.
    ASSERT_EQ(choose.branches.size(), 3u);
    const Condition& first = choose.branches[0].condition;
    EXPECT_EQ(first.match, Match::any);
    EXPECT_EQ(first.type, (std::vector{ItemType::book, ItemType::chapter}));
    EXPECT_EQ(first.variable, (std::vector{AnyVariable(Variable::page)}));
    const auto& label = std::get<LabelElem>(choose.branches[0].body.at(0).kind);
    EXPECT_EQ(label.plural, LabelPlural::never);
    EXPECT_EQ(std::get<NumberElem>(choose.branches[0].body.at(1).kind).form, NumberForm::roman);
    EXPECT_EQ(choose.branches[1].condition.position, (std::vector{Position::ibid_with_locator}));
    EXPECT_EQ(choose.branches[1].condition.locator, (std::vector{LocatorType::sub_verbo, LocatorType::page}));
    EXPECT_TRUE(choose.branches[2].condition.is_else());
    EXPECT_EQ(choose.branches[2].body.at(0).rendering.formatting.font_weight, FontWeight::bold);

    ASSERT_TRUE(s.bibliography);
    const BibliographyOptions& b = s.bibliography->options;
    EXPECT_TRUE(b.hanging_indent);
    EXPECT_EQ(b.second_field_align, SecondFieldAlign::margin);
    EXPECT_EQ(b.entry_spacing, 0u);
    EXPECT_EQ(b.subsequent_author_substitute, "---");
    EXPECT_EQ(b.subsequent_author_substitute_rule, SubstituteRule::partial_each);
    EXPECT_EQ(s.bibliography->layout.elements.at(0).rendering.display, DisplayMode::block);
}

// Each case pairs a whole document with a fragment its error must contain, so a case need not
// spell out the line prefix unless the position matters to it.
TEST(CslStyles, Refusals) {
    struct Case {
        std::string xml;
        std::string error;
    };
    // 201 groups are opened and not one is closed. The depth limit has to strike while the start
    // tags are being read; if it came later, the closing `layout` tag would be reported as
    // mismatched instead.
    std::string deep = "<group>";
    for (int i = 0; i < 200; ++i) deep += "<group>";
    // Ten macros that each call the next twice: 2^10 calls, fine; forty
    // would be 2^40.
    auto doubling = [](int n) {
        // m0 to m(n-1) each call their successor twice and m(n) is a leaf. With n = 2, m0 calls m1
        // twice and each of those calls m2 twice, giving 4 leaves. The text grows by one macro per
        // step while the expansion doubles.
        std::string out;
        for (int i = 0; i < n; ++i)
            out += "<macro name=\"m" + std::to_string(i) + "\"><text macro=\"m" + std::to_string(i + 1) +
                   "\"/><text macro=\"m" + std::to_string(i + 1) + "\"/></macro>";
        out += "<macro name=\"m" + std::to_string(n) + "\"><text variable=\"title\"/></macro>";
        // The body brings its own citation, so `style` adds none, and the expansion starts from
        // m0.
        out += "<citation><layout><text macro=\"m0\"/></layout></citation>";
        return out;
    };
    // The three loop cases cover different things. A macro may call itself directly. A loop may
    // run through nested content: a group, a names substitute and a choose branch. And a loop may
    // be reached from outside: z calls a, a and b call each other, and the message names just a
    // and b, leaving out z.
    const Case cases[] = {
        {"<style><citation>", "line 1: no element found"},
        {"<style xmlns='http://purl.org/net/xbiblio/csl'><citation></style>", "line 1: mismatched tag"},
        {"<locale/>", "line 1: the root element is `locale`, not `style`"},
        {style("<macro name=\"a\"><text macro=\"a\"/></macro>"), "macro `a` calls itself"},
        {style("<macro name=\"a\"><group><text macro=\"b\"/></group></macro>"
               "<macro name=\"b\"><names variable=\"author\"><substitute><text "
               "macro=\"c\"/></substitute></names></macro>"
               "<macro name=\"c\"><choose><if variable=\"title\"><text macro=\"a\"/></if></choose></macro>"),
         "macro `a` calls itself through `b`, `c`"},
        {style("<macro name=\"z\"><text macro=\"a\"/></macro>"
               "<macro name=\"a\"><text macro=\"b\"/></macro><macro name=\"b\"><text macro=\"a\"/></macro>"),
         "macro `a` calls itself through `b`"},
        {style("<macro name=\"a\"><text macro=\"nope\"/></macro>"), "macro `nope` is not defined"},
        {style("<macro name=\"a\"><text value=\"x\"/></macro><macro name=\"a\"><text value=\"y\"/></macro>"),
         "macro `a` is defined twice"},
        {style(doubling(40)), "the style's macro calls expand to more than a million elements"},
        {R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0"><info><title>D</title>
<link href="http://www.zotero.org/styles/apa" rel="independent-parent"/></info></style>)",
         "this is a dependent style: it has no layouts of its own and only refers to its parent style "
         "`http://www.zotero.org/styles/apa`; use the parent style instead"},
        {"<style><info><title>T</title></info><macro name=\"m\"><text value=\"x\"/></macro></style>",
         "a style needs a `citation`"},
        {style("<citation><layout>" + deep + "</layout></citation>"), "elements nest more than 128 deep"},
        {style("<citation><layout><bold/></layout></citation>"), "unknown rendering element `bold`"},
        {style("<citation><layout><text variable=\"title\" font-style=\"slanted\"/></layout></citation>"),
         "`slanted` is not a value of `font-style` on `text`"},
        {style("<citation><layout><text variable=\"author\"/></layout></citation>"),
         "`author` is not a variable that `text` can show"},
        {style("<citation><layout><text/></layout></citation>"),
         "a `text` needs exactly one of `variable`, `macro`, `term` and `value`"},
        {style("<citation><layout><choose><else><text value=\"x\"/></else></choose></layout></citation>"),
         "a `choose` holds an `if`, then any `else-if`s, then at most one `else`"},
        {style("<citation et-al-min=\"-1\"><layout><text value=\"x\"/></layout></citation>"),
         "`-1` is not a value of `et-al-min` on `citation`"},
        {R"(<?xml version="1.0"?><!DOCTYPE style [<!ENTITY x SYSTEM "file:///etc/passwd">]>
<style xmlns="http://purl.org/net/xbiblio/csl"><info><title>&x;</title></info></style>)",
         "error in processing external entity reference"},
    };
    for (const Case& c : cases) {
        const std::string got = error_of(c.xml);
        // Printing both strings matters here because the table has no case names; the wanted text
        // identifies the failing entry.
        EXPECT_NE(got.find(c.error), std::string::npos) << "got: " << got << "\nwanted: " << c.error;
    }
    // Ten doublings parse.
    EXPECT_TRUE(parse_style(style(doubling(10))));
}

// Each input is sized to hit one limit while staying under the others, so changing a limit in the
// parser may mean resizing these too.
TEST(CslStyles, SizeAndCountLimits) {
    std::string many;
    // Siblings, not nested, so depth plays no part. At 17 bytes each they come to about 3.2 MiB,
    // below the size limit, which leaves the element count as the reason for refusal.
    for (int i = 0; i < 200'001; ++i) many += "<text value=\"x\"/>";
    EXPECT_NE(error_of(style("<citation><layout>" + many + "</layout></citation>"))
                  .find("the file holds more than 200,000 elements"),
              std::string::npos);
    // 9u << 20 is 9,437,184 bytes, placed in a single attribute value so that neither element
    // count nor depth is involved.
    std::string huge =
        style("<citation><layout><text value=\"" + std::string(9u << 20, 'x') + "\"/></layout></citation>");
    // Compared for equality, unlike most refusals: the size message carries no line number.
    EXPECT_EQ(error_of(huge), "the file is larger than 8 MiB");
    // A long chain of macros, each calling the next, is no recursion and
    // is walked without a deep stack.
    std::string chain;
    // Makes 50,001 macros including the leaf, with about 100,000 elements between them. That stays
    // under the 200,000 limit, and since each macro is called once, the expansion stays under a
    // million.
    const int n = 50'000;
    for (int i = 0; i < n; ++i)
        chain += "<macro name=\"m" + std::to_string(i) + "\"><text macro=\"m" + std::to_string(i + 1) +
                 "\"/></macro>";
    chain += "<macro name=\"m" + std::to_string(n) + "\"><text value=\"x\"/></macro>";
    auto r = parse_style(style(chain + "<citation><layout><text macro=\"m0\"/></layout></citation>"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->macros.size(), std::size_t(n) + 1);
    // Closed into a loop, it is refused.
    const std::string leaf = "<text value=\"x\"/>";
    // Turns the final macro m50000 into a call of m0. This comes after the successful parse above,
    // which needs the open chain.
    chain.replace(chain.rfind(leaf), leaf.size(), "<text macro=\"m0\"/>");
    const std::string looped = style(chain + "<citation><layout><text macro=\"m0\"/></layout></citation>");
    EXPECT_EQ(error_of(looped),
              "line 2: macro `m0` calls itself through `m1`, `m2`, `m3`, `m4`, `m5`, `m6`, `m7`, `m8` and "
              "49992 more");
}

// Builds a short document whose entities expand enormously: e0 is 16 references to `a`, and each
// later entity is 16 references to the one before.
TEST(CslStyles, EntityAmplificationIsRefused) {
    std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE style [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    std::string prev = "a";
    for (int i = 0; i < 8; ++i) {
        // After eight rounds `prev` is e7, which stands for 16^8 = 4,294,967,296 copies of the
        // text of `a`.
        const std::string name = std::string("e").append(std::to_string(i));
        xml += "<!ENTITY " + name + " \"";
        for (int k = 0; k < 16; ++k) xml += "&" + prev + ";";
        xml += "\">";
        prev = name;
    }
    // The title has to refer to the last entity, as the declarations alone expand nothing.
    xml += "]><style xmlns=\"http://purl.org/net/xbiblio/csl\"><info><title>&" + prev +
           ";</title></info></style>";
    auto r = parse_style(xml);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("amplification"), std::string::npos) << r.error();
}

TEST(CslStyles, AllLocalesParse) {
    // The code under which a locale is catalogued must equal the language its own XML declares.
    for (std::string_view code : builtin_locale_codes()) {
        auto r = parse_locale(*builtin_locale_source(code));
        ASSERT_TRUE(r) << code << ": " << r.error();
        EXPECT_EQ(r->lang, code);
        EXPECT_GT(r->terms.size(), 50u) << code;
        EXPECT_TRUE(r->date_text && r->date_numeric) << code;
    }
    auto en = parse_locale(*builtin_locale_source("en-US"));
    ASSERT_TRUE(en);
    EXPECT_EQ(en->punctuation_in_quote, true);
    // A term can occur in several forms, so both name and form have to match. The result points
    // into `en->terms` and is valid while `en` lives; a missing term gives null, which is why each
    // lookup is asserted before use.
    auto find = [&](std::string_view name, TermForm form) -> const Term* {
        for (const Term& t : en->terms)
            if (t.name == name && t.form == form) return &t;
        return nullptr;
    };
    const Term* editor = find("editor", TermForm::short_form);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->single, "ed.");
    EXPECT_EQ(editor->multiple, "eds.");
    const Term* and_ = find("and", TermForm::long_form);
    ASSERT_TRUE(and_);
    EXPECT_EQ(and_->single, "and");
    // The counterpart to `editor`: a term without separate singular and plural keeps its text in
    // `single` and leaves the plural flag unset.
    EXPECT_FALSE(and_->has_plural);
    const Term* ord11 = find("ordinal-11", TermForm::long_form);
    ASSERT_TRUE(ord11);
    // Matching on the last two digits lets this ordinal cover 11 and also 111 or 211.
    EXPECT_EQ(ord11->match, OrdinalMatch::last_two_digits);
    ASSERT_EQ(en->date_text->parts.size(), 3u);
    // Parts keep their written order, and US English puts the month first.
    EXPECT_EQ(en->date_text->parts[0].name, DatePartName::month);
}

// Again only fragments are compared: the offending element, attribute or value quoted in the
// message.
TEST(CslStyles, LocaleRefusals) {
    EXPECT_NE(parse_locale("<style/>").error().find("not `locale`"), std::string::npos);
    EXPECT_NE(parse_locale("<locale><terms><term>x</term></terms></locale>")
                  .error()
                  .find("a `term` needs a `name`"),
              std::string::npos);
    // The term has a name, so the unknown form is what gets refused, and the message has to quote
    // the bad value.
    EXPECT_NE(
        parse_locale("<locale><terms><term name='x' form='tiny'/></terms></locale>").error().find("`tiny`"),
        std::string::npos);
    EXPECT_NE(parse_locale("<locale><date><date-part name='year'/></date></locale>").error().find("`form`"),
              std::string::npos);
    // Input that ends inside a tag must still be reported with a line number.
    EXPECT_NE(parse_locale("<locale").error().find("line 1"), std::string::npos);
}

}  // namespace
}  // namespace platform_csl
