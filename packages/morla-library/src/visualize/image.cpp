// The `fit` setting of images.
#include "morla_library/visualize/image.hpp"

namespace morla_library::foundations::enums {

namespace {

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
    return kImageFit;
}

}  // namespace morla_library::foundations::enums

namespace morla_library::visualize::image {

diag::HintedResult<ImageFit> image_fit_from_value(foundations::Value v) {
    return foundations::enums::enum_from_value<ImageFit>(std::move(v));
}

}  // namespace morla_library::visualize::image
