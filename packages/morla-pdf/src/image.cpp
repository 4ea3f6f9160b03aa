// Image items: the frame's image handed to the writer once per process (a
// JPEG as it is, other rasters as 8- or 16-bit samples, SVG drawings and PDF pages
// as embedded pages), drawn into the item's rectangle.
#include "platform_pdf/image.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "items.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"
#include "util.hpp"

namespace morla_pdf {

namespace frame = morla_library::layout::frame;
namespace vi = morla_library::visualize::image;
using morla_library::layout::Ratio;
using vi::PixelLayout;

namespace {

bool is_grey(PixelLayout l) {
    return l == PixelLayout::Luma8 || l == PixelLayout::LumaA8 || l == PixelLayout::Luma16 ||
           l == PixelLayout::LumaA16;
}

bool is_jpeg(const vi::RasterImage& r) {
    const auto* f = std::get_if<vi::ExchangeFormat>(&r.format().v);
    return f && *f == vi::ExchangeFormat::Jpg;
}

// The pixel source of a raster image that is not passed through: the file
// is decoded again each time the writer reads the samples, and what the
// writer is handed goes when it lets go, so that a written image keeps no
// pixels.
class RasterChannels final : public platform_pdf::PixelSource {
public:
    explicit RasterChannels(vi::RasterImage image) : image_(std::move(image)) {
        if (image_.icc()) icc_ = bytes_blob(*image_.icc());
    }
    uint32_t width() const override { return image_.width(); }
    uint32_t height() const override { return image_.height(); }
    platform_pdf::ImageColorSpace color_space() const override {
        return is_grey(image_.layout()) ? platform_pdf::ImageColorSpace::Gray
                                        : platform_pdf::ImageColorSpace::Rgb;
    }
    bool has_alpha() const override { return vi::pixel_layout_has_alpha(image_.layout()); }
    // Samples wider than a byte keep 16 bits.
    uint8_t bits_per_component() const override {
        return vi::pixel_layout_sample_bytes(image_.layout()) == 1 ? 8 : 16;
    }
    // A decoding failure gives no samples, which the writer reports.
    Samples read_samples(bool with_alpha) const override {
        auto decoded = image_.decode_pixels();
        if (decoded.is_err()) return {};
        auto held = std::make_shared<Held>();
        held->pixels = std::move(decoded).value();
        const vi::DecodedPixels& p = *held->pixels;
        Samples out;
        // The two 8-bit layouts without alpha are handed over as they are.
        if (p.layout == PixelLayout::Luma8 || p.layout == PixelLayout::Rgb8) {
            out.color = p.samples;
        } else {
            held->color = convert(p, false);
            if (with_alpha) held->alpha = convert(p, true);
            held->pixels = {};
            out.color = held->color;
            out.alpha = held->alpha;
        }
        out.keep = std::move(held);
        return out;
    }
    morla_utils::Arc<platform_pdf::Blob> icc_profile() const override { return icc_; }
    morla_utils::Hash128 identity() const override { return image_.identity(); }

private:
    struct Held {
        morla_utils::Arc<vi::DecodedPixels> pixels;
        std::vector<uint8_t> color, alpha;
    };

    // The colour samples (alpha dropped) or the alpha channel, 8-bit from
    // 8-bit layouts, else 16-bit big-endian. A buffer of the wrong size
    // gives no samples, which the writer reports.
    static std::vector<uint8_t> convert(const vi::DecodedPixels& p, bool alpha) {
        const std::size_t ch = vi::pixel_layout_channels(p.layout);
        const std::size_t bytes = vi::pixel_layout_sample_bytes(p.layout);
        const std::size_t colour = is_grey(p.layout) ? 1 : 3;
        const std::size_t n = std::size_t(p.width) * p.height;
        if (p.samples.size() != n * ch * bytes) return {};
        const uint8_t* src = p.samples.data();
        const std::size_t out_bytes = bytes == 1 ? 1 : 2;
        std::vector<uint8_t> out(n * (alpha ? 1 : colour) * out_bytes);
        auto sample = [&](std::size_t px, std::size_t c) -> uint16_t {
            const uint8_t* at = src + (px * ch + c) * bytes;
            if (bytes == 1) return *at;
            if (bytes == 2) {
                uint16_t v;
                std::memcpy(&v, at, 2);
                return v;
            }
            float f;
            std::memcpy(&f, at, 4);
            if (!(f > 0)) return 0;
            if (f >= 1) return 65535;
            return static_cast<uint16_t>(std::lround(f * 65535));
        };
        std::size_t k = 0;
        auto put = [&](uint16_t v) {
            if (out_bytes == 2) out[k++] = static_cast<uint8_t>(v >> 8);
            out[k++] = static_cast<uint8_t>(v);
        };
        for (std::size_t i = 0; i < n; ++i) {
            if (alpha) {
                put(sample(i, ch - 1));
            } else {
                for (std::size_t c = 0; c < colour; ++c) put(sample(i, c));
            }
        }
        return out;
    }

