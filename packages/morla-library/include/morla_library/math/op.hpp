/*
 * Describes a math text operator as a plain struct whose static tables drive the element system.
 * `kInfo` gives its name and docs, `kFields` ties each member to a cast, a default and a doc text,
 * and the macro at the end registers the type. `define_operators` fills a scope with the
 * ready-made operators.
 */
#pragma once
// Text operators: a word such as `sin` or `lim` set as one large operator,
// and the table of the predefined ones.
#include <optional>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/math/math.hpp"

namespace morla_library::math::op {

using foundations::content::Content;
namespace el = foundations::element;

struct OpElem {
    Content text = Content::empty();
    // Three states: unset, set to false and set to true. Unset is not the same as false, since
    // only an unset field leaves room for a style's value or the default in `kFields`.
    std::optional<bool> limits;

    static constexpr el::ElementInfo kInfo{
        .name = "op",
        .title = "Text Operator",
        .docs =
            "A text operator in an equation.\n\n```example\n$ tan x = (sin x)/(cos x) $\n"
            "$ op(\"custom\",\n     limits: #true)_(n->oo) n $\n```\n\n# Predefined Operators\n"
            "Morla predefines the operators `arccos`, `arcsin`, `arctan`, `arg`, `cos`, `cosh`, `cot`, "
            "`coth`, `csc`, `csch`, `ctg`, `deg`, `det`, `dim`, `exp`, `gcd`, `lcm`, `hom`, `id`, `im`, "
            "`inf`, `ker`, `lg`, `lim`, `liminf`, `limsup`, `ln`, `log`, `max`, `min`, `mod`, `Pr`, `sec`, "
            "`sech`, `sin`, `sinc`, `sinh`, `sup`, `tan`, `tanh`, `tg` and `tr`.",
        .source_path = "math/op",
        .type_name = "OpElem"};
    // The member pointers here need `text` and `limits` declared above, because a static member's
    // initializer sees only the part of the class already read.
    static constexpr auto kFields = std::tuple{
        el::Required<&OpElem::text, foundations::args::ContentCast>{"text", "The operator's text."},
        el::Settable<&OpElem::limits, foundations::args::BoolCast, [] { return false; }>{
            "limits", "Whether the operator should show attachments as limits in display mode."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// Binds the 42 predefined operators, then `dif` and `Dif`, in their order.
void define_operators(foundations::scope::Scope& scope);

}  // namespace morla_library::math::op

MORLA_DECLARE_ELEMENT(morla_library::math::op::OpElem)
