// Resolving equation bodies into math items end to end, through math-mode
// realisation: a long flat formula and an aligned block built as content;
// and equations written in markup (scripts, a matrix, deep nesting, a
// paper's worth), evaluated and realised once, then resolved each pass as
// layout resolves them.
#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "font_world.hpp"
#include "morla/document.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/ir/debug.hpp"
#include "morla_library/math/ir/resolve.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/model/document_info.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/space.hpp"
#include "morla_realize/realize.hpp"

namespace {

namespace lib = morla_library;
namespace fnd = lib::foundations;
using fnd::content::Content;

Content sym(const char* s) { return fnd::content::content_new(fnd::symbol::SymbolElem{fnd::Str(s)}); }

Content equation_of(morla_utils::CowVec<Content> body) {
    lib::math::equation::EquationElem eq;
    eq.body = fnd::content::sequence_new(std::move(body));
    return fnd::content::content_new(std::move(eq));
}

void resolve(benchmark::State& state, const Content& eq, std::size_t items) {
    lib::engine::Routines routines;
    morla_realize::install_realize(routines);
    lib::diag::Sink sink;
    lib::engine::Route route;
    lib::engine::Engine engine;
    engine.routines = &routines;
    engine.sink = sink;
    engine.route = route;
    for (auto _ : state) {
        lib::realize::RealizeArenas arenas;
        auto item = lib::math::ir::create_math_ir(eq, engine, lib::introspection::locator::Locator(), arenas,
                                                  fnd::styles::StyleChain());
        if (item.is_err()) state.SkipWithError("resolution failed");
        benchmark::DoNotOptimize(item);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}

// x + y - z … with spaces between: symbols, spaces and spacing decisions.
void BM_MathIrFlat(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const char* kSymbols[] = {"x", "+", "y", "=", "2"};
    morla_utils::CowVec<Content> body;
    for (std::size_t i = 0; i < n; ++i) {
        body.push_back(sym(kSymbols[i % 5]));
        if (i % 2) body.push_back(fnd::content::content_new(lib::text::SpaceElem{}));
    }
    resolve(state, equation_of(std::move(body)), n);
}
BENCHMARK(BM_MathIrFlat)->Name("MathIr/Flat")->Arg(10000)->Unit(benchmark::kMillisecond);

// Rows of four cells: x &= y + 1 & z &= w \ …
void BM_MathIrAligned(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const auto cols = static_cast<std::size_t>(state.range(1));
    morla_utils::CowVec<Content> body;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            if (c) body.push_back(lib::math::align_point_content());
            body.push_back(sym(c % 2 ? "=" : "x"));
            body.push_back(sym("y"));
            body.push_back(sym("+"));
            body.push_back(sym("1"));
        }
        if (r + 1 < rows) body.push_back(fnd::content::content_new(lib::text::LinebreakElem{}));
    }
    resolve(state, equation_of(std::move(body)), rows * cols * 4);
}
BENCHMARK(BM_MathIrAligned)->Name("MathIr/Aligned")->Args({200, 4})->Unit(benchmark::kMillisecond);

// The equations of a document: the source evaluated and realised as a
// document once; a pass resolves every equation with fresh arenas under
// its piece's chain.
class Equations {
public:
    explicit Equations(const std::string& text) : source_(morla_test::main_source(text)) {
        engine_.routines = &morla::system_routines();
        engine_.world = world_;
        engine_.sink = sink_;
        engine_.route = route_;
        auto content = morla::evaluate_document(world_, source_, sink_);
        if (!content.is_ok()) return;
        content_ = std::move(content).value();
        lib::introspection::locator::SiblingLocator locator{lib::introspection::locator::Locator()};
        auto pieces = morla_realize::realize(lib::realize::RealizeMode::document_root(info_), engine_,
                                             locator, arenas_, content_, fnd::styles::StyleChain());
        if (!pieces.is_ok()) return;
        for (const auto& piece : pieces.value())
            if (piece.elem().is<lib::math::equation::EquationElem>()) equations_.push_back(piece);
    }
    bool ok() const noexcept { return !equations_.empty(); }

    // Every equation resolved once; the number of items made, or 0 on an
    // error. With `count` the items are counted (one line each in the
    // developer form).
    std::size_t pass(bool count) {
        std::size_t items = 0;
        for (const auto& piece : equations_) {
            lib::realize::RealizeArenas arenas;
            auto item = lib::math::ir::create_math_ir(
                piece.elem(), engine_, lib::introspection::locator::Locator(), arenas, piece.chain());
            if (item.is_err()) return 0;
            if (count) {
                const std::string shown = lib::math::ir::math_ir_debug(item.value());
                items += static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\n'));
            } else {
                ++items;
            }
            benchmark::DoNotOptimize(item);
        }
        return items;
    }

private:
    const morla_test::FontWorld world_;
    const morla_syntax::Source source_;
    lib::diag::Sink sink_;
    lib::engine::Route route_;
    lib::engine::Engine engine_;
    lib::model::DocumentInfo info_;
    lib::realize::RealizeArenas arenas_;
    Content content_ = Content::empty();
    std::vector<lib::realize::StyledPiece> equations_;
};

