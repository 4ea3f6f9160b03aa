// Registration of an image document's images under /inputs/, numbered
// densely in job order, with reduced copies when reducing for sharing.
#include "dorvex_emit/image/register.hpp"

#include <cmath>
#include <limits>

#include "dorvex_emit/image/pages.hpp"
#include "morla_library/visualize/svg.hpp"
#include "morla_utils/base64.hpp"

namespace dorvex_emit::image {

namespace {

// The density in pixels per inch that copies are reduced to. Images at or below it are left alone.
constexpr double kSharedPpi = 200;

// Halves away from zero, clamped to 32 bits, at least 1.
std::uint32_t reduced_side(double v) noexcept {
    const double r = std::round(v);
    // Written as a negation so that NaN also ends up as 1; a side of 0.3 rounds to 0 and does too.
    if (!(r >= 1)) return 1;
    if (r >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(r);
}

// A transparent pixel, for the links of an SVG that point at other files.
const std::string& blank_image_uri() {
    // Built on the first call and then shared; initialisation of a local static is thread-safe.
    static const std::string uri = [] {
        std::string out = "data:image/png;base64,";
        const std::uint8_t clear[4] = {0, 0, 0, 0};
        const auto png = encode_png(clear, 1, 1, 4);
        if (png.is_ok()) morla_utils::base64::encode_into(png.value(), out);
        return out;
    }();
    return uri;
}

}  // namespace

// Copies the text between the links and puts the blank image in place of each link. The offsets
// refer to the scan's own text, not to the bytes of `svg`, so the pieces are taken from there.
// This relies on links being sorted and not overlapping. An SVG that can't be scanned or has no
// links comes back as it is.
Bytes without_linked_files(const Bytes& svg) {
    auto scan = morla_library::visualize::image::svg_scan(svg.as_slice());
    if (scan.is_err() || scan.value().links.empty()) return svg;
    const auto& s = scan.value();
    std::string text;
    text.reserve(s.text.size());
    std::size_t copied = 0;
    for (const auto& link : s.links) {
        text.append(s.text, copied, link.begin - copied);
        text += blank_image_uri();
        copied = link.end;
    }
    text.append(s.text, copied, std::string::npos);
    return Bytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string_view registered_extension(ImageFileFormat format) noexcept {
    switch (format) {
        case ImageFileFormat::Jpeg:
            return "jpg";
        case ImageFileFormat::Gif:
            return "gif";
        case ImageFileFormat::WebP:
            return "webp";
        case ImageFileFormat::Svg:
            return "svg";
        case ImageFileFormat::Png:
        // BMP and TIFF images hold PNG data by the time they are registered, so they take its
        // extension.
        case ImageFileFormat::Bmp:
        case ImageFileFormat::Tiff:
            return "png";
    }
    return "png";
}

// `tw` and `th` are the shown size in points, 72 to the inch. An image of 3000 x 2000 pixels shown
// at 360 x 240 points has 600 pixels per inch, so the request is for 1000 x 667.
std::optional<ReduceRequest> reduction_for(const ProbedImage& image, double tw, double th) {
    // The negated comparisons also turn away NaN. An SVG scales without pixels and is never
    // reduced.
    if (!(tw > 0) || !(th > 0) || image.format == ImageFileFormat::Svg) return std::nullopt;
    const double w = std::max(image.width, 0.000001), h = std::max(image.height, 0.000001);
    const double across = w / (tw / 72), down = h / (th / 72);
    // The denser direction decides, and one factor serves both sides, which keeps the proportions
    // of the pixels.
    const double ppi = std::isnan(down) ? across : std::max(across, down);
    if (!(ppi > kSharedPpi)) return std::nullopt;
    return ReduceRequest{image.id, reduced_side(image.width * kSharedPpi / ppi),
                         reduced_side(image.height * kSharedPpi / ppi)};
}

std::string register_image(ImageDocState& state, const ProbedImage& image, double tw, double th) {
    Bytes bytes = image.format == ImageFileFormat::Svg ? without_linked_files(image.data) : image.data;
    ImageFileFormat format = image.format;
    if (state.options.reduce_images) {
        if (const std::optional<ReduceRequest> request = reduction_for(image, tw, th)) {
            // The callback refers to `image` and `request` by reference, so it must not be kept
            // beyond this call.
            std::optional<ReducedCopy> copy = state.reducer.reduce(
                *request, [&] { return make_reduced_copy(image, request->width, request->height); });
            if (copy) {
                bytes = std::move(copy->bytes);
                format = copy->format;
            }
        }
    }
    // Both totals grow for every image, reduced or not, so their difference is what was saved.
    // Replacing links in an SVG shows up there too.
    state.bytes_before += image.data.size();
    state.bytes_after += bytes.size();
    // The number is taken before the file is added. With a base of 3 and two files present, the
    // new one is 5. Nothing may be removed from `input_files`, or a number would be given out
    // twice.
    const std::uint64_t n = state.input_base + state.input_files.size();
    const std::string_view ext = registered_extension(format);
    std::string path = "/inputs/" + std::to_string(n) + "." + std::string(ext);
    state.input_files.push_back(InputFile{path, ext, std::move(bytes)});
    return path;
}

}  // namespace dorvex_emit::image
