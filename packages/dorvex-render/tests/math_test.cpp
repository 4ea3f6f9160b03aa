// Display formulas scaled to the column: the least scale by text size and
// the scale of a formula wider than the column; the scope's operators.
#include <gtest/gtest.h>

#include "template_fixture.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::template_tests;
using namespace dorvex_render::diagnose;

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

// A laid-out display formula 1.2 columns wide is scaled into the column
// (unscaled and centred it would reach past both margins); one three columns
// wide stops at the least scale and is reported as an overflow.
TEST(Math, AWideDisplayFormulaShrinksIntoTheColumn) {
    const auto formula = [](int width) {
        return "#dvx-math(block: true, $ \"Lft\" #box(width: " + std::to_string(width) + "pt) \"Rgt\" $)\n";
    };
    const Compiled fits = compile_ok(themed("", formula(560)));  // the column is 468pt
    const DocumentCheck fitted = check_runs(fits);
    const auto l = runs_with(fitted, "Lft"), r = runs_with(fitted, "Rgt");
    ASSERT_EQ(l.size(), 1u);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_GE(l[0].bounds.x, 72.0 - 0.5);
    EXPECT_LE(r[0].bounds.x + r[0].bounds.width, 612.0 - 72.0 + 0.5);
    // Scaled by 468 / 560 about the centre: the ends lie near the margins.
    EXPECT_LT(l[0].bounds.x, 80.0);
    EXPECT_GT(r[0].bounds.x + r[0].bounds.width, 532.0);
    EXPECT_TRUE(fitted.warnings.empty());

    const Compiled wide = compile_ok(themed("", formula(1404)));
    EXPECT_FALSE(check_runs(wide).warnings.empty());
}

// A display formula in a block quote is centred on the quote's text area,
// as it is on the column outside a quote, not on the quote's short lines.
TEST(Math, ADisplayFormulaInAQuoteIsCentredInIt) {
    const auto centre = [](const std::string& around) {
        const DocumentCheck check = check_runs(
            compile_ok(themed("", around + "[#\"Short\" #dvx-math(block: true, $ \"Mid\" $) #\"After\"]")));
        const auto mid = runs_with(check, "Mid");
        EXPECT_EQ(mid.size(), 1u) << around;
        EXPECT_GT(runs_with(check, "After").at(0).origin_y, mid.at(0).bounds.y + mid.at(0).bounds.height);
        return mid.at(0).bounds.x + mid.at(0).bounds.width / 2;
    };
    // The quote's text runs from 72pt + 12pt of inset to 540pt.
    EXPECT_NEAR(centre("#quote(block: true)"), (72.0 + 12.0 + 540.0) / 2, 0.5);
    EXPECT_NEAR(centre("#block(width: 100%)"), 306.0, 0.5);
}

}  // namespace
