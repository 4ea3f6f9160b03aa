// Previews' PNGs: whatever colour type the writer picks, the decoded image
// is the pixels given, white where they fall short.
#include "platform_pdf/png.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

namespace {

namespace png = platform_pdf::png;

struct Decoded {
    std::uint32_t width = 0, height = 0;
    int colour_type = -1;
    std::vector<std::uint8_t> rgba;
};

Decoded decode(const std::vector<std::uint8_t>& bytes) {
    Decoded out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        ADD_FAILURE() << image.message;
        return out;
    }
    out.colour_type = bytes.size() > 25 ? bytes[25] : -1;
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) << image.message;
    return out;
}

// `w` × `h` pixels from `pixel(x, y)` as RGBA, `pad` spare bytes a row.
template <typename Pixel>
std::vector<std::uint8_t> image_of(std::uint32_t w, std::uint32_t h, std::size_t pad, Pixel pixel) {
    std::vector<std::uint8_t> px((w * 4 + pad) * h, 0x5a);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::array<std::uint8_t, 4> p = pixel(x, y);
            std::copy(p.begin(), p.end(), px.begin() + y * (w * 4 + pad) + x * 4);
        }
    return px;
}

TEST(PreviewPng, DecodesToThePixelsGivenInTheFewestChannels) {
    using Px = std::array<std::uint8_t, 4>;
    struct Case {
        const char* name;
        Px (*pixel)(std::uint32_t, std::uint32_t);
        int colour_type;
    };
    const Case cases[] = {
        {"grey text on white",
         [](std::uint32_t x, std::uint32_t y) -> Px {
             const auto v = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
             return {v, v, v, 255};
         },
         0},
        {"one coloured pixel",
         [](std::uint32_t x, std::uint32_t y) -> Px {
             return x == 30 && y == 17 ? Px{10, 20, 30, 255} : Px{200, 200, 200, 255};
         },
         2},
        {"colour",
         [](std::uint32_t x, std::uint32_t y) -> Px {
             return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                     static_cast<std::uint8_t>(x ^ y), 255};
         },
         2},
        {"one translucent grey pixel",
         [](std::uint32_t x, std::uint32_t y) -> Px {
             return x == 39 && y == 24 ? Px{9, 9, 9, 128} : Px{50, 50, 50, 255};
         },
         6},
    };
    constexpr std::uint32_t kW = 40, kH = 25, kPad = 12;
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> px = image_of(kW, kH, kPad, c.pixel);
        for (const png::PixelOrder order : {png::PixelOrder::Rgba, png::PixelOrder::Bgra}) {
            const bool bgra = order == png::PixelOrder::Bgra;
            // Asked larger than given: the rest is white.
            for (const auto [w, h] : {std::pair{kW, kH}, std::pair{kW + 9, kH + 4}}) {
                auto bytes = png::encode_rgba(px.data(), kW * 4 + kPad, kW, kH, w, h, order);
                ASSERT_TRUE(bytes.is_ok()) << c.name;
                const Decoded d = decode(bytes.value());
                ASSERT_EQ(d.width, w) << c.name;
                ASSERT_EQ(d.height, h) << c.name;
                EXPECT_EQ(d.colour_type, c.colour_type) << c.name;
                for (std::uint32_t y = 0; y < h; ++y)
                    for (std::uint32_t x = 0; x < w; ++x) {
                        Px want = {255, 255, 255, 255};
                        if (x < kW && y < kH) {
                            want = c.pixel(x, y);
                            if (bgra) std::swap(want[0], want[2]);
                        }
                        const std::uint8_t* got = &d.rgba[(std::size_t{y} * w + x) * 4];
                        ASSERT_EQ(Px({got[0], got[1], got[2], got[3]}), want)
                            << c.name << (bgra ? " bgra" : " rgba") << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST(PreviewPng, NoPixelsGiveAWhitePage) {
    auto bytes = png::encode_rgba(nullptr, 0, 0, 0, 7, 3, png::PixelOrder::Bgra);
    ASSERT_TRUE(bytes.is_ok());
    const Decoded d = decode(bytes.value());
    EXPECT_EQ(d.colour_type, 0);
    EXPECT_EQ(d.rgba, std::vector<std::uint8_t>(7 * 3 * 4, 255));
}

}  // namespace
