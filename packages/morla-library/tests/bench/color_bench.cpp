// Colour conversion and gradient sampling.
#include <benchmark/benchmark.h>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/visualize/gradient.hpp"

namespace {

namespace vis = morla_library::visualize;
using vis::Color;
using vis::ColorSpace;

// The shared starting colour; the benchmarks that need another space convert it before their loop
// starts.
const Color kOrange = Color::in_space(ColorSpace::Srgb, {0.8f, 0.4f, 0.2f, 1.0f});

// The conversion is a template argument, so each benchmark gets an instance of this loop that
// calls its function directly and not through a pointer passed at run time.
template <Color (*Convert)(const Color&)>
void convert(benchmark::State& state, Color from) {
    for (auto _ : state) {
        Color c = Convert(from);
        benchmark::DoNotOptimize(c);
        // Making the input anew from its own space and components keeps its value but hands the
        // next round a newly built colour. This rebuild is part of the measured time, in equal
        // measure for each conversion.
        from = Color::in_space(from.space(), from.components());
    }
}

void BM_RgbToOklab(benchmark::State& s) { convert<&vis::color_to_oklab>(s, kOrange); }
// The argument is converted once, before the loop in convert begins, so only the way back to RGB
// is timed.
void BM_OklabToRgb(benchmark::State& s) { convert<&vis::color_to_rgba>(s, vis::color_to_oklab(kOrange)); }
void BM_RgbToHsl(benchmark::State& s) { convert<&vis::color_to_hsl>(s, kOrange); }
void BM_OklchToRgb(benchmark::State& s) { convert<&vis::color_to_rgba>(s, vis::color_to_oklch(kOrange)); }
void BM_CmykToRgb(benchmark::State& s) {
    convert<&vis::color_to_rgba>(s, Color::in_space(ColorSpace::Cmyk, {0.1f, 0.5f, 0.7f, 0.2f}));
}
BENCHMARK(BM_RgbToOklab);
BENCHMARK(BM_OklabToRgb);
BENCHMARK(BM_RgbToHsl);
BENCHMARK(BM_OklchToRgb);
BENCHMARK(BM_CmykToRgb);

vis::Gradient make(std::vector<Color> colors, vis::SpotOrProcessSpace space) {
    std::vector<vis::SpannedStop> stops;
    // No stop is given an offset of its own; placing them is left to the gradient constructor.
    for (Color& c : colors) stops.push_back({std::move(c), std::nullopt, morla_syntax::Span()});
    morla_library::foundations::args::Args args;
    return vis::gradient_linear_new(morla_syntax::Span(), args, stops, space, morla_syntax::Span(),
                                    std::nullopt)
        .value();
}

void sample(benchmark::State& state, const vis::Gradient& g) {
    double t = 0.0;
    for (auto _ : state) {
        Color c = vis::gradient_sample_at(g, t);
        benchmark::DoNotOptimize(c);
        // The step makes successive rounds sample different places: after 73 steps t reaches
        // 1.0001, and the wrap takes it to about 0.0001 instead of back to exactly 0, so the next
        // sweep is slightly shifted. The wrap also keeps t within 0 to 1.
        t += 0.0137;
        if (t > 1.0) t -= 1.0;
    }
}

void BM_SampleTwoStopsOklab(benchmark::State& state) {
    sample(state, make({kOrange, Color::in_space(ColorSpace::Srgb, {0, 0, 1, 1})}, ColorSpace::Oklab));
}
void BM_SampleTwoStopsHsl(benchmark::State& state) {
    sample(state, make({kOrange, Color::in_space(ColorSpace::Srgb, {0, 0, 1, 1})}, ColorSpace::Hsl));
}
void BM_SampleColorMap256(benchmark::State& state) {
    std::vector<Color> colors;
    // Takes the first entry of the colour map module, so the number of stops is whatever length
    // that array has. The entry has to be an array of colours.
    for (const auto& v : vis::color_maps().scope().entries()[0].binding.value.as_array())
        colors.push_back(v.as_color());
    sample(state, make(std::move(colors), ColorSpace::Oklab));
}
BENCHMARK(BM_SampleTwoStopsOklab);
BENCHMARK(BM_SampleTwoStopsHsl);
BENCHMARK(BM_SampleColorMap256);

// Building the same gradient again reuses the processed stops.
void BM_BuildGradientMemoised(benchmark::State& state) {
    // The colour and stop lists are made again in each round, so their cost is in the figure along
    // with the lookup.
    for (auto _ : state) {
        vis::Gradient g = make({kOrange, Color::in_space(ColorSpace::Srgb, {0, 0, 1, 1})}, ColorSpace::Oklab);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_BuildGradientMemoised);

}  // namespace
