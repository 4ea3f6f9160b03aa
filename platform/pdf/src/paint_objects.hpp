#pragma once
// The shared objects behind paints: colour spaces, graphics states for
// opacity and soft masks, shadings with their functions, and patterns.
// Each is written once per document and found again by what it says.
#include <optional>

#include "doc_impl.hpp"

namespace platform_pdf::detail {

Ref separation_space(DocumentImpl& doc, const Separation& sep);
Ref alpha_state(DocumentImpl& doc, float fill_alpha, float stroke_alpha);
// The pattern that paints a gradient or a tiling under the current
// transformation `ctm`; none for a tiling that paints nothing.
std::optional<Ref> paint_pattern(DocumentImpl& doc, const Paint& paint, const Transform& ctm);
// For a gradient with stops that are not all opaque: a graphics state whose
// soft mask holds the stops' opacities over `bounds` (user space).
std::optional<Ref> paint_soft_mask(DocumentImpl& doc, const Paint& paint, const Rect& bounds);
// The operand of a colour component byte (`v / 255`).
const std::string& unit_byte(uint8_t v);

}  // namespace platform_pdf::detail
