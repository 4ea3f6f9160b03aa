// The XML check: the pre-scan, the entity limits, the parser's faults in our
// codes, and the per-thread cache.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_emit/formats/xml.hpp"
#include "formats/xml/parse_internal.hpp"

using namespace dorvex_emit::formats::xml;
using parse::XmlProblem;

namespace {

// The code for "no problem". It lies outside the codes 0 to 9 that the cases below expect for
// faults.
constexpr std::uint8_t kOk = 255;

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// "e" and 7 make "e7" (appended: g++ 12 warns falsely on "..." + string).
std::string numbered(std::string_view prefix, std::size_t i) {
    std::string out(prefix);
    out += std::to_string(i);
    return out;
}

// `n` elements nested one per line.
std::string nested(std::size_t n) { return repeat("<a>\n", n) + repeat("</a>", n); }

// For n = 2 this gives <r a0="1" a1="1"/>. The names differ so that the count is tested and not
// the fault for repeated attributes.
std::string with_attributes(std::size_t n) {
    std::string tag = "<r";
    for (std::size_t i = 0; i < n; ++i) tag += numbered(" a", i) + "=\"1\"";
    return tag + "/>";
}

// A document type declaration of the given declarations, then the body.
std::string dtd(std::string_view decls, std::string_view body) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n" + std::string(decls) + "]>\n" + std::string(body);
}

// The value goes in unescaped between double quotes, so it must not contain one. The line feed at
// the end makes each declaration one line.
std::string entity(std::string_view name, std::string_view value) {
    return "<!ENTITY " + std::string(name) + " \"" + std::string(value) + "\">\n";
}

XmlProblem problem(std::uint64_t line, std::uint8_t code) { return XmlProblem{line, code}; }

}  // namespace

TEST(XmlCheck, PrescanDepth) {
    EXPECT_EQ(prescan::xml_prescan(nested(512)).code, kOk);
    const std::string deep = nested(513);
    const ScanOutcome s = prescan::xml_prescan(deep);
    EXPECT_EQ(s, (ScanOutcome{512 * 4, 6}));
    EXPECT_EQ(parse::xml_problem(deep), problem(513, 6));
    EXPECT_EQ(parse::xml_problem(nested(512)).code, kOk);
    // Empty tags don't count, extra end tags never make the depth negative.
    EXPECT_EQ(prescan::xml_prescan(repeat("<a>", 511) + repeat("<b/>", 10) + "<c>").code, kOk);
    EXPECT_EQ(prescan::xml_prescan("</x></x>" + repeat("<a>", 512)).code, kOk);
    // If the two end tags took the depth to -2, these 513 start tags would only reach 511 and
    // pass.
    EXPECT_EQ(prescan::xml_prescan("</x></x>" + repeat("<a>", 513)).code, 6);
    // Markup in comments, CDATA and the internal subset is not counted.
    const std::string hidden = repeat("<a>", 600);
    EXPECT_EQ(prescan::xml_prescan("<!--" + hidden + "--><r/>").code, kOk);
    EXPECT_EQ(prescan::xml_prescan("<r><![CDATA[" + hidden + "]]></r>").code, kOk);
    EXPECT_EQ(prescan::xml_prescan("<!DOCTYPE r [<!ENTITY e '" + hidden + "'>]><r/>").code, kOk);
}

TEST(XmlCheck, PrescanAttributesAndNamespaces) {
    EXPECT_EQ(parse::xml_problem(with_attributes(1024)).code, kOk);
    EXPECT_EQ(parse::xml_problem("\n\n" + with_attributes(1025)), problem(3, 8));
    EXPECT_EQ(prescan::xml_prescan("<r>" + with_attributes(1025) + "</r>"), (ScanOutcome{3, 8}));

    auto declarations = [](std::size_t n) {
        std::string s = "<r xmlns=\"u\">\n";
        for (std::size_t i = 1; i < n; ++i) s += numbered("<e xmlns:p", i) + numbered("=\"u", i) + "\"/>\n";
        return s + "</r>";
    };
    EXPECT_EQ(parse::xml_problem(declarations(256)).code, kOk);
    EXPECT_EQ(parse::xml_problem(declarations(257)), problem(257, 8));
}

