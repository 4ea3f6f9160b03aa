#pragma once
// The checks of a compiled document: a walk over every page's items (text
// runs, images, shapes, the characters no font could draw, the size of
// every run) and the notes the templates leave as metadata labelled
// <dvx-warning>, joined into the warnings the user hears about.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dorvex_core/warning.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content.hpp"

namespace dorvex_render::diagnose {

struct CheckLimits {
    double overflow_tolerance = 0.5;
    double min_text = 7.0;
    double min_math = 4.5;
};

// x, y, width, height in points, page coordinates, y downwards.
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct TextFinding {
    std::string font_family;
    std::string text;
    std::size_t glyph_count = 0;
    std::vector<char32_t> missing;
    std::uint64_t page = 0;
    Rect bounds;
    double origin_x = 0, origin_y = 0;
    double size = 0;
    bool in_artifact = false;
    bool in_heading = false;
    bool in_equation = false;
    bool has_color = false;
    std::uint32_t color = 0;  // 0xRRGGBBAA
};

struct BoxFinding {
    std::uint64_t page = 0;
    Rect bounds;
    bool in_artifact = false;
};

struct Margins {
    double top = 0, right = 0, bottom = 0, left = 0;
};

struct DocumentCheck {
    std::vector<std::pair<double, double>> page_sizes;
    std::vector<TextFinding> texts;
    std::vector<BoxFinding> boxes;
    std::vector<std::uint64_t> shape_counts;
    std::vector<Margins> margins;
    std::vector<dorvex_core::Warning> warnings;
};

struct ShrunkTableNote {
    double from = 0, to = 0;
    bool landscape = false;
};
struct TableOverflowNote {
    std::uint64_t page = 0;
    double x = 0, y = 0;
};
struct PageMarginsNote {
    std::uint64_t page = 0;
    Margins margins;
};
struct ImageScaledNote {
    std::string name;
};
struct ColumnGroupsNote {
    std::vector<std::pair<std::int64_t, std::int64_t>> groups;
    bool landscape = false;
};
struct UnrecognisedNote {
    std::string kind;
    std::string value;
};
using TemplateNote = std::variant<ShrunkTableNote, TableOverflowNote, PageMarginsNote, ImageScaledNote,
                                  ColumnGroupsNote, UnrecognisedNote>;

// An affine map in raw units: x' = sx·x + kx·y + tx, y' = ky·x + sy·y + ty.
struct Affine {
    double sx = 1, ky = 0, kx = 0, sy = 1, tx = 0, ty = 0;
};

// The check with its margins and warnings; each run is folded into the
// warnings as the walk meets it and `texts` stays empty: a document of
// millions of runs would hold a record of each.
DocumentCheck collect_template_warnings(const morla_layout::pages::PagedDocument& document,
                                        const CheckLimits& limits);
// The frame walk over all pages: the check without margins and warnings.
DocumentCheck walk_document(const morla_layout::pages::PagedDocument& document);
// The box around the transformed rectangle (raw units in, points out).
Rect transformed_bounds(const Affine& t, double x, double y, double w, double h);

std::vector<TemplateNote> query_template_notes(const morla_layout::pages::PagedDocument& document);
std::optional<TemplateNote> decode_template_note(const morla_library::foundations::content::Content& elem);
std::optional<std::string> dict_string(const morla_library::foundations::dict::Dict& dict,
                                       std::string_view key);
std::optional<double> dict_number_pt(const morla_library::foundations::dict::Dict& dict,
                                     std::string_view key);

// The warnings of a walked document and its notes, in their order: overflow
// (texts, then boxes), missing glyphs, tiny text, the notes', a large
// document. Fills `check.margins` from the notes first. The same warnings
// as collect_template_warnings, which keeps no runs.
void add_warnings(DocumentCheck& check, const std::vector<TemplateNote>& notes, const CheckLimits& limits);
std::vector<dorvex_core::Warning> overflow_warnings(const DocumentCheck& check, double tolerance);

}  // namespace dorvex_render::diagnose
