#pragma once
// Colours, gradient stops, paints and strokes as the writer takes them.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "context.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_library/visualize/shape.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "platform_pdf/document.hpp"

namespace morla_pdf {

namespace vz = morla_library::visualize;

// Multiplies by 255, rounds half away from zero, clamps.
std::uint8_t color_byte(double fraction);

std::pair<platform_pdf::DeviceColor, std::uint8_t> process_color_to_writer(const vz::Color& color);
std::pair<platform_pdf::Color, std::uint8_t> solid_to_writer(const vz::Color& color);
// The mix of two weighted colours in `space`.
morla_library::diag::HintedResult<vz::Color> pdf_paint_color_convert(const vz::Color& c0, double w0,
                                                                     const vz::Color& c1, double w1,
                                                                     const vz::SpotOrProcessSpace& space);

void push_stop(std::vector<platform_pdf::Stop>& stops, const vz::Color& color, double offset);
// Linear and radial gradients refined by halving where the viewer's linear
// interpolation would differ; conic gradients at a fixed angular step.
std::vector<platform_pdf::Stop> gradient_stops_to_writer(const vz::Gradient& gradient);

// The paint placed for the writer, and its opacity byte.
SourceResult<std::pair<platform_pdf::Paint, std::uint8_t>> paint_to_writer(
    ExportContext& ctx, const vz::Paint& paint, bool on_text, platform_pdf::Surface& surface,
    const GraphicsState& state, const vz::Shape* shape, bool include_stroke);
SourceResult<platform_pdf::Stroke> stroke_to_writer(ExportContext& ctx, const vz::FixedStroke& stroke,
                                                    bool on_text, platform_pdf::Surface& surface,
                                                    const GraphicsState& state, const vz::Shape* shape);

// The box of a shape's outline, widened by its stroke when asked; raw units.
struct ShapeBox {
    morla_library::layout::Point min, max;
};
ShapeBox shape_bounding_box(const vz::Shape& shape, bool with_stroke);

}  // namespace morla_pdf
