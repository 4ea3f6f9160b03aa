#pragma once
// Images. So far only the `fit` setting and its cast; the element comes with
// image decoding.
#include <cstdint>
#include <span>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/enums.hpp"
#include "morla_library/foundations/value.hpp"

namespace morla_library::visualize::image {

// How an image fills the area it is given.
enum class ImageFit : std::uint8_t { Cover, Contain, Stretch };

// "cover", "contain" or "stretch"; anything else fails with the cast error
// listing the three.
diag::HintedResult<ImageFit> image_fit_from_value(foundations::Value v);

}  // namespace morla_library::visualize::image

namespace morla_library::foundations::enums {
template <>
std::span<const EnumEntry> enum_entries<visualize::image::ImageFit>() noexcept;
}
