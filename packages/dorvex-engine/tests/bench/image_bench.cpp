// Photos merged into one PDF: 24 JPEGs of 4000 x 3000 read, probed and
// rendered, one image a page.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include "dorvex_engine/engine.hpp"

namespace {

using namespace dorvex_engine;
namespace fs = std::filesystem;

// A photo-sized JPEG: smooth colour with fine noise, 300 dpi.
void write_photo(const fs::path& path, std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    // The error handler is set before the compressor is created, since creation already reports
    // through it. The library's standard handler ends the process on a fatal error, so the calls
    // below return no status to check.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the colour space set above and overwrite quality and density, so
    // those two are set only afterwards.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    // Unit 1 means dots per inch: 4000 pixels at 300 make a photo 13.33 inches wide.
    c.density_unit = 1;
    c.X_density = c.Y_density = 300;
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(std::size_t{w} * 3);
    // jpeg_write_scanlines moves next_scanline on, which is what ends this loop; the one row
    // buffer is refilled for each line.
    while (c.next_scanline < h) {
        const std::uint32_t y = c.next_scanline;
        for (std::uint32_t x = 0; x < w; ++x) {
            // The unsigned product wraps at 32 bits, as this kind of generator needs. The noise
            // comes from the top byte because the low bits repeat after short cycles.
            seed = seed * 1664525 + 1013904223;
            const std::uint8_t noise = (seed >> 24) & 15;
            // The slope reaches at most 219 (3999 * 220 / 4000) and the noise at most 15, so the
            // sum of 234 still fits a byte.
            row[3 * x] = static_cast<std::uint8_t>(x * 220 / w + noise);
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 220 / h + noise);
            row[3 * x + 2] = static_cast<std::uint8_t>((x + y) * 110 / (w + h) + noise);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing writes the last compressed bytes to the stream, so it comes before fclose.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

void BM_PhotosToPdf(benchmark::State& state) {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("dvx-photo-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> paths;
    for (std::uint32_t i = 0; i < 24; ++i) {
        paths.push_back((dir / ("photo" + std::to_string(i) + ".jpg")).string());
        // A seed of its own gives each photo different noise.
        write_photo(paths.back(), 4000, 3000, i + 1);
    }
    EngineSeams seams;
    seams.typeset = TypesetSettings{std::nullopt, false, true};
    const Engine engine(std::make_shared<EngineState>(EngineConfig{}, std::move(seams)));
    std::size_t pages = 0;
    for (auto _ : state) {
        std::vector<source::SharedSource> sources;
        for (const std::string& p : paths) {
            // Reading is inside the timed loop, so it counts along with the render.
            auto s = source::read_source(p);
            if (s.is_err()) {
                state.SkipWithError("a photo did not read");
                break;
            }
            sources.push_back(std::move(s).value());
        }
        const convert::RenderRequest request{{},
                                             convert::MergedSources{std::move(sources), "Photos", {}},
                                             ids::DocId::merged(),
                                             ids::Rev{1},
                                             dorvex_core::i18n::Lang::En};
        const RenderAttempt r = render_revision(engine, ids::JobId{1}, request);
        if (r.is_err()) {
            state.SkipWithError(r.error().detail.c_str());
            break;
        }
        pages = r.value().pages.size();
        benchmark::DoNotOptimize(r.value().pdf);
    }
    state.counters["pages"] = static_cast<double>(pages);
    fs::remove_all(dir);
}
// The count is fixed at three because one run already handles 24 photos of 12 megapixels, 288 in
// all.
BENCHMARK(BM_PhotosToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