TEST(XmlCheck, PrescanComesFirst) {
    // An early mismatch loses to the depth found by the pre-scan.
    const std::string text = "<r><x></y>\n" + nested(513) + "</r>";
    EXPECT_EQ(parse::xml_problem(text), problem(513, 6));
    // Lines of pre-scan problems count line feeds only.
    EXPECT_EQ(parse::xml_problem(repeat("<a>\r", 513)), problem(1, 6));
}

TEST(XmlCheck, DepthFromEntities) {
    // 256 levels in the entity, the rest written out.
    const std::string decl = entity("e", repeat("<b>", 256) + repeat("</b>", 256));
    auto doc = [&](std::size_t written) {
        return dtd(decl, repeat("<a>", written) + "\n&e;" + repeat("</a>", written));
    };
    EXPECT_EQ(parse::xml_problem(doc(256)).code, kOk);
    EXPECT_EQ(parse::xml_problem(doc(257)), problem(6, 6));
}

TEST(XmlCheck, ParserFaults) {
    // The expected lines follow a few rules. A wrong end tag is reported where it stands, or at
    // the reference if it came from an entity. When the text ends too early, the line is that of
    // the last character that isn't white space, so the blank lines after "<b>" don't count, nor
    // does the em space E2 80 83. A repeated attribute is reported on its own line, not on that of
    // its tag. The prefixes p and q are bound to the same URI, which makes p:b and q:b the same
    // attribute.
    const struct {
        std::string text;
        XmlProblem expected;
    } cases[] = {
        {"<a>\n<b>\n</a>", problem(3, 0)},
        {"<a></b>", problem(1, 0)},
        {dtd(entity("e", "</r>"), "<r>&e;</r>"), problem(5, 0)},
        {"<a>\n<b>\n\n\n\n", problem(2, 1)},
        {"<a>text  \n \t\xE2\x80\x83\n", problem(1, 1)},
        {"<a\n", problem(1, 1)},
        {"<a/>\n<!-- x\n\n", problem(2, 1)},
        {"<a><![CDATA[x", problem(1, 1)},
        {"<a b=\"<\"/>", problem(1, 2)},
        {"<a\nb='1' b='2'/>", problem(2, 2)},
        {"<a xmlns:p='u' p:b='1' xmlns:q='u' q:b='2'/>", problem(1, 2)},
        {"<a>&x;</a>", problem(1, 3)},
        {"<a>&</a>", problem(1, 3)},
        {"<a>&#0;</a>", problem(1, 3)},
        {dtd("<!ENTITY e SYSTEM \"e.xml\">\n", "<r>&e;</r>"), problem(5, 3)},
        {"<1a/>", problem(1, 4)},
        {"<a>\x01</a>", problem(1, 4)},
        {"<a>\xFF</a>", problem(1, 4)},
        {"<a><!-- x -- y --></a>", problem(1, 4)},
        {"<a>]]></a>", problem(1, 4)},
        {"<xmlns:a/>", problem(1, 4)},
        // Two entities that refer to each other, behind a parameter-entity
        // reference that keeps the entity limits out: the parser finds the loop.
        {dtd(entity("a", "&b;") + entity("b", "&a;") + "%pe;\n", "<r>&a;</r>"), problem(7, 5)},
        {"<!-- c -->", problem(1, 7)},
        {"", problem(1, 7)},
        {"  \n\n", problem(1, 7)},
        {"<a/><b/>", problem(1, 7)},
        {"<a/>\nx", problem(2, 7)},
        {"<p:a/>", problem(1, 9)},
        {"<a xmlns:xml='http://x'/>", problem(1, 9)},
        {"<a xmlns:a='u' xmlns:a='v'/>", problem(1, 9)},
        {" <?xml version='1.0'?><a/>", problem(1, 9)},
        {"<a/>\n<?xml version='1.0'?>", problem(2, 9)},
    };
    // The document is printed on a failure because the cases have no names.
    for (const auto& c : cases) EXPECT_EQ(parse::xml_problem(c.text), c.expected) << c.text;
}

