// What a document's frames take, counted once per shared record. The last
// test is a measuring tool: given a file in DORVEX_FRAME_CENSUS, it prints
// what that document's pages take by kind of record.
#include "morla_library/layout/frame_census.hpp"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "compile_support.hpp"

namespace {

using namespace compile_test;
using lib::layout::frame::FrameCensus;

const char* const kList = R"(#set page(height: 10cm)
#for i in range(1, 120) [+ Item number #i of a list, with a few words.
]
#for i in range(1, 20) [A paragraph of some length, set in justified lines so that its spaces stretch. #i

])";

FrameCensus census_of(const morla_layout::pages::PagedDocument& doc, int times) {
    FrameCensus c;
    for (int t = 0; t < times; ++t)
        for (const auto& page : doc.pages) c.add(page.frame);
    return c;
}

TEST(FrameCensus, CountsWhatFramesShareOnce) {
    Outcome o = compile_source(std::string("#set par(justify: true)\n") + kList);
    ASSERT_TRUE(o.doc.is_ok());
    const FrameCensus once = census_of(o.doc.value(), 1);
    const FrameCensus twice = census_of(o.doc.value(), 2);
    EXPECT_EQ(once.total(), twice.total());
    EXPECT_GT(once.texts.count, 150u);
    EXPECT_GT(once.tags.count, 0u);
    // Every glyph's bytes are in the parts, and the parts in the blocks.
    EXPECT_GE(once.glyph_parts.palette_picks + once.glyph_parts.ids, once.glyphs - 7 * once.runs_in_place);
    EXPECT_EQ(once.glyph_blocks.bytes, once.glyph_parts.total());
    // A page laid out alone holds what the document's copy of it holds.
    FrameCensus page;
    page.add(o.doc.value().pages.front().frame);
    EXPECT_LT(page.total(), once.total());
}

TEST(FrameCensus, OfAFileNamedInTheEnvironment) {
    const char* path = std::getenv("DORVEX_FRAME_CENSUS");
    if (!path) GTEST_SKIP() << "set DORVEX_FRAME_CENSUS to a .mrl file to measure its frames";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    Outcome o = compile_source(text.str());
    ASSERT_TRUE(o.doc.is_ok());
    const FrameCensus c = census_of(o.doc.value(), 1);
    const char* unit = std::getenv("DORVEX_FRAME_CENSUS_UNIT");
    const char* units = std::getenv("DORVEX_FRAME_CENSUS_UNITS");
    std::cout << o.doc.value().pages.size() << " pages\n"
              << c.report(units ? std::strtoull(units, nullptr, 10) : o.doc.value().pages.size(),
                          unit ? unit : "page");
}

}  // namespace
