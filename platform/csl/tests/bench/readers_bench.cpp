// The bibliography readers on a large file (goal: a 5,000-entry .bib read
// in 25 ms or less, one core).
#include <benchmark/benchmark.h>

#include <string>

#include "platform_csl/biblatex.hpp"
#include "platform_csl/yaml.hpp"

namespace {

// Entries as people write them: three kinds, three authors with accents,
// a dozen fields, every tenth a crossref to a proceedings volume.
std::string make_bib(int n) {
    std::string out = "@string{acm = {Association for Computing Machinery}}\n";
    for (int i = 0; i < n; ++i) {
        // The index makes every key unique, so the reader meets no duplicate keys and the entry
        // count checked by the benchmark equals n.
        const std::string id = std::to_string(i);
        switch (i % 3) {
        case 0:
            out += "@article{art" + id + ",\n  author = {M{\\\"u}ller, J{\\\"o}rg and Smith, Anna B. and van der Berg, Piet},\n"
                   "  title = {On the {NP}-Completeness of Problem " + id + ": A $\\mathcal{O}(n^2)$ Approach},\n"
                   "  journal = {Journal of Examples}, volume = {" + std::to_string(i % 40) + "}, number = 3,\n"
                   "  pages = {" + std::to_string(i % 300) + "--" + std::to_string(i % 300 + 12) + "},\n"
                   "  year = 2019, month = mar, doi = {10.1000/xyz" + id + "},\n"
                   "  keywords = {graphs, complexity}, note = {See also the erratum}\n}\n\n";
            break;
        case 1:
            out += "@book{book" + id + ",\n  author = {Jean de La Fontaine and Fran{\\c{c}}ois Dupont},\n"
                   "  title = {Fables Choisies, Tome " + id + "}, subtitle = {Mises en vers},\n"
                   "  publisher = acm, address = {Paris}, edition = 2, series = {Classiques},\n"
                   "  isbn = {978-3-16-148410-0}, date = {1998-05-12}, language = {french}\n}\n\n";
            break;
        default:
            // This branch runs for i % 3 == 2, so the added test i % 10 == 2 holds for i = 2, 32,
            // 62 and so on, 167 entries out of 5000. There i - 1 has remainder 1 and is a book
            // written just before, for example proc2 points at book1, so each crossref finds its
            // target. Changing the order of the cases would break that.
            out += "@inproceedings{proc" + id + ",\n  author = {Doe, John and Roe, Richard},\n"
                   "  title = {Fast Typesetting with {\\TeX} and {Morla}}, booktitle = {Proceedings of the "
                   "Conference " + id + "},\n  pages = {1--10}, year = {2021}, publisher = acm,\n"
                   "  url = {https://example.org/paper/" + id + "}, urldate = {2024-01-31}" +
                   (i % 10 == 2 ? ",\n  crossref = {book" + std::to_string(i - 1) + "}" : "") + "\n}\n\n";
            break;
        }
    }
    return out;
}

std::string make_yaml(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        // The names are quoted because they contain commas, which would otherwise split them
        // inside the [ ] list. The nested parent gives each entry a second map to read.
        out += "key" + id + ":\n  type: article-journal\n  title: On Problem " + id +
               "\n  author: [\"Müller, Jörg\", \"Smith, Anna B.\", \"van der Berg, Piet\"]\n"
               "  date: 2019-03-01\n  page-range: 12-24\n  doi: 10.1000/xyz" + id +
               "\n  parent:\n    type: periodical\n    title: Journal of Examples\n    volume: 7\n    issue: 3\n";
    }
    return out;
}

void BM_ReadBibLaTeX5000(benchmark::State& state) {
    // The text is built before the loop, so only the reading is timed.
    const std::string bib = make_bib(5000);
    for (auto _ : state) {
        auto lib = platform_csl::read_biblatex(bib);
        // The count is read only when lib holds a value. Without this check a reader that gave up
        // early would show up as a very fast one.
        if (!lib || lib->entries.size() != 5000) state.SkipWithError("the file did not read");
        benchmark::DoNotOptimize(lib);
    }
    // Iterations times file size lets the library report bytes per second next to the time.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bib.size()));
}
BENCHMARK(BM_ReadBibLaTeX5000)->Unit(benchmark::kMillisecond);

// One entry of many fields crossref'd by another: linear, not quadratic.
void BM_ReadBibLaTeXWideEntries(benchmark::State& state) {
    // Entry a gets fields f0 to f19999 and b gets g0 to g19999. The names never meet, so none of
    // a's f fields is already present in b, and inheritance has to deal with both full sets.
    std::string bib = "@misc{a";
    for (int i = 0; i < 20000; ++i) bib += ", f" + std::to_string(i) + " = {x}";
    bib += "}\n@misc{b, crossref = {a}";
    for (int i = 0; i < 20000; ++i) bib += ", g" + std::to_string(i) + " = {x}";
    bib += "}\n";
    for (auto _ : state) {
        auto lib = platform_csl::read_biblatex(bib);
        if (!lib) state.SkipWithError("the file did not read");
        benchmark::DoNotOptimize(lib);
    }
}
BENCHMARK(BM_ReadBibLaTeXWideEntries)->Unit(benchmark::kMillisecond);

void BM_ReadYaml5000(benchmark::State& state) {
    // The same entry count as the BibLaTeX benchmark, though the entries differ in size, so bytes
    // per second compare better than times.
    const std::string yaml = make_yaml(5000);
    for (auto _ : state) {
        auto lib = platform_csl::read_yaml(yaml);
        if (!lib || lib->entries.size() != 5000) state.SkipWithError("the file did not read");
        benchmark::DoNotOptimize(lib);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(yaml.size()));
}
BENCHMARK(BM_ReadYaml5000)->Unit(benchmark::kMillisecond);

}  // namespace