TEST(XmlCheck, WellFormed) {
    // These sit close to the faults above: a byte order mark may come before the XML declaration,
    // though a space may not, and a processing instruction may follow the root. The external r.dtd
    // is only named; the check passes without such a file here.
    const char* cases[] = {
        "<a/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<a/>",
        "<!DOCTYPE r SYSTEM \"r.dtd\"><r>&amp;&#38;</r>",
        "<?xml version='1.0'?><!--c--><a xmlns='u' xmlns:p='v' p:b='1' "
        "b='2'><p:c/><![CDATA[<x>]]></a><?pi?>\n",
        "<a>\r\n<b xml:space='preserve'> </b>\r\n</a>",
    };
    for (const char* text : cases) EXPECT_EQ(parse::xml_problem(text).code, kOk) << text;
    // Markup from an entity is fine when it is balanced, and may be used more than once.
    EXPECT_EQ(parse::xml_problem(dtd(entity("e", "<b/>"), "<r>&e;&e;</r>")).code, kOk);
}

TEST(XmlCheck, NestedEntities) {
    // l0 has 3 bytes and each later entity refers ten times to the one before, so l9 would expand
    // to 3,000,000,000 bytes. l6, at 3,000,000, is already beyond the 1,048,576 allowed.
    std::string decls = entity("l0", "lol");
    for (int i = 1; i < 10; ++i) {
        decls += entity(numbered("l", i), repeat(numbered("&l", i - 1) + ";", 10));
    }
    EXPECT_EQ(entities::xml_entities(dtd(decls, "<r>&l9;</r>")), (ScanOutcome{22, 5}));
    EXPECT_EQ(parse::xml_problem(dtd(decls, "<r>&l9;</r>")), problem(2, 5));
    // A cycle, directly or through others.
    EXPECT_EQ(entities::xml_entities(dtd(entity("a", "x&a;"), "<r/>")).code, 5);
    EXPECT_EQ(
        entities::xml_entities(dtd(entity("a", "&b;") + entity("b", "&c;") + entity("c", "&a;"), "<r/>"))
            .code,
        5);
}

TEST(XmlCheck, EntityLimits) {
    // 1,024 references to this make exactly 1,048,576 bytes, and the one-byte "y" or "z" below
    // tips that over the limit.
    const std::string kb = std::string(1024, 'x');
    // Most limits come as a pair, the largest input that passes and the smallest that fails.
    // Repeated declarations of one name count towards the 1,024, though only the first gives the
    // value: 1,000 uses of the one-byte "k" pass in spite of the 2,000,000 bytes declared after
    // it. A long literal is judged by what the body asks for: 600,000 bytes pass once, while
    // 1,200,000 fail. References such as &amp; count only if some entity was recorded, and then
    // even inside comments.
    const struct {
        std::string name;
        std::string text;
        std::uint8_t code;
    } cases[] = {
        {"1,024 declarations", dtd(repeat(entity("e", "v"), 1024), "<r/>"), kOk},
        {"1,025 declarations", dtd(repeat(entity("e", "v"), 1025), "<r/>"), 8},
        {"declarations without a value don't count",
         dtd(repeat(entity("e", "v"), 1024) + "<!ENTITY x SYSTEM \"x\">\n", "<r/>"), kOk},
        {"512 '<' in a value", dtd(entity("e", repeat("<", 512)), "<r/>"), kOk},
        {"513 '<' in a value", dtd(entity("e", repeat("<", 513)), "<r/>"), 6},
        {"an entity of 1,048,576 bytes", dtd(entity("k", kb) + entity("m", repeat("&k;", 1024)), "<r/>"),
         kOk},
        {"an entity of 1,048,577 bytes",
         dtd(entity("k", kb) + entity("m", "y" + repeat("&k;", 1024)), "<r/>"), 5},
        {"1,048,576 bytes asked for",
         dtd(entity("k", kb) + entity("z", "z"), "<r>" + repeat("&k;", 1024) + "</r>"), kOk},
        {"1,048,577 bytes asked for",
         dtd(entity("k", kb) + entity("z", "z"), "<r>" + repeat("&k;", 1024) + "&z;</r>"), 5},
        {"a long literal without references", dtd(entity("big", std::string(600000, 'b')), "<r>&big;</r>"),
         kOk},
        {"a long literal twice", dtd(entity("big", std::string(600000, 'b')), "<r>&big;&big;</r>"), 5},
        {"200,000 references", dtd(entity("e", "v"), "<r>" + repeat("&amp;", 200000) + "</r>"), kOk},
        {"200,001 references", dtd(entity("e", "v"), "<r>" + repeat("&amp;", 200001) + "</r>"), 8},
        {"references counted in comments too",
         dtd(entity("e", "v"), "<r><!--" + repeat("&q;", 200001) + "--></r>"), 8},
        {"no recorded entity, nothing counted",
         dtd("<!ELEMENT r ANY>\n", "<r>" + repeat("&amp;", 200001) + "</r>"), kOk},
        {"character references are not counted",
         dtd(entity("e", "v"), "<r>" + repeat("&#38;", 200001) + "</r>"), kOk},
        {"the first declaration wins",
         dtd(entity("k", "x") + entity("k", std::string(2000000, 'y')), "<r>" + repeat("&k;", 1000) + "</r>"),
         kOk},
    };
    for (const auto& c : cases) {
        const ScanOutcome s = entities::xml_entities(c.text);
        EXPECT_EQ(s.code, c.code) << c.name;
        if (s.code != kOk) {
            // Whichever limit is broken, the offset is that of the document type declaration, not
            // of the entity or reference that broke it.
            EXPECT_EQ(s.offset, 22u) << c.name;
        }
    }
}

