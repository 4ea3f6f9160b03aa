// The left/right element.
#include "morla_library/math/lr.hpp"

#include "morla_library/foundations/symbol_elem.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::lr::LrElem)

namespace morla_library::math::lr {

namespace fnd = foundations;

diag::SourceResult<Content> LrElem::construct(engine::Engine&, fnd::args::Args& args) {
    LrElem e;
    MORLA_TRY_ASSIGN(e.size, fnd::args::take_named<RelCast>(args, "size"));
    MORLA_TRY_ASSIGN(std::vector<Content> parts,
                     fnd::args::take_all_positional<fnd::args::ContentCast>(args));
    if (!parts.empty()) {
        Content body = std::move(parts[0]);
        for (std::size_t i = 1; i < parts.size(); ++i) {
            body = fnd::content::content_concat(std::move(body), fnd::symbol::symbol_elem_from_char(U','));
            body = fnd::content::content_concat(std::move(body), std::move(parts[i]));
        }
        e.body = std::move(body);
    }
    return fnd::content::content_new(std::move(e));
}

}  // namespace morla_library::math::lr
