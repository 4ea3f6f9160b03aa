// The `math` module: its bindings in order.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/symbols/symbol_catalogue.hpp"
#include "morla_library/math/math.hpp"

namespace {

namespace fnd = morla_library::foundations;

// Every binding before the symbols, in the module's order: the element
// functions, the native functions, the text operators with `dif` and `Dif`,
// the spacing constants.
constexpr std::string_view kOrder[] = {
    // element functions (29)
    "equation", "text", "lr", "mid", "attach", "stretch", "scripts", "limits", "accent", "underline",
    "overline", "underbrace", "overbrace", "underbracket", "overbracket", "underparen", "overparen",
    "undershell", "overshell", "cancel", "frac", "binom", "vec", "mat", "cases", "root", "class", "op",
    "primes",
    // native functions (18)
    "abs", "norm", "round", "sqrt", "upright", "bold", "italic", "serif", "sans", "scr", "cal", "frak",
    "mono", "bb", "display", "inline", "script", "sscript",
    // text operators (42), then the differential operators
    "arccos", "arcsin", "arctan", "arg", "cos", "cosh", "cot", "coth", "csc", "csch", "ctg", "deg", "det",
    "dim", "exp", "gcd", "lcm", "hom", "id", "im", "inf", "ker", "lg", "lim", "liminf", "limsup", "ln", "log",
    "max", "min", "mod", "Pr", "sec", "sech", "sin", "sinc", "sinh", "sup", "tan", "tanh", "tg", "tr", "dif",
    "Dif",
    // spacing constants
    "thin", "med", "thick", "quad", "wide"};

TEST(MathModule, NamesInOrder) {
    static_assert(std::size(kOrder) == 96);
    const fnd::module::Module m = morla_library::math::define_math_module();
    ASSERT_TRUE(m.name().has_value());
    EXPECT_EQ(m.name()->view(), "math");
    std::vector<std::string> names;
    for (const auto& e : m.scope().entries()) names.push_back(e.name.to_string());

    std::vector<std::string> expected(std::begin(kOrder), std::end(kOrder));
    // Then every top-level name of `sym`, in catalogue order.
    fnd::scope::Scope sym;
    morla_library::symbols::define_symbol_tree(sym, morla_library::symbols::sym_table());
    EXPECT_EQ(sym.entries().size(), 273u);
    for (const auto& e : sym.entries()) expected.push_back(e.name.to_string());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.size(), 369u);
    // Every binding is in the math category.
    for (const auto& e : m.scope().entries())
        EXPECT_EQ(e.binding.category, fnd::scope::Category::Math) << e.name.view();
}

}  // namespace
