// Subscript and superscript.
#include "morla_library/text/shift.hpp"

#include <cmath>

#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"

// Shows subscripts and superscripts by putting their body under one shift property. The element's
// settings are resolved against the styles, and custom lengths are converted to em of the
// surrounding font size. Both elements share the same template and differ just in the kind they
// pass.
MORLA_DEFINE_ELEMENT(morla_library::text::SubElem)
MORLA_DEFINE_ELEMENT(morla_library::text::SuperElem)

namespace morla_library::text {

namespace {

namespace fc = foundations::content;
using foundations::styles::StyleChain;

// The absolute part in em of the size S (0 when that is not finite), plus
// the em part.
double in_em(const layout::Length& l, double s) noexcept {
    // A size of zero makes this quotient infinite or NaN, and the check below then drops it and
    // keeps the em part. As a normal case, 3pt + 0.1em at 12pt gives 0.25 + 0.1 = 0.35.
    double t = l.abs.to_raw() / s;
    if (!std::isfinite(t)) t = 0.0;
    return t + l.em.get();
}

template <class E>
diag::SourceResult<Content> show(const Content& elem, const StyleChain& styles, ShiftKind kind) {
    namespace el = foundations::element;
    const auto& e = elem.as<E>();
    const ShiftSettings s = shift_settings(el::get_resolved<&E::typographic>(e, styles),
                                           el::get_resolved<&E::baseline>(e, styles),
                                           el::get_resolved<&E::size>(e, styles), kind, styles);
    return foundations::styles::content_styled(e.body, text_shift_property(s));
}

}  // namespace

ShiftSettings shift_settings(bool typographic, const SmartLength& baseline, const SmartTextSize& size,
                             ShiftKind kind, const StyleChain& styles) {
    // Both lengths are measured against the size in effect around the element, so a custom script
    // size does not change what the baseline offset means.
    const double s = effective_font_size(styles).to_raw();
    ShiftSettings out;
    out.typographic = typographic;
    out.kind = kind;
    if (baseline.is_custom()) {
        // The sign flips between setting and property: a baseline of 0.2em becomes a shift of
        // -0.2. The em part can still be NaN, and such a result is replaced by negative zero, the
        // same value that a zero baseline gives.
        const double shift = -in_em(baseline.get(), s);
        out.shift = Smart<double>::custom(std::isnan(shift) ? -0.0 : shift);
    }
    if (size.is_custom()) {
        // The size keeps its sign, and NaN becomes zero. An automatic size skips this block and
        // leaves the field as ShiftSettings sets it up.
        const double em = in_em(size.get(), s);
        out.size = Smart<double>::custom(std::isnan(em) ? 0.0 : em);
    }
    return out;
}

const void* SubElem::capability(fc::CapabilityId id) { return fc::marker_capability<fc::Taggable>(id); }
const void* SuperElem::capability(fc::CapabilityId id) { return fc::marker_capability<fc::Taggable>(id); }

diag::SourceResult<Content> sub_show(const Content& elem, engine::Engine&, const StyleChain& styles) {
    return show<SubElem>(elem, styles, ShiftKind::Sub);
}
diag::SourceResult<Content> super_show(const Content& elem, engine::Engine&, const StyleChain& styles) {
    return show<SuperElem>(elem, styles, ShiftKind::Super);
}

}  // namespace morla_library::text
