// PNG writing for converted pages and pasted pictures: the writer lives in
// platform_pdf, shared with the images of web pages.
#include "dorvex_emit/image/pages.hpp"
#include "platform_pdf/png.hpp"

namespace dorvex_emit::image {

namespace vi = morla_library::visualize::image;

morla_utils::Result<std::vector<std::uint8_t>, std::string> encode_png(std::span<const std::uint8_t> pixels,
                                                                       std::uint32_t width,
                                                                       std::uint32_t height,
                                                                       std::uint32_t channels) {
    return platform_pdf::png::encode(pixels, width, height, channels);
}

morla_utils::Result<std::vector<std::uint8_t>, std::string> encode_png(const DecodedPixels& image) {
    if (vi::pixel_layout_sample_bytes(image.layout) != 1)
        return morla_utils::err(std::string("PNG pages take 8-bit samples"));
    return encode_png(image.samples, image.width, image.height, vi::pixel_layout_channels(image.layout));
}

}  // namespace dorvex_emit::image
