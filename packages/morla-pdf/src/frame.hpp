#pragma once
// Page and frame conversion: the items of a frame drawn on a writer
// surface, each in its own coordinate system.
#include <optional>

#include "context.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/visualize/paint.hpp"

namespace morla_pdf {

SourceResult<void> handle_frame(FrameContext& fc, const morla_library::layout::frame::Frame& frame,
                                const morla_library::layout::Sides<Abs>& bleed,
                                const morla_library::visualize::Paint* fill, platform_pdf::Surface& surface,
                                ExportContext& ctx);

}  // namespace morla_pdf
