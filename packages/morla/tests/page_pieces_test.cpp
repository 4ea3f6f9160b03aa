// A document's realised pieces go once every page run has collected them,
// before the runs are composed: what the pages take of them besides (the
// tags between runs, the runs the memo answers, a parity's blank page, a
// run that fails) must come out as when they stayed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "platform_memo/memo.hpp"

namespace {

std::string headings(int from, int count) {
    std::string s;
    for (int i = from; i < from + count; ++i)
        s += "= Part " + std::to_string(i) + " <p" + std::to_string(i) + ">\n" +
             std::string(i % 5 * 11, 'w') + "\n\n";
    return s;
}

// Three passes (an outline's pages, a final page count), many runs, tags
// alone between breaks, blank pages for parity, a late run that fails.
TEST(PagePieces, GoAfterCollectionAndThePagesAreThoseOfTheMemoOff) {
    const std::string preamble =
        "#set text(font: \"Source Serif 4\", size: 10pt)\n#set page(width: 9cm, height: 7cm, numbering: "
        "\"1\")\n#set heading(numbering: \"1.\")\n";
    const std::string between = "#pagebreak()\n#metadata(1) <m>\n#pagebreak(to: \"odd\")\n";
    const std::vector<std::string> docs = {
        preamble + "#outline()\n" + headings(0, 30) + between + headings(30, 20) + between +
            "#context [Of #counter(page).final().first(), #query(<m>).len() marks]\n",
        preamble + "#outline()\n" + between + headings(0, 12) + "#pagebreak()\n#set page(width: 8cm)\n" +
            headings(12, 12) + between + "#metadata(2) <m>\n",
        preamble + "#outline()\n" + headings(0, 20) + "#pagebreak()\n" +
            "#context { if counter(page).get().first() > 3 { panic(\"late run\") } }\n" + headings(20, 5),
    };
    for (const std::string& text : docs) {
        const std::string general = compile_test::uncached_dump(text);
        ASSERT_FALSE(general.empty()) << text;
        compile_test::expect_through_single_compile_caches(text, general, text);
        platform_memo::set_single_compile(true);
        const compile_test::Laid one = compile_test::laid_out_on(text, 1);
        const compile_test::Laid eight = compile_test::laid_out_on(text, 8);
        platform_memo::set_single_compile(false);
        EXPECT_EQ(one.dump, eight.dump) << text;
        EXPECT_EQ(one.diagnostics, eight.diagnostics) << text;
    }
    EXPECT_GT(compile_test::uncached_dump(docs[0]).size(), 1000u);
    EXPECT_EQ(compile_test::uncached_dump(docs[2]), "error panicked with: late run\n");
}

}  // namespace
