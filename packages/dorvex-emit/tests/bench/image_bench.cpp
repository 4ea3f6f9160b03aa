// BMP and TIFF pages to PNG, and pasted pixels to PNG, on photo-like and
// screen-like pictures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "dorvex_emit/image/convert.hpp"
#include "dorvex_emit/image/pages.hpp"
#include "page_fixtures.hpp"

namespace {

namespace pf = page_fixtures;
using pf::Buf;

// Smooth shapes with sensor-like noise of a few levels: deflate finds
// little to repeat, as in a photo.
std::uint32_t photo_sample(std::uint32_t x, std::uint32_t y, int c, std::uint64_t& rng) {
    // One xorshift step. The state is the caller's and moves on with each sample, so neighbouring
    // samples get different noise while every run draws the same picture. It must not start at
    // zero, since zero would stay zero.
    rng ^= rng << 13, rng ^= rng >> 7, rng ^= rng << 17;
    const double v =
        128 + 60 * std::sin(x * 0.004 + c) * std::cos(y * 0.003 - c) + 30 * std::sin((x + y) * 0.02);
    // The noise is -4 to 4. With waves of at most 60 and 30 around 128 the value stays within 34
    // and 222, so the clamp matters only if those amplitudes grow.
    return static_cast<std::uint32_t>(std::clamp(v + static_cast<int>(rng % 9) - 4, 0.0, 255.0));
}

Buf photo_bmp(std::uint32_t w, std::uint32_t h) {
    pf::Bmp m;
    m.width = static_cast<std::int32_t>(w), m.height = static_cast<std::int32_t>(h), m.bits = 24;
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16,
    // while 4000 needs exactly 12,000. Pixels must be placed by stride, not by w * 3.
    const std::size_t stride = (w * 3 + 3) / 4 * 4;
    m.pixels.assign(stride * h, 0);
    std::uint64_t rng = 88172645463325252ull;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                m.pixels[y * stride + x * 3 + c] = static_cast<std::uint8_t>(photo_sample(x, y, c, rng));
    return pf::bmp_file(m);
}

void BM_BmpPage(benchmark::State& state) {
    const Buf file = photo_bmp(4000, 3000);
    for (auto _ : state) {
        auto page = dorvex_emit::image::decode_bmp_page(file);
        // A failed decode is reported as an error, so that a quick refusal isn't taken for a fast
        // decode.
        if (page.is_err()) state.SkipWithError(page.error().c_str());
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_BmpPage)->Unit(benchmark::kMillisecond);

void BM_TiffPages(benchmark::State& state) {
    pf::TiffPage p;
    p.width = 4000, p.height = 3000, p.photometric = PHOTOMETRIC_RGB, p.samples = 3, p.bits = 16;
    std::vector<std::uint16_t> v(std::size_t{p.width} * p.height * 3);
    std::uint64_t rng = 88172645463325252ull;
    for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                v[(std::size_t{y} * p.width + x) * 3 + c] =
                    static_cast<std::uint16_t>(photo_sample(x, y, c, rng) * 257);
    p.data.resize(v.size() * 2);
    // The samples are copied in the machine's own byte order, two bytes each: 72,000,000 bytes a
    // page.
    std::memcpy(p.data.data(), v.data(), p.data.size());
    const Buf file = pf::tiff_file({p, p, p});
    for (auto _ : state) {
        auto pages = dorvex_emit::image::decode_tiff_pages(file);
        if (pages.is_err()) state.SkipWithError(pages.error().c_str());
        benchmark::DoNotOptimize(pages);
    }
}
BENCHMARK(BM_TiffPages)->Unit(benchmark::kMillisecond);

// A screenshot: flat panels, lines of text-like marks, a photo inset;
// Arg 1: noise, the stored-blocks case; Arg 2: the same pixels 4 wide and
// 518,400 tall, where the cost per row shows.
void BM_ConvertImage(benchmark::State& state) {
    // Both shapes hold 2,073,600 pixels, so a difference in time between Arg 0 and Arg 2 comes
    // from the shape and not from the amount of data. At 4 wide the photo inset is never reached.
    const std::uint32_t w = state.range(0) == 2 ? 4 : 1920, h = state.range(0) == 2 ? 518400 : 1080;
    // Filled with opaque white. The screenshot branches leave alpha alone, and a pixel that no
    // branch matches stays white.
    Buf rgba(std::size_t{w} * h * 4, 255);
    std::uint64_t rng = 88172645463325252ull;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t{y} * w + x) * 4;
            if (state.range(0) == 1) {
                // One step of the generator serves the whole pixel: its low four bytes become the
                // four channels, alpha included.
                rng ^= rng << 13, rng ^= rng >> 7, rng ^= rng << 17;
                p[0] = static_cast<std::uint8_t>(rng), p[1] = static_cast<std::uint8_t>(rng >> 8);
                p[2] = static_cast<std::uint8_t>(rng >> 16), p[3] = static_cast<std::uint8_t>(rng >> 24);
            } else if (y < 40) {
                p[0] = 40, p[1] = 44, p[2] = 52;
            } else if (x > 1300 && y > 600) {
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(photo_sample(x, y, c, rng));
            } else if ((y / 18) % 2 == 0 && ((x * 7 + y * 3) / 5) % 3 == 0 && x % 400 < 350) {
                // Marks sit in every other band of 18 rows, with a gap of 50 pixels after each
                // 350. In row 45 (band 2), x = 0 gives 135 / 5 = 27, divisible by 3, so it is
                // dark; x = 1 gives 28 and stays white.
                p[0] = p[1] = p[2] = 30;
            }
        }
    for (auto _ : state) {
        auto png = dorvex_emit::image::convert::convert_image(w, h, rgba);
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_ConvertImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
