// Image decoding: a 12-megapixel PNG and JPEG decoded, and a repeated load of
// the same bytes (a memo hit, which must not decode again).
#include <benchmark/benchmark.h>

#include "image_fixtures.hpp"
#include "morla_library/visualize/raster.hpp"

namespace {

namespace vi = morla_library::visualize::image;
namespace fx = image_fixtures;

constexpr std::uint32_t kW = 4000, kH = 3000;

// Smooth content with a little noise, like a photo: compresses as photos do.
const fx::Buf& photo_pixels() {
    static const fx::Buf px = [] {
        fx::Buf out(std::size_t{kW} * kH * 3);
        std::uint32_t seed = 12345;
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = static_cast<int>((seed >> 24) & 7);
                std::uint8_t* p = out.data() + (std::size_t{y} * kW + x) * 3;
                p[0] = static_cast<std::uint8_t>((x / 16 + noise) & 255);
                p[1] = static_cast<std::uint8_t>((y / 12 + noise) & 255);
                p[2] = static_cast<std::uint8_t>(((x + y) / 28 + noise) & 255);
            }
        return out;
    }();
    return px;
}

const vi::Bytes& png_12mp() {
    static const vi::Bytes b(fx::png_file(kW, kH, photo_pixels()));
    return b;
}
const vi::Bytes& jpeg_12mp() {
    static const vi::Bytes b(fx::jpeg_file(kW, kH, photo_pixels()));
    return b;
}

void decode_bench(benchmark::State& state, const vi::Bytes& data, vi::ExchangeFormat format) {
    for (auto _ : state) {
        auto r = vi::raster_image_decode(data, vi::RasterFormat{format}, std::nullopt);
        benchmark::DoNotOptimize(r);
    }
    state.counters["file MB"] = static_cast<double>(data.size()) / 1e6;
}

void BM_DecodePng12Megapixels(benchmark::State& state) {
    decode_bench(state, png_12mp(), vi::ExchangeFormat::Png);
}
BENCHMARK(BM_DecodePng12Megapixels)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg12Megapixels(benchmark::State& state) {
    decode_bench(state, jpeg_12mp(), vi::ExchangeFormat::Jpg);
}
BENCHMARK(BM_DecodeJpeg12Megapixels)->Unit(benchmark::kMillisecond);

// The second and later loads of the same shared bytes, whose content hash
// is cached with them as it is with a file the world serves.
void BM_RepeatedLoadIsAMemoHit(benchmark::State& state) {
    const vi::Bytes& data = jpeg_12mp();
    auto first = vi::RasterImage::load(data, vi::RasterFormat{vi::ExchangeFormat::Jpg}, std::nullopt);
    for (auto _ : state) {
        auto r = vi::RasterImage::load(data, vi::RasterFormat{vi::ExchangeFormat::Jpg}, std::nullopt);
        if (!r.value().ptr_eq(first.value())) state.SkipWithError("decoded again");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RepeatedLoadIsAMemoHit)->Unit(benchmark::kMicrosecond);

}  // namespace
