// Repeat.
#include "repeat/repeat.hpp"

#include <cmath>
#include <vector>

#include "inline/util.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/layout/repeat.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::repeat {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using flow::Abs;
using flow::Frame;
using lib::layout::AxisAlignment;
using lib::layout::Point;
using lib::layout::repeat::RepeatElem;

namespace {

using inline_layout::nan_to_zero;
}  // namespace

flow::SourceResult<Frame> layout_repeat(const flow::Content& elem, flow::Engine& engine,
                                        flow::Locator locator, flow::StyleChain styles,
                                        flow::SingleRegion region) {
    morla_timing::TimingScope timing("layout_repeat", elem.span().raw());
    const auto& e = elem.as<RepeatElem>();
    MORLA_TRY_ASSIGN(Frame piece, flow::layout_single_frame(engine, e.body, locator, styles,
                                                            flow::SingleRegion{region.size}));
    const flow::Size size{region.size.x, piece.height()};
    if (!size.x.is_finite() || !size.y.is_finite()) {
        return morla_utils::err(lib::diag::error_at_span_list(
            elem.span(), morla_utils::CompactStr("repeat with no size restrictions")));
    }
    Frame out = Frame::soft(size);
    if (piece.baseline()) out.set_baseline(piece.baseline());
    const double g =
        lib::layout::length_resolve(el::get_resolved<&RepeatElem::gap>(e, styles), styles).to_raw();
    const double w = size.x.to_raw();
    const double pw = piece.width().to_raw();
    const double count = nan_to_zero(std::floor(nan_to_zero((w + g) / (pw + g))));
    const double remaining = nan_to_zero(std::fmod(w + g, pw + g));
    const bool justify = el::get_resolved<&RepeatElem::justify>(e, styles);
    const double gap = justify ? g + nan_to_zero(remaining / (count - 1)) : g;
    double offset = 0.0;
    if (!justify || count == 1) {
        const auto align = lib::layout::alignment_resolve(
            el::get_from_styles<lib::layout::align::AlignElem, 0>(styles), styles);
        if (align.x == AxisAlignment::Center) offset = remaining / 2;
        if (align.x == AxisAlignment::End) offset = remaining;
    }
    if (pw > 0) {
        std::size_t n = 0;
        if (count > 0)
            n = count >= static_cast<double>(kMaxRepeatCopies) ? kMaxRepeatCopies
                                                               : static_cast<std::size_t>(count);
        std::vector<Point> at;
        at.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            at.push_back(Point{Abs::raw(offset), Abs()});
            offset = nan_to_zero(offset + pw + gap);
        }
        out.push_copies(piece, at);
    }
    return out;
}

}  // namespace morla_layout::repeat
