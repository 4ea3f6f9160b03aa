#pragma once
// The value casts of the font settings of text: style, weight, a family
// (with its coverage) and the coverage restriction itself.
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/text/font/model.hpp"

namespace morla_library::text::font {

// "normal", "italic" or "oblique", exactly.
diag::HintedResult<FontStyle> font_style_from_value(foundations::Value v);
// An integer (clamped to 100..900) or one of the nine weight names.
diag::HintedResult<FontWeight> font_weight_from_value(foundations::Value v);
// A string or symbol, or a dictionary with `name` and an optional `covers`.
diag::HintedResult<FontFamily> font_family_from_value(foundations::Value v);
// "latin-in-cjk", or a regex that matches one character at a time.
diag::HintedResult<Covers> covers_from_value(foundations::Value v);

// What each cast accepts, for its errors and the documentation.
foundations::cast::AcceptedTypes font_style_accepted();
foundations::cast::AcceptedTypes font_weight_accepted();
foundations::cast::AcceptedTypes font_family_accepted();
foundations::cast::AcceptedTypes covers_accepted();

// Whether a regex pattern is one character-sized node: a literal character,
// the dot, a Unicode or Perl class, or a bracketed class.
bool covers_pattern_is_single(std::string_view pattern);

}  // namespace morla_library::text::font
