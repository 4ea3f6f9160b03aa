// Previews' PNGs: whatever colour type the writer picks, the decoded image
// is the pixels given, white where they fall short.
#include "platform_pdf/png.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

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

// `w` × `h` pixels from `pixel(x, y)` as RGBA (or RGB, `bpp` 3), `pad`
// spare bytes a row.
template <typename Pixel>
std::vector<std::uint8_t> image_of(std::uint32_t w, std::uint32_t h, std::size_t pad, Pixel pixel,
                                   std::uint32_t bpp = 4) {
    std::vector<std::uint8_t> px((w * bpp + pad) * h, 0x5a);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::array<std::uint8_t, 4> p = pixel(x, y);
            std::copy(p.begin(), p.begin() + bpp, px.begin() + y * (w * bpp + pad) + x * bpp);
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
        for (const png::PixelOrder order : {png::PixelOrder::Rgba, png::PixelOrder::Bgra, png::PixelOrder::Rgb}) {
            const bool bgra = order == png::PixelOrder::Bgra;
            const std::uint32_t bpp = order == png::PixelOrder::Rgb ? 3 : 4;
            if (bpp == 3 && c.colour_type == 6) continue;  // RGB pixels are opaque
            const std::vector<std::uint8_t> px = image_of(kW, kH, kPad, c.pixel, bpp);
            // Asked larger than given: the rest is white.
            for (const auto [w, h] : {std::pair{kW, kH}, std::pair{kW + 9, kH + 4}}) {
                auto bytes = png::encode_rgba(px.data(), kW * bpp + kPad, kW, kH, w, h, order);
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
                            << c.name << " order " << static_cast<int>(order) << " at " << x << "," << y;
                    }
            }
        }
    }
}

// RGB pixels are read for grey eight at a time: one channel off by one
// anywhere in a row, at any place in a group of eight or past the last
// whole group, makes the image RGB; blue against red alone is no colour
// (R = G = B is checked pairwise, never across pixels).
TEST(PreviewPng, AnyColouredRgbPixelMakesTheImageRgb) {
    constexpr std::uint32_t kW = 19, kH = 2;
    for (std::uint32_t at = 0; at < kW; ++at)
        for (std::uint32_t channel = 0; channel < 3; ++channel) {
            std::vector<std::uint8_t> px(kW * 3 * kH, 90);
            px[kW * 3 + at * 3 + channel] = 91;  // on the second row
            auto bytes = png::encode_rgba(px.data(), kW * 3, kW, kH, kW, kH, png::PixelOrder::Rgb);
            ASSERT_TRUE(bytes.is_ok());
            const Decoded d = decode(bytes.value());
            EXPECT_EQ(d.colour_type, 2) << "pixel " << at << " channel " << channel;
            EXPECT_EQ(d.rgba[(kW + at) * 4 + channel], 91) << "pixel " << at << " channel " << channel;
        }
    // Neighbouring pixels of different greys stay grey.
    std::vector<std::uint8_t> px;
    for (std::uint32_t x = 0; x < kW * kH; ++x) px.insert(px.end(), 3, static_cast<std::uint8_t>(x * 13));
    auto bytes = png::encode_rgba(px.data(), kW * 3, kW, kH, kW, kH, png::PixelOrder::Rgb);
    ASSERT_TRUE(bytes.is_ok());
    EXPECT_EQ(decode(bytes.value()).colour_type, 0);
}

// The image data inflated by zlib, which checks the stream and its sum.
std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& png) {
    std::vector<std::uint8_t> stream;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t n = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                              std::size_t{png[at + 2]} << 8 | png[at + 3];
        if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT"))
            stream.insert(stream.end(), png.begin() + at + 8, png.begin() + at + 8 + n);
        at += 12 + n;
    }
    std::vector<std::uint8_t> out(1 << 20);
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    int r = Z_OK;
    std::size_t made = 0;
    while (r == Z_OK) {
        if (made == out.size()) out.resize(out.size() * 2);
        z.next_out = out.data() + made;
        z.avail_out = static_cast<uInt>(out.size() - made);
        r = inflate(&z, Z_FINISH);
        made = out.size() - z.avail_out;
        if (r == Z_BUF_ERROR && z.avail_out == 0) r = Z_OK;
    }
    EXPECT_EQ(r, Z_STREAM_END) << (z.msg ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u);
    inflateEnd(&z);
    out.resize(made);
    return out;
}

