// Reduced copies: a 24-megapixel photo made a 1800 x 1200 JPEG.
#include <benchmark/benchmark.h>

#include "dorvex_emit/image/register.hpp"
#include "image_fixtures.hpp"

namespace {

using namespace dorvex_emit::image;
namespace fx = image_fixtures;

// Smooth colour with fine noise, so that the JPEG is of a photo's size.
fx::Buf photo_pixels(std::uint32_t w, std::uint32_t h) {
    fx::Buf px(std::size_t{w} * h * 3);
    std::uint32_t seed = 1;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // A linear congruential step; the unsigned product wraps modulo 2^32 by design, and
            // the fixed seed gives the same photo each run.
            seed = seed * 1664525 + 1013904223;
            std::uint8_t* p = px.data() + (std::size_t{y} * w + x) * 3;
            // Five of the high bits, 0 to 31, since the low bits of such a generator repeat after
            // short periods.
            const std::uint8_t noise = (seed >> 24) & 31;
            // At most 199 + 31 = 230, so the byte doesn't wrap and no hard edges appear in the
            // gradient. At x = 3000 of 6000 the base is 100.
            p[0] = static_cast<std::uint8_t>(x * 200 / w + noise);
            p[1] = static_cast<std::uint8_t>(y * 200 / h + noise);
            p[2] = static_cast<std::uint8_t>((x + y) * 100 / (w + h) + noise);
        }
    return px;
}

void BM_ReduceCopy(benchmark::State& state) {
    constexpr std::uint32_t w = 6000, h = 4000;
    const fx::Buf file = fx::jpeg_file(w, h, photo_pixels(w, h));
    // The image gets its own copy of the bytes, as file is still needed for the counter below.
    const ProbedImage image{300.0, Bytes(std::vector<std::uint8_t>(file)), 1, w, h, ImageFileFormat::Jpeg};
    for (auto _ : state) {
        // 6000 x 4000 and 1800 x 1200 are both 3:2, so the picture shrinks by the same factor,
        // 10/3, both ways.
        auto copy = make_reduced_copy(image, 1800, 1200);
        if (!copy) state.SkipWithError("no copy");
        benchmark::DoNotOptimize(copy);
    }
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_ReduceCopy)->Unit(benchmark::kMillisecond);

}  // namespace
