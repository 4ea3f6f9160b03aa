// Equations through whole compiles: fonts, inline breaks, display blocks
// with their numbers, and the kinds whose layout comes later.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"

namespace {

using namespace compile_test;

std::string family_of(const TextItem& item) { return item.font.info().family; }

std::string first_error(const Compiled& c) {
    for (const auto& d : c.warnings)
        if (d.is_error()) return d.message.to_string();
    return "";
}

// A list of thousands of families that all turn the text away is walked in
// a loop: neither paragraphs nor formulas grow the stack with it.
TEST(MathShaping, LongCoversListsAreWalkedInALoop) {
    const std::string list = "range(30000).map(_ => (name: \"STIX Math\", covers: regex(\"q\")))";
    const Compiled par =
        compile_as_written("#set text(font: " + list + " + (\"Source Serif 4\",))\nA line of text.\n");
    ASSERT_EQ(first_error(par), "");
    EXPECT_EQ(family_of(par.run("line")), "Source Serif 4");
    const Compiled math = compile_as_written("#show math.equation: set text(font: " + list +
                                             " + (\"Latin Modern Math\",))\n$x + y$\n");
    ASSERT_EQ(first_error(math), "");
    EXPECT_EQ(family_of(math.run("+")), "Latin Modern Math");
}

// A family restricted to some characters never becomes the main math font.
TEST(MathShaping, CoversFamilyIsNeverTheMainFont) {
    const Compiled c = compile_as_written(
        "#show math.equation: set text(font: (name: \"STIX Math\", covers: regex(\"x\")), fallback: "
        "false)\n$x$\n");
    EXPECT_EQ(first_error(c), "no font could be found");
}

}  // namespace
