// Image items: raster pictures handed to the writer once per process (a
// JPEG as it is, other pictures as 8-bit samples), drawn into the item's
// rectangle, re-oriented by their EXIF orientation when they are JPEGs.
#include "morla_pdf/image.hpp"

#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

#include "items.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"
#include "platform_pdf/image.hpp"
#include "util.hpp"

namespace morla_pdf {

namespace frame = morla_library::layout::frame;
using morla_library::layout::Ratio;

morla_utils::Hash128 RasterPayload::identity() const {
    morla_utils::Hasher h;
    auto blob_hash = [&](const morla_utils::Arc<platform_pdf::Blob>& b) {
        morla_utils::Hash128 x = b ? b->content_hash() : morla_utils::Hash128{};
        h.write_u64(x.lo);
        h.write_u64(x.hi);
    };
    blob_hash(encoded);
    h.write_u8(static_cast<std::uint8_t>(format));
    if (format == RasterFormat::Raw) {
        h.write_u64(width);
        h.write_u64(height);
        h.write_u8(static_cast<std::uint8_t>(layout));
    }
    blob_hash(icc);
    return h.finish128();
}

namespace {

bool has_alpha(PixelLayout l) {
    switch (l) {
        case PixelLayout::LumaA8:
        case PixelLayout::Rgba8:
        case PixelLayout::LumaA16:
        case PixelLayout::Rgba16:
        case PixelLayout::Rgba32F:
            return true;
        default:
            return false;
    }
}
bool is_grey(PixelLayout l) {
    return l == PixelLayout::Luma8 || l == PixelLayout::LumaA8 || l == PixelLayout::Luma16 ||
           l == PixelLayout::LumaA16;
}
// Channels, and bytes per channel.
std::pair<int, int> shape_of(PixelLayout l) {
    switch (l) {
        case PixelLayout::Luma8:
            return {1, 1};
        case PixelLayout::LumaA8:
            return {2, 1};
        case PixelLayout::Rgb8:
            return {3, 1};
        case PixelLayout::Rgba8:
            return {4, 1};
        case PixelLayout::Luma16:
            return {1, 2};
        case PixelLayout::LumaA16:
            return {2, 2};
        case PixelLayout::Rgb16:
            return {3, 2};
        case PixelLayout::Rgba16:
            return {4, 2};
        case PixelLayout::Rgb32F:
            return {3, 4};
        case PixelLayout::Rgba32F:
            return {4, 4};
    }
    return {3, 1};
}

// The pixel source of a raster image that is not a JPEG: colour and alpha
// samples derived from the decoded buffer once, on first request (the
// writer may ask from its worker threads).
class RasterChannels final : public platform_pdf::PixelSource {
public:
    explicit RasterChannels(morla_utils::Arc<RasterPayload> p) : p_(std::move(p)) {
        auto [ch, bytes] = shape_of(p_->layout);
        const std::size_t need = std::size_t(p_->width) * p_->height * ch * bytes;
        valid_ = p_->pixels && p_->pixels->bytes().size() == need;
    }
    uint32_t width() const override { return p_->width; }
    uint32_t height() const override { return p_->height; }
    platform_pdf::ImageColorSpace color_space() const override {
        return is_grey(p_->layout) ? platform_pdf::ImageColorSpace::Gray : platform_pdf::ImageColorSpace::Rgb;
    }
    bool has_alpha() const override { return morla_pdf::has_alpha(p_->layout); }
    std::span<const uint8_t> color_samples() const override {
        // The two 8-bit layouts without alpha are handed over as they are.
        if (valid_ && (p_->layout == PixelLayout::Luma8 || p_->layout == PixelLayout::Rgb8))
            return p_->pixels->bytes();
        std::call_once(color_once_, [&] { color_ = convert(false); });
        return {reinterpret_cast<const uint8_t*>(color_.data()), color_.size()};
    }
    std::span<const uint8_t> alpha_samples() const override {
        std::call_once(alpha_once_, [&] { alpha_ = convert(true); });
        return {reinterpret_cast<const uint8_t*>(alpha_.data()), alpha_.size()};
    }
    morla_utils::Arc<platform_pdf::Blob> icc_profile() const override {
        auto [ch, bytes] = shape_of(p_->layout);
        return bytes == 1 ? p_->icc : morla_utils::Arc<platform_pdf::Blob>();
    }
    morla_utils::Hash128 identity() const override { return p_->identity(); }

private:
    // 8-bit colour samples (alpha dropped), or the 8-bit alpha channel. A
    // buffer of the wrong size gives samples of the wrong size, which the
    // writer reports.
    std::string convert(bool alpha) const {
        if (!valid_) return {};
        // Plain names: lambdas may not capture structured bindings everywhere.
        const auto shape = shape_of(p_->layout);
        const int ch = shape.first, bytes = shape.second;
        const int colour = is_grey(p_->layout) ? 1 : 3;
        const std::size_t n = std::size_t(p_->width) * p_->height;
        const uint8_t* src = p_->pixels->bytes().data();
        std::string out;
        out.resize(n * (alpha ? 1 : colour));
        auto sample = [&](std::size_t px, int c) -> uint8_t {
            const uint8_t* at = src + (px * ch + c) * bytes;
            if (bytes == 1) return *at;
            if (bytes == 2) {
                uint16_t v;
                std::memcpy(&v, at, 2);
                return static_cast<uint8_t>((v + 128) / 257);
            }
            float f;
            std::memcpy(&f, at, 4);
            if (!(f > 0)) return 0;
            if (f >= 1) return 255;
            return static_cast<uint8_t>(std::lround(f * 255));
        };
        std::size_t k = 0;
        for (std::size_t px = 0; px < n; ++px) {
            if (alpha) {
                out[k++] = static_cast<char>(sample(px, ch - 1));
            } else {
                for (int c = 0; c < colour; ++c) out[k++] = static_cast<char>(sample(px, c));
            }
        }
        return out;
    }

