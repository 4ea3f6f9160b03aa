#pragma once
// A driver for tests and tools that runs the compile loop without layout:
// each pass realises the document (and the bodies of its paragraphs) and
// places every located element on page 1, so that counters, states and
// queries settle as they would in a one-page document.
#include <string>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_syntax/source.hpp"

namespace morla_library::world {
class World;
}

namespace morla {

// The realised pieces of the last pass, one line each; warnings and delayed
// errors go into the sink, errors are the result.
morla_library::diag::SourceResult<std::string> introspect_document_debug(
    const morla_library::world::World& world, const morla_syntax::Source& source,
    morla_library::diag::Sink& sink);

}  // namespace morla
