// Reading the math style state from a chain.
#include "morla_library/math/ir/style.hpp"

#include <cmath>

#include "morla_library/text/resolve.hpp"

namespace morla_library::math::equation {

namespace fnd = foundations;

namespace {

// Reads math size, cramping and the other math fields from a style chain, where the innermost
// entry wins and a missing entry falls back to a default. Single fields go through internal, while
// math_style_from_chain gathers two in one walk. The remaining functions build on the size: they
// scale lengths to it or give the property for the next smaller size.
template <class T>
const T* internal(const StyleChain& chain, EquationElem::Internal field) {
    return fnd::styles::style_chain_get<T>(chain, fnd::content::element_of<EquationElem>(), field);
}

// The entry must hold a property. A value of another type is reported through type_mismatch with
// the element and field.
template <class T>
const T* value_of(const fnd::styles::StyleEntry& e, const fnd::content::ElementRecord& eq) {
    const fnd::styles::Property* p = e.property();
    const T* v = p->value.get_if<T>();
    if (!v) fnd::styles::detail::type_mismatch(eq, e.key_field, p->value);
    return v;
}

double finite_or_zero(double v) noexcept { return std::isfinite(v) ? v : 0.0; }
double number_or_zero(double v) noexcept { return std::isnan(v) ? 0.0 : v; }

}  // namespace

MathSize math_size_of(const StyleChain& chain) noexcept {
    const MathSize* s = internal<MathSize>(chain, EquationElem::kMathSize);
    return s ? *s : MathSize::Text;
}

// Fields without an entry in the chain keep the initial values of MathStyleState.
MathStyleState math_style_state(const StyleChain& chain) {
    MathStyleState st;
    st.size = math_size_of(chain);
    if (const auto* a = internal<MathAlphabet>(chain, EquationElem::kMathAlphabet)) st.alphabet = *a;
    if (const bool* c = internal<bool>(chain, EquationElem::kCramped)) st.cramped = *c;
    if (const bool* b = internal<bool>(chain, EquationElem::kBold)) st.bold = *b;
    if (const bool* i = internal<bool>(chain, EquationElem::kItalic)) st.italic = *i;
    if (const auto* p = internal<ScriptPercents>(chain, EquationElem::kScriptPercents)) st.percents = *p;
    return st;
}

ir::MathItemProps math_style_from_chain(const StyleChain& chain, std::optional<ir::MathClass> class_,
                                        morla_syntax::Span span) {
    ir::MathItemProps p;
    p.span = span;
    p.class_ = class_;
    // One walk for both fields: this runs for nearly every item.
    const auto* eq = &fnd::content::element_of<EquationElem>();
    const std::uint64_t size_bit = fnd::styles::style_key_bit(eq, EquationElem::kMathSize);
    const std::uint64_t cramped_bit = fnd::styles::style_key_bit(eq, EquationElem::kCramped);
    const MathSize* size = nullptr;
    const bool* cramped = nullptr;
    std::uint64_t wanted = size_bit | cramped_bit;
    // Below a link whose union misses the wanted bits nothing can match;
    // the union only changes meaning when a field is found.
    const StyleChain* link = (chain.all_keys & wanted) ? &chain : nullptr;
    for (; link; link = link->parent) {
        // keys covers the link's own entries and all_keys also those of its ancestors, so a link
        // without a wanted key is stepped over unscanned.
        if (!(link->keys & wanted)) continue;
        // Runs from the last entry to the first, so a later push wins within a link. The null
        // checks keep outer links from replacing a value already found.
        for (std::size_t i = link->len; i-- > 0;) {
            const fnd::styles::StyleEntry& e = link->entries[i];
            if (e.key_elem != eq) continue;
            if (!size && e.key_field == EquationElem::kMathSize) {
                size = value_of<MathSize>(e, *eq);
            } else if (!cramped && e.key_field == EquationElem::kCramped) {
                cramped = value_of<bool>(e, *eq);
            }
        }
        // Found fields drop out: once the size is known, just the cramped bit remains, and the
        // walk stops as soon as no ancestor sets it.
        wanted = (size ? 0 : size_bit) | (cramped ? 0 : cramped_bit);
        if (!(link->all_keys & wanted)) break;
    }
    p.size = size ? *size : MathSize::Text;
    p.cramped = cramped && *cramped;
    return p;
}

// With 2 em at a font size of 11 and an absolute 3, the result is 25. A zero em part skips the
// font size lookup, and one that is not finite counts as 0.
double resolve_length_raw(double abs, double em, const StyleChain& chain) {
    const double em_part = em == 0.0 ? 0.0 : finite_or_zero(em * text::effective_font_size(chain).to_raw());
    return number_or_zero(abs + em_part);
}

// Script sizes scale the whole length, em part included: 10 at a script percentage of 70 gives 7.
double math_size_scale(double abs, double em, const StyleChain& chain) {
    double factor = 1.0;
    const MathSize size = math_size_of(chain);
    if (size == MathSize::Script || size == MathSize::ScriptScript) {
        const auto* p = internal<ScriptPercents>(chain, EquationElem::kScriptPercents);
        const ScriptPercents sp = p ? *p : ScriptPercents{};
        factor = static_cast<double>(size == MathSize::Script ? sp.script : sp.script_script) / 100.0;
    }
    return number_or_zero(factor * resolve_length_raw(abs, em, chain));
}

// Goes down one step at a time, from display to text to script, and stays at script-script.
fnd::styles::Property equation_style_props(const StyleChain& chain) {
    switch (math_size_of(chain)) {
        case MathSize::Display:
            return math_size_property(MathSize::Text);
        case MathSize::Text:
            return math_size_property(MathSize::Script);
        default:
            return math_size_property(MathSize::ScriptScript);
    }
}

// Unlike equation_style_props, display size goes straight to script here, without stopping at
// text.
fnd::styles::Property script_size_style(const StyleChain& chain) {
    const MathSize s = math_size_of(chain);
    return math_size_property(s == MathSize::Display || s == MathSize::Text ? MathSize::Script
                                                                            : MathSize::ScriptScript);
}

}  // namespace morla_library::math::equation
