#pragma once
// A Morla file into laid-out pages: the file is evaluated once, then laid
// out by the compile loop until the document converges.
#include "morla/compile.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_layout/pages/document_content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_syntax/source.hpp"

namespace morla_library::world {
class World;
}

namespace morla {

// The routines of the whole system: evaluation, realisation and layout.
// Built once, shared by every thread.
const morla_library::engine::Routines& system_routines() noexcept;

// The content of the source file, evaluated with the system's routines.
morla_library::diag::SourceResult<morla_library::foundations::content::Content> evaluate_document(
    const morla_library::world::World& world, const morla_syntax::Source& source,
    morla_library::diag::Sink& sink);

// The compile loop over the step, with the system's routines and the world
// (`replay` as `compile_loop` takes it).
morla_library::diag::SourceResult<std::size_t> run_compile_loop(const morla_library::world::World& world,
                                                                morla_library::diag::Sink& sink,
                                                                const LayoutStep& step,
                                                                const LayoutStep* replay = nullptr);

// The document of the source file. Warnings (and the errors of a failed
// compile) go into `sink` as well as into the result.
morla_library::diag::SourceResult<morla_layout::pages::PagedDocument> compile_document(
    const morla_library::world::World& world, const morla_syntax::Source& source,
    morla_library::diag::Sink& sink);

// The document of content already evaluated: the compile loop over its
// layout.
morla_library::diag::SourceResult<morla_layout::pages::PagedDocument> compile_content(
    const morla_library::world::World& world, const morla_library::foundations::content::Content& content,
    morla_library::diag::Sink& sink);
// The same, for content that a pass may let go once it needs it no more (in
// a process that compiles once).
morla_library::diag::SourceResult<morla_layout::pages::PagedDocument> compile_content(
    const morla_library::world::World& world, morla_layout::pages::DocumentContent& content,
    morla_library::diag::Sink& sink);

}  // namespace morla
