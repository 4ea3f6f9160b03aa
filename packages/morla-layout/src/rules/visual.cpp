// The paged show rules of transforms, shapes, images and dividers.
#include "rules/visual.hpp"

#include "image/image.hpp"
#include "morla_layout/flow/fragment.hpp"
#include "morla_layout/math/equation.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/divider.hpp"
#include "morla_library/visualize/image_elem.hpp"
#include "morla_library/visualize/line.hpp"
#include "morla_library/visualize/rect.hpp"
#include "rules/blocks.hpp"
#include "shapes/shapes.hpp"
#include "transform/transform.hpp"

namespace morla_layout::rules {

namespace lib = morla_library;
namespace el = lib::foundations::element;
namespace vis = lib::visualize;
using lib::layout::container::BlockElem;

namespace {

// The same, sized as the element asks to be (auto where it does not say).
template <class E, auto F>
Content sized_block(const Content& elem, const StyleChain& styles) {
    // The layouter is a template argument, so the block refers to a fixed function. Nothing is
    // laid out here: the element goes into the block and F runs once the block is laid out.
    Content block = layouter_block<F>(elem);
    auto& b = block.as_mut<BlockElem>();
    // Width and height are looked up on the element first and then in the styles. Putting them on
    // the block lets its sizing settle the region, so the layouter finds it already fitted.
    b.width = el::get_resolved<&E::width>(elem.as<E>(), styles);
    b.height = el::get_resolved<&E::height>(elem.as<E>(), styles);
    return block;
}

}  // namespace

// Transforms set no size on the block; theirs follows from the frame their layouter returns.
SourceResult<Content> move_rule(const Content& elem, Engine&, const StyleChain&) {
    return layouter_block<&transform::layout_move>(elem);
}
SourceResult<Content> scale_rule(const Content& elem, Engine&, const StyleChain&) {
    return layouter_block<&transform::layout_scale>(elem);
}
SourceResult<Content> rotate_rule(const Content& elem, Engine&, const StyleChain&) {
    return layouter_block<&transform::layout_rotate>(elem);
}
SourceResult<Content> skew_rule(const Content& elem, Engine&, const StyleChain&) {
    return layouter_block<&transform::layout_skew>(elem);
}

// Images take the sized path, so a width or height given on the element constrains the block
// before layout_image runs.
SourceResult<Content> image_rule(const Content& elem, Engine&, const StyleChain& styles) {
    return sized_block<vis::image::ImageElem, &image::layout_image>(elem, styles);
}
// A line goes without block sizes: layout_line works out its extent from start, end, length and
// angle.
SourceResult<Content> line_rule(const Content& elem, Engine&, const StyleChain&) {
    return layouter_block<&shapes::layout_line>(elem);
}
SourceResult<Content> rect_rule(const Content& elem, Engine&, const StyleChain& styles) {
    return sized_block<vis::shapes::RectElem, &shapes::layout_rect>(elem, styles);
}
// If just one of width and height is given, layout_square takes its side from the axis that the
// region fixes.
SourceResult<Content> square_rule(const Content& elem, Engine&, const StyleChain& styles) {
    return sized_block<vis::shapes::SquareElem, &shapes::layout_square>(elem, styles);
}
SourceResult<Content> ellipse_rule(const Content& elem, Engine&, const StyleChain& styles) {
    return sized_block<vis::shapes::EllipseElem, &shapes::layout_ellipse>(elem, styles);
}
SourceResult<Content> circle_rule(const Content& elem, Engine&, const StyleChain& styles) {
    return sized_block<vis::shapes::CircleElem, &shapes::layout_circle>(elem, styles);
}
// The size follows from the vertices, which layout_polygon resolves against the region, so no
// width or height is passed on. Curves work the same way with their components.
SourceResult<Content> polygon_rule(const Content& elem, Engine&, const StyleChain&) {
    return layouter_block<&shapes::layout_polygon>(elem);
}
SourceResult<Content> curve_rule(const Content& elem, Engine&, const StyleChain&) {
    return layouter_block<&shapes::layout_curve>(elem);
}

// A display equation is a block that may break where its layouter allows;
// an inline one an inline item.
SourceResult<Content> equation_rule(const Content& elem, Engine&, const StyleChain& styles) {
    using lib::math::equation::EquationElem;
    // The field is resolved through the styles, so a set rule can switch between the two forms
    // without the element saying so itself.
    if (el::get_resolved<&EquationElem::block>(elem.as<EquationElem>(), styles))
        return layouter_block<&math::layout_equation_block>(elem);
    // The inline form keeps the element and names its layouter, which runs when the surrounding
    // line is laid out.
    return lib::layout::container::inline_of(elem, lib::layout::layouter_of<&math::layout_equation_inline>());
}

// The new line takes over nothing but the divider's span, so errors from the line's layout point
// to the divider in the source.
SourceResult<Content> divider_rule(const Content& elem, Engine&, const StyleChain&) {
    return lib::foundations::content::content_new(vis::LineElem{}).spanned(elem.span());
}

}  // namespace morla_layout::rules
