// The compile loop over realisation alone.
#include "morla/introspect_driver.hpp"

#include <memory>
#include <vector>

#include "morla/document.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/introspection/first_pass.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/model/document_info.hpp"
#include "morla_library/model/par.hpp"
#include "morla_realize/realize.hpp"

namespace morla {

namespace diag = morla_library::diag;
namespace engine = morla_library::engine;
namespace rz = morla_library::realize;
using morla_library::foundations::content::Content;

namespace {

// Realises the pieces' paragraph bodies in place of the paragraphs, so that
// what they hold is located and shown too.
diag::SourceResult<void> expand_paragraphs(engine::Engine& e, rz::RealizeArenas& arenas,
                                           std::vector<rz::StyledPiece>& pieces) {
    // Filled aside and moved in at the end, so an error part way leaves the caller's pieces as
    // they were.
    std::vector<rz::StyledPiece> out;
    out.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const rz::StyledPiece& p = pieces[i];
        const auto* par = p.content->to_packed<morla_library::model::par::ParElem>();
        if (!par) {
            out.push_back(p);
            continue;
        }
        // Each paragraph's own locator, from its place among the pieces.
        morla_utils::Hasher h;
        h.write_u64(p.content->span().raw());
        // The position sets apart paragraphs that share a span: at places 2 and 5 they get
        // different keys.
        h.write_u64(i);
        morla_library::introspection::locator::SiblingLocator locator{
            morla_library::introspection::locator::Locator(h.finish128(), nullptr)};
        const rz::StyleChain& chain = p.chain();
        MORLA_TRY_ASSIGN(
            std::vector<rz::StyledPiece> inner,
            e.routines_ref().realize(rz::RealizeMode::paragraph(), e, locator, arenas, par->body, chain));
        // The inner pieces take the paragraph's place, in order. They are not looked at again, so
        // a paragraph among them stays as it is.
        out.insert(out.end(), inner.begin(), inner.end());
    }
    pieces = std::move(out);
    return {};
}

}  // namespace

diag::SourceResult<std::string> introspect_document_debug(const morla_library::world::World& world,
                                                          const morla_syntax::Source& source,
                                                          diag::Sink& sink) {
    // The same table that run_compile_loop gives the engine, so the root and the paragraph bodies
    // are realised by the same routines.
    const engine::Routines& routines = system_routines();
    // Evaluated once, before the loop; the passes repeat only the realisation.
    MORLA_TRY_ASSIGN(const Content content, evaluate_document(world, source, sink));
    std::string shown;
    const LayoutStep step =
        [&](engine::Engine& e) -> diag::SourceResult<std::shared_ptr<const Introspector>> {
        // Fresh for each pass and gone when the step returns, so the debug text and the
        // introspector are both made from the pieces before that.
        rz::RealizeArenas arenas;
        morla_library::introspection::locator::SiblingLocator locator{
            morla_library::introspection::locator::Locator()};
        morla_library::model::DocumentInfo info;
        MORLA_TRY_ASSIGN(std::vector<rz::StyledPiece> pieces,
                         routines.realize(rz::RealizeMode::document_root(info), e, locator, arenas, content,
                                          rz::StyleChain()));
        // Must come before the two uses below, or what paragraphs hold would be missing from both
        // the text and the introspector.
        MORLA_TRY(expand_paragraphs(e, arenas, pieces));
        // Overwritten in each pass, so the text returned is that of the last one to get this far.
        shown = morla_realize::pieces_debug(pieces);
        return morla_library::introspection::first_pass::realised_introspector(pieces);
    };
    MORLA_TRY(run_compile_loop(world, sink, step));
    return shown;
}

}  // namespace morla
