/*
 * Checks a raw RGBA buffer against its stated width and height and hands it to encode_png, or
 * returns an error text that names the bytes needed and the bytes given.
 */
#include "dorvex_emit/image/convert.hpp"

#include <algorithm>

#include "dorvex_emit/image/pages.hpp"

namespace dorvex_emit::image::convert {

namespace {

// The product is exact: 2^31 x 2^31 x 4 would wrap to 0 in 64 bits and let
// an empty buffer pass.
std::string decimal(unsigned __int128 v) {
    std::string out;
    // The body runs once before the test, so 0 gives "0" and not an empty string.
    do {
        out.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

morla_utils::Result<std::vector<std::uint8_t>, std::string> convert_image(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    const unsigned __int128 need = static_cast<unsigned __int128>(width) * height * 4;
    // A zero side is refused even though need is then 0 and an empty buffer would match it.
    if (width == 0 || height == 0 || need != rgba.size()) {
        return morla_utils::err(std::to_string(width) + " \u00D7 " + std::to_string(height) +
                                " pixels need " + decimal(need) + " bytes, not " +
                                std::to_string(rgba.size()));
    }
    return encode_png(rgba, width, height, 4);
}

}  // namespace dorvex_emit::image::convert
