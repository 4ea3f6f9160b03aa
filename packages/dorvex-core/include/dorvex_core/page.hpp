#pragma once
// Page geometry in PostScript points (72 per inch): the named sizes, custom
// sizes, orientation, margins, the units lengths are shown in and the list
// behind the page-size picker.
#include <array>
#include <cstdint>
#include <string_view>

#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_core::page {

// One millimetre in points: the double nearest 72 / 25.4. Millimetre sizes
// are multiplied by it (297 × this is 841.8897637795277; 297 × 72 / 25.4
// would round differently).
inline constexpr double MM_PT = 2.834645669291339;

struct PageSize {
    enum Kind : std::uint8_t { Letter, A4, Legal, A3, A5, Tabloid, Executive, B5, Custom };
    Kind kind = Letter;
    double w_pt = 0;  // Custom only
    double h_pt = 0;  // Custom only

    PageSize(Kind k = Letter) : kind(k) {}
    static PageSize custom(double w_pt, double h_pt) {
        PageSize s(Custom);
        s.w_pt = w_pt;
        s.h_pt = h_pt;
        return s;
    }
    // The same size; custom sizes by width and height.
    friend bool operator==(const PageSize& a, const PageSize& b) {
        return a.kind == b.kind && (a.kind != Custom || (a.w_pt == b.w_pt && a.h_pt == b.h_pt));
    }
};

struct Dimensions {
    double w;
    double h;
};

// The portrait width and height in points (a custom size's own values).
Dimensions dimensions(const PageSize& size);

enum class Orientation : std::uint8_t { Auto, Portrait, Landscape };

struct Sides {
    double top, right, bottom, left;
};

struct Margins {
    enum Kind : std::uint8_t { Narrow, Normal, Wide, Custom };
    Kind kind = Normal;
    Sides custom_sides{0, 0, 0, 0};  // Custom only

    Margins(Kind k = Normal) : kind(k) {}
    static Margins custom(double top, double right, double bottom, double left) {
        Margins m(Custom);
        m.custom_sides = {top, right, bottom, left};
        return m;
    }
    // The four sides in points, presets included.
    Sides sides() const;

    // The same preset, or both custom with all four sides equal as numbers
    // (a side that is not a number is never equal).
    friend bool operator==(const Margins& a, const Margins& b);
};

// The presets' width on every side, exported to the front end.
struct MarginPreset {
    Margins::Kind margins;
    double pt;
};
inline constexpr std::array<MarginPreset, 3> MARGIN_PRESETS{
    {{Margins::Narrow, 36}, {Margins::Normal, 72}, {Margins::Wide, 108}}};

enum class Unit : std::uint8_t { Inch, Mm };

// Points per unit (`UNIT_SCALE` of the front end).
constexpr double unit_scale(Unit u) { return u == Unit::Inch ? 72.0 : MM_PT; }

struct PageSizeChoice {
    PageSize::Kind size;
    double w;  // portrait, in `unit`
    double h;
    Unit unit;
};

// The picker list: the eight named sizes, US sizes in inches, ISO sizes in mm.
const std::array<PageSizeChoice, 8>& page_size_choices();

// The JSON forms: a preset's name, or {"Custom":{…}} with the lengths in points.
void write_json(json::Writer& w, const PageSize& size);
void write_json(json::Writer& w, const Margins& margins);
void read_json(const nlohmann::json& v, PageSize& out);
void read_json(const nlohmann::json& v, Margins& out);
DORVEX_DESCRIBED(PageSize)
DORVEX_DESCRIBED(Orientation)
DORVEX_DESCRIBED(Margins)
DORVEX_DESCRIBED(Unit)

}  // namespace dorvex_core::page

namespace dorvex_core {
DORVEX_VARIANT_NAMES(page::PageSize::Kind, "Letter", "A4", "Legal", "A3", "A5", "Tabloid", "Executive", "B5",
                     "Custom")
DORVEX_VARIANT_NAMES(page::Orientation, "Auto", "Portrait", "Landscape")
DORVEX_VARIANT_NAMES(page::Margins::Kind, "Narrow", "Normal", "Wide", "Custom")
DORVEX_VARIANT_NAMES(page::Unit, "Inch", "Mm")
}  // namespace dorvex_core
