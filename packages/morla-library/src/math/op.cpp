// The text operator element and the table of predefined operators.
#include "morla_library/math/op.hpp"

#include <string_view>

#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/math/class.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/text/text.hpp"

// Defines the text operator element and puts the predefined operators into a scope.
// define_operators walks the constant table and binds each name to a ready-made OpElem, then adds
// the two differentials, which are not operators but a space followed by an upright letter.
// define_math_module calls it with the scope of the `math` module.
MORLA_DEFINE_ELEMENT(morla_library::math::op::OpElem)

namespace morla_library::math::op {

namespace fnd = foundations;

namespace {

// `name` is the key in the scope and `text` what is typeset. They differ for `liminf` and
// `limsup`, whose text has a thin space (U+2009) between its two parts.
struct Operator {
    std::string_view name;
    std::string_view text;
    bool limits;
};

// Alphabetical, but for `lcm` after `gcd` and `Pr` after `mod`.
constexpr Operator kOperators[] = {
    {"arccos", "arccos", false},
    {"arcsin", "arcsin", false},
    {"arctan", "arctan", false},
    {"arg", "arg", false},
    {"cos", "cos", false},
    {"cosh", "cosh", false},
    {"cot", "cot", false},
    {"coth", "coth", false},
    {"csc", "csc", false},
    {"csch", "csch", false},
    {"ctg", "ctg", false},
    {"deg", "deg", false},
    {"det", "det", true},
    {"dim", "dim", false},
    {"exp", "exp", false},
    {"gcd", "gcd", true},
    {"lcm", "lcm", true},
    {"hom", "hom", false},
    {"id", "id", false},
    {"im", "im", false},
    {"inf", "inf", true},
    {"ker", "ker", false},
    {"lg", "lg", false},
    {"lim", "lim", true},
    {"liminf", "lim\u2009inf", true},
    {"limsup", "lim\u2009sup", true},
    {"ln", "ln", false},
    {"log", "log", false},
    {"max", "max", true},
    {"min", "min", true},
    {"mod", "mod", false},
    {"Pr", "Pr", true},
    {"sec", "sec", false},
    {"sech", "sech", false},
    {"sin", "sin", false},
    {"sinc", "sinc", false},
    {"sinh", "sinh", false},
    {"sup", "sup", true},
    {"tan", "tan", false},
    {"tanh", "tanh", false},
    {"tg", "tg", false},
    {"tr", "tr", false},
};
// Guards against entries lost or doubled by accident; adding an operator means raising this number
// too.
static_assert(std::size(kOperators) == 42);

// A thin weak space, then the upright letter spaced as a unary operator.
Content differential(char32_t letter) {
    layout::spacing::HElem space;
    space.amount =
        layout::Spacing::rel(layout::Rel::from_length(layout::Length::from_em(layout::Em(1.0 / 6.0))));
    // Unlike the `thin` constant of the module, which has the same width but leaves weakness
    // unset, this space is weak on its own.
    space.weak = true;
    // Italic off, as `upright` sets it.
    Content upright = fnd::styles::content_styled(fnd::symbol::symbol_elem_from_char(letter),
                                                  equation::italic_property(false));
    // The class wraps the styled letter and not the space, so only the letter is treated as unary.
    class_::ClassElem unary{.class_ = morla_syntax::MathClass::Unary, .body = std::move(upright)};
    return fnd::content::content_concat(fnd::content::content_new(std::move(space)),
                                        fnd::content::content_new(std::move(unary)));
}

}  // namespace

// The values are finished content and not functions, so an operator is used by its bare name.
void define_operators(fnd::scope::Scope& scope) {
    for (const Operator& op : kOperators) {
        OpElem e{.text = text::text_elem_from_str(fnd::Str(op.text)), .limits = op.limits};
        scope.define_value(op.name, fnd::Value::from_content(fnd::content::content_new(std::move(e))));
    }
    // Both go through the same helper, so `dif` and `Dif` differ only in the letter.
    scope.define_value("dif", fnd::Value::from_content(differential(U'd')));
    scope.define_value("Dif", fnd::Value::from_content(differential(U'D')));
}

}  // namespace morla_library::math::op
