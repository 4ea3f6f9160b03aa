// Font metrics of an instance: the OS/2, hhea and post values read with our
// own readers, each moved by the font's metric variations.
#include <cmath>

#include <hb-ot.h>
#include <hb.h>

#include "morla_library/text/font/font.hpp"
#include "sfnt.hpp"

namespace morla_library::text::font {

namespace {

using layout::Em;

// Gathers a face's line, script and decoration metrics in em. Reader turns a font-unit number into
// em after adding the delta that HarfBuzz gives for the font's current variation settings, so the
// hb_font_t must already carry the instance's coordinates. font_metrics_compute takes its values
// from OS/2 when that table is long enough and from hhea otherwise, with post supplying the
// underline in both cases and fixed values filling the gaps.
struct Reader {
    hb_font_t* font;
    double upem;

    // A font-unit value plus its variation under `tag`, in em (NaN as 0).
    Em em(double units, const char (&tag)[5]) const {
        const float delta = hb_ot_metrics_get_variation(
            font, static_cast<hb_ot_metrics_tag_t>(HB_TAG(tag[0], tag[1], tag[2], tag[3])));
        const double v = (units + delta) / upem;
        return Em(std::isnan(v) ? 0.0 : v);
    }
};

}  // namespace

FontMetrics font_metrics_compute(const FontFace& face, hb_font_t* shaping_face) {
    FontMetrics m;
    m.units_per_em = face.units_per_em();
    const Reader r{shaping_face, m.units_per_em};

    const sfnt::Bytes os2 = face.table(font_tag("OS/2"));
    const sfnt::Bytes post = face.table(font_tag("post"));
    // The size test is what allows the unchecked dereferences at offsets 8 and 10.
    const bool has_post = post.size() >= 32;
    const std::optional<LineMetrics> post_underline =
        has_post ? std::optional<LineMetrics>(
                       LineMetrics{r.em(*sfnt::i16(post, 8), "undo"), r.em(*sfnt::i16(post, 10), "unds")})
                 : std::nullopt;

    // All unconditional reads in this branch end by byte 72, so 78 bytes keep every dereference
    // valid.
    if (os2.size() >= 78) {
        const std::uint16_t version = *sfnt::u16(os2, 0);
        m.ascender = r.em(*sfnt::i16(os2, 68), "hasc");
        m.descender = r.em(*sfnt::i16(os2, 70), "hdsc");
        // The cap height and x-height fields exist from version 2 on, so both the version and the
        // length must agree.
        const bool v2 = version >= 2 && os2.size() >= 96;
        const Em cap = v2 ? r.em(*sfnt::i16(os2, 88), "cpht") : Em();
        const Em x = v2 ? r.em(*sfnt::i16(os2, 86), "xhgt") : Em();
        // The test runs after variation, so a height that is zero or negative in this instance
        // also falls back to the ascender.
        m.cap_height = cap.get() > 0 ? cap : m.ascender;
        m.x_height = x.get() > 0 ? x : m.ascender;
        m.strikethrough = {r.em(*sfnt::i16(os2, 28), "stro"), r.em(*sfnt::i16(os2, 26), "strs")};
        m.underline = post_underline.value_or(LineMetrics{Em(-0.2), m.strikethrough.thickness});
        // Only the last offset is negated: a stored 75 at 1000 units per em becomes -0.075 before
        // any delta, a shift downwards.
        m.subscript = ScriptMetrics{r.em(*sfnt::i16(os2, 10), "sbxs"), r.em(*sfnt::i16(os2, 12), "sbys"),
                                    r.em(*sfnt::i16(os2, 14), "sbxo"), -r.em(*sfnt::i16(os2, 16), "sbyo")};
        m.superscript = ScriptMetrics{r.em(*sfnt::i16(os2, 18), "spxs"), r.em(*sfnt::i16(os2, 20), "spys"),
                                      r.em(*sfnt::i16(os2, 22), "spxo"), r.em(*sfnt::i16(os2, 24), "spyo")};
    } else {
        const sfnt::Bytes hhea = face.table(font_tag("hhea"));
        m.ascender = r.em(sfnt::i16(hhea, 4).value_or(0), "hasc");
        m.descender = r.em(sfnt::i16(hhea, 6).value_or(0), "hdsc");
        m.cap_height = m.ascender;
        m.x_height = m.ascender;
        if (post_underline) {
            m.underline = *post_underline;
            m.strikethrough = {Em(0.25), post_underline->thickness};
        } else {
            m.strikethrough = {Em(0.25), Em(0.06)};
            m.underline = {Em(-0.2), Em(0.06)};
        }
    }
    // Must come last, since both branches set the cap height and underline it uses. A cap height
    // of 0.7 puts the line at 0.8.
    m.overline = {m.cap_height + Em(0.1), m.underline.thickness};
    return m;
}

}  // namespace morla_library::text::font
