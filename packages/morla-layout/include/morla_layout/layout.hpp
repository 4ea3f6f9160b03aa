#pragma once
// The layout engine's entries: a whole document into pages, and the
// routines the library reaches layout through.
#include <cstdint>

#include "morla_layout/pages/document.hpp"
#include "morla_layout/pages/document_content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"

namespace morla_layout {

// The content of a whole document, laid out into pages under the styles.
morla_library::diag::SourceResult<pages::PagedDocument> layout_document(
    morla_library::engine::Engine& engine, const morla_library::foundations::content::Content& content,
    morla_library::foundations::styles::StyleChain styles);
// The same, for content that a pass may let go (see `DocumentContent`).
morla_library::diag::SourceResult<pages::PagedDocument> layout_document(
    morla_library::engine::Engine& engine, pages::DocumentContent& content,
    morla_library::foundations::styles::StyleChain styles);

// Fills the layout entries of the routines record (`layout_frame`); the
// assembler of the system calls it once.
void install_layout_routines(morla_library::engine::Routines& routines);

// How often a page run was laid out rather than reused (for tests).
std::uint64_t page_run_body_runs() noexcept;

// Whether breakable blocks of lines reuse their layout in the full height
// (on by default; tests compare it with laying each out in its region).
void set_natural_blocks(bool on) noexcept;

// Whether a flow of one paragraph's one line (an outline entry's, a
// heading's) or of one unbreakable block (a fill's box) places it without
// distributing (on by default; tests compare it with distribution).
void set_lone_lines(bool on) noexcept;

}  // namespace morla_layout
