// Casts of parameters restricted to part of the alignments.
#include "morla_library/visualize/alignment_casts.hpp"

#include <string>

#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::layout {

namespace {

using diag::HintedResult;
using morla_utils::err;

// The alignment in a value, or the cast error naming alignment.
HintedResult<Alignment> alignment_in(const foundations::Value& v) {
    if (const Alignment* a = alignment_of_value(v)) return *a;
    return err(foundations::cast::expected_found_type(foundations::ty::kAlignmentType, v));
}

// Joins the expectation and the repr of the refused alignment, so the message shows both what was
// wanted and what was given.
diag::HintedString refused(std::string_view expectation, const Alignment& a) {
    return diag::HintedString(std::string(expectation) + ", found " +
                              foundations::dynamic::DynamicTraits<Alignment>::repr(a).to_string());
}

}  // namespace

// The shape is tested before y is read, because only the V shape is taken to have a vertical part
// and nothing else. `horizon` has that shape too and needs its own test.
HintedResult<VAlignment> outer_vertical_alignment_from_value(foundations::Value v) {
    MORLA_TRY_ASSIGN(Alignment a, alignment_in(v));
    if (a.shape() == Alignment::Shape::V && a.y() != VAlignment::Horizon) return *a.y();
    return err(refused("expected `top` or `bottom`", a));
}

// Differs from the outer variant in letting `horizon` through; the shape test alone decides.
HintedResult<VAlignment> vertical_alignment_from_value(foundations::Value v) {
    MORLA_TRY_ASSIGN(Alignment a, alignment_in(v));
    if (a.shape() == Alignment::Shape::V) return *a.y();
    return err(refused("expected `top`, `horizon`, or `bottom`", a));
}

// The horizontal counterpart: `center` has the right shape but names no side, so it is refused
// together with vertical and combined alignments.
HintedResult<HAlignment> outer_horizontal_alignment_from_value(foundations::Value v) {
    MORLA_TRY_ASSIGN(Alignment a, alignment_in(v));
    if (a.shape() == Alignment::Shape::H && a.x() != HAlignment::Center) return *a.x();
    return err(refused("expected `start`, `left`, `right`, or `end`", a));
}

// The alignment is wrapped as a dynamic value, not stored under a value kind of its own.
foundations::Value alignment_into_value(const Alignment& a) {
    return foundations::Value::from_dynamic(foundations::dynamic::Dynamic::make(a));
}

}  // namespace morla_library::layout
