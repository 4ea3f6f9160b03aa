// Math layout benchmarks: glyph construction warm and cold, a typical
// inline equation, the cut of a long run into inline items, and a page of
// numbered display equations from realised content to frames.
#include <vector>

#include <benchmark/benchmark.h>

#include "inline_test_support.hpp"
#include "math/equation.hpp"
#include "math/fragment/glyph.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/math/equation.hpp"
#include "morla_layout/rules.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/layout/page.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_realize/realize.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace ml = morla_library;
namespace fnd = ml::foundations;
namespace mm = morla_layout::math;
using fnd::content::Content;
using ml::layout::Abs;

// Builds a new map on each call. The routines store the address of this function, not a map.
ml::native_rules::NativeRuleMap paged_rules() {
    ml::native_rules::NativeRuleMap map;
    morla_layout::register_paged_rules(map);
    return map;
}

// The real realisation and layout, one set for the process (memo keys take
// in their identity).
const ml::engine::Routines& math_routines() {
    // The lambda runs once, on the first call, and later calls return a reference to the same
    // object, so each MathEngine points at one address and entries cached by one engine can serve
    // the next.
    static const ml::engine::Routines routines = [] {
        ml::engine::Routines r;
        r.native_rules = &paged_rules;
        morla_realize::install_realize(r);
        morla_layout::install_layout_routines(r);
        return r;
    }();
    return routines;
}

// An engine of those over the test world's fonts.
struct MathEngine {
    // The sink, route and introspector that the constructor wires into engine are declared before
    // it, so they are constructed first and destroyed last. Construction starts with an empty sink
    // and a new route, so a benchmark that builds one per pass carries neither over.
    ml::diag::Sink sink;
    ml::engine::Route route;
    ml::introspection::introspector::EmptyIntrospector introspector;
    ml::engine::Engine engine;
    MathEngine() {
        engine.routines = &math_routines();
        engine.world = &inline_test::test_world();
        engine.sink = ml::engine::TrackedSink(sink);
        engine.route = ml::engine::TrackedRoute(route);
        engine.introspector = ml::engine::TrackedIntrospector(introspector);
    }
};

Content sym(const char* s) { return fnd::content::content_new(fnd::symbol::SymbolElem{fnd::Str(s)}); }
Content space() { return fnd::content::content_new(ml::text::SpaceElem{}); }

// x + y = 2 z, or longer runs of the same.
Content equation(std::size_t glyphs, bool block) {
    const char* kParts[] = {"x", "+", "y", "=", "2", "z", "-"};
    morla_utils::CowVec<Content> body;
    // Parts repeat after seven, and a space follows each odd index. Six glyphs give x + _ y = _ 2
    // z _, nine children in all; 25 glyphs bring 12 spaces and make 37 children.
    for (std::size_t i = 0; i < glyphs; ++i) {
        body.push_back(sym(kParts[i % 7]));
        if (i % 2) body.push_back(space());
    }
    ml::math::equation::EquationElem eq;
    // The flag alone separates a display equation from an inline one; the body is built the same
    // way for both.
    eq.block = block;
    eq.body = fnd::content::sequence_new(std::move(body));
    return fnd::content::content_new(std::move(eq));
}

