// The paragraph driver end to end: lines, widths, fallback and threads.
#include <gtest/gtest.h>

#include <thread>

#include "inline_test_support.hpp"

namespace inline_test {
namespace {

using morla_layout::inline_layout::ParBase;

TEST(InlineParagraph, BooksFamilies) {
    const auto& book = test_world().book();
    std::string names;
    for (const auto& [name, ids] : book.families()) names += name + ";";
    EXPECT_NE(names.find("source serif 4"), std::string::npos) << names;
}

TEST(InlineParagraph, BreaksIntoLinesThatFit) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text("The quick brown fox jumps over the lazy dog and keeps running through the field.", s.chain);
    const auto lines = lay_out(te, c, s.chain, 100);
    ASSERT_GT(lines.size(), 2u);
    std::string all;
    for (const auto& f : lines) {
        EXPECT_LE(f.width().to_pt(), 100.0001);
        all += frame_text(f);
    }
    EXPECT_NE(all.find("quick"), std::string::npos);
    EXPECT_NE(all.find("field."), std::string::npos);
}

TEST(InlineParagraph, EmptyParagraphHasOneLine) {
    TestEngine te;
    Styled s(10);
    Children c;
    EXPECT_EQ(lay_out(te, c, s.chain, 100).size(), 1u);
    ParBase justified;
    justified.justify = true;
    EXPECT_EQ(lay_out(te, c, s.chain, 100, justified).size(), 1u);
}

}  // namespace
}  // namespace inline_test
