#pragma once
// The `layout` element: a function called, when the element is laid out,
// with the size of the container it lands in; `layout` of the layout group
// makes it.
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/func.hpp"

namespace morla_library::layout::layout_elem {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::content::Content;
using foundations::func::Func;

struct LayoutElem {
    Func func;

    static constexpr el::ElementInfo kInfo{
        .name = "layout",
        .title = "Layout",
        .docs = "Provides access to the current outer container's (or the page's) size.",
        .source_path = "layout/layout",
        .type_name = "LayoutElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&LayoutElem::func, args::FuncCast>{
            "func",
            "A function to call with the outer container's size, a dictionary of `width` and `height`."},
    };

    static diag::SourceResult<Content> construct(engine::Engine& engine, args::Args& a);
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Locatable>(id);
    }
};

}  // namespace morla_library::layout::layout_elem

MORLA_DECLARE_ELEMENT(morla_library::layout::layout_elem::LayoutElem)
