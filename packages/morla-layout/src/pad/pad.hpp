#pragma once
// Padding: the body laid out in regions shrunk by the padding, each frame
// grown back around it.
#include <cmath>

#include "morla_layout/flow/fragment.hpp"

namespace morla_layout::pad {

// A side as its resolved absolute part and its ratio.
struct Side {
    flow::Abs abs;
    double rel = 0.0;
};

// rel × length, dropped when it is not finite.
inline flow::Abs ratio_of(double rel, flow::Abs length) {
    const double v = rel * length.to_raw();
    return flow::Abs::raw(std::isfinite(v) ? v : 0.0);
}

// A region's length less the padding of both sides.
inline flow::Abs shrink(flow::Abs length, const Side& sum) {
    return length - (sum.abs + ratio_of(sum.rel, length));
}

// The extent of the body's frame grown back around it.
inline flow::Abs grow(flow::Abs extent, const Side& sum) {
    const double divisor = std::isnan(sum.rel) ? 1.0 : 1.0 - sum.rel;
    const double v = (extent + sum.abs).to_raw() / divisor;
    return flow::Abs::raw(v != v ? 0.0 : v);
}

flow::SourceResult<flow::Fragment> layout_pad(const flow::Content& elem, flow::Engine& engine,
                                              flow::Locator locator, flow::StyleChain styles,
                                              flow::Regions regions);

}  // namespace morla_layout::pad
