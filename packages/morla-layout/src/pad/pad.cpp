// Padding.
#include "pad/pad.hpp"

#include <cmath>
#include <vector>

#include "flow/flow.hpp"
#include "inline/util.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::pad {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using flow::Abs;
using flow::Fragment;
using lib::layout::Point;
using lib::layout::Rel;
using lib::layout::pad::PadElem;

namespace {

using inline_layout::nan_to_zero;

}  // namespace

flow::SourceResult<Fragment> layout_pad(const flow::Content& elem, flow::Engine& engine,
                                        flow::Locator locator, flow::StyleChain styles,
                                        flow::Regions regions) {
    morla_timing::TimingScope timing("layout_pad", elem.span().raw());
    const auto& e = elem.as<PadElem>();
    // The absolute part is resolved against the styles here; the ratio stays a bare number because
    // its base changes, from the region's length when shrinking to the grown frame when placing
    // the body.
    auto side = [&](const Rel& r) { return Side{lib::layout::length_resolve(r.abs, styles), r.rel.get()}; };
    const Side left = side(el::get_resolved<&PadElem::left>(e, styles));
    const Side top = side(el::get_resolved<&PadElem::top>(e, styles));
    const Side right = side(el::get_resolved<&PadElem::right>(e, styles));
    const Side bottom = side(el::get_resolved<&PadElem::bottom>(e, styles));
    // Infinite ratios of opposite sign sum to NaN, which counts as 0 here.
    const Side x{left.abs + right.abs, nan_to_zero(left.rel + right.rel)};
    const Side y{top.abs + bottom.abs, nan_to_zero(top.rel + bottom.rel)};

    std::vector<Abs> backlog;
    backlog.reserve(regions.backlog.size());
    // Each height loses the ratio of itself: with 10pt and 10% in total, 200pt becomes 170pt and
    // 100pt becomes 80pt.
    for (Abs h : regions.backlog) backlog.push_back(shrink(h, y));
    flow::Regions inner = regions;
    inner.size = {shrink(regions.size.x, x), shrink(regions.size.y, y)};
    inner.full = shrink(regions.full, y);
    inner.backlog = backlog;
    if (regions.last) inner.last = shrink(*regions.last, y);

    MORLA_TRY_ASSIGN(Fragment fragment,
                     flow::layout_fragment_in_block(engine, e.body, locator, styles, inner));
    // The ratio check runs per frame, after the body is laid out, so a body that gives no frames
    // raises no error.
    for (flow::Frame& frame : fragment) {
        // Relative paddings of 100% or more on one axis leave no room to
        // grow back into.
        if (x.rel >= 1.0 || y.rel >= 1.0) {
            return morla_utils::err(lib::diag::error_at_span_list(
                elem.span(), morla_utils::CompactStr("relative padding must be less than 100%")));
        }
        // Negative padding larger than the body leaves an empty frame, not
        // one of negative size.
        const flow::Size grown{std::max(Abs(), grow(frame.width(), x)),
                               std::max(Abs(), grow(frame.height(), y))};
        // For a body that fills its region this restores the region's length: 170pt with 10pt and
        // 10% in total gives (170 + 10) / 0.9 = 200pt.
        frame.set_size(grown);
        // The left and top ratios are taken of the grown size, not the body's: 5pt and 5% of a
        // 200pt width move the content by 15pt.
        const Point offset{left.abs + ratio_of(left.rel, grown.x), top.abs + ratio_of(top.rel, grown.y)};
        frame.translate(offset);
    }
    return fragment;
}

}  // namespace morla_layout::pad
