/*
 * Measures how long it takes to cite 1000 times in the APA style and finish the document. The
 * input comes from arithmetic on the entry number, so every run formats the same data. Style,
 * entries and locales are prepared outside the timed loop and shared by pointer with each
 * iteration's own driver.
 */
#include <benchmark/benchmark.h>

#include "platform_csl/catalogue.hpp"
#include "platform_csl/processor.hpp"
#include "platform_csl/style_parser.hpp"

namespace platform_csl {
namespace {

// 500 journal articles by 1 to 6 authors drawn from 120 family names, so
// that some author-year pairs collide and need disambiguation.
std::vector<Entry> make_entries() {
    std::vector<Entry> out;
    const char* given[] = {"Anna", "Bernd", "Chen", "Dora", "Emil", "Farah", "Goran", "Hana"};
    for (int i = 0; i < 500; ++i) {
        Entry e;
        e.key = "key" + std::to_string(i);
        e.type = i % 5 == 0 ? ItemType::book : ItemType::article_journal;
        std::vector<Person> authors;
        for (int a = 0; a <= i % 6; ++a) {
            Person p;
            // Entries 120 apart agree in authors and year, since 120 is a multiple of 6, 8 and 30
            // as well: entries 0, 120, 240, 360 and 480 all start with Family0 and 1990. Within
            // one entry the steps of 13 stay below 120, so no family name repeats.
            p.family = "Family" + std::to_string((i * 7 + a * 13) % 120);
            p.given = given[(i + a) % 8];
            authors.push_back(p);
        }
        e.set(NameVariable::author, authors);
        e.set(Variable::title, RichText("A study of subject number " + std::to_string(i)));
        e.set(Variable::container_title, RichText("Journal of Things " + std::to_string(i % 17)));
        e.set(Variable::volume, RichText(std::to_string(i % 40 + 1)));
        e.set(Variable::issue, RichText(std::to_string(i % 4 + 1)));
        e.set(Variable::page, RichText(std::to_string(100 + i) + "-" + std::to_string(120 + i)));
        e.set(Variable::publisher, RichText("Publisher " + std::to_string(i % 9)));
        e.set(Variable::doi, RichText("10.1000/" + std::to_string(i)));
        Date d;
        d.start = {1990 + i % 30, std::uint8_t(i % 12 + 1), 0};
        e.set(DateVariable::issued, d);
        out.push_back(std::move(e));
    }
    return out;
}

void BM_Apa1000CitationsWithReferences(benchmark::State& state) {
    auto parsed = parse_style(builtin_style_source(*builtin_style_by_name("apa")));
    if (!parsed) {
        state.SkipWithError(parsed.error().c_str());
        return;
    }
    const Style style = std::move(parsed).value();
    // Citations point into this vector, so it must not change while a driver is in use.
    const std::vector<Entry> entries = make_entries();
    const LocaleFiles& locales = builtin_locales();
    for (auto _ : state) {
        Driver d;
        for (int c = 0; c < 1000; ++c) {
            CitationRequest r;
            // 37 shares no factor with 500, so the first 500 citations cite each entry once and
            // the rest do so again.
            r.items.push_back(CitationItem{&entries[(c * 37) % 500]});
            // Every fourth citation gets a second, different item: for c = 4 the entries are 148
            // and 47.
            if (c % 4 == 0) r.items.push_back(CitationItem{&entries[(c * 11 + 3) % 500]});
            r.style = &style;
            r.locale = "en";
            r.locale_files = &locales;
            d.citation(std::move(r));
        }
        auto out = d.finish({&style, "en", &locales});
        if (!out) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Apa1000CitationsWithReferences)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform_csl
