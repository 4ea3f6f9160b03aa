#pragma once
// The drivers for tools and tests: a document realised with a fresh engine,
// locator and arenas, its pieces handed to a printer.
#include <functional>
#include <string>
#include <vector>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_realize/realize.hpp"

namespace morla_realize {

// The printer's text, or the realisation's errors. The engine has the
// routines given plus realisation.
morla_library::diag::SourceResult<std::string> debug_document_pieces(
    const morla_library::engine::Routines& routines, const morla_library::world::World& world,
    morla_library::diag::Sink& sink, const morla_library::foundations::content::Content& content,
    const std::function<morla_library::diag::SourceResult<std::string>(
        morla_library::engine::Engine&, const std::vector<StyledPiece>&)>& print);

}  // namespace morla_realize
