// Paragraph layout's hot paths: shaping, break opportunities, the optimised
// breaker, loading hyphenation patterns and a justified corpus.
#include <benchmark/benchmark.h>

#include "inline_test_support.hpp"
#include "morla_hyphen/hyphenate.hpp"

namespace inline_test {
namespace {

namespace il = morla_layout::inline_layout;

// Ordinary English prose of about `words` words.
std::string prose(std::size_t words) {
    // The text is the same on every run, which keeps timings comparable. The index steps by 7
    // through 32 words and slips by one more every third word, so it starts with indices 0, 7, 14,
    // 22 and the sequence repeats after 48 words rather than 32.
    static const char* kWords[] = {
        "the",       "typesetting", "of",        "a",       "paragraph",   "depends", "on",        "shaping",
        "justified", "lines",       "with",      "careful", "hyphenation", "between", "syllables", "and",
        "spacing",   "that",        "stretches", "shrinks", "gracefully",  "across",  "every",     "column",
        "while",     "readers",     "notice",    "nothing", "unusual",     "about",   "beautiful", "pages."};
    std::string s;
    for (std::size_t i = 0; i < words; ++i) {
        if (i) s += ' ';
        s += kWords[(i * 7 + i / 3) % (sizeof(kWords) / sizeof(*kWords))];
    }
    return s;
}

// Engine, styles and text are set up before the loop, so only the shaping call is timed; the byte
// count turns the result into throughput.
void BM_ShapeLatin(benchmark::State& state) {
    TestEngine te;
    Styled s(10);
    const std::string text = prose(200);
    for (auto _ : state) {
        auto shaped = il::shape_text(te.engine, 0, text, s.chain, ml::layout::Dir::Ltr,
                                     ml::text::lang::Lang(), std::nullopt);
        benchmark::DoNotOptimize(shaped);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ShapeLatin);

// The argument switches hyphenation: 0 times the search without it, 1 with it.
void BM_BreakOpportunities(benchmark::State& state) {
    TestEngine te;
    Styled s(10);
    ml::text::text_set_hyphenate_property(s.styles,
                                          ml::foundations::smart::Smart<bool>::custom(state.range(0) != 0));
    // The chain is rebuilt after the property is set and before the text takes it, so that the
    // text gets the changed styles.
    s.chain = StyleChain(s.styles, nullptr);
    Children c;
    c.text(prose(1000), s.chain);
    Prepared p(te, c, s.chain);
    std::size_t n = 0;
    for (auto _ : state) {
        // Drops what the previous iteration left in the paragraph, so that each one starts from
        // the same state.
        p.p.opportunities.reset();
        // The callback only counts. Consuming n after the loop keeps the work from being optimised
        // away.
        il::break_opportunities(p.p, [&](std::size_t, il::Breakpoint) { ++n; });
    }
    benchmark::DoNotOptimize(n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.p.text.size()));
}
BENCHMARK(BM_BreakOpportunities)->Arg(0)->Arg(1);

void BM_OptimizedBreaker1000Words(benchmark::State& state) {
    TestEngine te;
    Styled s(10);
    ml::text::text_set_hyphenate_property(s.styles, ml::foundations::smart::Smart<bool>::custom(true));
    s.chain = StyleChain(s.styles, nullptr);
    Children c;
    c.text(prose(1000), s.chain);
    il::ParBase base;
    base.justify = true;
    Prepared p(te, c, s.chain, base);
    const il::CostMetrics m = il::cost_metrics(p.config);
    for (auto _ : state) {
        // All three members are reset together; results kept from an earlier iteration would
        // otherwise carry over into the timing.
        p.p.opportunities.reset();
        p.p.reshapes = {};
        p.p.hyphens.clear();
        // Both passes are timed as a pair, in this order: the approximate one yields the bound
        // that the second takes as input.
        const double bound = il::linebreak_optimized_approximate(te.engine, p.p, Abs::pt(300), m);
        auto lines = il::linebreak_optimized_bounded(te.engine, p.p, Abs::pt(300), m, bound);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_OptimizedBreaker1000Words)->Unit(benchmark::kMillisecond);

void BM_LoadPatterns(benchmark::State& state) {
    std::vector<std::uint32_t> breaks;
    for (auto _ : state) {
        // One iteration goes through all languages, looking each up again by its code and
        // hyphenating a word with it. The languages counter gives the number to divide by for a
        // time per language.
        for (const morla_hyphen::Language& l : morla_hyphen::Language::all()) {
            auto again = morla_hyphen::Language::of(l.code());
            again->hyphenate("hyphenation", breaks);
            benchmark::DoNotOptimize(breaks);
        }
    }
    state.counters["languages"] = static_cast<double>(morla_hyphen::Language::all().size());
}
BENCHMARK(BM_LoadPatterns)->Unit(benchmark::kMicrosecond);

// About 100 pages: 100 paragraphs of 500 words, justified and hyphenated.
void BM_CorpusJustified(benchmark::State& state) {
    TestEngine te;
    Styled s(11);
    s.push(
        ml::foundations::element::property<ml::model::par::ParElem, ml::model::par::ParElem::kJustify>(true));
    const std::string text = prose(500);
    Children c;
    c.text(text, s.chain);
    il::ParBase base;
    base.justify = true;
    std::size_t lines = 0;
    for (auto _ : state) {
        // The same 500-word paragraph is laid out 100 times per iteration, so a reported time
        // covers 50,000 words. Summing the line counts keeps each result in use.
        for (int i = 0; i < 100; ++i) lines += lay_out(te, c, s.chain, 345, base).size();
    }
    benchmark::DoNotOptimize(lines);
}
BENCHMARK(BM_CorpusJustified)->Unit(benchmark::kMillisecond);

// The paragraph of a list item or a table cell: one line of eight words
// whose text is new on every call (its words recur), justified and
// hyphenated, then a three-character number at an unbounded width, shaped
// unkept.
void BM_ShortParagraphUnique(benchmark::State& state) {
    static const char* kWords[] = {
        "work",  "photographs", "no",      "asked",  "story", "can",     "that", "soon", "here",
        "came",  "back",        "boys",    "side",   "over",  "another", "keep", "it",   "there",
        "way",   "or",          "between", "they",   "put",   "food",    "live", "land", "mother",
        "than",  "often",       "she",     "this",   "first", "best",    "day",  "far",  "kind",
        "sure",  "form",        "thought", "life",   "while", "his",     "went", "use",  "never",
        "these", "man",         "help",    "number", "see",   "days",    "ever", "up",   "below"};
    constexpr std::size_t kCount = sizeof(kWords) / sizeof(*kWords);
    TestEngine te;
    Styled s(11);
    s.push(
        ml::foundations::element::property<ml::model::par::ParElem, ml::model::par::ParElem::kJustify>(true));
    ml::text::text_set_hyphenate_property(s.styles, ml::foundations::smart::Smart<bool>::custom(true));
    s.chain = StyleChain(s.styles, nullptr);
    il::ParBase base;
    base.justify = true;
    std::size_t lines = 0, n = 0;
    for (auto _ : state) {
        std::string text;
        // n is already one ahead of k from here on, and the word choice and the number below both
        // use the raised value.
        std::size_t k = n++;
        for (int w = 0; w < 8; ++w) {
            if (w) text += ' ';
            text += kWords[k % kCount];
            // Mixes the quotient, the word's position and the call count, so the words change from
            // call to call. The first call picks indices 0, 8, 15, 22, 29, 36, 43 and 50: "Work
            // here keep put she sure use days."
            k = k / kCount + 7 * static_cast<std::size_t>(w + 1) + n;
        }
        // Plain ASCII arithmetic, which holds because the words in the table start with a
        // lower-case letter.
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
        text += '.';
        Children c;
        c.text(text, s.chain);
        lines += lay_out(te, c, s.chain, 340, base).size();
        // The value lies between 100 and 999, so with the full stop the string has four
        // characters, and dropping the first leaves three: the first call turns "101." into "01.".
        const std::string number = std::to_string(100 + n % 900) + ".";
        Children m;
        m.text(number.substr(1), s.chain);
        // As an enumeration shapes its numbers.
        const il::UnkeptShapingScope unkept;
        // The scope object above is created after the paragraph's layout, so it covers the number
        // alone and ends with the iteration.
        auto r = il::layout_inline(te.engine, m.pieces, {}, s.chain, Abs::inf(), Abs::pt(1000), false,
                                   std::nullopt, base);
        // A failed layout adds no lines and doesn't stop the benchmark.
        lines += r.is_ok() ? r.value().size() : 0;
    }
    benchmark::DoNotOptimize(lines);
}
BENCHMARK(BM_ShortParagraphUnique);

}  // namespace
}  // namespace inline_test
