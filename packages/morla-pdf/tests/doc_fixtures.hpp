/*
 * Builds laid-out pages by hand and runs them through the PDF export. Text, shape and tag items
 * are pushed into a frame, page_of wraps that frame in a page, and export_ok turns the finished
 * document into PDF bytes. Text is shaped apart from the engine font, so both have to be made from
 * the same font file and variations. Elements take a second route: place puts their tags into the
 * frame and the elements themselves into a TestIntrospector, and the two meet again through the
 * location.
 */
#pragma once
// Hand-built laid-out documents for the export's tests: fonts of the
// machine as engine fonts, shaped text items, shapes, gradients, tilings,
// and an introspector that knows the elements the test places.
#include <unordered_map>

#include "fixtures.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/shape.hpp"
#include "morla_library/visualize/tiling.hpp"
#include "morla_pdf/export.hpp"

namespace doc_test {

namespace lf = morla_library::layout::frame;
namespace vz = morla_library::visualize;
namespace tf = morla_library::text::font;
using morla_layout::pages::Page;
using morla_layout::pages::PagedDocument;
using morla_library::foundations::content::Content;
using morla_library::introspection::location::Location;
using morla_library::layout::Abs;
using morla_library::layout::Point;
using morla_library::layout::Ratio;
using morla_library::layout::Size;

inline Abs pt(double v) { return Abs::pt(v); }
inline Point at(double x, double y) { return {pt(x), pt(y)}; }
inline Size sz(double w, double h) { return {pt(w), pt(h)}; }

inline vz::Color rgb(float r, float g, float b, float a = 1) {
    return vz::Color::in_space(vz::ColorSpace::Srgb, {r, g, b, a});
}

// Data that the engine does not accept as a font ends the whole test program, as there is no font
// to return.
inline tf::Font engine_font(const char* path, std::vector<tf::VariationCoord> coords = {}) {
    std::string bytes = pdf_test::read_file(path);
    auto data = tf::FontData::make(
        morla_library::foundations::bytes::Bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), 0);
    if (!data) std::abort();
    tf::VariationCoords vc;
    for (auto c : coords) vc.push_back(c);
    return tf::font_instance(*data, vc);
}

// `path` and `coords` must describe the same face and instance as `font`: the glyph ids and
// advances come from shaping the file at `path`, but are stored beside `font`.
inline lf::TextItem text_item(const tf::Font& font, const char* path, double size, std::string_view text,
                              vz::Paint fill = vz::Color(),
                              std::vector<platform_pdf::Variation> coords = {}) {
    lf::TextItem t{font,
                   pt(size),
                   std::move(fill),
                   std::nullopt,
                   morla_library::text::lang::Lang::from_code("en"),
                   std::nullopt,
                   morla_utils::CompactStr(text),
                   {}};
    for (const auto& g : pdf_test::shape(path, text, coords)) {
        lf::Glyph out;
        out.id = g.id;
        // Advances and offsets are taken as ems, so `size` plays no part in shaping: an advance of
        // 0.5 at size 12 comes to 6 points.
        out.x_advance = morla_library::layout::Em(g.x_advance);
        out.x_offset = morla_library::layout::Em(g.x_offset);
        out.y_advance = morla_library::layout::Em(g.y_advance);
        out.y_offset = morla_library::layout::Em(g.y_offset);
        // The offsets are narrowed to 16 bits, so they hold only up to 65535.
        out.range = {static_cast<std::uint16_t>(g.text_start), static_cast<std::uint16_t>(g.text_end)};
        t.glyphs.push_back(out);
    }
    return t;
}

// An empty `fill` leaves the rectangle unfilled. The item carries no position; that is given when
// it is pushed into a frame.
inline lf::ShapeItem rect_item(Size size, std::optional<vz::Paint> fill,
                               std::optional<vz::FixedStroke> stroke = std::nullopt) {
    vz::Shape s;
    s.geometry = vz::Curve::rect(size);
    s.fill = std::move(fill);
    s.stroke = std::move(stroke);
    return lf::ShapeItem{std::move(s), {}};
}

