#pragma once
// The math style state of a point in an equation, as its style chain gives
// it, and the size rules of the parts that are set smaller.
#include <optional>

#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/ir/item.hpp"

namespace morla_library::math::equation {

using foundations::styles::StyleChain;

struct MathStyleState {
    MathSize size = MathSize::Text;
    std::optional<MathAlphabet> alphabet;
    bool cramped = false;
    bool bold = false;
    std::optional<bool> italic;  // none: automatic
    ScriptPercents percents;
};

// Every component of the state, newest property first, else its default.
MathStyleState math_style_state(const StyleChain& chain);
// The size alone (`Text` when the chain has none).
MathSize math_size_of(const StyleChain& chain) noexcept;

// A fresh item record: size and cramped flag from the chain, no spaces,
// flags off, limits never.
ir::MathItemProps math_style_from_chain(const StyleChain& chain, std::optional<ir::MathClass> class_,
                                        morla_syntax::Span span);

// The length (abs raw units + em) in raw units, the em part resolved with
// the chain's effective font size; a product that is not finite and a sum
// that is not a number count as 0.
double resolve_length_raw(double abs, double em, const StyleChain& chain);
// The length (abs raw units + em) at the chain's math size, in raw units.
// The em part is resolved against the effective font size, which already
// carries the size factor, and then scaled again.
double math_size_scale(double abs, double em, const StyleChain& chain);

// The size of a fraction's or a math table's parts: one step smaller
// (display to text, text to script, else script-script).
foundations::styles::Property equation_style_props(const StyleChain& chain);
// The size of attachments and annotations: script, else script-script.
foundations::styles::Property script_size_style(const StyleChain& chain);

}  // namespace morla_library::math::equation
