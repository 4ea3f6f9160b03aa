#pragma once
// Realisation: one evaluated content tree and its style chain become the
// flat, ordered list of styled pieces that layout and the HTML encoder read.
// Layout reaches it only through the routines record's "realize" entry,
// which `install_realize` fills.
#include <span>
#include <string>
#include <vector>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/introspection/locator.hpp"

namespace morla_realize {

using morla_library::realize::RealizeArenas;
using morla_library::realize::RealizeMode;
using morla_library::realize::StyledPiece;

// Nested sequences and styled wrappers realised inside each other before
// "maximum realization depth exceeded".
inline constexpr std::size_t kMaxRealizeDepth = 1024;
// Elements one realisation visits. Content that shares its parts (a value
// doubled in a loop) is small to hold but unfolds exponentially here.
inline constexpr std::size_t kMaxRealizeElements = std::size_t{1} << 23;

// The pieces point into `content` and into `arenas`; both must outlive them.
morla_library::diag::SourceResult<std::vector<StyledPiece>> realize(
    RealizeMode mode, morla_library::engine::Engine& engine,
    morla_library::introspection::locator::SiblingLocator& locator, RealizeArenas& arenas,
    const morla_library::foundations::content::Content& content,
    morla_library::foundations::styles::StyleChain styles);

// Fills the "realize" entry of the routines record.
void install_realize(morla_library::engine::Routines& routines) noexcept;

// The styles of a run of pages that apply to the pages themselves: of the
// entries the pieces share, properties and show rules marked outside, a
// property only when it was active at the break (`initial`) or is liftable.
morla_library::foundations::styles::Styles page_styles_of_run(
    std::span<const StyledPiece> pieces, const morla_library::foundations::styles::StyleChain& initial);

// For tools and tests: realises the content as a document root, with the
// routines given plus realisation, a fresh locator and arenas, and returns
// `pieces_debug` of the pieces, or the realisation's errors. Delayed errors
// and warnings go into the sink.
morla_library::diag::SourceResult<std::string> realize_document_debug(
    const morla_library::engine::Routines& routines, const morla_library::world::World& world,
    morla_library::diag::Sink& sink, const morla_library::foundations::content::Content& content);

// For tools and tests: realises the content as `realize_document_debug`
// does and prints, for each equation piece, "equation #N block|inline" and
// its math item tree under the piece's chain, or the first error.
morla_library::diag::SourceResult<std::string> math_ir_document_debug(
    const morla_library::engine::Routines& routines, const morla_library::world::World& world,
    morla_library::diag::Sink& sink, const morla_library::foundations::content::Content& content);

// For tests: whether a list's item that nothing finds, shows or sets is
// left untagged (the default) or located and tagged by realisation, its
// tags set aside after the list.
void set_items_left_untagged(bool on) noexcept;
// For tests: whether the start tag of an element that cannot be found
// shares the element's one prepared copy (the default) or holds a copy
// made before the marks, as a findable element's does.
void set_shared_start_tags(bool on) noexcept;
// For tests: whether the start tag of a findable element holds the
// element the last pass placed at its location when the two are equal
// (the default), or always a copy of its own.
void set_tags_share_last_pass(bool on) noexcept;
// For tests: whether the piece of a document's findable element that no
// rule changed shares the unmarked copy its start tag holds (the default),
// or holds the marked copy the walk went on with.
void set_pieces_share_tags(bool on) noexcept;
// For tests: whether a list's tags, set aside while it is built, come back
// with their pairs in runs (the default) or each as its own piece.
void set_tag_runs(bool on) noexcept;

// One line per piece: the content's developer form, then the style entries
// of its chain that realisation or the document added, outermost first.
std::string pieces_debug(std::span<const StyledPiece> pieces);

}  // namespace morla_realize
