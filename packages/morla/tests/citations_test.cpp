// The messages of works generation, from whole compiles.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"

namespace {

// Two one-entry libraries, `lib` with the key `k` and `other` with the key `j`, stand before the
// body of each test. The keys and authors differ, so a case can cite a key that only one
// bibliography holds, and the rendered text tells which work was used.
const std::string kLib =
    "#let lib = bytes(\"k:\\n  title: A Work\\n  author: Doe, Jane\\n  date: 2000\\n\")\n"
    "#let other = bytes(\"j:\\n  title: B Work\\n  author: Roe, Rich\\n  date: 2001\\n\")\n";

// Each error with its hints, "message | hint | hint".
std::vector<std::string> errors_of(const std::string& body) {
    compile_test::Outcome o = compile_test::compile_source(kLib + body);
    std::vector<std::string> out;
    // A compile that succeeds gives an empty list, so a case that expects errors fails in the
    // comparison. Warnings are left out of the result.
    if (o.doc.is_ok()) return out;
    for (const auto& e : o.doc.error()) {
        std::string line = e.message.to_string();
        for (const auto& h : e.hints) line += " | " + h.text.to_string();
        out.push_back(std::move(line));
    }
    return out;
}

TEST(CitationMessages, FromWholeDocuments) {
    struct Case {
        const char* body;
        std::vector<std::string> errors;
    };
    // Cases two and three differ only in the number of bibliographies, which turns "the
    // bibliography" into "any bibliography" in the message. In the fourth, `lib` holds `k` but
    // takes only headings as its target. In the fifth, `lib` takes the citation through its target
    // although only `other` holds `j`, so the error is about the assigned bibliography and not a
    // missing key.
    const Case cases[] = {
        {"#cite(<k>)", {"the document does not contain a bibliography"}},
        {"#cite(<zz>)\n#bibliography(lib)", {"citation key `zz` is not present in the bibliography"}},
        {"#cite(<zz>)\n#bibliography(lib)\n#bibliography(other)",
         {"citation key `zz` is not present in any bibliography"}},
        {"= Head\n#cite(<k>)\n#bibliography(lib, target: heading)",
         {"citation is not covered by any bibliography | a bibliography containing the key `k` exists, but "
          "its "
          "`target` excludes this citation"}},
        {"#cite(<j>)\n#bibliography(lib, target: cite)\n#bibliography(other)",
         {"key `j` does not exist in the bibliography | the citation was assigned to this bibliography"}},
        {"= Head <k>\nSee @k.\n#bibliography(lib)",
         {"label `<k>` occurs both in the document and a bibliography | change either the heading's label or "
          "the bibliography key to resolve the ambiguity"}},
        {"#cite(<k>)\n#bibliography(lib, style: bytes(\"<style xmlns=\\\"http://purl.org/net/xbiblio/csl\\\" "
         "version=\\\"1.0\\\" class=\\\"in-text\\\"><info><title>Only</title></info><citation><layout>"
         "<text variable=\\\"title\\\"/></layout></citation></style>\"))",
         {"CSL style is not suitable for bibliographies"}},
        // Every error of a group, in citation order; a good group still renders.
        {"#cite(<x>) #cite(<k>) #cite(<y>) and #cite(<k>)\n#bibliography(lib)",
         {"citation key `x` is not present in the bibliography",
          "citation key `y` is not present in the bibliography"}},
    };
    // The lists are compared whole and in order, so an extra error, a lost hint or a swapped pair
    // fails the case; the body is printed to tell which one.
    for (const Case& c : cases) EXPECT_EQ(errors_of(c.body), c.errors) << c.body;
}

TEST(CitationMessages, CitedDocumentsCompile) {
    compile_test::Outcome o = compile_test::compile_source(
        kLib + "As #cite(<k>, form: \"prose\") wrote @k.\n#bibliography(lib, style: \"apa\")\n");
    // The streamed text is evaluated only when the assertion fails, so the error list is not
    // touched on a good compile.
    ASSERT_TRUE(o.doc.is_ok()) << o.doc.error()[0].message.to_string();
    EXPECT_TRUE(o.warnings.empty());
}

// A bibliography whose target takes a citation wins over a nearer one with
// the key.
TEST(CitationMessages, TargetsComeFirst) {
    // Both bibliographies hold `k`, with different authors and years. `lib` follows the citation
    // directly but names no target; `again` comes later and targets citations, so it must win.
    const compile_test::Compiled c = compile_test::compile_as_written(
        kLib +
        "#let again = bytes(\"k:\\n  title: C Work\\n  author: Poe, Edgar\\n  date: 1845\\n\")\n"
        "Cited #cite(<k>).\n#bibliography(lib, style: \"apa\", title: none)\n"
        "#bibliography(again, target: cite, style: \"apa\", title: none)\n");
    // `compile_as_written` puts the errors of a failed compile in `warnings`, so this also stops
    // the test before it reads runs that do not exist.
    ASSERT_TRUE(c.warnings.empty()) << c.warnings[0].message.to_string();
    std::string text;
    for (const auto& r : c.runs) text += r.text + " ";
    EXPECT_NE(text.find("Poe, 1845"), std::string::npos) << text;
    // The runs cover all pages, so this also shows that `lib`, left without a citation, lists no
    // entry.
    EXPECT_EQ(text.find("Doe"), std::string::npos) << text;
}

// A style's light weight is one step lighter; its indent a padding.
TEST(CitationMessages, LightTextAndIndentedParts) {
    // The citation prints only the title, in light weight. The bibliography prints the author in
    // one block and the title in an indented one, without a weight. "Work" therefore appears in
    // both places, and "Doe" only in the list.
    const std::string style =
        "#let style = bytes(\"<style xmlns='http://purl.org/net/xbiblio/csl' version='1.0' class='in-text'>"
        "<info><title>T</title></info><citation><layout><text variable='title' font-weight='light'/></layout>"
        "</citation><bibliography><layout><group display='block'><names variable='author'/></group>"
        "<group display='indent'><text variable='title'/></group></layout></bibliography></style>\")\n";
    const compile_test::Compiled c =
        compile_test::compile_as_written(kLib + style +
                                         "#set text(font: \"Source Serif 4\")\nCited #cite(<k>) "
                                         "here.\n#bibliography(lib, style: style, title: none)\n");
    ASSERT_TRUE(c.warnings.empty()) << c.warnings[0].message.to_string();
    const auto weight = [](const compile_test::TextRun& r) {
        return r.item->font().info().variant.weight.to_number();
    };
    const compile_test::TextRun* cited = nullptr;
    const compile_test::TextRun* listed = nullptr;
    // The first run with "Work" is the citation, because the bibliography follows it in the
    // document; the next match is the listed title. The pointers stay valid because `c.runs` no
    // longer changes.
    for (const auto& r : c.runs) {
        if (r.text.find("Work") == std::string::npos) continue;
        (cited ? listed : cited) = &r;
    }
    ASSERT_TRUE(cited && listed);
    // A variable face: the weight is in the instance's coordinates.
    EXPECT_FALSE(cited->item->font().coords() == c.find("Cited").item->font().coords());
    // The word "Cited" is plain body text and serves as the reference: the citation must differ
    // from it, while the listed title must match it, so the light weight does not leak into the
    // bibliography.
    EXPECT_TRUE(listed->item->font().coords() == c.find("Cited").item->font().coords());
    // Author and title stand in blocks of their own, so a title that starts further right than the
    // author shows the padding.
    EXPECT_GT(listed->x_pt, c.find("Doe").x_pt);
}

}  // namespace
