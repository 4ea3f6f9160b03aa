// Images in the writer: a 12-megapixel picture's samples compressed (with
// row prediction, on the writer's worker threads) and written again, a
// 12-megapixel JPEG file passed through, and a page of another PDF file
// copied in.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "platform_pdf/document.hpp"

namespace {

using namespace platform_pdf;

constexpr uint32_t kW = 4000, kH = 3000;

// A synthetic picture: three slow ramps with a little noise, made once in the constructor and not
// changed afterwards. The fixed seed gives the same samples on each run, so timings can be
// compared.
class Photo final : public PixelSource {
public:
    Photo() : rgb_(std::size_t{kW} * kH * 3) {
        uint32_t seed = 12345;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                // Unsigned arithmetic wraps at 32 bits, which the generator depends on. The noise
                // comes from the high byte and lies between 0 and 7.
                seed = seed * 1664525u + 1013904223u;
                const int noise = static_cast<int>((seed >> 24) & 7);
                uint8_t* p = rgb_.data() + (std::size_t{y} * kW + x) * 3;
                // At the right edge 3999 / 16 is 249, so with noise 7 the sum is 256 and the mask
                // brings it back to 0.
                p[0] = static_cast<uint8_t>((x / 16 + noise) & 255);
                p[1] = static_cast<uint8_t>((y / 12 + noise) & 255);
                p[2] = static_cast<uint8_t>(((x + y) / 28 + noise) & 255);
            }
    }
    uint32_t width() const override { return kW; }
    uint32_t height() const override { return kH; }
    ImageColorSpace color_space() const override { return ImageColorSpace::Rgb; }
    bool has_alpha() const override { return false; }
    // The span borrows the vector, so it is good only as long as this object lives.
    std::span<const uint8_t> color_samples() const override { return rgb_; }
    std::span<const uint8_t> alpha_samples() const override { return {}; }
    // One constant serves because two Photo objects hold identical samples. If the picture ever
    // varied, this value would have to vary with it.
    morla_utils::Hash128 identity() const override { return morla_utils::Hash128{1, 2}; }

private:
    std::vector<uint8_t> rgb_;
};

// Writes a one-page file around the image. The page must be handed back before the document is
// finished, and a failed write aborts so that it can't pass for a fast one.
std::string one_page(const morla_utils::Arc<Image>& image) {
    Document doc;
    PageSettings ps;
    auto page = doc.start_page(ps);
    page.draw_image(image, 400, 300);
    doc.finish_page(std::move(page));
    auto r = doc.finish();
    if (r.is_err()) std::abort();
    return std::move(r).value();
}

void BM_Pixels12MegapixelsCompressed(benchmark::State& state) {
    auto source = morla_utils::make_arc<Photo>();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new Image each time round, so the samples are compressed again; the source is built
        // once, outside the timing.
        bytes = one_page(Image::from_pixels(source, true)).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
}
// Wall-clock time, because the main thread's processor time would leave out the work done on the
// worker threads.
BENCHMARK(BM_Pixels12MegapixelsCompressed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same image in a second document: its compressed samples are kept.
void BM_Pixels12MegapixelsWrittenAgain(benchmark::State& state) {
    auto image = Image::from_pixels(morla_utils::make_arc<Photo>(), true);
    // This untimed write does the compressing, which leaves only later writes in the loop.
    one_page(image);
    for (auto _ : state) benchmark::DoNotOptimize(one_page(image).size());
}
BENCHMARK(BM_Pixels12MegapixelsWrittenAgain)->Unit(benchmark::kMillisecond);

// Frame header, then 3 MB of entropy-coded data that is never looked at.
std::string jpeg_12mp() {
    std::string j = "\xFF\xD8";
    // The explicit length is needed: the literal holds a zero byte, where a plain C string would
    // end.
    j += std::string("\xFF\xC0\x00\x11\x08", 5);
    // Height goes before width, high byte first: 3000 gives 0B B8 and 4000 gives 0F A0.
    j += static_cast<char>(kH >> 8), j += static_cast<char>(kH & 255);
    j += static_cast<char>(kW >> 8), j += static_cast<char>(kW & 255);
    j += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    j += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
    uint32_t seed = 7;
    for (int i = 0; i < 3'000'000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const char c = static_cast<char>(seed >> 24);
        // FF would begin a marker inside the scan, so it is replaced by zero.
        j += c == '\xFF' ? '\x00' : c;
    }
    j += "\xFF\xD9";
    return j;
}

void BM_Jpeg12MegapixelsPassedThrough(benchmark::State& state) {
    auto blob = make_blob(jpeg_12mp());
    for (auto _ : state) {
        auto image = Image::from_jpeg(blob, {}, true);
        if (image.is_err()) std::abort();
        benchmark::DoNotOptimize(one_page(image.value()).size());
    }
}
BENCHMARK(BM_Jpeg12MegapixelsPassedThrough)->Unit(benchmark::kMillisecond);

void BM_PdfPageCopied(benchmark::State& state) {
    // A source page of 2,000 rectangles.
    Document src;
    PageSettings ps;
    auto sp = src.start_page(ps);
    for (int i = 0; i < 2000; ++i) {
        // The cast wraps at 256, but neighbouring rectangles still differ in colour, so the fill
        // changes before each path.
        sp.set_fill(Fill{Color(Rgb{static_cast<uint8_t>(i), 0, 0})});
        PathBuilder b;
        // Fifty to a row and 40 rows: the last, i = 1999, lies at (490, 390).
        b.push_rect(float(i % 50) * 10, float(i / 50) * 10, 8, 8);
        sp.draw_path(*b.finish());
    }
    src.finish_page(std::move(sp));
    auto pdf = make_blob(src.finish().value());
    for (auto _ : state) {
        auto image = Image::from_pdf_page(pdf, 0);
        benchmark::DoNotOptimize(one_page(image.value()).size());
    }
}
BENCHMARK(BM_PdfPageCopied)->Unit(benchmark::kMillisecond);

}  // namespace