void resolve_document(benchmark::State& state, const std::string& text) {
    Equations equations(text);
    const std::size_t items = equations.ok() ? equations.pass(true) : 0;
    if (items == 0) {
        state.SkipWithError("the equations do not resolve");
        return;
    }
    for (auto _ : state)
        if (equations.pass(false) == 0) state.SkipWithError("resolution failed");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
    state.counters["items"] = static_cast<double>(items);
}

std::string repeated(const std::string& part, std::size_t n, const std::string& sep = " ") {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? sep : "") + part;
    return out;
}

// One equation of 1,000 x_i^2: attachments merged and placed.
void BM_MathIrScripts(benchmark::State& state) {
    resolve_document(state, "$" + repeated("x_i^2", 1000) + "$\n");
}
BENCHMARK(BM_MathIrScripts)->Name("MathIr/Scripts")->Unit(benchmark::kMillisecond);

// A matrix of 100 rows of 100 cells, letters and numbers.
void BM_MathIrMatrix(benchmark::State& state) {
    const std::size_t n = 100;
    std::string rows;
    for (std::size_t r = 0; r < n; ++r) rows += (r ? "; " : "") + repeated(r % 2 ? "a" : "12", n, ", ");
    resolve_document(state, "$ mat(" + rows + ") $\n");
}
BENCHMARK(BM_MathIrMatrix)->Name("MathIr/Matrix/100x100")->Unit(benchmark::kMillisecond);

// `x` wrapped n times in `call(…, rest)`.
std::string nested(std::size_t n, const std::string& call, const std::string& rest) {
    std::string body = "x";
    for (std::size_t i = 0; i < n; ++i) body = call + "(" + body + ", " + rest + ")";
    return "$ " + body + " $\n";
}

// Fractions nested in their numerators 200 deep.
void BM_MathIrNestedFrac(benchmark::State& state) { resolve_document(state, nested(200, "frac", "2")); }
BENCHMARK(BM_MathIrNestedFrac)->Name("MathIr/NestedFrac/200")->Unit(benchmark::kMillisecond);

// Attachments nested in their bases 200 deep, each with a superscript: the
// levels merge through the whole chain.
void BM_MathIrNestedAttach(benchmark::State& state) {
    resolve_document(state, nested(200, "attach", "t: a"));
}
BENCHMARK(BM_MathIrNestedAttach)->Name("MathIr/NestedAttach/200")->Unit(benchmark::kMillisecond);

// A paper: 4,000 inline equations in paragraphs and 600 display equations
// of fractions, sums, roots, matrices, cases and cancel lines, some 80,000
// items in all.
void BM_MathIrPaper(benchmark::State& state) {
    static const char* kInline[] = {
        "$x_i^2 + y_j^2 = z_k^2 + w_l^2$",  "$a x^2 + b x + c = 0$",
        "$alpha/beta + gamma/delta = 1/2$", "$f'(x) = 2x + 1 - 3x^2$",
        "$sqrt(x^2 + y^2) <= x + y$",       "$sum_(k=1)^n k = n(n+1)/2$",
        "$e^(i pi) + 1 = 0 = cos pi + 1$",  "$lim_(n -> oo) 1/n = 0 <= a_n^2$",
    };
    // Each display equation sets two of these side by side.
    static const char* kDisplay[] = {
        "integral_0^1 f(x) dif x = F(1) - F(0)",
        "mat(1, 2, 3; 4, 5, 6; 7, 8, 9) vec(x, y, z) = vec(a, b, c)",
        "f(x) = cases(x^2 \"if\" x > 0, 0 \"else\")",
        "(a cancel(b)) / (c cancel(b)) = a / c",
        "root(3, x + 1) + sum_(i=0)^(n-1) x_i^(2i)",
        "x_(1,2) = (-b plus.minus sqrt(b^2 - 4 a c)) / (2a)",
    };
    std::string text;
    std::size_t inline_count = 0;
    for (std::size_t p = 0; p < 600; ++p) {
        for (std::size_t i = 0; i < 7 && inline_count < 4000; ++i, ++inline_count)
            text += std::string("Some words around ") + kInline[inline_count % 8] + " and more. ";
        text += std::string("\n\n$ ") + kDisplay[p % 6] + " quad " + kDisplay[(p + 1) % 6] + " $\n\n";
    }
    resolve_document(state, text);
}
BENCHMARK(BM_MathIrPaper)->Name("MathIr/Paper")->Unit(benchmark::kMillisecond);

}  // namespace