TEST(XmlCheck, EntityNesting) {
    // e0 refers to e1, ... to e(n-1): declared outermost first, one descent
    // holds them all; innermost first, each is measured from the memo.
    auto chain = [](std::size_t n, bool outer_first) {
        // The last entity holds "x" instead of a reference, so the chain ends and code 5 can't
        // come from a cycle.
        std::vector<std::string> decls;
        for (std::size_t i = 0; i < n; ++i) {
            decls.push_back(entity(numbered("e", i), i + 1 < n ? numbered("&e", i + 1) + ";" : "x"));
        }
        std::string s;
        if (!outer_first) std::reverse(decls.begin(), decls.end());
        for (const auto& d : decls) s += d;
        return dtd(s, "<r>&e0;</r>");
    };
    // A chain of 65 entities is 64 references deep and passes; one more fails. The same 66 pass
    // innermost first, because each then refers to an entity already measured and the descent
    // stays short.
    EXPECT_EQ(entities::xml_entities(chain(65, true)).code, kOk);
    EXPECT_EQ(entities::xml_entities(chain(66, true)).code, 5);
    EXPECT_EQ(entities::xml_entities(chain(66, false)).code, kOk);
}

TEST(XmlCheck, ScanDtd) {
    // Full of characters that would end a careless scan early: '>' inside the quoted system
    // identifier, "]>" inside a comment, a double quote between single quotes, and '>' in the
    // literal after NDATA.
    const std::string text =
        "\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- c -->\n<!DOCTYPE r PUBLIC \"-//x\" 'r>.dtd' [\n"
        "<!ELEMENT r ANY> <!ATTLIST r a CDATA #IMPLIED>\n<?pi x?><!-- ]> -->\n"
        "<!ENTITY % p \"pv\"><!ENTITY a 'x\"y'><!ENTITY b SYSTEM \"b.xml\"><!ENTITY c \"1\" NDATA 'q>'>\n"
        "] junk >\n<r/>";
    const auto scan = entities::scan_dtd(text);
    ASSERT_TRUE(scan);
    // The parameter entity p is recorded like the others. b is left out because it has no literal
    // value, while c keeps its value in spite of the NDATA part.
    EXPECT_EQ(scan->entities, (std::vector<entities::EntityDecl>{{"p", "pv"}, {"a", "x\"y"}, {"c", "1"}}));
    EXPECT_EQ(scan->start, text.find("<!DOCTYPE"));
    // "] junk >" is 8 bytes, so `end` is one past the closing '>', and what stands between the
    // bracket and it is skipped.
    EXPECT_EQ(scan->end, text.find("] junk >") + 8);

    const auto plain = entities::scan_dtd("<!DOCTYPE r SYSTEM \"r.dtd\"><r/>");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->entities.empty());
    // The length of the declaration, which also makes it the offset of "<r/>".
    EXPECT_EQ(plain->end, 27u);
    EXPECT_TRUE(entities::scan_dtd("<!DOCTYPE r [ ]><r/>"));
    // These give no result at all, unlike a declaration without entities, which gives an empty
    // list. Among the reasons are a root element before the DOCTYPE, a parameter-entity reference,
    // a literal left open, and a keyword in small letters.
    const char* nothing[] = {
        "<r/><!DOCTYPE r>",
        "<!DOCTYPE r [ %p; <!ENTITY e 'v'> ]><r/>",
        "<!DOCTYPE r [ <!ENTITY e 'v> ]><r/>",
        "<!DOCTYPE r [ <!ENTITY e 'v'",
        "<!doctype r>",
        "<!DOCTYPE r",
        "<?xml",
        "",
    };
    for (const char* text : nothing) EXPECT_FALSE(entities::scan_dtd(text)) << text;
    // A parameter-entity reference keeps every limit away.
    EXPECT_EQ(entities::xml_entities("<!DOCTYPE r [ %p; " + repeat(entity("e", "v"), 2000) + "]><r/>").code,
              kOk);
}

