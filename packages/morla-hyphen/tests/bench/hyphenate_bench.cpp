// Finding a language's patterns (they are embedded, so this is a table
// lookup) and hyphenating words of ordinary text.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "morla_hyphen/hyphenate.hpp"

namespace {

using morla_hyphen::Language;

// Finds the language and hyphenates one word, which touches its data.
void BM_LoadLanguage(benchmark::State& state, std::string code) {
    // Declared outside the timed loop so that its storage is not part of the measurement.
    std::vector<std::uint32_t> breaks;
    for (auto _ : state) {
        // The result is dereferenced unchecked: the codes registered for this benchmark come from
        // Language::all(), so each one is found.
        const auto lang = Language::of(code);
        // One byte is fewer than two minimums of at least one character each, so the call reads
        // the minimums from the language's header and returns with no breaks. The time is
        // therefore nearly all lookup.
        lang->hyphenate("a", breaks);
        benchmark::DoNotOptimize(breaks.data());
    }
}

// The lists are static, so the returned reference stays valid for the whole run. The first call
// builds all five, whichever code it asks for; BM_Hyphenate makes that call before its timed loop.
const std::vector<std::string>& words(const std::string& code) {
    static const std::vector<std::string> en = {
        "hyphenation", "paragraph",   "typesetting",    "document",      "international",  "information",
        "development", "environment", "responsibility", "communication", "understanding",  "relationship",
        "government",  "opportunity", "particularly",   "approximately", "characteristic", "extraordinary",
        "the",         "and",         "between",        "because",       "however",        "computer"};
    // Long compounds make the joint search and the hyphenation of several parts count in the
    // timing. Umlauts and ß take two bytes each: "Übergrößenträger" is 16 characters but 20 bytes.
    static const std::vector<std::string> de = {"Silbentrennung",
                                                "Donaudampfschifffahrt",
                                                "Bundesverfassungsgericht",
                                                "Übergrößenträger",
                                                "Zusammenarbeit",
                                                "Entwicklung",
                                                "Geschwindigkeit",
                                                "Wissenschaftler",
                                                "Rechtsschutzversicherung",
                                                "Straße",
                                                "und",
                                                "Verantwortung",
                                                "Möglichkeiten",
                                                "Zeitschrift",
                                                "Fußballweltmeisterschaft",
                                                "Gesellschaft",
                                                "Arbeitsplatz",
                                                "Kindergarten",
                                                "Häuser",
                                                "Eigentumswohnung"};
    static const std::vector<std::string> fr = {"anticonstitutionnellement",
                                                "développement",
                                                "gouvernement",
                                                "particulièrement",
                                                "responsabilité",
                                                "communication",
                                                "information",
                                                "connaissance",
                                                "malheureusement",
                                                "et",
                                                "aujourd",
                                                "exceptionnel",
                                                "environnement",
                                                "établissement",
                                                "caractéristique"};
    // "asszony" and "hosszú" get no breaks at all, so the list also times words that go through
    // the patterns and yield nothing.
    static const std::vector<std::string> hu = {"megszentségteleníthetetlenségeskedéseitekért",
                                                "asszony",
                                                "hosszú",
                                                "kettő",
                                                "magyarország",
                                                "egészségügyi",
                                                "önkormányzat",
                                                "kereskedelem",
                                                "tudományos",
                                                "és",
                                                "fejlesztés",
                                                "közlekedés"};
    // Cyrillic letters take two bytes each, "развитие" being 8 letters and 16 bytes, so the byte
    // rate here is not comparable letter for letter with the English one.
    static const std::vector<std::string> ru = {
        "гиперметропия", "государственный", "информация",   "развитие",         "ответственность",      "и",
        "правительство", "возможность",     "исследование", "законодательство", "достопримечательность"};
    if (code == "de") return de;
    if (code == "fr") return fr;
    if (code == "hu") return hu;
    if (code == "ru") return ru;
    // English is also the fallback: a code registered for BM_Hyphenate without a list here would
    // run English words through its own patterns.
    return en;
}

void BM_Hyphenate(benchmark::State& state, std::string code) {
    // Looked up once, outside the timed loop, so only hyphenation is measured. The code must have
    // patterns, since the optional is dereferenced without a test.
    const auto lang = Language::of(code);
    const auto& list = words(code);
    std::size_t bytes = 0;
    // Summed once for the whole list, because one iteration below goes through every word of it.
    for (const auto& w : list) bytes += w.size();
    // Reused for every word: hyphenate clears it but its capacity stays, so after the first pass
    // the loop measures matching rather than allocation.
    std::vector<std::uint32_t> breaks;
    for (auto _ : state)
        for (const auto& w : list) {
            lang->hyphenate(w, breaks);
            benchmark::DoNotOptimize(breaks.data());
        }
    // An item is one word: 1000 iterations over the 24 English words count as 24000 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Initialising this constant runs the registrations before main; the value itself carries no
// information. Calling Language::all() this early works because the language table is built on
// first use.
const bool registered = [] {
    // One lookup benchmark per embedded language. The code is a view of two characters with no
    // terminator, so it is copied into a string before being joined to the name or passed on.
    for (const Language& lang : Language::all())
        benchmark::RegisterBenchmark(("BM_LoadLanguage/" + std::string(lang.code())).c_str(), BM_LoadLanguage,
                                     std::string(lang.code()));
    // Only languages with a word list in words() belong here; "en" is served by its final return.
    for (const char* code : {"en", "de", "fr", "hu", "ru"})
        benchmark::RegisterBenchmark((std::string("BM_Hyphenate/") + code).c_str(), BM_Hyphenate,
                                     std::string(code));
    return true;
}();

}  // namespace
