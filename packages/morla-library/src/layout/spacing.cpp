// Spacing values and the spacing elements.
#include "morla_library/layout/spacing.hpp"

#include <cmath>

#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/layout/transform.hpp"

namespace morla_library::layout {

using foundations::Value;
using foundations::ValueKind;
using morla_utils::err;
namespace cast = foundations::cast;
namespace ty = foundations::ty;

// Reads spacing amounts from values and writes them back in their simplest form, then supports the
// elements that carry them. AmountCast builds on spacing_from_value and adds a size limit, while
// v_attach settles a flag from the element or its styles. The hash writes the kind before the
// matching payload, so a relative amount and a fraction feed it different data.
void Spacing::hash(morla_utils::Hasher& h) const {
    h.write_variant(static_cast<std::uint64_t>(kind_));
    if (kind_ == Kind::Rel) rel_.hash_into(h);
    if (kind_ == Kind::Fr) fr_.hash_into(h);
}

diag::HintedResult<Spacing> spacing_from_value(Value v) {
    switch (v.kind()) {
        case ValueKind::Fraction:
            return Spacing::fr(v.as_fraction());
        case ValueKind::Length:
        case ValueKind::Ratio:
        case ValueKind::Relative: {
            MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(v)));
            return Spacing::rel(r);
        }
        default:
            return err(cast::expected_found_error(
                cast::accepted_types_of({&ty::kRelativeType, &ty::kFractionType}), v));
    }
}

// Picks the narrowest kind that loses nothing: 2pt + 0% becomes a length, 0pt + 50% a ratio, and
// 2pt + 50% stays relative. The ratio is tested first, so an amount that is zero in both parts
// becomes a zero length.
Value rel_to_simplest_value(const Rel& r) {
    if (r.rel.is_zero()) return Value::from_length(r.abs);
    if (r.abs.is_zero()) return Value::from_ratio(r.rel);
    return Value::from_rel(r);
}

Value spacing_to_value(const Spacing& s) {
    if (s.is_fr()) return Value::from_fraction(s.fr_value());
    return rel_to_simplest_value(s.rel_value());
}

}  // namespace morla_library::layout

namespace morla_library::layout::spacing {

diag::HintedResult<Spacing> AmountCast::cast(Value&& v) {
    MORLA_TRY_ASSIGN(Spacing s, spacing_from_value(std::move(v)));
    // Fractions leave before the limit, which applies to relative amounts only.
    if (s.is_fr()) return s;
    const Rel& r = s.rel_value();
    const double limit = transform::kMaxExtentPt;
    const auto within = [&](double x) { return std::isfinite(x) && std::abs(x) <= limit; };
    // The absolute, em and ratio parts are each held to the same number on their own; they are not
    // resolved or added up first. NaN and infinities fail as well.
    if (!within(r.abs.abs.to_pt()) || !within(r.abs.em.get()) || !within(r.rel.get()))
        return err(
            diag::HintedString("spacing is larger than any page",
                               {"spacing must stay within 1080000000pt, the side of the largest page"}));
    return s;
}

// Compares attach as stored, so an unset flag differs from an explicit false even where v_attach
// resolves both to false.
bool VElem::equals(const foundations::content::Content& a, const foundations::content::Content& b) {
    const VElem& x = a.as<VElem>();
    const VElem& y = b.as<VElem>();
    return x.amount == y.amount && x.weak == y.weak && x.attach == y.attach;
}

// The element's own flag wins, then the value from the style chain, then false. A null pointer
// from the chain means that no style sets it.
bool v_attach(const VElem& v, const foundations::styles::StyleChain& chain) {
    if (v.attach) return *v.attach;
    const bool* styled = foundations::styles::style_chain_get<bool>(
        chain, foundations::content::element_of<VElem>(), kVAttachIndex);
    return styled ? *styled : false;
}

}  // namespace morla_library::layout::spacing

MORLA_DEFINE_ELEMENT(morla_library::layout::spacing::HElem)
MORLA_DEFINE_ELEMENT(morla_library::layout::spacing::VElem)