TEST(XmlCheck, EntityRefs) {
    // Collects names until next() returns an empty result, which ends the loop through its
    // condition.
    auto names = [](std::string_view text) {
        std::vector<std::string> out;
        for (auto refs = entities::entity_refs(text); const auto n = refs.next();) out.emplace_back(*n);
        return out;
    };
    using V = std::vector<std::string>;
    // Character references, decimal or hexadecimal, are passed over, but the predefined amp is
    // returned like any other name.
    EXPECT_EQ(names("&a;&amp;x&#38;&#x26;&b;"), (V{"a", "amp", "b"}));
    // The name is whatever stands between & and ;, not checked as an XML name, so the space stays
    // in.
    EXPECT_EQ(names("& x;"), (V{" x"}));
    // A second & starts over, which loses the unfinished "a". In the next case '<' breaks off a
    // name too, and an empty name or one without its semicolon gives nothing.
    EXPECT_EQ(names("&a&b;"), (V{"b"}));
    EXPECT_EQ(names("&a<b;&;&c"), V{});
    EXPECT_EQ(names(""), V{});
}

TEST(XmlCheck, CachePerThread) {
    const std::string a = "<a/>", b = "<b>";
    // The counter runs on through the thread's life and other tests may have raised it, so only
    // differences from here are compared.
    const std::uint64_t start = parse::checks_on_this_thread();
    EXPECT_EQ(parse::xml_problem_cached(a).code, kOk);
    EXPECT_EQ(parse::xml_problem_cached(a).code, kOk);
    EXPECT_EQ(parse::checks_on_this_thread() - start, 1u);
    EXPECT_EQ(parse::xml_problem_cached(b), problem(1, 1));
    // Checking b pushed a out, so a has to be checked again: a, b and a make three checks, and
    // only the immediate repeat was free.
    EXPECT_EQ(parse::xml_problem_cached(a).code, kOk);
    EXPECT_EQ(parse::checks_on_this_thread() - start, 3u);
    // Same length, other bytes.
    EXPECT_EQ(parse::xml_problem_cached("<a>").code, 1);
    EXPECT_EQ(parse::checks_on_this_thread() - start, 4u);

    std::uint64_t other = 0;
    // A new thread has its own cache: a was checked on the first thread, yet is checked once more
    // here, and the second call is answered from the cache.
    std::thread t([&] {
        const std::uint64_t s = parse::checks_on_this_thread();
        parse::xml_problem_cached(a);
        parse::xml_problem_cached(a);
        other = parse::checks_on_this_thread() - s;
    });
    // `other` is a plain variable written by the thread, so it may be read only after the join.
    t.join();
    EXPECT_EQ(other, 1u);
}
