// The `fit` setting of images.
#include "morla_library/visualize/image.hpp"

namespace morla_library::foundations::enums {

namespace {

// Neighboring string literals are joined into one, so the breaks in the source layout do not show
// in the text; only the written newlines do.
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

// The span points into a constant array with static storage, so it stays valid after the call and
// owns nothing.
template <>
std::span<const EnumEntry> enum_entries<visualize::image::ImageFit>() noexcept {
    return kImageFit;
}

}  // namespace morla_library::foundations::enums

namespace morla_library::visualize::image {

diag::HintedResult<ImageFit> image_fit_from_value(foundations::Value v) {
    return foundations::enums::enum_from_value<ImageFit>(std::move(v));
}

}  // namespace morla_library::visualize::image

namespace morla_library::visualize::image {

void Image::hash_into(morla_utils::Hasher& h) const {
    const ImageInfo& i = *p_;
    h.write_u8(static_cast<std::uint8_t>(i.format));
    h.write_f64(i.width);
    h.write_f64(i.height);
    // The flag separates a missing alt text from an empty one: the first writes just 0, the second
    // writes 1 and then the empty string.
    h.write_usize(i.alt ? 1 : 0);
    if (i.alt) h.write_str(i.alt->view());
    // Zero is reserved for an unset scaling. Adding one moves an enumerator with value 0 to 1, so
    // it cannot be confused with that.
    h.write_usize(i.scaling ? static_cast<std::size_t>(*i.scaling) + 1 : 0);
}

std::string image_debug(const Image& image) {
    const ImageInfo& i = image.info();
    std::string out = "Image { format: ";
    // Whatever is not Raster prints as Vector, so a further format would need its own branch.
    out += i.format == ImageFormat::Raster ? "Raster" : "Vector";
    out += ", width: " + std::to_string(i.width) + ", height: " + std::to_string(i.height) + ", alt: ";
    out += i.alt ? "Some(\"" + std::string(i.alt->view()) + "\")" : std::string("None");
    out += ", scaling: ";
    out += !i.scaling ? "None" : *i.scaling == ImageScaling::Smooth ? "Some(Smooth)" : "Some(Pixelated)";
    out += " }";
    return out;
}

}  // namespace morla_library::visualize::image
