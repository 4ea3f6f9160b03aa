// Math in whole documents: the source evaluated once, then realised and
// laid out into pages on one thread each pass, with the caches emptied
// before each pass (cold) or kept (relaid unchanged). The math layout alone
// is measured in the layout package's benchmarks.
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "font_world.hpp"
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

// A thesis of about 100 pages: 3,000 inline and 600 display equations,
// some 60,000 math glyphs, in paragraphs of text. The first layout from
// cold caches, and a layout after a one-word edit of the first paragraph
// (a new word each pass) with the caches of the unedited thesis.
std::string thesis(const std::string& word) {
    static const char* kInline[] = {
        "$x_i^2 + y_j^2 = z_k^2$", "$a x^2 + b x + c = 0$",  "$alpha/beta + gamma/delta$",
        "$f'(x) = 2x + 1$",        "$sqrt(x^2 + y^2) <= r$", "$sum_(k=1)^n k = n(n+1)/2$",
    };
    static const char* kDisplay[] = {
        "integral_0^1 f(x) dif x = F(1) - F(0) + sum_(i=0)^n a_i^2",
        "lr(\\{ x in RR mid(|) x^2 / 2 > 0 \\}) = (a + b)/(c - d) + root(3, x y z)",
        "x_(1,2) = (-b plus.minus sqrt(b^2 - 4 a c)) / (2a) quad lim_(n -> oo) (1 + 1/n)^n",
    };
    std::string text = "#set page(width: 400pt, height: 820pt)\n" + word + " ";
    std::size_t inline_count = 0;
    for (std::size_t p = 0; p < 600; ++p) {
        for (std::size_t i = 0; i < 5; ++i, ++inline_count)
            text += std::string("Some words around ") + kInline[inline_count % 6] + " and more words. ";
        text += std::string("\n\n$ ") + kDisplay[p % 3] + " $\n\n";
    }
    return text;
}

void BM_MathDocThesis(benchmark::State& state) {
    const bool edit = state.range(0) != 0;
    morla_layout::set_layout_threads(1);
    Document original(thesis("Start"));
    if (!original.ok()) state.SkipWithError("the thesis does not lay out");
    std::size_t pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform_memo::evict(0);
        std::optional<Document> edited;
        if (edit) {
            if (!original.lay_out()) state.SkipWithError("layout failed");
            edited.emplace(thesis("Word" + std::to_string(++pass)), false);
        }
        state.ResumeTiming();
        if (!(edited ? edited->lay_out() : original.lay_out())) state.SkipWithError("layout failed");
    }
    morla_layout::set_layout_threads(0);
}
BENCHMARK(BM_MathDocThesis)
    ->Name("MathDoc/Thesis100Pages")
    ->ArgName("edit")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A page of ten 6 x 6 matrices with augmentation lines and 20 equations
// with accents, braces and cancel lines.
std::string page_of_matrices() {
    std::string text = "#set page(width: 400pt, height: auto)\n";
    for (std::size_t m = 0; m < 10; ++m) {
        text += "$ mat(";
        for (std::size_t i = 0; i < 6; ++i) {
            for (std::size_t j = 0; j < 6; ++j)
                text += std::to_string((m + i * 6 + j) % 17) + (j < 5 ? ", " : "");
            text += i < 5 ? "; " : "; augment: #(hline: 3, vline: (2, -2))) $\n";
        }
    }
    static const char* kEquations[] = {
        "hat(x) + tilde(y) = overbrace(a + b + c, n) + underbrace(x_1 + x_2, 2)",
        "(cancel(2) x) / (cancel(2) y) + cancel(a + b, cross: #true) = overline(z) + underline(w)",
        "accent(x, arrow) dot(y) dot.double(z) = hat(A B) + macron(q) + breve(u) + acute(e)",
        "overbracket(1 + 2 + 3) + underparen(x y z) + cancel(x, angle: #30deg) + vec(a, b)",
    };
    for (std::size_t i = 0; i < 20; ++i) text += std::string("$ ") + kEquations[i % 4] + " $\n";
    return text;
}

void BM_MathDocPage10Matrices(benchmark::State& state) {
    lay_out(state, page_of_matrices(), state.range(0) != 0);
}
BENCHMARK(BM_MathDocPage10Matrices)
    ->Name("MathDoc/Page10Matrices")
    ->ArgName("cold")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
