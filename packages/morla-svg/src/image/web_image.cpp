// Web forms of images and their data URLs.
#include <optional>
#include <vector>

#include "morla_svg/image.hpp"
#include "morla_utils/base64.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/panic.hpp"
#include "pdf_page_program.hpp"
#include "platform_memo/memo.hpp"
#include "platform_pdf/png.hpp"

namespace morla_svg::image {

namespace vi = morla_library::visualize::image;
using morla_utils::err;

namespace {

// Turns an image into a file that a browser can show, then into a base64 data URL.
// web_image_uncached picks the form by kind: an undamaged exchange file passes through unchanged,
// other rasters are decoded and written as PNG, SVG images give their text, and PDF pages go to
// the separate drawing program through pdf_page_svg. web_image and image_data_url put a
// process-wide memo in front of the uncached versions. Failures travel up as sentences in the
// Result, with the inner reason in brackets.
morla_utils::Result<WebImage, std::string> raster_png(const vi::RasterImage& raster) {
    auto decoded = raster.decode_pixels();
    if (decoded.is_err())
        return err("the image's pixels could not be decoded (" + std::move(decoded).error() + ")");
    const vi::DecodedPixels& px = *decoded.value();
    // Every layout of raw data and of JPEG files is 8-bit.
    if (vi::pixel_layout_sample_bytes(px.layout) != 1)
        return err(std::string("the image's pixels are not 8-bit"));
    // Stays empty when the image carries no colour profile.
    std::span<const std::uint8_t> icc;
    if (raster.icc()) icc = raster.icc()->as_slice();
    auto png =
        platform_pdf::png::encode(px.samples, px.width, px.height, vi::pixel_layout_channels(px.layout), icc);
    if (png.is_err()) return err("the image could not be written as PNG (" + std::move(png).error() + ")");
    return morla_utils::make_arc<WebImageData>(WebImageFormat::Png, Bytes(std::move(png).value()));
}

Bytes text_bytes(const std::string& text) {
    return Bytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

std::string_view web_image_mime(WebImageFormat format) noexcept {
    switch (format) {
        case WebImageFormat::Png:
            return "image/png";
        case WebImageFormat::Jpeg:
            return "image/jpeg";
        case WebImageFormat::Gif:
            return "image/gif";
        case WebImageFormat::Webp:
            return "image/webp";
        case WebImageFormat::Svg:
            return "image/svg+xml";
    }
    // Reached only by a value outside the enum; with no default in the switch, a compiler can warn
    // about a format left out.
    return "application/octet-stream";
}

morla_utils::Result<std::string, std::string> pdf_page_svg(std::span<const std::uint8_t> pdf,
                                                           std::size_t page, std::size_t max_bytes,
                                                           double max_seconds) {
    // A missing program is reported before the page number is looked at, and both checks come
    // before any process is started.
    const auto& program = pdf_page_program();
    if (program.is_err()) return err(program.error());
    // The program takes the page as an int, so the cast below only sees values that fit.
    if (page > 0x7FFFFFFF) return err(std::string("the PDF has no such page"));
    return draw_in_program(program.value(), pdf, static_cast<int>(page), max_bytes, max_seconds);
}

morla_utils::Result<WebImage, std::string> web_image_uncached(const vi::Image& image) {
    return std::visit(
        [&](const auto& kind) -> morla_utils::Result<WebImage, std::string> {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, vi::RasterImage>) {
                // Null when the raster is not in an exchange format. The value is carried over by
                // a cast, so WebImageFormat must give the raster formats the same numbers as
                // ExchangeFormat.
                const auto* exchange = std::get_if<vi::ExchangeFormat>(&kind.format().v);
                // A file the decoder had to repair is shown as its repair,
                // as in PDF export; the decoder has warned already.
                if (exchange && !kind.damage())
                    return morla_utils::make_arc<WebImageData>(static_cast<WebImageFormat>(*exchange),
                                                               kind.data());
                return raster_png(kind);
            } else if constexpr (std::is_same_v<K, vi::SvgImage>) {
                // The text the renderer read: a compressed file inflated and
                // linked images inlined, which a browser would not do.
                return morla_utils::make_arc<WebImageData>(WebImageFormat::Svg, text_bytes(kind.text()));
            } else {
                // A bad index counts as a programming error and panics, unlike a page that fails
                // to draw, which comes back as an error.
                if (kind.page() >= kind.document().page_count())
                    morla_utils::panic("PDF page index out of range");
                // Runs with the default limits of 64 MiB and 10 seconds. Pages count from 0 here
                // but from 1 in the error, so index 2 is told as page 3.
                auto svg = pdf_page_svg(kind.document().data().as_slice(), kind.page());
                if (svg.is_err())
                    return err("page " + std::to_string(kind.page() + 1) + " could not be drawn as SVG (" +
                               std::move(svg).error() + ")");
                return morla_utils::make_arc<WebImageData>(WebImageFormat::Svg, text_bytes(svg.value()));
            }
        },
        image.kind());
}

morla_utils::Result<WebImage, std::string> web_image(const vi::Image& image) {
    using R = morla_utils::Result<WebImage, std::string>;
    // Allocated once and never deleted, so the memo stays usable for code that runs while statics
    // are destroyed at exit.
    static platform_memo::Memo<R>& memo = *new platform_memo::Memo<R>("web_image");
    return memo.call(image.hash(), [&] { return web_image_uncached(image); });
}

morla_utils::CompactStr image_data_url_uncached(const WebImage& image) {
    const std::string_view mime = web_image_mime(image->format);
    const auto bytes = image->data.as_slice();
    std::string url;
    // 5 and 8 are the lengths of "data:" and ";base64,". A PNG of 3 bytes needs 5 + 9 + 8 + 4 = 26
    // characters, reserved at once so that the string need not grow piece by piece.
    url.reserve(5 + mime.size() + 8 + morla_utils::base64::encoded_size(bytes.size()));
    url += "data:";
    url += mime;
    url += ";base64,";
    morla_utils::base64::encode_into(bytes, url);
    return morla_utils::CompactStr(url);
}

morla_utils::CompactStr image_data_url(const WebImage& image) {
    static platform_memo::Memo<morla_utils::CompactStr>& memo =
        *new platform_memo::Memo<morla_utils::CompactStr>("image_data_url");
    morla_utils::Hasher h;
    // The format is part of the key because the same bytes under another format need another MIME
    // type.
    h.write_u8(static_cast<std::uint8_t>(image->format));
    h.write_hash(image->data.content_hash());
    return memo.call(h.finish128(), [&] { return image_data_url_uncached(image); });
}

}  // namespace morla_svg::image
