/*
 * Checks the BibLaTeX and YAML bibliography readers together with the TeX, name and date helpers.
 * Most tests run a table of inputs through one function, and small printers turn names, dates and
 * markup spans into short strings, so that one string comparison covers a whole structure. Tests
 * of good input go through bib_ok or yaml_ok, which turn a refusal into a test failure, while
 * tests of bad input call the readers directly and compare message and position. The larger
 * mapping tests read sample files from the test data directory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dates.hpp"
#include "names.hpp"
#include "platform_csl/biblatex.hpp"
#include "platform_csl/yaml.hpp"
#include "tex.hpp"

using namespace platform_csl;

namespace {

// DORVEX_TEST_DATA is a macro holding the directory. Binary mode keeps the bytes as stored on
// every platform. A file that cannot be opened gives an empty string, which then shows up as a
// wrong entry count in the calling test.
std::string read_data(const std::string& name) {
    std::ifstream in(std::string(DORVEX_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The marker keeps a variable that is not set apart from one that is set to empty text.
std::string text_of(const Entry& e, Variable v) {
    const RichText* t = e.get(v);
    return t ? t->text : std::string("<unset>");
}

// The punctuation shows which part a word ended up in: {literal}, [particle] family, given
// (suffix). A particle wrongly left in the family name would read "van Beethoven, Ludwig" instead
// of "[van] Beethoven, Ludwig", so the comparison fails.
std::string show(const Person& p) {
    if (p.is_literal()) return "{" + p.literal + "}";
    std::string s = p.family;
    if (!p.non_dropping_particle.empty()) s = "[" + p.non_dropping_particle + "] " + s;
    if (!p.given.empty()) s += ", " + p.given;
    if (!p.suffix.empty()) s += " (" + p.suffix + ")";
    return s;
}

// A null pointer prints as <unset>, while an empty list prints as an empty string, so the two stay
// distinct.
std::string show(const std::vector<Person>* list) {
    if (!list) return "<unset>";
    std::string s;
    for (const Person& p : *list) {
        if (!s.empty()) s += " | ";
        s += show(p);
    }
    return s;
}

// Prints year-month-day without zero padding, then the season, the end of a range and ~ for circa,
// in that order. March 2020 becomes "2020-3", and a range from 2019 to May 2021 becomes
// "2019/2021-5". A literal date is put in single quotes and has none of the other parts.
std::string show(const Date* d) {
    if (!d) return "<unset>";
    if (d->is_literal()) return "'" + d->literal + "'";
    auto one = [](const DateParts& p) {
        std::string s = std::to_string(p.year);
        // A month or day of zero means it was not given.
        if (p.month) s += "-" + std::to_string(p.month);
        if (p.day) s += "-" + std::to_string(p.day);
        return s;
    };
    std::string s = one(d->start);
    if (d->season) s += " s" + std::to_string(d->season);
    if (d->end) s += "/" + one(*d->end);
    if (d->circa) s += "~";
    return s;
}

// Spans written as kind[start,end).
std::string show_spans(const RichText& t) {
    // Indexed by the numeric value of span.kind, so the order here must match the enumerators. A
    // new kind needs its name at the same place, or the lookup runs past the array.
    static const char* kNames[] = {"verbatim", "math", "italic", "bold", "small_caps", "superscript", "subscript"};
    std::string s;
    for (const RichText::Span& span : t.spans) {
        if (!s.empty()) s += " ";
        s += std::string(kNames[int(span.kind)]) + "[" + std::to_string(span.start) + "," +
             std::to_string(span.end) + ")";
    }
    return s;
}

// Returns the library, or records a failure and returns an empty one. ADD_FAILURE does not stop
// the test, so callers that index entries need an ASSERT on the count first. Only the first of the
// listed errors is printed.
Library bib_ok(std::string_view text) {
    auto r = read_biblatex(text);
    if (!r) {
        ADD_FAILURE() << "unexpected error: " << r.error().front().text() << " at " << r.error().front().start;
        return {};
    }
    return std::move(r).value();
}

// The YAML counterpart of bib_ok. This reader reports a single error rather than a list, hence no
// front().
Library yaml_ok(std::string_view text) {
    auto r = read_yaml(text);
    if (!r) {
        ADD_FAILURE() << "unexpected error: " << r.error().message;
        return {};
    }
    return std::move(r).value();
}

}  // namespace

// Span offsets count in the converted text, not in the raw input. In "Energy $E = mc^2$ in {\em
// vacuo}" the dollars vanish, so the formula covers [7,15) and the italic word [19,24).
TEST(BibReaders, TexToUnicodeAndMarkup) {
    struct Case {
        const char* raw;
        const char* text;
        const char* spans;
    };
    // Braces around plain text protect it and give a verbatim span, but a group that opens with a
    // command, such as {\ss} or {\em vacuo}, gives none, and neither does an empty group. Font
    // switches like \bf last until their group closes, or to the end of the text outside a group.
    // An unknown command is dropped and its argument kept, and a lone dollar stays a dollar.
    const Case cases[] = {
        {R"(M\"uller and G\"{o}del)", "Müller and Gödel", ""},
        {R"(\'{e}t\'e \`a \^{o} \~n \c{c} \v{s} \H{o} \k{a} \r{a} \u{g} \={a} \.{z} \d{s})", "été à ô ñ ç š ő ą å ğ ā ż ṣ", ""},
        {R"(\'\i\ and {\"\i})", "í and ï", ""},
        {R"(Stra{\ss}e \ss{}e \ae\ \O{}re \L\'od\'z)", "Straße ße æ Øre Łódź", ""},
        {R"(\v{Z}i\v{z}ek's \'Y)", "Žižek's Ý", ""},
        // No precomposed form: the combining mark follows the letter.
        {R"(\~{q})", "q\u0303", ""},
        {"pages 12--15 and---so ``quoted'' `one'", "pages 12–15 and—so “quoted” ‘one'", ""},
        {"a~b \\& c \\% d \\$ e \\_ f", "a\u00A0b & c % d $ e _ f", ""},
        {"  many \n\t blanks  here  ", "many blanks here", ""},
        {"The {NASA} Mission", "The NASA Mission", "verbatim[4,8)"},
        {"{The {NASA} Mission}", "The NASA Mission", "verbatim[0,16) verbatim[4,8)"},
        {"Energy $E = mc^2$ in {\\em vacuo}", "Energy E = mc^2 in vacuo", "math[7,15) italic[19,24)"},
        {"A $\\frac{1}{2}$ b", "A \\frac{1}{2} b", "math[2,13)"},
        {"cost \\(x_1\\) here", "cost x_1 here", "math[5,8)"},
        {"lone $ dollar", "lone $ dollar", ""},
        {"\\emph{Ital} \\textbf{Bold} \\textsc{Sc} x\\textsuperscript{2}", "Ital Bold Sc x2",
         "italic[0,4) bold[5,9) small_caps[10,12) superscript[14,15)"},
        {"{\\bf bold {NASA}} after", "bold NASA after", "bold[0,9) verbatim[5,9)"},
        {"a {b \\em c} d", "a b c d", "verbatim[2,5) italic[4,5)"},
        {"\\bf to the end", "to the end", "bold[0,10)"},
        {"\\url{http://x.org/a_b} and \\href{http://y}{Link}", "http://x.org/a_b and Link", ""},
        {"\\unknown{kept} text", "kept text", ""},
        {"{}{}empty{}", "empty", ""},
        {"\\LaTeX{} and \\TeX", "LaTeX and TeX", ""},
        {"trailing backslash \\", "trailing backslash", ""},
    };
    for (const Case& c : cases) {
        const RichText t = tex::to_rich_text(c.raw);
        // The raw text is streamed into the message because all rows share these two lines, and it
        // is the only way to tell which row failed.
        EXPECT_EQ(t.text, c.text) << c.raw;
        EXPECT_EQ(show_spans(t), c.spans) << c.raw;
    }
    // YAML text is not TeX: only $…$ means something.
    const RichText y = tex::to_rich_text("A {b} -- c \\$5 $x^2$", tex::Mode::math_only);
    // Braces and double hyphens stay as they are in this mode. The escaped dollar becomes a plain
    // one and does not open a formula, so the only span is x^2 at [14,17).
    EXPECT_EQ(y.text, "A {b} -- c $5 x^2");
    EXPECT_EQ(show_spans(y), "math[14,17)");
}

// Without a comma the last word is the family name, and lowercase words before it form the
// particle, which ends at the last lowercase word: "Jean de La Fontaine" gives particle "de" and
// family "La Fontaine". With two commas the middle part is the suffix.
TEST(BibReaders, BibNames) {
    struct Case {
        const char* raw;
        const char* names;
    };
    // The word "and" separates names in either case, but not inside braces. A name wholly in
    // braces is literal, whereas "{Barnes and Noble}, Inc." has a comma outside them and is split
    // as family and given. A closing "and others" adds no person, a tie counts as a blank, and a
    // lowercase last word is still the family name, as in "Sandra andersson".
    const Case cases[] = {
        {"Doe, John", "Doe, John"},
        {"John Doe", "Doe, John"},
        {"John Quincy Doe", "Doe, John Quincy"},
        {"Ludwig van Beethoven", "[van] Beethoven, Ludwig"},
        {"van Beethoven, Ludwig", "[van] Beethoven, Ludwig"},
        {"Jean de La Fontaine", "[de] La Fontaine, Jean"},
        {"Charles Louis Xavier Joseph de la Vall{\\'e}e Poussin", "[de la] Vallée Poussin, Charles Louis Xavier Joseph"},
        {"King, Jr, Martin Luther", "King, Martin Luther (Jr)"},
        {"{World Health Organization}", "{World Health Organization}"},
        {"{Barnes and Noble}, Inc.", "Barnes and Noble, Inc."},
        {"Plato", "Plato"},
        {"M{\\\"u}ller, J{\\\"o}rg and Smith, A. and others", "Müller, Jörg | Smith, A."},
        {"A. Smith AND B. Jones and   C. Brown", "Smith, A. | Jones, B. | Brown, C."},
        {"{\\\"U}ber, Hans", "Über, Hans"},
        {"Doe,  John~Paul", "Doe, John Paul"},
        {"Sandra andersson", "andersson, Sandra"},
        {"", ""},
        // Nothing but ties: no name at all.
        {"Doe, J. and ~~~ and Roe, R.", "Doe, J. | Roe, R."},
    };
    for (const Case& c : cases) {
        const auto list = names::parse_list(c.raw);
        // The address selects the show overload for lists, which takes a pointer so that it can
        // also print a missing list.
        EXPECT_EQ(show(&list), c.names) << c.raw;
    }
    // The YAML forms: plain text, a name without a comma is literal.
    EXPECT_EQ(show(names::parse_one("van Gogh, Vincent", false)), "[van] Gogh, Vincent");
    // Here a missing comma means an organisation. The BibTeX form would instead take
    // "Organization" as the family name.
    EXPECT_EQ(show(names::parse_one("World Health Organization", false)), "{World Health Organization}");
    EXPECT_EQ(show(names::parse_one("Doe, Jr., John", false)), "Doe, John (Jr.)");
}

TEST(BibReaders, Dates) {
    struct Case {
        const char* text;
        const char* date;  // null: refused
    };
    // Year, month and day need their full width, so "2020-3" and "20200" are refused, and the day
    // is checked against the calendar: 29 February passes in 2020 but not in 2021. Month 22 stands
    // for season 2. Both ~ and ? set circa. A range may lack its end, which is then dropped, but
    // not its start. A leading minus gives a negative year.
    const Case cases[] = {
        {"2020", "2020"},
        {"2020-03", "2020-3"},
        {"2020-03-15", "2020-3-15"},
        {"2020-02-29", "2020-2-29"},
        {"2021-02-29", nullptr},
        {"2020-13", nullptr},
        {"2020-3", nullptr},
        {"2020-22", "2020 s2"},
        {"2020~", "2020~"},
        {"2020-03?", "2020-3~"},
        {"2019/2021-05", "2019/2021-5"},
        {"2019/", "2019"},
        {"2019/..", "2019"},
        {"../2019", nullptr},
        {"-0044-03-15", "-44-3-15"},
        {"March 2020", nullptr},
        {"", nullptr},
        {"20200", nullptr},
    };
    for (const Case& c : cases) {
        const auto d = dates::parse_iso(c.text);
        // Refused rows carry a null pointer, which must not reach the string comparison below.
        if (!c.date) {
            EXPECT_FALSE(d) << c.text;
        } else {
            // An unexpected refusal is passed on as null and printed as <unset>, so the row fails
            // with a readable difference instead of dereferencing an empty result.
            EXPECT_EQ(show(d ? &*d : nullptr), c.date) << c.text;
        }
    }
    EXPECT_EQ(dates::parse_month("Sept."), 9);
    EXPECT_EQ(dates::parse_month("03"), 3);
    EXPECT_FALSE(dates::parse_month("13"));
    // "ju" could begin both June and July, and it must be refused rather than resolved to one of
    // them.
    EXPECT_FALSE(dates::parse_month("ju"));
}

TEST(BibReaders, BibEntriesMapToCsl) {
    const Library lib = bib_ok(read_data("sample.bib"));
    // ASSERT rather than EXPECT, because the test goes on to index entries up to 6.
    ASSERT_EQ(lib.entries.size(), 7u);

    const Entry& art = lib.entries[0];
    EXPECT_EQ(art.key, "knuth84");
    EXPECT_EQ(art.type, ItemType::article_journal);
    EXPECT_EQ(text_of(art, Variable::title), "Literate Programming: A Subtitle");
    EXPECT_EQ(text_of(art, Variable::container_title), "The Computer Journal");
    EXPECT_EQ(text_of(art, Variable::volume), "27");
    EXPECT_EQ(text_of(art, Variable::issue), "2");  // BibTeX's number
    EXPECT_EQ(text_of(art, Variable::page), "97–111");
    EXPECT_EQ(text_of(art, Variable::doi), "10.1093/comjnl/27.2.97");
    EXPECT_EQ(show(art.get(NameVariable::author)), "Knuth, Donald E.");
    EXPECT_EQ(show(art.get(DateVariable::issued)), "1984-5");  // month = may

    const Entry& book = lib.entries[1];
    EXPECT_EQ(book.type, ItemType::book);
    EXPECT_EQ(text_of(book, Variable::title), "The TeXbook");
    EXPECT_EQ(text_of(book, Variable::publisher), "Addison-Wesley");  // @string
    EXPECT_EQ(text_of(book, Variable::publisher_place), "Reading, MA");
    EXPECT_EQ(text_of(book, Variable::collection_title), "Computers and Typesetting");
    EXPECT_EQ(text_of(book, Variable::collection_number), "A");
    EXPECT_EQ(show(book.get(DateVariable::issued)), "1986-2-3");

    // crossref: the book's title becomes the container, its editor and
    // publisher carry over, its own title does not.
    const Entry& chap = lib.entries[2];
    EXPECT_EQ(chap.type, ItemType::chapter);
    EXPECT_EQ(text_of(chap, Variable::title), "Chapter One");
    EXPECT_EQ(text_of(chap, Variable::container_title), "Collected Essays");
    EXPECT_EQ(text_of(chap, Variable::publisher), "Addison-Wesley and Sons");  // # concatenation
    EXPECT_EQ(show(chap.get(NameVariable::editor)), "Smith, Jane");
    EXPECT_EQ(show(chap.get(DateVariable::issued)), "2001");
    // The parent is kept as an entry of its own besides the fields copied into the child, so its
    // key can still be looked up.
    ASSERT_EQ(chap.parents.size(), 1u);
    EXPECT_EQ(chap.parents[0].key, "essays");

    const Entry& thesis = lib.entries[4];
    EXPECT_EQ(thesis.type, ItemType::thesis);
    EXPECT_EQ(text_of(thesis, Variable::genre), "PhD thesis");
    EXPECT_EQ(text_of(thesis, Variable::publisher), "ETH Zürich");
    // The single quotes come from show and mark a literal date: the word is kept as text, with no
    // year, month or day.
    EXPECT_EQ(show(thesis.get(DateVariable::issued)), "'forthcoming'");

    const Entry& online = lib.entries[5];
    EXPECT_EQ(online.type, ItemType::webpage);
    EXPECT_EQ(text_of(online, Variable::url), "https://example.org/a_b%20c");
    EXPECT_EQ(show(online.get(DateVariable::accessed)), "2023-1-2");
    // The braces mean a literal name, one that was not split into given and family.
    EXPECT_EQ(show(online.get(NameVariable::author)), "{Example Org}");

    const Entry& misc = lib.entries[6];
    EXPECT_EQ(misc.key, "paren");
    EXPECT_EQ(misc.type, ItemType::document);
    EXPECT_EQ(text_of(misc, Variable::title), "Parenthesised");
}

TEST(BibReaders, BibOutsideTextCommentsAndStrings) {
    struct Case {
        const char* text;
        std::size_t entries;
    };
    // Only real entries are counted. Text between entries, @comment, @preamble and @string add
    // nothing, and an @article written inside a @comment is not read. A trailing comma, an entry
    // with a key but no fields, and an empty key are all accepted.
    const Case cases[] = {
        {"", 0},
        {"just some text, with {braces} and: colons", 0},
        {"@comment{ anything @article{x, } here }", 0},
        {"@preamble{ \"\\newcommand{\\noop}[1]{}\" # {x} }", 0},
        {"@string{me = {Me}} text between @misc{a, author = me}", 1},
        {"@misc{a,}\n@misc{a, title={again}}", 2},  // duplicates are the caller's business
        {"@misc{emptyfields}", 1},
        {"@misc{, title = {no key}}", 1},
        {"@MISC{Upper, TITLE = {x}, % a comment\n  Note = {y}}", 1},
    };
    for (const Case& c : cases) {
        const Library lib = bib_ok(c.text);
        EXPECT_EQ(lib.entries.size(), c.entries) << c.text;
    }
    // The count alone would not prove that reading resumed after the % comment, so the field on
    // the next line is checked here. It also shows that the case of field names does not matter.
    const Library lib = bib_ok("@MISC{Upper, TITLE = {x}, % a comment\n  Note = {y}}");
    EXPECT_EQ(text_of(lib.entries[0], Variable::note), "y");
    EXPECT_EQ(bib_ok("@misc{, title = {no key}}").entries[0].key, "");
}

// Ranges are byte offsets with an exclusive end. In "@article{key, title = undefined}" the value
// starts at byte 22 and has nine letters, giving 22 to 31. An entry that runs out of input gets
// the empty range at its end, 32 to 32, while an unclosed value is marked from its opening brace.
TEST(BibReaders, BibErrorsWithRanges) {
    struct Case {
        const char* text;
        const char* message;
        std::size_t start;
        std::size_t end;
    };
    // The range covers what the message is about. A bad date or month marks the whole value with
    // its braces, a duplicate marks the second field name, and an unexpected character marks just
    // that one byte.
    const Case cases[] = {
        {"@article{key, title = {unclosed}", "unexpected end of file", 32, 32},
        {"@article{key, title = {unclosed", "unexpected end of file", 22, 31},
        {"@ {x}", "expected an entry type", 0, 3},
        {"@article key", "expected an opening brace or parenthesis", 9, 10},
        {"@article{key title = {x}}", "expected a comma or the end of the entry", 13, 14},
        {"@article{key, = {x}}", "expected a field name", 14, 15},
        {"@article{key, title {x}}", "expected an equals sign", 20, 21},
        {"@article{key, title = }", "unexpected closing brace", 22, 23},
        {"@article{key, title = ,}", "expected a field value", 22, 23},
        {"@article{key, title = {a} {b}}", "expected a comma or the end of the entry", 26, 27},
        {"@article{key, title = \"a}b\"}", "unexpected closing brace", 24, 25},
        {"@article{key, title = undefined}", "unknown abbreviation `undefined`", 22, 31},
        {"@article{key, title = {a}, Title = {b}}", "duplicate field `Title`", 27, 32},
        {"@article{key, date = {May 2020}}", "`date` is not a valid date (YYYY-MM-DD, YYYY-MM or YYYY)", 21, 31},
        {"@article{key, year = 2020, month = {Smarch}}", "`month` is not a valid month (1 to 12 or a name)", 35, 43},
        {"@article{key, urldate = {2020-02-30}}", "`urldate` is not a valid date (YYYY-MM-DD, YYYY-MM or YYYY)", 24, 36},
        {"@article{ke{y, title={x}}", "expected a citation key", 11, 12},
    };
    for (const Case& c : cases) {
        const auto r = read_biblatex(c.text);
        // Stops here if the text was accepted, since the next line reads the error list.
        ASSERT_FALSE(r) << c.text;
        const BibError& e = r.error().front();
        EXPECT_EQ(e.text(), c.message) << c.text;
        EXPECT_EQ(e.start, c.start) << c.text;
        EXPECT_EQ(e.end, c.end) << c.text;
    }
    // The parser goes on after a broken entry: every fault is listed.
    const auto r = read_biblatex("@misc{a, title = {x}\n@misc{b, title = nope}\n@misc{c}\n@misc{d, x}");
    // One broken entry makes the whole result an error, even though entry c is well formed.
    ASSERT_FALSE(r);
    std::vector<std::string> texts;
    for (const BibError& e : r.error()) texts.push_back(e.text());
    // Comparing the whole list in file order also proves that the good entry c adds no message,
    // and that the unclosed entry a does not swallow b.
    EXPECT_EQ(texts, (std::vector<std::string>{"expected a comma or the end of the entry",
                                               "unknown abbreviation `nope`", "expected an equals sign"}));
}

TEST(BibReaders, BibLimits) {
    // Gives "<ok>" for accepted text, so limits can be tested from both sides with the same
    // comparison.
    auto first_error = [](const std::string& text) {
        const auto r = read_biblatex(text);
        return r ? std::string("<ok>") : r.error().front().text();
    };
    // Brace depth.
    const std::string deep = "@misc{k, title = " + std::string(kBibMaxBraceDepth + 1, '{') + "x" +
                             std::string(kBibMaxBraceDepth + 1, '}') + "}";
    // The input has one brace more than the limit, and the next one has exactly the limit and
    // passes. The number is spelled out in the message, so a change of kBibMaxBraceDepth has to be
    // matched here.
    EXPECT_EQ(first_error(deep), "braces nested deeper than 64");
    const std::string fits = "@misc{k, title = " + std::string(kBibMaxBraceDepth, '{') + "x" +
                             std::string(kBibMaxBraceDepth, '}') + "}";
    EXPECT_EQ(first_error(fits), "<ok>");

    // @string doubling: each abbreviation twice the last; stopped by the
    // value limit long before memory runs out.
    std::string doubling = "@string{s0 = {xxxxxxxxxxxxxxxx}}\n";
    // With 16 characters in s0, s16 holds 16 * 65536 = 1 MiB and s17 is the first to go over.
    // Fully expanded, s39 would take 8 TiB, so the check has to come during expansion, not after
    // it.
    for (int i = 1; i < 40; ++i)
        doubling += "@string{s" + std::to_string(i) + " = s" + std::to_string(i - 1) + " # s" +
                    std::to_string(i - 1) + "}\n";
    doubling += "@misc{k, title = s39}";
    EXPECT_EQ(first_error(doubling), "field value longer than 1 MiB");

    // Many uses of one big abbreviation: the total is bounded too.
    std::string wide = "@string{big = {" + std::string(900'000, 'x') + "}}\n";
    // Each value is 900,000 bytes and below the 1 MiB limit for a single field, so only the total
    // can trip. Eighty uses make 72,000,000 bytes against a limit of 67,108,864, which the 75th
    // use crosses.
    for (int i = 0; i < 80; ++i) wide += "@misc{k" + std::to_string(i) + ", title = big}\n";
    EXPECT_EQ(first_error(wide), "abbreviations expand to more than 64 MiB");

    // crossref chains and cycles.
    std::string chain;
    // Writes c0 to c8, each pointing at the next, which makes nine links with a limit of eight.
    // The last target, c9, is added in the check below so that the chain can be reused.
    for (std::size_t i = 0; i <= kBibMaxCrossrefChain; ++i)
        chain += "@misc{c" + std::to_string(i) + ", crossref = {c" + std::to_string(i + 1) + "}}\n";
    EXPECT_EQ(first_error(chain + "@misc{c" + std::to_string(kBibMaxCrossrefChain + 1) + "}"),
              "crossref chain longer than 8");
    // The same chain written top-down is refused as well.
    std::string reversed = "@misc{c" + std::to_string(kBibMaxCrossrefChain + 1) + "}\n";
    // The test i-- > 0 compares before it decrements, so the unsigned counter runs from 8 down to
    // 0 without wrapping round. Every parent now stands before its child, so the limit cannot
    // depend on the reading order.
    for (std::size_t i = kBibMaxCrossrefChain + 1; i-- > 0;)
        reversed += "@misc{c" + std::to_string(i) + ", crossref = {c" + std::to_string(i + 1) + "}}\n";
    EXPECT_EQ(first_error(reversed), "crossref chain longer than 8");
    // Cuts off the last entry, c8 with its crossref, and puts a plain c8 in its place. That leaves
    // eight links from c0 to c8, exactly the limit. The key c8 is written out and has to follow
    // kBibMaxCrossrefChain.
    EXPECT_EQ(first_error(chain.substr(0, chain.rfind("@misc")) + "@misc{c8}"), "<ok>");
    EXPECT_EQ(first_error("@misc{a, crossref={b}}\n@misc{b, crossref={a}}"), "crossref cycle through `a`");
    EXPECT_EQ(first_error("@misc{a, crossref={a}}"), "entry `a` crossrefs itself");
    // A crossref to a key that does not exist is not an error for the reader.
    EXPECT_EQ(first_error("@misc{a, crossref={missing}}"), "<ok>");

    // Wide entries: duplicates are still found past the first fields, and
    // a child keeps its own fields however many it has.
    std::string wide_entry = "@misc{w";
    // The entry is left open on purpose, so that each use below can add its own last fields and
    // the closing brace.
    for (int i = 0; i < 40; ++i) wide_entry += ", f" + std::to_string(i) + " = {x}";
    // F3 repeats f3 in another case, so the duplicate check must ignore case in wide entries too.
    EXPECT_EQ(first_error(wide_entry + ", F3 = {y}}"), "duplicate field `F3`");
    const Library lib = bib_ok("@book{p, title = {Parent}, note = {parent's}}\n" + wide_entry +
                               ", note = {own}, crossref = {p}}");
    ASSERT_EQ(lib.entries.size(), 2u);
    // The child's own note wins over the parent's, and the title, which the child lacks, is
    // inherited.
    EXPECT_EQ(text_of(lib.entries[1], Variable::note), "own");
    EXPECT_EQ(text_of(lib.entries[1], Variable::title), "Parent");
}

TEST(BibReaders, BibCrossrefRenames) {
    // Both parents stand after their children, so a crossref must also resolve forwards. What a
    // parent's field becomes depends on the two entry types.
    const Library lib = bib_ok(R"(
@inproceedings{paper, author = {A. Author}, title = {Paper}, crossref = {proc}, pages = {1--2}}
@proceedings{proc, editor = {E. Editor}, title = {Proceedings}, subtitle = {Of Things}, year = 2020,
             publisher = {Pub}, author = {Should Be Bookauthor}}
@article{art, title = {An Article}, crossref = {journal}}
@periodical{journal, title = {Journal of Tests}, volume = 3, number = 4, year = 2019}
)");
    ASSERT_EQ(lib.entries.size(), 4u);
    const Entry& paper = lib.entries[0];
    EXPECT_EQ(paper.type, ItemType::paper_conference);
    EXPECT_EQ(text_of(paper, Variable::title), "Paper");
    // The parent's title and subtitle are joined with a colon and become the container title, as
    // the child has a title of its own.
    EXPECT_EQ(text_of(paper, Variable::container_title), "Proceedings: Of Things");
    EXPECT_EQ(show(paper.get(NameVariable::author)), "Author, A.");
    // The parent's author goes to the container author, not to the child's author. There is no
    // comma, so the last word, "Bookauthor", is taken as the family name.
    EXPECT_EQ(show(paper.get(NameVariable::container_author)), "Bookauthor, Should Be");
    EXPECT_EQ(show(paper.get(NameVariable::editor)), "Editor, E.");
    EXPECT_EQ(text_of(paper, Variable::publisher), "Pub");
    const Entry& art = lib.entries[2];
    EXPECT_EQ(text_of(art, Variable::title), "An Article");
    EXPECT_EQ(text_of(art, Variable::container_title), "Journal of Tests");
    // The number of the periodical is the issue for an article in it.
    EXPECT_EQ(text_of(art, Variable::issue), "4");
    EXPECT_EQ(show(art.get(DateVariable::issued)), "2019");
}

// A generic article in a periodical is a journal article: styles lay the
// generic type out as a stand-alone work ("vol. 3. pp.").
TEST(BibReaders, YamlArticleInAPeriodicalIsAJournalArticle) {
    const Library lib = yaml_ok(
        "a:\n  type: article\n  title: T\n  parent:\n    type: periodical\n    title: J\n"
        "b:\n  type: article\n  title: T\n");
    ASSERT_EQ(lib.entries.size(), 2u);
    EXPECT_EQ(lib.entries[0].type, ItemType::article_journal);
    // The second entry has no parent and keeps its type, so the change depends on the periodical
    // and not on the word "article".
    EXPECT_EQ(lib.entries[1].type, ItemType::article);
}

TEST(BibReaders, YamlEntries) {
    const Library lib = yaml_ok(read_data("sample.yaml"));
    ASSERT_EQ(lib.entries.size(), 4u);

    const Entry& a = lib.entries[0];
    EXPECT_EQ(a.key, "turing");
    EXPECT_EQ(a.type, ItemType::article_journal);  // from the periodical parent
    EXPECT_EQ(text_of(a, Variable::title), "On Computable Numbers");
    EXPECT_EQ(text_of(a, Variable::container_title), "Proceedings of the London Mathematical Society");
    EXPECT_EQ(text_of(a, Variable::volume), "s2-42");
    EXPECT_EQ(text_of(a, Variable::issue), "1");
    EXPECT_EQ(text_of(a, Variable::page), "230–265");
    EXPECT_EQ(text_of(a, Variable::doi), "10.1112/plms/s2-42.1.230");
    EXPECT_EQ(show(a.get(NameVariable::author)), "Turing, Alan Mathison");
    EXPECT_EQ(show(a.get(DateVariable::issued)), "1937");
    ASSERT_EQ(a.parents.size(), 1u);
    // The parent keeps its own type after its title and other fields have been carried over to the
    // entry.
    EXPECT_EQ(a.parents[0].type, ItemType::periodical);

    const Entry& b = lib.entries[1];
    EXPECT_EQ(b.type, ItemType::chapter);
    // Two kinds of name in one list: one with a comma, split with its particle, and one without,
    // kept literal.
    EXPECT_EQ(show(b.get(NameVariable::author)), "[van] Gogh, Vincent | {World Health Organization}");
    EXPECT_EQ(show(b.get(NameVariable::editor)), "Doe, Jane | Roe, Richard (Jr.)");
    EXPECT_EQ(show(b.get(NameVariable::container_author)), "Book, Author");
    EXPECT_EQ(text_of(b, Variable::container_title), "The Book");
    EXPECT_EQ(text_of(b, Variable::collection_title), "A Series");
    EXPECT_EQ(text_of(b, Variable::publisher), "Pub House");
    EXPECT_EQ(text_of(b, Variable::publisher_place), "Berlin");
    EXPECT_EQ(show(b.get(DateVariable::issued)), "2001-2-3");
    EXPECT_EQ(text_of(b, Variable::url), "<unset>");  // the book's URL is the book's

    const Entry& c = lib.entries[2];
    EXPECT_EQ(c.key, "2024");  // a key that looks like a number is still a key
    EXPECT_EQ(c.type, ItemType::webpage);
    EXPECT_EQ(text_of(c, Variable::title), "Energy E = mc^2");
    // The dollars are gone from the text, so the span starts right after the seven characters of
    // "Energy " and covers the eight of the formula.
    EXPECT_EQ(show_spans(*c.get(Variable::title)), "math[7,15)");
    EXPECT_EQ(text_of(c, Variable::url), "https://example.org");
    EXPECT_EQ(text_of(c, Variable::isbn), "978-3-16-148410-0");
    EXPECT_EQ(show(c.get(DateVariable::accessed)), "2024-1-31");
    EXPECT_EQ(show(c.get(NameVariable::author)), "Lovelace, Ada");

    EXPECT_EQ(lib.entries[3].key, "empty");
    EXPECT_EQ(lib.entries[3].type, ItemType::document);
}

TEST(BibReaders, YamlErrorsWithPositions) {
    struct Case {
        const char* text;
        const char* message;
        // A single byte offset, where the BibLaTeX errors carry a start and an end.
        std::optional<std::size_t> position;
    };
    // The position points at the offending key or value. For the misspelt "titel", the first line
    // takes 5 bytes, the second 13, and the indent 2, which gives 20. Field names are compared
    // without regard to case, so "title" and "Title" count as the same field given twice.
    const Case cases[] = {
        {"key: [unclosed", "end of sequence flow not found", 14},
        {"a:\n  title: x\n b: y", "end of map not found", 15},
        {"just text", "a bibliography must be a map from citation keys to entries", 0},
        {"- a\n- b", "a bibliography must be a map from citation keys to entries", 0},
        {"key: 3", "entry `key` must be a map of fields", 5},
        {"key:\n  type: book\n  titel: x", "unknown field `titel`", 20},
        {"key:\n  type: scroll", "unknown entry type `scroll`", 13},
        {"key:\n  title: [a, b]", "`title` must be a string or a number", 14},
        {"key:\n  date: March 2020", "`date` must be a year or a date like 2024-03-15", 13},
        {"key:\n  author: [{family: X, middle: Y}]", "unknown field `middle` of a person", 28},
        {"key:\n  title: a\n  Title: b", "field `Title` is given twice", 18},
        {"key:\n  type: book\n  type: report", "field `type` is given twice", 20},
        {"key:\n  parent: 3", "`parent` must be a map of fields or a list of them", 15},
        {"a: &x {title: t}\nb: *x", "aliases are not supported", 20},
        {"a: {}\n---\nb: {}", "a bibliography must be a single YAML document", 10},
        {"[a]: {}", "a citation key must be a string", 0},
    };
    for (const Case& c : cases) {
        const auto r = read_yaml(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().message, c.message) << c.text;
        EXPECT_EQ(r.error().position, c.position) << c.text;
    }
    // Positions are bytes, also after multi-byte characters and a
    // byte-order mark.
    const auto r = read_yaml("k:\n  title: \"Ünïcödé\"\n  bogus: 1");
    ASSERT_FALSE(r);
    // The four accented letters take two bytes each: the field starts at byte 28, while counting
    // characters would give 24.
    EXPECT_EQ(r.error().position, std::optional<std::size_t>(28));
    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow, and the "a" would become part of it. The offset counts the mark: 3 bytes, 3 for the
    // first line and 2 of indent make 8.
    const auto bom = read_yaml("\xEF\xBB\xBF" "a:\n  bogus: 1\n");
    ASSERT_FALSE(bom);
    EXPECT_EQ(bom.error().position, std::optional<std::size_t>(8));
    // A NUL would make the parser read the text as UTF-16.
    const auto nul = read_yaml(std::string_view(":\0a: {}", 7));
    // The length 7 is given by hand above, since a plain C string would end at the NUL and leave
    // only the colon.
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().message, "YAML text cannot contain a NUL character");
    EXPECT_EQ(nul.error().position, std::optional<std::size_t>(1));
}

TEST(BibReaders, YamlEmptyAndLimits) {
    // An empty text, a lone comment, a null and an empty map all mean no entries. Other plain text
    // at the top is an error.
    EXPECT_TRUE(yaml_ok("").entries.empty());
    EXPECT_TRUE(yaml_ok("# only a comment\n").entries.empty());
    EXPECT_TRUE(yaml_ok("~").entries.empty());
    EXPECT_TRUE(yaml_ok("{}").entries.empty());

    const std::string deep = std::string(kYamlMaxDepth + 1, '[') + std::string(kYamlMaxDepth + 1, ']');
    const auto d = read_yaml(deep);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message, "nested deeper than 32 levels");
    // The first bracket past the limit is the 33rd, at offset 32. A list at the top is refused as
    // well, so this also shows that the depth error is the one reported.
    EXPECT_EQ(d.error().position, std::optional<std::size_t>(kYamlMaxDepth));

    // Nested parents stop at the same depth.
    std::string parents = "k:\n";
    std::string indent = "  ";
    // Each round nests one more parent map, two spaces further in. With the top map and the
    // entry's own map that makes 34 levels against a limit of 32.
    for (std::size_t i = 0; i < kYamlMaxDepth; ++i) {
        parents += indent + "parent:\n";
        indent += "  ";
    }
    parents += indent + "title: x\n";
    EXPECT_FALSE(read_yaml(parents));

    // Very many nodes.
    std::string many = "k:\n  author: [";
    // The loop alone writes as many values as the limit allows, and the closing "a]" adds one
    // more, so the list is over it without counting the keys.
    for (std::size_t i = 0; i < kYamlMaxNodes; ++i) many += "a,";
    many += "a]";
    const auto m = read_yaml(many);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message, "more than 1048576 values");
}
