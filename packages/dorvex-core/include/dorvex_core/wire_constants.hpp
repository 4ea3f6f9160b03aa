#pragma once
// The constants the front end receives with the type descriptions, from the
// core's rules: PAGE_SIZES, UNIT_SCALE, MARGIN_PRESETS, ENCODINGS,
// CONTACT_SHEETS, HF_TOKENS, EXTRAS_LIMITS, LRC_STANZA_GAPS, NB_OUTPUT_LINES,
// in that order. Each value is compact JSON; an object's keys are in
// ascending byte order ({"h":11.0,"size":"Letter","unit":"Inch","w":8.5}).
// PREVIEW_WIDTHS and MERGED_DOC are the engine's.
#include <vector>

#include "dorvex_core/describe.hpp"

namespace dorvex_core {

std::vector<describe::Constant> wire_constants();

}  // namespace dorvex_core
