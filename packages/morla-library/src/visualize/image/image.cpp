// Decoded images and the `fit` setting.
#include "morla_library/visualize/image.hpp"

#include <type_traits>

#include "platform_memo/memo.hpp"

namespace morla_library::foundations::enums {

namespace {

// Builds images from a raster, an SVG or a PDF page and answers for their size, density and
// identity; it also holds the strings and texts of the `fit` setting. Image::create hashes kind,
// alt text and scaling into one key, asks a memo for the image under that key and hands the same
// key to the image's own hash cell. Width, height and identity are forwarded to whichever variant
// the kind holds, and natural_size combines the first two with the density.
constexpr EnumEntry kImageFit[] = {
    {"cover",
     "The image should completely cover the area (preserves aspect ratio by\ncropping the image only "
     "horizontally or vertically). This is the\ndefault."},
    {"contain",
     "The image should be fully contained in the area (preserves aspect\nratio; doesn't crop the image; one "
     "dimension can be narrower than\nspecified)."},
    {"stretch",
     "The image should be stretched so that it exactly fills the area, even if\nthis means that the image "
     "will be distorted (doesn't preserve aspect\nratio and doesn't crop the image)."},
};

}  // namespace

template <>
std::span<const EnumEntry> enum_entries<visualize::image::ImageFit>() noexcept {
    // The table has static storage, so the span stays valid for the whole run.
    return kImageFit;
}

}  // namespace morla_library::foundations::enums

namespace morla_library::visualize::image {

diag::HintedResult<ImageFit> image_fit_from_value(foundations::Value v) {
    return foundations::enums::enum_from_value<ImageFit>(std::move(v));
}

}  // namespace morla_library::visualize::image

namespace morla_library::visualize::image {

namespace {

// Width and height of the kind, in its own units.
std::pair<double, double> kind_size(const ImageKind& kind) noexcept {
    // Each alternative of ImageKind must offer width() and height(), or this visit doesn't
    // compile.
    return std::visit([](const auto& k) { return std::pair<double, double>(k.width(), k.height()); }, kind);
}

}  // namespace

double Image::width() const noexcept { return kind_size(p_->kind).first; }
double Image::height() const noexcept { return kind_size(p_->kind).second; }

double Image::dpi() const noexcept {
    // A raster without a known density counts as 72 dpi; 96 is used for SVG and 72 for PDF pages.
    if (const auto* r = std::get_if<RasterImage>(&p_->kind)) return r->dpi().value_or(72.0);
    return std::holds_alternative<SvgImage>(p_->kind) ? 96.0 : 72.0;
}

// Size over dpi gives inches, which the factor turns into raw units: 144 pixels at 72 dpi are 2
// inches, so 18288.
layout::Size Image::natural_size() const noexcept {
    const double d = dpi();
    return layout::Size{layout::Abs::raw(width() / d * 9144.0), layout::Abs::raw(height() / d * 9144.0)};
}

namespace {

morla_utils::Hash128 kind_identity(const ImageKind& kind) {
    return std::visit([](const auto& k) { return k.identity(); }, kind);
}

// Shared by create and hash, so both arrive at the same value. The flag bytes keep an absent alt
// text apart from an empty one.
void hash_parts(morla_utils::Hasher& h, const ImageKind& kind, const std::optional<Str>& alt,
                Smart<ImageScaling> scaling) {
    h.write_variant(kind.index());
    h.write_hash(kind_identity(kind));
    h.write_u8(alt ? 1 : 0);
    if (alt) h.write_str(alt->view());
    h.write_u8(scaling.is_custom() ? 1 : 0);
    if (scaling.is_custom()) h.write_u8(static_cast<std::uint8_t>(scaling.get()));
}

}  // namespace

// For an image from create the cell has already been given the memo key, which was computed from
// these same parts.
morla_utils::Hash128 Image::hash() const noexcept {
    return p_->hash.get([&] {
        morla_utils::Hasher h;
        hash_parts(h, p_->kind, p_->alt, p_->scaling);
        return h.finish128();
    });
}

Image Image::create(ImageKind kind, std::optional<Str> alt, Smart<ImageScaling> scaling) {
    static platform_memo::Memo<Image>& memo = *new platform_memo::Memo<Image>("Image::new");
    morla_utils::Hasher h;
    // The key must be complete before the lambda below moves kind and alt away.
    hash_parts(h, kind, alt, scaling);
    const morla_utils::Hash128 key = h.finish128();
    return memo.call(key, [&] {
        Image out(morla_utils::make_arc<ImageData>(std::move(kind), std::move(alt), scaling));
        out.p_->hash.get([key] { return key; });
        return out;
    });
}

std::string image_debug(const Image& image) {
    // Indexed by the variant index, so the names must follow the order of ImageKind's
    // alternatives.
    static constexpr std::string_view kKinds[] = {"Raster", "Svg", "Pdf"};
    std::string out = "Image { kind: ";
    out += kKinds[image.kind().index()];
    out += ", width: " + std::to_string(image.width()) + ", height: " + std::to_string(image.height()) +
           ", alt: ";
    out += image.alt() ? "Some(\"" + std::string(image.alt()->view()) + "\")" : std::string("None");
    out += ", scaling: ";
    out += image.scaling().is_auto()                       ? "Auto"
           : image.scaling().get() == ImageScaling::Smooth ? "Smooth"
                                                           : "Pixelated";
    out += " }";
    return out;
}

}  // namespace morla_library::visualize::image
