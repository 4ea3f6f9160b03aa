// The XML check and re-indenting on 10 MB of record data, on one line as a
// minified file would be.
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_emit/formats/xml.hpp"

namespace {

using namespace dorvex_emit::formats::xml;

// Whole units are appended until the text is at least the requested size, so the result overshoots
// by less than one unit, plus the closing tag. Cutting to an exact length would split a tag and
// leave the text malformed.
std::string records(std::size_t size) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE orders [<!ENTITY co \"Northwind &amp; Sons\">]>"
        "<orders xmlns=\"urn:example:orders\" xmlns:x=\"urn:example:extra\">";
    // One record mixes both quote styles, a comment, an entity reference, empty elements,
    // preserved space and a CDATA section, so the timing covers more than plain tags. The
    // reference to co leads to a value that holds a reference itself.
    const std::string unit =
        "<order id=\"10248\" x:region='north' date=\"1996-07-04\"><customer>Vins et alcools "
        "Chevalier</customer><!-- rush --><supplier>&co;</supplier><lines><line sku=\"11\" qty=\"12\" "
        "price=\"14.00\"/><line sku=\"42\" qty=\"10\" price=\"9.80\"/></lines><note xml:space=\"preserve\">"
        "Ring  twice</note><memo><![CDATA[<fragile> & \"dry\"]]></memo></order>";
    while (s.size() < size) s += unit;
    return s + "</orders>";
}

// The text is built on the first call and shared afterwards. Each benchmark fetches it before its
// loop, which keeps the building out of the measured time.
const std::string& ten_mb() {
    static const std::string text = records(10'000'000);
    return text;
}

void BM_XmlCheck(benchmark::State& state) {
    const std::string& text = ten_mb();
    for (auto _ : state) {
        const parse::XmlProblem p = parse::xml_problem(text);
        if (!p.well_formed()) state.SkipWithError("the bench text is not well formed");
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlCheck)->Unit(benchmark::kMillisecond);

// Asked again about the text it checked last: a hash pass, no parse.
void BM_XmlCheckCached(benchmark::State& state) {
    const std::string& text = ten_mb();
    // This untimed call fills the cache, so the first measured pass already asks about a known
    // text.
    parse::xml_problem_cached(text);
    for (auto _ : state) benchmark::DoNotOptimize(parse::xml_problem_cached(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlCheckCached)->Unit(benchmark::kMillisecond);

void BM_XmlPretty(benchmark::State& state) {
    const std::string& text = ten_mb();
    for (auto _ : state) benchmark::DoNotOptimize(pretty::xml_pretty_text(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlPretty)->Unit(benchmark::kMillisecond);

}  // namespace
