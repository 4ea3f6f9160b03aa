// Reading and writing a full settings.json (every name with content used).
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_engine/settings/store.hpp"

namespace {

using namespace dorvex_engine::settings;

Settings full() {
    Settings s;
    // The sides need nearly all the digits of a double, so writing and reading numbers at full
    // length is part of the measured work.
    s.defaults.page_size = dorvex_core::page::PageSize::custom(595.2755905511812, 841.8897637795277);
    s.defaults.margins = dorvex_core::page::Margins::custom(36, 40.5, 36, 72);
    s.defaults.encoding = dorvex_core::options::EncodingChoice::named("windows-1252");
    s.defaults.watermark = dorvex_core::options::Watermark::custom("Borrador");
    // The middle slot is left empty on purpose of the data: the header has text only at its two
    // ends.
    s.defaults.header = {"{title}", "", "{page} / {pages}"};
    s.defaults.author = "Ana";
    s.last_paste_folder = "/home/ana/Documentos/Pegados";
    s.ui_language = UiLanguage::Es;
    s.language_chosen = true;
    return s;
}

void BM_SettingsParseAndFormat(benchmark::State& state) {
    // Formatted once before the loop, so building the settings is not timed. Each run then parses
    // this text and formats what it read.
    const std::string bytes = *store::format_settings(full());
    for (auto _ : state) {
        auto read = store::parse_settings(bytes);
        benchmark::DoNotOptimize(store::format_settings(*read));
    }
}
BENCHMARK(BM_SettingsParseAndFormat)->Unit(benchmark::kMicrosecond);

}  // namespace
