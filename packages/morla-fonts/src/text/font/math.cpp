// Math constants: the design values of a font's MATH table (device
// corrections ignored, a truncated table read as far as it goes), or a full
// set derived from the metrics for a font without one.
#include "morla_library/text/font/math.hpp"

#include <cmath>

#include "morla_library/text/font/font.hpp"
#include "morla_library/text/font/info.hpp"
#include "sfnt.hpp"

namespace morla_library::text::font {

namespace {

using layout::Em;

// Turns NaN into zero, so that a 0 / 0 from a zero units-per-em does not spread into layout
// arithmetic.
Em finite(double v) { return Em(std::isnan(v) ? 0.0 : v); }

// The constants subtable, or empty when the table has none.
sfnt::Bytes constants_subtable(const FontFace& face) {
    // Offset 4 of the MATH header holds the 16-bit offset of the constants. An empty result here
    // makes math_constants_compute derive the values from the metrics.
    return sfnt::offset16(face.table(font_tag("MATH")), 4);
}

// Offsets count bytes from the start of the constants subtable, and a read past its end yields 0.
// Design units become ems on the way: 250 at 1000 units per em gives 0.25.
void from_table(MathConstants& c, const FontFace& face, sfnt::Bytes t, double upem) {
    auto value = [&](std::size_t off) { return finite(sfnt::i16(t, off).value_or(0) / upem); };
    auto record = [&](std::size_t off) { return value(off); };  // a value record: its design value first
    // The two script scales are whole percentages and are not divided by upem; from_metrics uses
    // the same form.
    c.script_percent_scale_down = sfnt::i16(t, 0).value_or(0);
    c.script_script_percent_scale_down = sfnt::i16(t, 2).value_or(0);
    const bool cambria = font_name_record(face, 6) == std::optional<std::string>("CambriaMath");
    // The height is normally read at offset 6, but a font whose PostScript name is exactly
    // "CambriaMath" is read at offset 4. The field is unsigned, so it bypasses the signed value
    // helper.
    c.display_operator_min_height = finite(sfnt::u16(t, cambria ? 4 : 6).value_or(0) / upem);
    // From here on entries are four-byte value records, a 16-bit value followed by a device
    // offset, which is why offsets advance by four. The record at 8 is skipped.
    c.axis_height = record(12);
    c.accent_base_height = record(16);
    c.flattened_accent_base_height = record(20);
    c.subscript_shift_down = record(24);
    c.subscript_top_max = record(28);
    c.subscript_baseline_drop_min = record(32);
    c.superscript_shift_up = record(36);
    c.superscript_shift_up_cramped = record(40);
    c.superscript_bottom_min = record(44);
    c.superscript_baseline_drop_max = record(48);
    c.sub_superscript_gap_min = record(52);
    c.superscript_bottom_max_with_subscript = record(56);
    c.space_after_script = record(60);
    c.upper_limit_gap_min = record(64);
    c.upper_limit_baseline_rise_min = record(68);
    c.lower_limit_gap_min = record(72);
    c.lower_limit_baseline_drop_min = record(76);
    c.stack_top_shift_up = record(80);
    c.stack_top_display_style_shift_up = record(84);
    c.stack_bottom_shift_down = record(88);
    c.stack_bottom_display_style_shift_down = record(92);
    c.stack_gap_min = record(96);
    c.stack_display_style_gap_min = record(100);
    // 104..119: the stretch-stack constants, not used.
    c.fraction_numerator_shift_up = record(120);
    c.fraction_numerator_display_style_shift_up = record(124);
    c.fraction_denominator_shift_down = record(128);
    c.fraction_denominator_display_style_shift_down = record(132);
    c.fraction_numerator_gap_min = record(136);
    c.fraction_num_display_style_gap_min = record(140);
    c.fraction_rule_thickness = record(144);
    c.fraction_denominator_gap_min = record(148);
    c.fraction_denom_display_style_gap_min = record(152);
    c.skewed_fraction_horizontal_gap = record(156);
    c.skewed_fraction_vertical_gap = record(160);
    c.overbar_vertical_gap = record(164);
    c.overbar_rule_thickness = record(168);
    c.overbar_extra_ascender = record(172);
    c.underbar_vertical_gap = record(176);
    c.underbar_rule_thickness = record(180);
    c.underbar_extra_ascender = record(184);
    c.radical_vertical_gap = record(188);
    c.radical_display_style_vertical_gap = record(192);
    c.radical_rule_thickness = record(196);
    c.radical_extra_ascender = record(200);
    c.radical_kern_before_degree = record(204);
    c.radical_kern_after_degree = record(208);
    // A plain percentage follows the last value record, at 208 + 4 = 212. It is stored as a
    // fraction, so 60 becomes 0.6, unlike the script scales above.
    c.radical_degree_bottom_raise_percent = sfnt::i16(t, 212).value_or(0) / 100.0;
}

// Fills the same fields as from_table, mostly as multiples of the underline thickness t and the
// x-height x. With t = 0.05 and x = 0.5, the axis sits at 0.25 em and the gap between sub- and
// superscript is 0.2 em.
void from_metrics(MathConstants& c, const FontMetrics& m) {
    const double t = m.underline.thickness.get();
    const double x = m.x_height.get();
    const Em zero;
    c.script_percent_scale_down = 70;
    c.script_script_percent_scale_down = 50;
    c.display_operator_min_height = zero;
    c.axis_height = finite(x / 2);
    c.accent_base_height = finite(x);
    c.flattened_accent_base_height = m.cap_height;
    // The shift counts downward: the font's own (downward) offset.
    c.subscript_shift_down = m.subscript ? -m.subscript->vertical_offset : Em(0.2);
    c.subscript_top_max = finite(0.8 * x);
    c.subscript_baseline_drop_min = zero;
    // Superscript offsets already count upward, so this one keeps its sign, whereas the subscript
    // offset is negated.
    c.superscript_shift_up = m.superscript ? m.superscript->vertical_offset : Em(0.5);
    c.superscript_shift_up_cramped = zero;
    c.superscript_bottom_min = finite(x / 4);
    c.superscript_baseline_drop_max = zero;
    c.sub_superscript_gap_min = finite(4 * t);
    c.superscript_bottom_max_with_subscript = finite(0.8 * x);
    c.space_after_script = Em(1.0 / 24.0);
    c.upper_limit_gap_min = zero;
    c.upper_limit_baseline_rise_min = zero;
    c.lower_limit_gap_min = zero;
    c.lower_limit_baseline_drop_min = zero;
    c.stack_top_shift_up = zero;
    c.stack_top_display_style_shift_up = zero;
    c.stack_bottom_shift_down = zero;
    c.stack_bottom_display_style_shift_down = zero;
    c.stack_gap_min = finite(3 * t);
    c.stack_display_style_gap_min = finite(7 * t);
    c.fraction_numerator_shift_up = zero;
    c.fraction_numerator_display_style_shift_up = zero;
    c.fraction_denominator_shift_down = zero;
    c.fraction_denominator_display_style_shift_down = zero;
    c.fraction_numerator_gap_min = finite(t);
    c.fraction_num_display_style_gap_min = finite(3 * t);
    c.fraction_rule_thickness = finite(t);
    c.fraction_denominator_gap_min = finite(t);
    c.fraction_denom_display_style_gap_min = finite(3 * t);
    c.skewed_fraction_horizontal_gap = zero;
    c.skewed_fraction_vertical_gap = Em(0.5);
    c.overbar_vertical_gap = finite(3 * t);
    c.overbar_rule_thickness = finite(t);
    c.overbar_extra_ascender = finite(t);
    c.underbar_vertical_gap = finite(3 * t);
    c.underbar_rule_thickness = finite(t);
    c.underbar_extra_ascender = finite(t);
    c.radical_vertical_gap = finite(1.25 * t);
    // Grows with the x-height as well as the rule: t = 0.05 and x = 0.5 give 0.175 em, against
    // 0.0625 em for the ordinary gap above.
    c.radical_display_style_vertical_gap = finite(x / 4 + t);
    c.radical_rule_thickness = finite(t);
    c.radical_extra_ascender = finite(t);
    c.radical_kern_before_degree = Em(5.0 / 18.0);
    // Negative, so what follows moves back under the degree; with the kern before it, the net
    // shift is -5/18 em.
    c.radical_kern_after_degree = Em(-10.0 / 18.0);
    c.radical_degree_bottom_raise_percent = 0.6;
}

}  // namespace

// Works out the space width first, since neither from_table nor from_metrics sets it, and then
// fills the other constants from exactly one of those two sources.
MathConstants math_constants_compute(const Font& font) {
    MathConstants c;
    const FontFace& face = font.data().face();
    const double upem = font.units_per_em();
    // Stays in force when the font has no space glyph or gives it a zero advance. Otherwise the
    // real advance replaces it, for example 250 / 1000 = 0.25 em.
    c.space_width = Em(5.0 / 18.0);
    if (const std::optional<std::uint16_t> space = font_glyph_index(face, 0x20)) {
        const double advance = font.glyph_advance(*space);
        if (advance != 0) c.space_width = finite(advance / upem);
    }
    const sfnt::Bytes table = constants_subtable(face);
    // The choice is all or nothing: fields missing from a truncated table become 0 and are not
    // filled in from the metrics.
    if (!table.empty()) {
        from_table(c, face, table, upem);
    } else {
        from_metrics(c, font.metrics());
    }
    return c;
}

}  // namespace morla_library::text::font
