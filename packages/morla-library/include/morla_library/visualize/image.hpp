#pragma once
// Images. So far only the `fit` setting and its cast; the element comes with
// image decoding.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/enums.hpp"
#include "morla_library/foundations/value.hpp"
#include "morla_utils/arc.hpp"

namespace morla_library::visualize::image {

// How an image fills the area it is given.
enum class ImageFit : std::uint8_t { Cover, Contain, Stretch };

// "cover", "contain" or "stretch"; anything else fails with the cast error
// listing the three.
diag::HintedResult<ImageFit> image_fit_from_value(foundations::Value v);

enum class ImageFormat : std::uint8_t { Raster, Vector };
// How a viewer scales the image's pixels.
enum class ImageScaling : std::uint8_t { Smooth, Pixelated };

// What a frame knows of a decoded image: its kind, natural size and
// alternative text. Shared: copies of a handle are one image.
struct ImageInfo {
    ImageFormat format = ImageFormat::Raster;
    double width = 0.0;
    double height = 0.0;
    std::optional<foundations::Str> alt;
    std::optional<ImageScaling> scaling;
};

class Image {
public:
    explicit Image(ImageInfo info) : p_(morla_utils::make_arc<ImageInfo>(std::move(info))) {}
    const ImageInfo& info() const noexcept { return *p_; }
    friend bool operator==(const Image& a, const Image& b) noexcept { return a.p_.ptr_eq(b.p_); }
    void hash_into(morla_utils::Hasher& h) const;

private:
    morla_utils::Arc<ImageInfo> p_;
};

// "Image { format: Raster, width: .., height: .., alt: .., scaling: .. }".
std::string image_debug(const Image& image);

}  // namespace morla_library::visualize::image

namespace morla_library::foundations::enums {
template <>
std::span<const EnumEntry> enum_entries<visualize::image::ImageFit>() noexcept;
}
