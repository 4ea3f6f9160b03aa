// Glyph stretching: a parenthesis of Latin Modern Math assembled to 10 em
// and to 1000 em (past the repeat limit: 1026 glyphs), warm font. And the
// outline boxes the assembly reads: walked on a fresh instance, cached on a
// warm one.
#include <benchmark/benchmark.h>

#include "math/fragment/assembly.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_library/text/font/info.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace font = morla_library::text::font;
using morla_library::layout::Abs;

const font::Font& latin_modern_math() {
    static const font::Font f = [] {
        const auto& set = morla_kit::fonts::embedded_font_set();
        for (std::size_t i = 0; i < set->size(); ++i) {
            const auto data = set->font(i);
            if (data && data->info().family == "Latin Modern Math") return font::font_instance(*data, {});
        }
        std::abort();
    }();
    return f;
}

void assembly(benchmark::State& state, double em) {
    const font::Font& f = latin_modern_math();
    const std::uint16_t paren = font::font_glyph_index(f.data().face(), '(').value_or(0);
    const Abs size = Abs::pt(10);
    for (auto _ : state) {
        auto s = morla_layout::math::glyph_stretch(f, paren, true, size, size * em, Abs::pt(1), size);
        if (s.kind != morla_layout::math::GlyphStretch::Kind::Assembly) state.SkipWithError("no assembly");
        benchmark::DoNotOptimize(s);
    }
}

// 256 glyphs of the CFF font, per iteration.
void bounds(benchmark::State& state, bool warm) {
    const font::Font& f = latin_modern_math();
    for (auto _ : state) {
        std::optional<font::Font> fresh;
        if (!warm) {
            state.PauseTiming();
            platform_memo::set_enabled(false);
            fresh = font::font_instance(f.data(), {});
            platform_memo::set_enabled(true);
            state.ResumeTiming();
        }
        const font::Font& use = warm ? f : *fresh;
        for (std::uint16_t g = 1000; g < 1256; ++g) benchmark::DoNotOptimize(use.glyph_bounds(g));
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("MathGlyph/Assembly/10em", assembly, 10.0)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MathGlyph/Assembly/1000em", assembly, 1000.0)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MathGlyph/Bounds256/Walked", bounds, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MathGlyph/Bounds256/Cached", bounds, true)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
