/*
 * Pairs a plain record of layout lengths with the function that fills it from a Font. Font::math
 * runs that function on the first request and keeps the result in the representation shared by the
 * Font's handles, so the reference it returns lasts only as long as that representation. The
 * lengths carry no text size; a caller scales them by the size in use.
 */
#pragma once
// The typographic constants of math layout for one Font, in em: from its
// MATH table, or derived from its metrics for a font without one.
#include <cstdint>

#include "morla_library/foundations/geometry/units.hpp"

namespace morla_library::text::font {

// A declaration is enough for a reference parameter. font.hpp likewise only declares
// MathConstants, so neither header includes the other, and code that reads a field of Font::math()
// needs this one.
class Font;

struct MathConstants {
    layout::Em space_width;
    // Whole percents, unlike the em lengths around them: 70 means a scale of 0.7, so divide by 100
    // before multiplying a size.
    std::int16_t script_percent_scale_down = 0;
    std::int16_t script_script_percent_scale_down = 0;
    // Design units over units per em: 1500 in a font of 1000 units per em is 1.5 em.
    layout::Em display_operator_min_height;
    layout::Em axis_height;
    layout::Em accent_base_height;
    layout::Em flattened_accent_base_height;
    layout::Em subscript_shift_down;
    layout::Em subscript_top_max;
    layout::Em subscript_baseline_drop_min;
    layout::Em superscript_shift_up;
    layout::Em superscript_shift_up_cramped;
    layout::Em superscript_bottom_min;
    layout::Em superscript_baseline_drop_max;
    layout::Em sub_superscript_gap_min;
    layout::Em superscript_bottom_max_with_subscript;
    layout::Em space_after_script;
    layout::Em upper_limit_gap_min;
    layout::Em upper_limit_baseline_rise_min;
    layout::Em lower_limit_gap_min;
    layout::Em lower_limit_baseline_drop_min;
    // The stack values apply to a fraction drawn without a rule; the fraction values below assume
    // one.
    layout::Em stack_top_shift_up;
    layout::Em stack_top_display_style_shift_up;
    layout::Em stack_bottom_shift_down;
    layout::Em stack_bottom_display_style_shift_down;
    layout::Em stack_gap_min;
    layout::Em stack_display_style_gap_min;
    layout::Em fraction_numerator_shift_up;
    layout::Em fraction_numerator_display_style_shift_up;
    layout::Em fraction_denominator_shift_down;
    layout::Em fraction_denominator_display_style_shift_down;
    layout::Em fraction_numerator_gap_min;
    layout::Em fraction_num_display_style_gap_min;
    layout::Em fraction_rule_thickness;
    layout::Em fraction_denominator_gap_min;
    layout::Em fraction_denom_display_style_gap_min;
    layout::Em skewed_fraction_horizontal_gap;
    layout::Em skewed_fraction_vertical_gap;
    layout::Em overbar_vertical_gap;
    layout::Em overbar_rule_thickness;
    layout::Em overbar_extra_ascender;
    layout::Em underbar_vertical_gap;
    layout::Em underbar_rule_thickness;
    layout::Em underbar_extra_ascender;
    layout::Em radical_vertical_gap;
    layout::Em radical_display_style_vertical_gap;
    layout::Em radical_rule_thickness;
    layout::Em radical_extra_ascender;
    layout::Em radical_kern_before_degree;
    // Often negative, drawing the radical sign back under the degree, so it must keep its sign.
    layout::Em radical_kern_after_degree;
    // Already divided by 100 despite the name: 60 percent is held as 0.6.
    double radical_degree_bottom_raise_percent = 0;  // a ratio
};

// Computes the constants of a font (Font::math caches them).
MathConstants math_constants_compute(const Font& font);

}  // namespace morla_library::text::font
