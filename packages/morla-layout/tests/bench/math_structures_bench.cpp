// Math structures alone: hand-made items laid out through a math context
// on Latin Modern Math, with the shaping caches warm or emptied before
// each pass.
#include <benchmark/benchmark.h>

#include "inline_test_support.hpp"
#include "math/context.hpp"
#include "math/equation.hpp"
#include "math_items.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace ml = morla_library;
namespace mm = morla_layout::math;
using namespace math_items;
using ml::layout::Abs;

// What the benchmarks share: a test engine, a 10 pt style and the math font. The order of the
// members is fixed, since the initialiser of font reads te.engine and st.chain, and members are
// initialised in the order of their declaration.
struct Bench {
    inline_test::TestEngine te;
    inline_test::Styled st{10, "latin modern math"};
    // Taken without a check, so a Bench can be built only where the font lookup succeeds.
    ml::text::font::Font font =
        std::move(mm::find_math_font(te.engine, st.chain, morla_syntax::Span())).value();

    // root is taken by const reference and laid out again in each pass. Callers build it
    // beforehand, so making the items is never timed.
    void run(benchmark::State& state, const ir::MathItem& root, bool cold) {
        for (auto _ : state) {
            if (cold) {
                state.PauseTiming();
                platform_memo::evict(0);
                state.ResumeTiming();
            }
            // A new context for each pass, so nothing one layout leaves in it reaches the next.
            // Its construction counts towards the time.
            mm::MathContext ctx(te.engine, font, ml::layout::Size{Abs::pt(400), Abs::pt(400)});
            auto r = ctx.layout_into_fragments(root, st.chain);
            if (r.is_err()) state.SkipWithError("layout failed");
            benchmark::DoNotOptimize(r);
        }
    }
};

ir::MathItem letters(std::string_view s) {
    std::vector<ir::MathItem> items;
    // Splits by byte, so s has to be ASCII; a longer UTF-8 character would be cut apart. The view
    // points at the loop variable and is good for this one step only.
    for (char c : s) items.push_back(glyph(std::string_view(&c, 1)));
    return group(std::move(items));
}

// Puts sup at the top right and sub at the bottom right of base. The limits of the sum in
// display_mixed use the slots t and b instead, straight above and below.
ir::MathItem script(ir::MathItem base, ir::MathItem sup, ir::MathItem sub) {
    auto p = scripts(std::move(base));
    p->tr.emplace(std::move(sup));
    p->br.emplace(std::move(sub));
    return component(std::move(p));
}

// A display equation of about 40 glyphs: a sum with limits over a fraction
// of scripts and a root, a fenced group with a middle bar and a cube root,
// a binomial.
ir::MathItem display_mixed() {
    std::vector<ir::MathItem> items;
    ir::MathItem sum = glyph("\u2211");
    // Set while sum still owns its glyph; the next line moves it into the scripts.
    sum.glyph()->vertical_stretch = ir::GlyphStretch::large_operator_default();
    auto limits = scripts(std::move(sum));
    limits->t.emplace(glyph("n"));
    limits->b.emplace(letters("i=0"));
    items.push_back(component(std::move(limits), MathSize::Display));
    std::vector<ir::MathItem> num;
    num.push_back(script(glyph("x"), glyph("2"), glyph("i")));
    num.push_back(glyph("+"));
    num.push_back(script(glyph("y"), glyph("3"), glyph("j")));
    std::vector<ir::MathItem> den;
    // The numerator has two scripted letters, x and y; the denominator is a root over "zi" plus 1.
    den.push_back(component(radical(letters("zi"))));
    den.push_back(glyph("+"));
    den.push_back(glyph("1"));
    items.push_back(component(fraction(group(std::move(num)), group(std::move(den))), MathSize::Display));
    items.push_back(glyph("="));
    std::vector<ir::MathItem> body;
    body.push_back(component(fraction(glyph("a"), glyph("b"))));
    // The middle bar is a direct member of the group that the fence encloses, next to the fraction
    // and the cube root.
    body.push_back(middle());
    body.push_back(component(radical(letters("c"), glyph("3"))));
    body.push_back(glyph("+"));
    body.push_back(letters("def"));
    items.push_back(component(fence(group(std::move(body)))));
    items.push_back(glyph("+"));
    // The false argument sets this n over k apart from the plain fractions; with the fence around
    // it, it is the binomial.
    items.push_back(component(fence(component(fraction(glyph("n"), glyph("k"), false)))));
    items.push_back(script(glyph("f"), letters("ab"), letters("cd")));
    return group(std::move(items));
}

void BM_MathLayoutDisplayMixed(benchmark::State& state) {
    Bench b;
    // Argument 0 keeps the caches warm, 1 empties them before each pass.
    b.run(state, display_mixed(), state.range(0) != 0);
}
BENCHMARK(BM_MathLayoutDisplayMixed)
    ->Name("MathLayout/DisplayMixed")
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// Fractions nested in their numerators 50 deep.
void BM_MathLayoutNestedFrac(benchmark::State& state) {
    ir::MathItem x = glyph("x");
    // Each turn makes the expression so far the numerator of a new fraction over 2: x/2, then
    // (x/2)/2, and so on. Fifty turns leave one x and fifty twos, 51 glyphs in all.
    for (int i = 0; i < 50; ++i) x = component(fraction(std::move(x), glyph("2")));
    Bench b;
    b.run(state, x, false);
}
BENCHMARK(BM_MathLayoutNestedFrac)->Name("MathLayout/NestedFrac/50")->Unit(benchmark::kMillisecond);

// 28 groups nested, each with a middle bar.
void BM_MathFenceNestedMid(benchmark::State& state) {
    Bench b;
    // Depth is what this measures: a cost that doubled with each level would grow by 2^28, about
    // 268 million, over these 28.
    b.run(state, nested_middles(28), false);
}
BENCHMARK(BM_MathFenceNestedMid)->Name("MathFence/NestedMid/28")->Unit(benchmark::kMillisecond);

// A matrix of n x n digits between parentheses that stretch to it, as the
// items make one.
ir::MathItem matrix(std::size_t n) {
    auto table = std::make_unique<ir::TablePayload>();
    // The gaps are raw numbers, so the lengths go through to_raw.
    table->gaps = {0.0, Abs::pt(5).to_raw(), 0.0, Abs::pt(2).to_raw()};
    table->align = 1;
    table->alternation = 2;
    for (std::size_t i = 0; i < n; ++i) {
        auto& row = table->cells.emplace_back();
        for (std::size_t j = 0; j < n; ++j) {
            // Counts through the cells row by row and wraps at ten: for n = 6 the first row is 0
            // to 5 and the second is 6 7 8 9 0 1.
            const char digit = static_cast<char>('0' + (i * n + j) % 10);
            // A cell is itself a list of items; each one here holds a single digit.
            row.emplace_back().push_back(glyph(std::string_view(&digit, 1)));
        }
    }
    return component(fence(component(std::move(table)), true, true));
}

void BM_MathLayoutMatrix(benchmark::State& state) {
    Bench b;
    // The first argument is n, the second the cold flag: 36 digits for n = 6 and 1600 for n = 40.
    b.run(state, matrix(static_cast<std::size_t>(state.range(0))), state.range(1) != 0);
}
BENCHMARK(BM_MathLayoutMatrix)
    ->Name("MathLayout/Matrix")
    ->ArgNames({"n", "cold"})
    ->Args({6, 0})
    ->Args({6, 1})
    ->Args({40, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
