// The equation rule: the equation's math items as one MathML root.
#include "morla_library/math/equation.hpp"

#include "common.hpp"
#include "mathml/mathml.hpp"
#include "morla_library/math/ir/resolve.hpp"

namespace morla_html::rules {

namespace lib = morla_library;

// Works in two stages: the equation becomes a tree of math items, and convert_items then turns
// that tree into MathML nodes for the root element.
SourceResult<Content> equation_rule(const Content& elem, engine::Engine& engine, const StyleChain& styles) {
    using lib::math::equation::EquationElem;
    const auto location = elem.location();
    // The locator is seeded with the equation's location. An equation without one is still
    // rendered, with a default locator, and does not panic.
    const lib::introspection::locator::Locator locator =
        location ? lib::introspection::locator::Locator(location->hash(), nullptr)
                 : lib::introspection::locator::Locator();
    // Declared before root and therefore destroyed after it, so anything the items borrow from the
    // arenas lives through the conversion.
    lib::realize::RealizeArenas arenas;
    MORLA_TRY_ASSIGN(lib::math::ir::MathItem root,
                     lib::math::create_math_ir(elem, engine, locator, arenas, styles));
    const bool block = fnd::element::get_resolved<&EquationElem::block>(elem.as<EquationElem>(), styles);

    mathml::MathmlContext ctx{.engine = engine};
    ctx.inline_ = !block;
    ctx.depth = styles.depth();
    MORLA_TRY_ASSIGN(std::vector<Content> nodes, mathml::convert_items(ctx, root));

    HtmlElem math = elem_with_tag(tag::math);
    // A single node becomes the body directly, without a sequence around it. Several nodes, or
    // none, go through a sequence; the nodes are moved out and must not be read afterwards.
    math.body =
        HtmlBody(nodes.size() == 1
                     ? std::move(nodes.front())
                     : fnd::content::content_sequence(morla_utils::CowVec<Content>(
                           std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()))));
    if (block) with_attr(math, attr::display, CompactStr("block"));
    Content out = finish_element(std::move(math), elem.span());
    // Wrapping an inline equation in a block would break it out of its line of text.
    return block ? in_block(std::move(out)) : out;
}

}  // namespace morla_html::rules
