// Images and equations: their HTML forms (embedded data and MathML) are not
// written yet; each shows as its element with a warning, so that a document
// still converts.
#include "common.hpp"
#include "morla_library/visualize/image_elem.hpp"

namespace morla_html::rules {

namespace lib = morla_library;

SourceResult<Content> image_rule(const Content& elem, engine::Engine& engine, const StyleChain& styles) {
    using lib::visualize::image::ImageElem;
    HtmlElem img = elem_with_tag(tag::img);
    if (const auto alt = fnd::element::get_resolved<&ImageElem::alt>(elem.as<ImageElem>(), styles))
        with_attr(img, attr::alt, *alt);
    engine::engine_push_warning(
        engine,
        diag::Diagnostic::warning(elem.span(), CompactStr("images are not yet embedded in HTML export")));
    return finish_element(std::move(img));
}

}  // namespace morla_html::rules
