// Reading and indexing the built-in set, fallback selection over a large
// book, and a memoised instance lookup.
#include <filesystem>

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <stdlib.h>

#include "morla_kit/fonts.hpp"
#include "morla_library/text/font/book.hpp"
#include "morla_library/text/font/font.hpp"

namespace {

using namespace morla_library::text::font;

// The system scan of this machine's fonts, without the cache of infos (0)
// and with it warm (1); beside it fontconfig's own start, which both pay.
void BM_SystemScan(benchmark::State& state) {
    const char* home = getenv("HOME");
    const char* xdg = getenv("XDG_CACHE_HOME");
    const std::string saved_home = home ? home : "", saved_xdg = xdg ? xdg : "";
    char name[] = "/tmp/morla-kit-bench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(name);
    unsetenv("HOME");
    if (state.range(0) == 1) {
        setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }
    std::size_t faces = morla_kit::fonts::scan_system_fonts().size();
    for (auto _ : state) benchmark::DoNotOptimize(faces = morla_kit::fonts::scan_system_fonts().size());
    state.SetLabel(std::to_string(faces) + " faces");
    if (home) setenv("HOME", saved_home.c_str(), 1);
    if (xdg) {
        setenv("XDG_CACHE_HOME", saved_xdg.c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SystemScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FontconfigStart(benchmark::State& state) {
    for (auto _ : state) {
        FcConfig* config = FcInitLoadConfigAndFonts();
        benchmark::DoNotOptimize(FcConfigGetFonts(config, FcSetSystem));
        FcConfigDestroy(config);
    }
}
BENCHMARK(BM_FontconfigStart)->Unit(benchmark::kMillisecond);
using morla_library::layout::Abs;

// Every face of every built-in file parsed, its info read and pushed.
void BM_EmbeddedSetReadAndIndexed(benchmark::State& state) {
    for (auto _ : state) {
        auto set = morla_kit::fonts::load_embedded_fonts();
        benchmark::DoNotOptimize(set->book().hash());
    }
}
BENCHMARK(BM_EmbeddedSetReadAndIndexed)->Unit(benchmark::kMillisecond);

// A book of 1,000 faces made from the built-in ones under other families,
// asked for a character that only the last faces cover, like a monospace
// face.
void BM_FallbackOverThousandFaces(benchmark::State& state) {
    const FontBook& source = morla_kit::fonts::embedded_font_set()->book();
    FontBook book;
    for (std::size_t i = 0; book.size() < 1000; ++i) {
        FontInfo info = source.infos()[i % source.size()];
        info.family.append(" ").append(std::to_string(i));
        book.push(std::move(info));
    }
    const FontInfo& like = source.infos()[4];
    const FontVariant variant{FontStyle::Italic, FontWeight::from_number(600), FontStretch()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(font_book_select_fallback(book, &like, variant, "  \u2211"));
        benchmark::DoNotOptimize(font_book_select_fallback(book, nullptr, variant, "a"));
    }
    state.SetLabel("two selections per iteration");
}
BENCHMARK(BM_FallbackOverThousandFaces)->Unit(benchmark::kMicrosecond);

// The same request again, on the largest built-in file: the key costs the
// same whatever the file's size.
void BM_MemoisedInstanceLookup(benchmark::State& state) {
    const auto& set = morla_kit::fonts::embedded_font_set();
    std::size_t largest = 0;
    for (std::size_t i = 0; i < set->size(); ++i) {
        if (set->font(i)->data().size() > set->font(largest)->data().size()) largest = i;
    }
    const FontData data = *set->font(state.range(0) == 0 ? largest : 2);
    const FontVariant variant{FontStyle::Normal, FontWeight::from_number(700), FontStretch()};
    const FontVariations variations = {{font_tag("wght"), 650}};
    benchmark::DoNotOptimize(font_with_variations(data, variant, Abs::pt(11), variations));
    for (auto _ : state) {
        benchmark::DoNotOptimize(font_with_variations(data, variant, Abs::pt(11), variations));
    }
    state.SetLabel(std::to_string(data.data().size() / 1024) + " KiB file");
}
BENCHMARK(BM_MemoisedInstanceLookup)->Arg(0)->Arg(1);

}  // namespace
