// Math structures through whole compiles: what the frames of fractions,
// binomials and roots hold, and the deepest nesting the items accept.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_utils/stack.hpp"

namespace {

using namespace compile_test;

std::string shapes_of(const Laid& laid) {
    std::string out;
    std::size_t at = 0;
    while ((at = laid.dump.find("shape ", at)) != std::string::npos) {
        const std::size_t end = laid.dump.find('\n', at);
        out += laid.dump.substr(at, end - at) + "\n";
        at = end;
    }
    return out;
}

// In STIX Math at 11 pt a fraction's rule and a root's overline are 66
// units (0.73 pt) thick, stroked lines; a binomial has no rule.
TEST(MathFraction, RulesOfStixMath) {
    const std::string setup =
        "#set text(size: 11pt)\n#show math.equation: set text(font: \"STIX Two Math\")\n";
    const Laid frac = laid_out(setup + "$ a / b $\n");
    ASSERT_TRUE(frac.diagnostics.empty()) << frac.diagnostics.front();
    const std::string line = "path(2 items, 0 arcs) fill none stroke 0.73 luma(0%)\n";
    const std::string f = shapes_of(frac);
    EXPECT_TRUE(f.ends_with(line) && f.find('\n') + 1 == f.size()) << f;
    const Laid binom = laid_out(setup + "$ binom(n, k) $\n");
    ASSERT_TRUE(binom.diagnostics.empty());
    EXPECT_EQ(shapes_of(binom), "");
    const Laid root = laid_out(setup + "$ sqrt(x) $\n");
    ASSERT_TRUE(root.diagnostics.empty());
    const std::string r = shapes_of(root);
    EXPECT_TRUE(r.ends_with(line) && r.find('\n') + 1 == r.size()) << r;
}

// Each structure at the deepest nesting the items accept lays out, on the
// tools' stack and on a 32 MiB thread.
TEST(MathStructures, DeepestNestingLaysOut) {
    struct Case {
        const char* wrap;
        int depth;
    };
    const Case cases[] = {{"frac(1, #c)", 255},
                          {"attach(#c, t: y)", 254},
                          {"sqrt(#c)", 255},
                          {"(#c)", 255},
                          {"lr(( a mid(|) #c ))", 254}};
    for (const Case& k : cases) {
        const std::string text = "#let c = $x$\n#for i in range(" + std::to_string(k.depth) + ") { c = $" +
                                 k.wrap + "$ }\n$ #c $\n";
        Laid laid;
        morla_utils::run_with_stack(std::size_t{32} << 20, [&] { laid = laid_out_on(text, 1); });
        EXPECT_TRUE(laid.diagnostics.empty()) << k.wrap << ": " << laid.diagnostics.front();
        EXPECT_NE(laid.dump.find("page 1"), std::string::npos) << k.wrap;
        // One level more is the items' error, never layout's.
        const std::string deeper = "#let c = $x$\n#for i in range(" + std::to_string(k.depth + 1) +
                                   ") { c = $" + k.wrap + "$ }\n$ #c $\n";
        const Laid over = laid_out(deeper);
        ASSERT_FALSE(over.diagnostics.empty()) << k.wrap;
        EXPECT_EQ(over.diagnostics.front(), "error maximum math nesting depth exceeded") << k.wrap;
    }
}

}  // namespace