    vi::RasterImage image_;
    morla_utils::Arc<platform_pdf::Blob> icc_;
};

WriterImage from_result(morla_utils::Result<morla_utils::Arc<platform_pdf::Image>, std::string> r,
                        bool file_orientation) {
    if (r.is_err()) return WriterImage{{}, std::move(r).error(), false};
    return WriterImage{std::move(r).value(), {}, file_orientation};
}

// The file of a PDF placed as images, made once for all of its pages: each
// page is copied from the document's own opened reader, so that a file of
// many pages is not read again for every page.
struct PdfFile {
    morla_utils::Arc<platform_pdf::Blob> blob;
    std::shared_ptr<const platform_pdf::reader::Opened> opened;
};

PdfFile pdf_file(const vi::PdfDocument& document) {
    static platform_memo::Memo<PdfFile>& memo = *new platform_memo::Memo<PdfFile>("morla_pdf::pdf_file");
    morla_utils::Hasher h;
    h.write_hash(document.hash());
    return memo.call(h.finish128(), [&] {
        // The reader reads the document's bytes in place: it holds them.
        auto held = std::make_shared<const vi::PdfDocument>(document);
        return PdfFile{bytes_blob(held->data()),
                       std::shared_ptr<const platform_pdf::reader::Opened>(held, &held->opened())};
    });
}

WriterImage convert_image(const vi::Image& image, bool smooth) {
    return std::visit(
        [&](const auto& kind) -> WriterImage {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, vi::RasterImage>) {
                // A JPEG that the decoder had to repair goes in as its repair.
                if (is_jpeg(kind) && !kind.damage()) {
                    morla_utils::Arc<platform_pdf::Blob> icc;
                    if (kind.icc()) icc = bytes_blob(*kind.icc());
                    auto r = platform_pdf::Image::from_jpeg(bytes_blob(kind.data()), icc, smooth);
                    // A JPEG the format cannot carry is drawn from its
                    // decoded (already upright) pixels instead.
                    if (r.is_ok()) return WriterImage{std::move(r).value(), {}, true};
                }
                return WriterImage{
                    platform_pdf::Image::from_pixels(morla_utils::make_arc<RasterChannels>(kind), smooth),
                    {},
                    false};
            } else if constexpr (std::is_same_v<K, vi::SvgImage>) {
                return from_result(platform_pdf::Image::from_pdf_page(bytes_blob(kind.to_pdf()), 0,
                                                                      platform_pdf::PdfPageOrigin::Drawing),
                                   false);
            } else {
                if (kind.page() >= kind.document().page_count()) return WriterImage{{}, {}, false, true};
                const auto page = static_cast<uint32_t>(kind.page());
                PdfFile file = pdf_file(kind.document());
                return from_result(
                    platform_pdf::Image::from_pdf_page(std::move(file.blob), std::move(file.opened), page),
                    false);
            }
        },
        image.kind());
}

morla_utils::Hash128 kind_identity(const vi::ImageKind& kind) {
    return std::visit([](const auto& k) { return k.identity(); }, kind);
}

}  // namespace

// Made once per process for each picture and smoothing flag; failures are
// kept like successes.
WriterImage image_to_writer_image(const vi::Image& image, bool smooth) {
    static platform_memo::Memo<WriterImage>& memo =
        *new platform_memo::Memo<WriterImage>("morla_pdf::image_to_writer_image");
    morla_utils::Hasher h;
    h.write_u64(image.kind().index());
    h.write_hash(kind_identity(image.kind()));
    h.write_u8(smooth);
    return memo.call(h.finish128(), [&] { return convert_image(image, smooth); });
}

std::pair<frame::Transform, Size> exif_orientation_transform(std::optional<std::uint32_t> orientation,
                                                             Size size) {
    const Abs w = size.x, h = size.y;
    if (!orientation || *orientation < 2 || *orientation > 8) return {frame::Transform(), size};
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
    switch (*orientation) {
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

SourceResult<void> handle_image(ExportContext& ctx, FrameContext& fc, const vi::Image& image, Size size,
                                platform_pdf::Surface& surface, morla_syntax::Span span) {
    MORLA_TIMING_SCOPE("handle image");
    const ItemScope scope(surface, fc.top().transform, span);
    const bool smooth = image.scaling() == vi::Smart<vi::ImageScaling>::custom(vi::ImageScaling::Smooth);
    ctx.image_span_set.insert(span.raw());
    WriterImage wi = image_to_writer_image(image, smooth);
    if (wi.missing_page)
        return morla_utils::err(morla_library::diag::error_at_span_list_lib(
            span, morla_library::diag::push_new_string("invalid page number for PDF file",
                                                       "please report this as a bug")));
    if (!wi.image)
        return morla_utils::err(morla_library::diag::error_at_span_list(
            span, morla_utils::CompactStr("failed to process image (" + wi.error + ")")));
    ctx.image_first_spans.emplace(wi.image->identity(), span);
    // A passed-through JPEG keeps its stored orientation; the decoded one
    // was turned upright, so only the former needs turning here.
    std::optional<std::uint32_t> orientation;
    if (wi.file_orientation) orientation = std::get<vi::RasterImage>(image.kind()).orientation();
    auto [t, drawn] = exif_orientation_transform(orientation, size);
    const float dw = to_pt(drawn.x), dh = to_pt(drawn.y);
    if (!std::isfinite(dw) || !std::isfinite(dh) || dw <= 0 || dh <= 0) return {};
    std::optional<tags::OpenContent> marked;
    if (!ctx.in_tiling) {
        marked = tags::begin_content(ctx.tags, surface, std::nullopt, std::nullopt);
        if (fc.page_index)
            tags::extend_bboxes(ctx.tags, *fc.page_index, transformed_bounds(fc.top().transform, size));
    }
    surface.push_transform(writer_transform(t));
    surface.draw_image(wi.image, dw, dh);
    surface.pop();
    tags::end_content(ctx.tags, surface, std::move(marked));
    return {};
}

SourceResult<void> handle_image_item(ExportContext& ctx, FrameContext& fc, const frame::ImageItem& item,
                                     platform_pdf::Surface& surface) {
    return handle_image(ctx, fc, item.image, item.size, surface, item.span);
}

}  // namespace morla_pdf
