#pragma once
// The resampler and the encoders of reduced copies, apart for their tests.
#include <cstdint>
#include <optional>
#include <vector>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/visualize/raster.hpp"

namespace dorvex_emit::image {

using morla_library::foundations::bytes::Bytes;

// 8-bit samples: grey or RGB, with alpha (straight) only when some pixel
// of the input was not opaque.
struct ResampledImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 3;
    std::vector<std::uint8_t> samples;
};

// Exactly `w` x `h`, Lanczos of radius 3 in each direction on premultiplied
// samples, clamped; none for an empty image or past the memory limit.
std::optional<ResampledImage> resample_upright(const morla_library::visualize::image::DecodedPixels& px,
                                               std::uint32_t w, std::uint32_t h);

// Baseline JPEG, quality 85, YCbCr all 1 x 1, JFIF, the profile in APP2;
// none above 65,535 pixels a side.
std::optional<std::vector<std::uint8_t>> encode_jpeg_rgb(const std::vector<std::uint8_t>& rgb,
                                                         std::uint32_t w, std::uint32_t h,
                                                         const std::optional<Bytes>& icc);
// The PNG with the profile in an iCCP chunk after its header; none when the
// PNG has no header there.
std::optional<std::vector<std::uint8_t>> png_with_profile(std::vector<std::uint8_t> png, const Bytes& icc);

}  // namespace dorvex_emit::image
