// The raster decoders on arbitrary bytes. Input: a selector byte (modulo 5:
// PNG, JPEG, GIF, WebP, raw pixels), then the file; raw pixels take their
// encoding, width and height from the next three bytes. Every outcome must
// be an image whose pixel buffer matches its size, or one of the decoder's
// messages.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "morla_library/visualize/raster.hpp"
#include "morla_utils/panic.hpp"

namespace vi = morla_library::visualize::image;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t selector = data[0] % 5;
    std::span<const uint8_t> rest(data + 1, size - 1);
    vi::RasterFormat format{vi::ExchangeFormat::Png};
    if (selector < 4) {
        format = vi::RasterFormat{static_cast<vi::ExchangeFormat>(selector)};
    } else {
        if (rest.size() < 3) return 0;
        format =
            vi::RasterFormat{vi::PixelFormat{static_cast<vi::PixelEncoding>(rest[0] % 4), rest[1], rest[2]}};
        rest = rest.subspan(3);
    }
    vi::Bytes bytes(std::vector<uint8_t>(rest.begin(), rest.end()));
    auto r = vi::raster_image_decode(bytes, format, std::nullopt);
    if (r.is_ok()) {
        auto pixels = r.value().decode_pixels();
        if (pixels.is_err()) morla_utils::panic("a loaded image does not decode again");
        const vi::DecodedPixels& p = *pixels.value();
        if (p.width != r.value().width() || p.height != r.value().height() || p.layout != r.value().layout())
            morla_utils::panic("decoded pixels do not match the image's facts");
        if (p.width == 0 || p.height == 0 ||
            p.samples.size() != std::size_t{p.width} * p.height * p.bytes_per_pixel())
            morla_utils::panic("decoded pixels do not match their size");
        if (r.value().dpi() && !(*r.value().dpi() > 0)) morla_utils::panic("a density that is not positive");
        return 0;
    }
    const std::string_view m = r.error();
    if (m != "file is too large" && m != "zero-sized images are not allowed" &&
        m != "pixel dimensions are too large" && m != "pixel dimensions and pixel data do not match" &&
        !(m.starts_with("failed to decode image (") && m.ends_with(")")))
        morla_utils::panic("malformed decoder failure");
    return 0;
}
