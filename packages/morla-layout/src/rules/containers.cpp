// Layout containers: each becomes a block whose body is its layouter.
#include "rules/containers.hpp"

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/layout/layout_elem.hpp"
#include "morla_utils/panic.hpp"
#include "pad/pad.hpp"
#include "repeat/repeat.hpp"
#include "rules/blocks.hpp"
#include "stack/stack.hpp"

namespace morla_layout::rules {

namespace lib = morla_library;
using flow::SourceResult;

// Nothing is laid out at this point. The rule returns a block that holds the element and its
// layouter, and the layouter runs when that block is laid out. The four rules that follow work the
// same way.
SourceResult<Content> pad_rule(const Content& elem, flow::Engine&, const StyleChain&) {
    return layouter_block<&pad::layout_pad>(elem);
}

SourceResult<Content> columns_rule(const Content& elem, flow::Engine&, const StyleChain&) {
    return layouter_block<&flow::layout_columns>(elem);
}

SourceResult<Content> stack_rule(const Content& elem, flow::Engine&, const StyleChain&) {
    return layouter_block<&stack::layout_stack>(elem);
}

SourceResult<Content> repeat_rule(const Content& elem, flow::Engine&, const StyleChain&) {
    return layouter_block<&repeat::layout_repeat>(elem);
}

// The element's function cannot be called yet, because the size it receives is known only once
// there are regions.
SourceResult<Content> layout_rule(const Content& elem, flow::Engine&, const StyleChain&) {
    return layouter_block<&layout_layout>(elem);
}

SourceResult<flow::Fragment> layout_layout(const Content& elem, flow::Engine& engine, flow::Locator locator,
                                           StyleChain styles, flow::Regions regions) {
    // The location becomes part of the context that the function is called with.
    const auto location = elem.location();
    if (!location) morla_utils::panic("a laid-out `layout` element has no location");
    lib::foundations::dict::Dict size;
    size.insert(lib::foundations::Str("width"),
                lib::foundations::Value::from_length(lib::layout::Length::from_abs(regions.size.x)));
    // The height is the full one, not what is left. In a region of 800pt with 300pt still free,
    // the function reads 800pt.
    size.insert(lib::foundations::Str("height"),
                lib::foundations::Value::from_length(lib::layout::Length::from_abs(regions.full)));
    // The context holds a pointer to the styles, so the chain must outlive the call. It does,
    // being a parameter of this function.
    const lib::foundations::context::Context context(*location, &styles);
    MORLA_TRY_ASSIGN(lib::foundations::Value result,
                     lib::foundations::func::call_func_with_value(
                         elem.as<lib::layout::layout_elem::LayoutElem>().func, engine, context,
                         lib::foundations::Value::from_dict(std::move(size))));
    // The function may return a value of another type than content, so the result is first turned
    // into content that can be laid out.
    const Content shown = lib::foundations::value::value_display(std::move(result));
    // The result gets the same locator, styles and regions as the element itself, and can
    // therefore spread over several regions.
    return flow::layout_fragment(engine, shown, locator, styles, regions);
}

}  // namespace morla_layout::rules