    morla_utils::Arc<RasterPayload> p_;
    bool valid_ = false;
    mutable std::once_flag color_once_, alpha_once_;
    mutable std::string color_, alpha_;
};

}  // namespace

// Made once per process for each picture and smoothing flag; failures are
// kept like successes.
WriterImage raster_to_writer_image(const morla_utils::Arc<RasterPayload>& payload, bool smooth) {
    static platform_memo::Memo<WriterImage>& memo =
        *new platform_memo::Memo<WriterImage>("morla_pdf::raster_to_writer_image");
    morla_utils::Hasher h;
    morla_utils::Hash128 id = payload->identity();
    h.write_u64(id.lo);
    h.write_u64(id.hi);
    h.write_u8(smooth);
    return memo.call(h.finish128(), [&] {
        if (payload->format == RasterFormat::Jpg) {
            auto r = platform_pdf::Image::from_jpeg(payload->encoded, payload->icc, smooth);
            if (r.is_err()) return WriterImage{{}, std::move(r).error()};
            return WriterImage{std::move(r).value(), {}};
        }
        return WriterImage{
            platform_pdf::Image::from_pixels(morla_utils::make_arc<RasterChannels>(payload), smooth), {}};
    });
}

std::pair<frame::Transform, Size> exif_orientation_transform(const RasterPayload& payload, Size size) {
    const Abs w = size.x, h = size.y;
    if (payload.format != RasterFormat::Jpg || !payload.orientation || *payload.orientation < 2 ||
        *payload.orientation > 8)
        return {frame::Transform(), size};
    using frame::transform_pre_concat;
    auto hmirror = [](Abs a) {
        return transform_pre_concat(frame::Transform::scale(Ratio(-1), Ratio(1)),
                                    frame::Transform::translate(-a, Abs()));
    };
    auto vmirror = [](Abs b) {
        return transform_pre_concat(frame::Transform::scale(Ratio(1), Ratio(-1)),
                                    frame::Transform::translate(Abs(), -b));
    };
    const auto rv = morla_library::visualize::transform_rotate_at(
        morla_library::layout::Angle::rad(std::numbers::pi / 2), Abs(), Abs());
    const frame::Transform rot{rv.sx, rv.ky, rv.kx, rv.sy, rv.tx, rv.ty};
    const frame::Transform r = transform_pre_concat(rot, frame::Transform::scale(Ratio(1), Ratio(-1)));
    switch (*payload.orientation) {
        case 2:
            return {hmirror(w), size};
        case 3:
            return {transform_pre_concat(hmirror(w), vmirror(h)), size};
        case 4:
            return {vmirror(h), size};
        case 5:
            return {r, Size{h, w}};
        case 6:
            return {transform_pre_concat(r, vmirror(w)), Size{h, w}};
        case 7:
            return {transform_pre_concat(r, transform_pre_concat(hmirror(h), vmirror(w))), Size{h, w}};
        default:
            return {transform_pre_concat(r, hmirror(h)), Size{h, w}};
    }
}

SourceResult<void> handle_image(ExportContext& ctx, FrameContext& fc, const PdfImage& image, Size size,
                                platform_pdf::Surface& surface, morla_syntax::Span span) {
    MORLA_TIMING_SCOPE("handle image");
    const ItemScope scope(surface, fc.top().transform, span);
    const bool smooth = image.scaling == ImageSmoothing::Smooth;
    ctx.image_span_set.insert(span.raw());
    // Tagged output would mark the image as a span with its alternative
    // text here.
    if (!image.raster) return {};
    auto [t, drawn] = exif_orientation_transform(*image.raster, size);
    surface.push_transform(writer_transform(t));
    WriterImage wi = raster_to_writer_image(image.raster, smooth);
    if (!wi.image) {
        surface.pop();
        return morla_utils::err(morla_library::diag::error_at_span_list(
            span, morla_utils::CompactStr("failed to process image (" + wi.error + ")")));
    }
    ctx.image_first_spans.emplace(wi.image->identity(), span);
    const float dw = to_pt(drawn.x), dh = to_pt(drawn.y);
    if (std::isfinite(dw) && std::isfinite(dh) && dw > 0 && dh > 0) surface.draw_image(wi.image, dw, dh);
    surface.pop();
    return {};
}

// What the image handle offers the export. The decoded pixels are not
// reachable through it yet, so such an item is an error rather than a
// picture silently left out.
SourceResult<void> handle_image_item(ExportContext&, FrameContext&, const frame::ImageItem& item,
                                     platform_pdf::Surface&) {
    return morla_utils::err(morla_library::diag::error_at_span_list(
        item.span,
        morla_utils::CompactStr("failed to process image (its pixels are not available to the export)")));
}

}  // namespace morla_pdf