inline vz::Gradient linear(std::vector<vz::GradientStop> stops, vz::SpotOrProcessSpace space,
                           double deg = 0) {
    auto g = morla_utils::make_arc<vz::LinearGradient>();
    g->stops = std::move(stops);
    g->space = std::move(space);
    g->angle = morla_library::layout::Angle::deg(deg);
    return vz::Gradient(vz::GradientKind::Linear, std::move(g));
}

inline vz::Gradient radial(std::vector<vz::GradientStop> stops, vz::SpotOrProcessSpace space) {
    auto g = morla_utils::make_arc<vz::RadialGradient>();
    g->stops = std::move(stops);
    g->space = std::move(space);
    g->center = {Ratio(0.5), Ratio(0.5)};
    g->radius = Ratio(0.5);
    // The focal point lies on the centre, which keeps the rings of colour concentric.
    g->focal_center = {Ratio(0.5), Ratio(0.5)};
    return vz::Gradient(vz::GradientKind::Radial, std::move(g));
}

inline vz::Gradient conic(std::vector<vz::GradientStop> stops, vz::SpotOrProcessSpace space) {
    auto g = morla_utils::make_arc<vz::ConicGradient>();
    g->stops = std::move(stops);
    g->space = std::move(space);
    g->center = {Ratio(0.5), Ratio(0.5)};
    return vz::Gradient(vz::GradientKind::Conic, std::move(g));
}

// The automatic fill is not the same as an empty paint, which would be an explicit choice of no
// fill. The trailing 1 is the same for every page made here, whatever its place in the document.
inline Page page_of(lf::Frame frame) {
    return Page{std::move(frame),
                morla_library::foundations::smart::Smart<std::optional<vz::Paint>>::auto_(),
                std::nullopt,
                Content::empty(),
                {},
                1};
}

// Knows the elements a test places by their locations.
class TestIntrospector final : public morla_library::introspection::introspector::EmptyIntrospector {
public:
    // Answers location selectors only; any other kind gets the same empty result as an unknown
    // location.
    std::optional<Content> query_first(
        const morla_library::foundations::selector::Selector& selector) const override {
        const auto* at = selector.get_if<morla_library::foundations::selector::LocationSelector>();
        if (!at) return std::nullopt;
        auto it = elements.find(at->location.hash().lo);
        if (it == elements.end()) return std::nullopt;
        return it->second;
    }
    std::unordered_map<std::uint64_t, Content> elements;
};

inline Location location_of(std::uint64_t n) { return Location(morla_utils::Hash128{n, 0x9e37}); }

// Places the element at `pos` of `frame` through a start and an end tag.
inline void place(lf::Frame& frame, TestIntrospector& in, Point pos, Content elem, std::uint64_t n) {
    Location loc = location_of(n);
    // Set before the element is stored, so that the copy a query returns carries its location too.
    elem.set_location(loc);
    // With an `n` already in use, emplace keeps the earlier element, though the tags are still
    // pushed.
    in.elements.emplace(loc.hash().lo, elem);
    frame.push_item(pos, lf::FrameItem(morla_library::introspection::tag::Tag::start(loc)));
    frame.push_item(pos, lf::FrameItem(morla_library::introspection::tag::Tag::end(loc)));
}

// Uncompressed output, one entry a line, for looking into the file.
inline morla_pdf::PdfOptions readable() {
    morla_pdf::PdfOptions o;
    o.readable = true;
    return o;
}

// Errors are recorded as non-fatal failures, one for each diagnostic, and the test runs on with an
// empty string.
inline std::string export_ok(const PagedDocument& doc, const morla_pdf::PdfOptions& options = {}) {
    auto r = morla_pdf::export_document(doc, options);
    if (r.is_err()) {
        for (const auto& d : r.error()) ADD_FAILURE() << "export error: " << d.message.view();
        return {};
    }
    return std::move(r).value();
}

// A success yields a fixed text, so a comparison with an expected message fails readably instead
// of reading an error that is not there.
inline std::string first_error(const morla_library::diag::SourceResult<std::string>& r) {
    if (r.is_ok()) return "(no error)";
    return std::string(r.error()[0].message.view());
}

}  // namespace doc_test
