// Re-indenting XML: cases, the property the fuzz target checks, and the
// golden suite: every tests/fixtures/xml/NAME.xml is checked and, when well
// formed, re-indented; NAME.out holds the outcome and the text.
// DORVEX_UPDATE_FIXTURES=1 writes the expected files instead.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_core/warning.hpp"
#include "dorvex_emit/formats/xml.hpp"
#include "formats/xml/pretty_check.hpp"
#include "golden_support.hpp"

using namespace dorvex_emit::formats::xml;
using pretty::xml_pretty_text;

namespace {

namespace fs = std::filesystem;
namespace golden = dorvex_emit::golden;

const fs::path kDir = golden::kFixtures / "xml";

std::string lines(std::initializer_list<const char*> list) {
    std::string out;
    for (const char* l : list) {
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

}  // namespace

TEST(XmlPretty, Examples) {
    EXPECT_EQ(xml_pretty_text("<a><b x=\"1\"/><c>text</c><!--n--></a>"),
              lines({"<a>", "  <b x=\"1\"/>", "  <c>text</c>", "  <!--n-->", "</a>"}));
    EXPECT_EQ(xml_pretty_text("<?xml version=\"1.0\"?><a><b>x</b><!--c--><d/></a>"),
              lines({"<?xml version=\"1.0\"?>", "<a>", "  <b>x</b>", "  <!--c-->", "  <d/>", "</a>"}));
}

TEST(XmlPretty, Cases) {
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {" \r\n\t ", ""},
        {"<a></a>", "<a></a>"},
        {"<a/>", "<a/>"},
        {"<a>   </a>", "<a>\n</a>"},
        {"<a>text<b/></a>", "<a>text<b/></a>"},
        {"<r><a>x\n  <b>y</b>\n</a></r>", "<r>\n  <a>x\n  <b>y</b>\n</a>\n</r>"},
        {"<a><![CDATA[x]]></a>", "<a><![CDATA[x]]></a>"},
        {"<a xml:space=\"preserve\"> <b/> </a>", "<a xml:space=\"preserve\"> <b/> </a>"},
        {"<a> <b/> </a>", "<a>\n  <b/>\n</a>"},
        {"<a xml:space = 'preserve'><b/></a>", "<a xml:space = 'preserve'><b/></a>"},
        {"<a xml:space=\"preserve \"><b/></a>", "<a xml:space=\"preserve \">\n  <b/>\n</a>"},
        // Only the preserving element stays as written; its parent is re-indented.
        {"<r><p xml:space='preserve'><b/> </p><q/></r>",
         "<r>\n  <p xml:space='preserve'><b/> </p>\n  <q/>\n</r>"},
        {"\n\n<!-- first -->\n\n<a/>\n\n", "<!-- first -->\n<a/>"},
        {"<a>\n\t\t<b>\n\t\t\t<c/>\n\t\t</b>\n</a>", "<a>\n  <b>\n    <c/>\n  </b>\n</a>"},
        {"<a><b\n   x='1'\n   y=\"2\"/></a>", "<a>\n  <b\n   x='1'\n   y=\"2\"/>\n</a>"},
        {"<a><!-- one\n     two --><?pi x?></a>", "<a>\n  <!-- one\n     two -->\n  <?pi x?>\n</a>"},
        {"<!DOCTYPE a [\n<!ENTITY e \"v\">\n]><a>&e;</a>",
         "<!DOCTYPE a [\n<!ENTITY e \"v\">\n]>\n<a>&e;</a>"},
        {"<a>&amp;<b/></a>", "<a>&amp;<b/></a>"},
        // A byte-order mark stays in front of the XML declaration.
        {"\xEF\xBB\xBF<?xml version='1.0'?><a><b/></a>",
         "\xEF\xBB\xBF<?xml version='1.0'?>\n<a>\n  <b/>\n</a>"},
        // Not from the Code view: a stray end tag on a line of its own, and an
        // element left open as its start tag and the rest as written.
        {"</x><a/>", "</x>\n<a/>"},
        {"<a/>\n<b><c>\n  <d/>", "<a/>\n<b><c>\n  <d/>"},
        {"<a><b></b>", "<a><b></b>"},
        // Bytes that start no character end the tokens; they stay as written.
        {"<a><b/></a>\x8A<c/>", "<a>\n  <b/>\n</a>\x8A<c/>"},
    };
    for (const auto& c : cases) EXPECT_EQ(xml_pretty_text(c.text), c.expected) << c.text;
}

TEST(XmlPretty, DeepNestingStaysLinear) {
    // Far past what the check lets through: the depth stops re-indenting.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "<a>";
    for (int i = 0; i < 20000; ++i) text += "</a>";
    const std::string out = xml_pretty_text(text);
    EXPECT_LT(out.size(), 3 * 512 * 512u + text.size());
    EXPECT_TRUE(pretty_keeps(text, out));
}

TEST(XmlPretty, KeepsWellFormedAndTokens) {
    const char* cases[] = {
        "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY e '<x/>'>]>\n<!--c--><r "
        "a='1'>\n\t<s>&e;</s><t><u/><v>\n</v></t>"
        "<w xml:space='preserve'> <x/> </w><![CDATA[y]]></r>\n<?end?>",
        "\xEF\xBB\xBF<?xml version='1.0'?><a><b/></a>",
        "<a>\r\n  <b/>\r\n</a>",
    };
    for (const char* text : cases) {
        ASSERT_TRUE(parse::xml_problem(text).well_formed()) << text;
        const std::string out = xml_pretty_text(text);
        EXPECT_TRUE(parse::xml_problem(out).well_formed()) << out;
        EXPECT_TRUE(pretty_keeps(text, out)) << out;
        // Already pretty text stays as it is.
        EXPECT_EQ(xml_pretty_text(out), out);
    }
}

TEST(XmlGolden, Fixtures) {
    for (const fs::path& source : golden::sources(kDir, ".xml")) {
        const std::string text = golden::read_file(source);
        const parse::XmlProblem p = parse::xml_problem(text);
        std::string out;
        if (p.well_formed()) {
            out = "<!-- well formed -->\n" + xml_pretty_text(text) + "\n";
        } else {
            out = "<!-- line " + std::to_string(p.line) + ": " +
                  std::string(dorvex_core::xml_problem_code(static_cast<dorvex_core::XmlProblem>(p.code))) +
                  " -->\n";
        }
        fs::path expected = source;
        expected.replace_extension(".out");
        golden::compare_or_update(expected, out, source.filename().string());
    }
}