// The preview's stream matches runs of a byte, of a pixel and rows like
// the one above: lengths about the longest match, rows past the window in
// which a match may reach back, noise and single pixels all come back
// whole from zlib's inflate, as unfiltered rows of the pixels given.
TEST(PreviewPng, TheStreamInflatesToTheRowsGiven) {
    using Px = std::array<std::uint8_t, 4>;
    struct Case {
        const char* name;
        std::uint32_t w, h;
        Px (*pixel)(std::uint32_t, std::uint32_t);
        std::uint32_t channels;
    };
    const Case cases[] = {
        {"white", 300, 40,
         [](std::uint32_t, std::uint32_t) -> Px {
             return {255, 255, 255, 255};
         },
         1},
        {"runs about 258 long", 1100, 12,
         [](std::uint32_t x, std::uint32_t y) -> Px {
             const std::uint32_t cut = 254 + y;  // runs of 254 to 265
             const auto v = static_cast<std::uint8_t>(x / cut * 40);
             return {v, v, v, 255};
         },
         1},
        {"rows like the one above, shifted now and then", 257, 50,
         [](std::uint32_t x, std::uint32_t y) -> Px {
             const auto v = static_cast<std::uint8_t>((x + y / 7) * 37);
             return {v, static_cast<std::uint8_t>(v ^ 0x55), static_cast<std::uint8_t>(v + 1), 255};
         },
         3},
        {"a repeated colour", 90, 9,
         [](std::uint32_t x, std::uint32_t y) -> Px {
             return x % 31 == y ? Px{1, 2, 3, 255} : Px{51, 76, 204, 255};
         },
         3},
        {"noise, translucent", 61, 33,
         [](std::uint32_t x, std::uint32_t y) -> Px {
             std::uint32_t h = (x * 2654435761u) ^ (y * 40503u + 0x9e37u);
             h ^= h >> 13;
             h *= 0x5bd1e995u;
             return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
                     static_cast<std::uint8_t>(h >> 16), static_cast<std::uint8_t>(h >> 24)};
         },
         4},
        // Rows of 36,001 bytes: the row above is out of the window.
        {"wider than the window", 9000, 4,
         [](std::uint32_t x, std::uint32_t y) -> Px {
             return {static_cast<std::uint8_t>(x % 3 ? 0 : y), 9, 9,
                     static_cast<std::uint8_t>(x % 5 ? 255 : 7)};
         },
         4},
        {"one pixel", 1, 1,
         [](std::uint32_t, std::uint32_t) -> Px {
             return {7, 7, 7, 255};
         },
         1},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> px = image_of(c.w, c.h, 0, c.pixel);
        auto bytes =
            png::encode_rgba(px.data(), std::size_t{c.w} * 4, c.w, c.h, c.w, c.h, png::PixelOrder::Rgba);
        ASSERT_TRUE(bytes.is_ok()) << c.name;
        std::vector<std::uint8_t> want;
        for (std::uint32_t y = 0; y < c.h; ++y) {
            want.push_back(0);
            for (std::uint32_t x = 0; x < c.w; ++x) {
                const Px p = c.pixel(x, y);
                want.insert(want.end(), p.begin(), p.begin() + c.channels);
            }
        }
        const std::vector<std::uint8_t> got = inflated(bytes.value());
        ASSERT_EQ(got.size(), want.size()) << c.name;
        EXPECT_TRUE(got == want) << c.name;
        EXPECT_EQ(decode(bytes.value()).width, c.w) << c.name;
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