// Nothing is evicted or bypassed and the arguments never change, so the first pass fills the glyph
// caches and the later ones measure a hit.
void BM_ConstructWarm(benchmark::State& state) {
    MathEngine me;
    const inline_test::Styled st(10, "latin modern math");
    const mm::StretchRequest none;
    for (auto _ : state) {
        // U+1D465 is the mathematical italic small x, which lies outside the basic plane and takes
        // four bytes in UTF-8.
        auto g = mm::construct_glyph(me.engine, "\U0001D465", none, none, st.chain, morla_syntax::Span(),
                                     morla_syntax::MathClass::Alphabetic, ml::math::equation::MathSize::Text);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_ConstructWarm)->Name("MathGlyph/ConstructWarm");

// The first construction of a glyph in its styles: both of its caches
// passed through, the fonts (loaded, instanced, their outline boxes) warm.
void BM_ConstructCold(benchmark::State& state) {
    MathEngine me;
    const inline_test::Styled st(10, "latin modern math");
    const mm::StretchRequest none;
    for (auto _ : state) {
        // Built at the top of each pass and undone by its destructor at the end, so the bypass
        // cannot leak into another benchmark. Entering and leaving it is part of the measured
        // time.
        const platform_memo::BypassScope bypass(2);
        auto g = mm::construct_glyph(me.engine, "\U0001D465", none, none, st.chain, morla_syntax::Span(),
                                     morla_syntax::MathClass::Alphabetic, ml::math::equation::MathSize::Text);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_ConstructCold)->Name("MathGlyph/ConstructCold");

void inline_typical(benchmark::State& state, bool cold) {
    MathEngine me;
    const inline_test::Styled st(11, "latin modern math");
    // Built once, so each pass hands over the same content; the warm variant depends on that to
    // find its cached results.
    const Content eq = equation(6, false);
    for (auto _ : state) {
        // Only the cold variant stops the clock. Pausing and resuming have a cost of their own,
        // which the warm variant does not pay.
        if (cold) {
            state.PauseTiming();
            platform_memo::evict(0);
            state.ResumeTiming();
        }
        auto items = mm::layout_equation_inline(eq, me.engine, ml::introspection::locator::Locator(),
                                                st.chain, ml::layout::Size{Abs::pt(400), Abs::pt(400)});
        if (items.is_err()) state.SkipWithError("layout failed");
        benchmark::DoNotOptimize(items);
    }
}
void BM_InlineTypicalWarm(benchmark::State& state) { inline_typical(state, false); }
void BM_InlineTypicalCold(benchmark::State& state) { inline_typical(state, true); }
BENCHMARK(BM_InlineTypicalWarm)->Name("MathLayout/InlineTypical/warm")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InlineTypicalCold)->Name("MathLayout/InlineTypical/cold")->Unit(benchmark::kMicrosecond);

void BM_Items1000(benchmark::State& state) {
    // The classes change at each fragment, as in a + b =. Over 1000 fragments that makes 500
    // alphabetic, 250 binary and 250 relation.
    const morla_syntax::MathClass kClasses[] = {
        morla_syntax::MathClass::Alphabetic, morla_syntax::MathClass::Binary,
        morla_syntax::MathClass::Alphabetic, morla_syntax::MathClass::Relation};
    std::vector<mm::MathFragment> run;
    for (std::size_t i = 0; i < 1000; ++i) {
        ml::layout::frame::Frame f = ml::layout::frame::Frame::soft({Abs::pt(5), Abs::pt(7)});
        // A box 7 pt high with its baseline 5 pt from the top leaves 2 pt below it. The baseline
        // has to be set before the frame is moved into the fragment.
        f.set_baseline(Abs::pt(5));
        mm::FrameFragment ff;
        ff.frame = std::move(f);
        ff.class_ = kClasses[i % 4];
        run.emplace_back(std::move(ff));
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The call consumes its vector, so each pass works on a copy and run stays whole; moving
        // run itself would leave later passes without the 1000 fragments. The copy is made while
        // the clock is stopped.
        std::vector<mm::MathFragment> copy = run;
        state.ResumeTiming();
        auto items = mm::math_fragments_into_inline_items(std::move(copy));
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_Items1000)->Name("MathInline/Items1000")->Unit(benchmark::kMicrosecond);

// Forty numbered display equations of about 25 glyphs on one page.
Content page_of_equations() {
    morla_utils::CowVec<Content> children;
    // Lengths go 25, 26, 27 and round again, so the forty equations share three different bodies:
    // 14 of the first length and 13 of each of the others.
    for (std::size_t i = 0; i < 40; ++i) children.push_back(equation(25 + i % 3, true));
    fnd::styles::Styles s;
    auto numbering =
        ml::model::numbering::numbering_from_value(fnd::Value::from_str(std::string_view("(1)")));
    // value() is taken without a check, so the pattern "(1)" has to parse as a numbering.
    s.push(fnd::element::property<ml::math::equation::EquationElem, 1>(
        std::optional<ml::model::numbering::Numbering>(std::move(numbering).value())));
    // 2000 pt for forty equations allows 50 pt each, spacing and margins included. page40 checks
    // that they do land on one page.
    s.push(fnd::element::property<ml::layout::PageElem, ml::layout::PageElem::kHeight>(
        fnd::smart::Smart<ml::layout::Length>::custom(ml::layout::Length::from_abs(Abs::pt(2000)))));
    ml::text::text_set_font_property(
        s, ml::text::FontList{ml::text::font::font_family_from_name("source serif 4")});
    return fnd::styles::content_styled_with_map(fnd::content::sequence_new(std::move(children)),
                                                std::move(s));
}

void page40(benchmark::State& state, bool cold) {
    const Content doc = page_of_equations();
    {
        // An untimed first layout does two jobs: it checks that the document is what the benchmark
        // claims to measure, and it fills the caches that the relaid variant reads.
        MathEngine me;
        auto laid = morla_layout::layout_document(me.engine, doc, fnd::styles::StyleChain());
        // The order matters: the result is tested for an error before value() is read, and the
        // page count is tested before pages[0] is.
        if (laid.is_err() || laid.value().pages.size() != 1 || laid.value().pages[0].frame.is_empty())
            state.SkipWithError("not one page of equations");
    }
    for (auto _ : state) {
        // A new engine for each pass, inside the timed part, so the relaid variant profits from
        // what the caches hold and not from state left in an engine.
        MathEngine me;
        if (cold) {
            state.PauseTiming();
            // Runs after the untimed layout and before each timed one, so the first cold pass is
            // as cold as the rest.
            platform_memo::evict(0);
            state.ResumeTiming();
        }
        auto laid = morla_layout::layout_document(me.engine, doc, fnd::styles::StyleChain());
        // SkipWithError takes a C string. The message is a view, which need not end in a null
        // character, so it is copied into a std::string first.
        if (laid.is_err()) state.SkipWithError(std::string(laid.error()[0].message.view()).c_str());
        benchmark::DoNotOptimize(laid);
    }
}
void BM_Page40Cold(benchmark::State& state) { page40(state, true); }
void BM_Page40Relaid(benchmark::State& state) { page40(state, false); }
BENCHMARK(BM_Page40Cold)->Name("MathDoc/Page40Display/cold")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page40Relaid)->Name("MathDoc/Page40Display/relaid")->Unit(benchmark::kMillisecond);

}  // namespace
