// Display formulas scaled to the column: the least scale by text size and
// the scale of a formula wider than the column; the scope's operators.
#include <gtest/gtest.h>

#include "template_fixture.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::template_tests;

TEST(Math, TheLeastScaleAndTheScaleOfAWideFormula) {
    compile_ok(themed("", R"(#let near(a, b) = assert(calc.abs(a - b) < 1e-9, message: repr(a))
#near(dvx-math-least(11pt), 0.6)
#near(dvx-math-least(7pt), 4.5 / 4.9)
#near(dvx-math-scale(100pt, 120pt, 11pt), 1 / 1.2)
#near(dvx-math-scale(100pt, 300pt, 11pt), 0.6)
#near(dvx-math-scale(100pt, 300pt, 7pt), 4.5 / 4.9))"));
}

TEST(Math, FormulasEvaluateInTheScopeInlineAndDisplayed) {
    const Compiled c = compile_ok(
        themed("",
               "#dvx-math(alt: \"x\", eval(\"argmax_x f(x) + argmin_y g\", mode: \"math\", scope: "
               "dvx-kavrin-scope))\n"
               "#dvx-math(block: true, eval(\"sum_(i=1)^n i\", mode: \"math\", scope: dvx-kavrin-scope))\n"
               "#context assert.eq(query(math.equation).map(e => e.block), (false, true))"));
    EXPECT_EQ(c.document.pages.size(), 1u);
}

}  // namespace
