// The routines through which the library reaches layout.
#include "morla_layout/flow/fragment.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_library/library.hpp"

namespace morla_layout {

namespace lib = morla_library;

namespace {

lib::diag::SourceResult<lib::layout::frame::Frame> layout_frame(
    lib::engine::Engine& engine, const lib::foundations::content::Content& content,
    const lib::introspection::locator::Locator& locator, const lib::foundations::styles::StyleChain& styles,
    const lib::layout::Size& region, bool expand_x, bool expand_y) {
    return flow::layout_single_frame(engine, content, locator, styles,
                                     flow::SingleRegion{region, {expand_x, expand_y}});
}

}  // namespace

void install_layout_routines(lib::engine::Routines& routines) {
    // Layout reads lengths, strokes and the other types whose natives are
    // the elements'; a caller without a global module still gets them.
    lib::install();
    routines.layout_frame = &layout_frame;
    routines.run_alongside = &run_alongside;
    routines.helper_threads = &layout_helper_threads;
}

}  // namespace morla_layout
