// Math layout in whole documents: the source evaluated once, then realised
// and laid out into pages on one thread each pass, with the caches emptied
// before each pass (cold) or kept (relaid unchanged).
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "../font_world.hpp"
#include "morla/document.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/parallel.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace lib = morla_library;

class Document {
public:
    explicit Document(const std::string& text, bool check = true) : source_(morla_test::main_source(text)) {
        auto content = morla::evaluate_document(world_, source_, sink_);
        if (content.is_ok()) content_ = std::move(content).value();
        ok_ = content_.has_value() && (!check || lay_out());
    }
    bool ok() const noexcept { return ok_; }

    bool lay_out() {
        lib::diag::Sink sink;
        const morla::LayoutStep step = [&](lib::engine::Engine& e)
            -> lib::diag::SourceResult<std::shared_ptr<const morla::Introspector>> {
            MORLA_TRY_ASSIGN(
                morla_layout::pages::PagedDocument laid,
                morla_layout::layout_document(e, *content_, lib::foundations::styles::StyleChain()));
            benchmark::DoNotOptimize(laid);
            return laid.introspector;
        };
        return morla::run_compile_loop(world_, sink, step).is_ok();
    }

private:
    const morla_test::FontWorld world_;
    const morla_syntax::Source source_;
    lib::diag::Sink sink_;
    std::optional<lib::foundations::content::Content> content_;
    bool ok_ = false;
};

void lay_out(benchmark::State& state, const std::string& text, bool cold) {
    morla_layout::set_layout_threads(1);
    Document doc(text);
    if (!doc.ok()) {
        state.SkipWithError("the document does not lay out");
        morla_layout::set_layout_threads(0);
        return;
    }
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            platform_memo::evict(0);
            state.ResumeTiming();
        }
        if (!doc.lay_out()) state.SkipWithError("layout failed");
    }
    morla_layout::set_layout_threads(0);
}

// A page of 40 display equations with sums and limits, fractions, roots,
// fences and scripts, some 40 glyphs each.
std::string page_of_structures() {
    static const char* kEquations[] = {
        "sum_(i=1)^n (a_i + b_i)^2 = integral_0^1 f(x) dif x + sqrt(x^2 + y^2)",
        "lim_(n -> oo) (1 + 1/n)^n = e = sum_(k=0)^oo 1/(k!) + root(3, a b c)",
        "lr(\\{ x in RR mid(|) x^2 / 2 > 0 \\}) = (a + b)/(c - d) + x_1^2 + y_2^3",
        "f'(x) = (f(x + h) - f(x))/h + binom(n, k) x^k (1 - x)^(n - k)",
    };
    std::string text = "#set page(width: 400pt, height: auto)\n";
    for (std::size_t i = 0; i < 40; ++i) text += std::string("$ ") + kEquations[i % 4] + " $\n";
    return text;
}

void BM_MathDocPage40(benchmark::State& state) { lay_out(state, page_of_structures(), state.range(0) != 0); }
BENCHMARK(BM_MathDocPage40)
    ->Name("MathDoc/Page40Structures")
    ->ArgName("cold")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

// One display equation of mixed structures. Warm, the shaped glyphs are
// cached but the document is new each pass (a number in it changes), so
// the equation is laid out again; cold, the caches are empty.
void BM_MathLayoutDisplayMixed(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const auto text = [](std::size_t i) {
        return "#set page(width: 400pt, height: auto)\n$ sum_(i=0)^n (x_i^2 + y_i)/(sqrt(z_i) + 1) = "
               "lr([ a/b mid(|) root(3, c) ]) + binom(n, k) f'' + " +
               std::to_string(i) + " $\n";
    };
    morla_layout::set_layout_threads(1);
    if (!Document(text(0)).ok()) state.SkipWithError("the document does not lay out");
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) platform_memo::evict(0);
        Document doc(text(++i), false);
        state.ResumeTiming();
        if (!doc.lay_out()) state.SkipWithError("layout failed");
    }
    morla_layout::set_layout_threads(0);
}
BENCHMARK(BM_MathLayoutDisplayMixed)
    ->Name("MathLayout/DisplayMixed")
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

std::string nested(std::size_t n, const std::string& open, const std::string& close) {
    std::string body = "x";
    for (std::size_t i = 0; i < n; ++i) body = open + body + close;
    return "#set page(width: 400pt, height: auto)\n$ " + body + " $\n";
}

// Fractions nested in their numerators 50 deep, from cold caches.
void BM_MathLayoutNestedFrac(benchmark::State& state) { lay_out(state, nested(50, "frac(", ", 2)"), true); }
BENCHMARK(BM_MathLayoutNestedFrac)->Name("MathLayout/NestedFrac/50")->Unit(benchmark::kMillisecond);

// 28 groups nested, each with a middle delimiter, from cold caches.
void BM_MathFenceNestedMid(benchmark::State& state) {
    lay_out(state, nested(28, "lr(( a mid(|) ", " ))"), true);
}
BENCHMARK(BM_MathFenceNestedMid)->Name("MathFence/NestedMid/28")->Unit(benchmark::kMillisecond);

}  // namespace
