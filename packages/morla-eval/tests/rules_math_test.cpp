// What the snippets cannot show: the marks set rules leave on their
// properties and the internal fields of math elements.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "eval_test_support.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/frac.hpp"

namespace {

namespace fnd = morla_library::foundations;

TEST(SetRule, EveryPropertyCarriesTheRuleSpanAndMark) {
    const std::string code = "[#set heading(depth: 2, offset: 1)\nx]";
    const eval_test::Outcome o = eval_test::run_code(code);
    ASSERT_TRUE(o.value) << eval_test::render(o);
    const fnd::content::Content& c = o.value->as_content();
    ASSERT_TRUE(c.is<fnd::content::StyledElem>());
    const fnd::styles::Styles& styles = c.as<fnd::content::StyledElem>().styles;
    ASSERT_EQ(styles.size(), 2u);
    for (const fnd::styles::StyleEntry& entry : styles.view()) {
        const fnd::styles::Property* p = entry.property();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->from_set_rule);
        // The rule runs from the hash's `set` to its closing parenthesis.
        ASSERT_TRUE(p->span.is_range());
        EXPECT_EQ(p->span.range_start(), 2u);
    }
}

TEST(MathFrac, RemembersWrittenParentheses) {
    struct Case {
        const char* code;
        bool num, denom;
    };
    for (const Case& c :
         {Case{"$(a+b)/c$", true, false}, Case{"$a/(b)$", false, true}, Case{"$a/b$", false, false}}) {
        const eval_test::Outcome o = eval_test::run_code(c.code);
        ASSERT_TRUE(o.value) << eval_test::render(o);
        const auto& eq = o.value->as_content().as<morla_library::math::equation::EquationElem>();
        ASSERT_TRUE(eq.body.is<morla_library::math::frac::FracElem>()) << c.code;
        const auto& frac = eq.body.as<morla_library::math::frac::FracElem>();
        EXPECT_EQ(frac.num_deparenthesized, std::optional<bool>(c.num)) << c.code;
        EXPECT_EQ(frac.denom_deparenthesized, std::optional<bool>(c.denom)) << c.code;
    }
}

// One long row among many short ones would be padded to 2.5 billion cells:
// the matrix is refused before any padding, quickly.
TEST(MathMat, TooManyCellsFailFast) {
    std::string code = "$mat(";
    for (int i = 0; i < 50000; ++i) code += "x,";
    for (int i = 0; i < 49999; ++i) code += ";x";
    code += ")$";
    const auto start = std::chrono::steady_clock::now();
    const eval_test::Outcome o = eval_test::run_code(code);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    ASSERT_EQ(o.errors.size(), 1u) << eval_test::render(o);
    EXPECT_EQ(o.errors[0].message.view(), "too many cells in math");
    // At the call.
    EXPECT_EQ(eval_test::position(o, o.errors[0]), "1:2");
}

}  // namespace
