// Images: the target area from the region and the image's proportions, the
// drawn size by the fit, centred in the area; a covering image that
// overhangs is clipped to it.
#include "image/image.hpp"

#include <algorithm>
#include <cmath>

#include "inline/util.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/visualize/curve.hpp"
#include "morla_library/visualize/image_elem.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::image {

namespace lib = morla_library;
using namespace flow;  // NOLINT: the layouter types
namespace el = lib::foundations::element;
using lib::layout::Abs;
using lib::layout::Axes;
using lib::layout::Point;
using lib::layout::frame::FrameItem;
using lib::layout::frame::ImageItem;
using lib::visualize::image::ImageElem;
using lib::visualize::image::ImageFit;

namespace {

// Turns an image element into a frame of the target size with the image drawn inside it. The
// target is chosen first, from the region, its expansion flags and the natural size; the drawn
// size then follows from the fit and may be smaller or larger than the target. The frame is built
// at the drawn size and afterwards resized to the target, which positions the image.
constexpr auto nz = inline_layout::nan_to_zero;

}  // namespace

SourceResult<Frame> layout_image(const Content& elem, Engine& engine, Locator, StyleChain styles,
                                 flow::SingleRegion region) {
    morla_timing::TimingScope scope("layout_image", elem.span().raw());
    MORLA_TRY_ASSIGN(lib::visualize::image::Image image,
                     lib::visualize::image::image_elem_decode(elem, engine, styles));
    const double pw = image.width(), ph = image.height();
    // An image without extent has no proportions to fit by.
    if (!(pw > 0) || !(ph > 0) || !std::isfinite(pw) || !std::isfinite(ph))
        return morla_utils::err(lib::diag::error_at_span_list_lib(
            elem.span(), "cannot lay out an image of zero width or height"));
    // Width over height, so `w / r` gives a height and `r * h` a width; 400 by 200 gives 2.
    const double r = pw / ph;
    const double w = region.size.x.to_raw(), h = region.size.y.to_raw();
    const Size natural = image.natural_size();
    const double nw = natural.x.to_raw(), nh = natural.y.to_raw();
    double tw = 0, th = 0;
    if (region.expand.x && region.expand.y) {
        tw = w;
        th = h;
    } else if (region.expand.x) {
        tw = w;
        // At ratio 2 and width 300 the height would be 150; a region only 100 high caps it at 100.
        th = std::min(h, nz(w / r));
    } else if (region.expand.y) {
        tw = std::min(w, nz(r * h));
        th = h;
    } else {
        // Without expansion the image is never enlarged: a natural 400 by 200 in a region of 300
        // by 500 becomes 300 by 150.
        tw = std::min({nw, w, nz(r * h)});
        th = std::min({nh, h, nz(w / r)});
    }

    const ImageFit fit = el::get_resolved<&ImageElem::fit>(elem.as<ImageElem>(), styles);
    const bool wide = r > nz(w / h);
    double dw = tw, dh = th;
    switch (fit) {
        case ImageFit::Stretch:
            break;
        case ImageFit::Cover:
            if (wide) {
                // With ratio 2 in a 100 by 100 target, covering draws 200 by 100, and containing,
                // below, draws 100 by 50.
                dw = nz(r * th);
            } else {
                dh = nz(tw / r);
            }
            break;
        case ImageFit::Contain:
            if (wide) {
                dh = nz(tw / r);
            } else {
                dw = nz(r * th);
            }
            break;
    }
    // Expanding into an unbounded region leads here. Without expansion, the natural size keeps the
    // target finite.
    if (!std::isfinite(tw) || !std::isfinite(th) || !std::isfinite(dw) || !std::isfinite(dh))
        return morla_utils::err(lib::diag::error_at_span_list_lib(
            elem.span(), "cannot fit an image into an area of infinite size"));

    const Size drawn{Abs::raw(dw), Abs::raw(dh)};
    Frame frame = Frame::soft(drawn);
    // The image is moved into the frame, so its extent and natural size had to be read before
    // this.
    frame.push_item(Point{}, FrameItem(ImageItem{std::move(image), drawn, elem.span()}));
    const Size target{Abs::raw(tw), Abs::raw(th)};
    frame.resize_aligned(target, Axes<std::uint8_t>{1, 1});
    // The tolerance keeps rounding differences from adding a needless clip.
    if (fit == ImageFit::Cover && (dw > tw + lib::layout::kAbsEpsilon || dh > th + lib::layout::kAbsEpsilon))
        frame.clip_to_curve(lib::visualize::Curve::rect(target));
    return frame;
}

}  // namespace morla_layout::image
