// The layout elements: building a box from its arguments, and reading its
// folded stroke and inset through a chain of set rules.
#include <benchmark/benchmark.h>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/layout/container.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace lay = morla_library::layout;
using lay::container::BoxElem;

fnd::Value pt(double x) { return fnd::Value::from_length(lay::Length::from_abs(lay::Abs::pt(x))); }

// Three named arguments and one positional one, which is marked by having no name. The inset is a
// dictionary of sides, so building the box also has to read x and top out of it.
fnd::args::Args box_args() {
    fnd::args::Args a{morla_syntax::Span()};
    fnd::dict::Dict inset;
    inset.insert(fnd::Str("x"), pt(2));
    inset.insert(fnd::Str("top"), pt(1));
    a.items.push_back({morla_utils::CompactStr("inset"), fnd::Value::from_dict(inset), {}, {}});
    a.items.push_back({morla_utils::CompactStr("stroke"), pt(1), {}, {}});
    a.items.push_back({morla_utils::CompactStr("width"), pt(20), {}, {}});
    a.items.push_back({std::nullopt, fnd::Value::from_content(fnd::content::Content::empty()), {}, {}});
    return a;
}

void BM_BoxConstruct(benchmark::State& state) {
    morla_library::engine::Engine engine;
    const fnd::args::Args proto = box_args();
    for (auto _ : state) {
        // Construction gets a list of its own each round, so the prototype still has its arguments
        // for the next one. The copy is timed too.
        fnd::args::Args a = proto;
        benchmark::DoNotOptimize(fnd::content::element_of<BoxElem>().construct(engine, a));
    }
}
BENCHMARK(BM_BoxConstruct);

// Three set rules: a thickness for every side, a paint for the left one,
// and an inset side each.
struct Chain {
    // Each link is built from the rules of the same index and the address of the link before it,
    // both inside this object. A copied or moved Chain would have links that still refer to the
    // old object, so it is built in place and used there.
    fnd::styles::Styles rules[3];
    fnd::styles::StyleChain links[3];
    Chain() {
        morla_library::visualize::Stroke thick;
        thick.thickness = lay::Length::from_abs(lay::Abs::pt(2));
        morla_library::visualize::Stroke red;
        red.paint = morla_library::visualize::Paint(morla_library::visualize::Color());
        // The second template argument selects the property: 4 is given the stroke sides here, and
        // 6 the inset sides below.
        rules[0].push(fnd::element::property<BoxElem, 4>(
            lay::StrokeSides::splat(lay::SharedStrokeSide(lay::SharedStroke(thick)))));
        lay::StrokeSides left{};
        left.left = lay::SharedStrokeSide(lay::SharedStroke(std::move(red)));
        rules[1].push(fnd::element::property<BoxElem, 4>(std::move(left)));
        for (int i = 0; i < 3; ++i) {
            // The conditional yields the side itself, not a copy, so it can be assigned to. Round
            // 0 sets left to 0pt, round 1 sets top to 1pt and round 2 sets right to 2pt; the other
            // sides of each rule stay unset.
            lay::RelSides r{};
            (i == 0   ? r.left
             : i == 1 ? r.top
                      : r.right) = lay::Rel::from_length(lay::Length::from_abs(lay::Abs::pt(i)));
            rules[i].push(fnd::element::property<BoxElem, 6>(r));
            // Linked only after the last push to this list, so no list changes once a link refers
            // to it. The first link has no parent and ends the chain.
            links[i] = fnd::styles::StyleChain(rules[i], i == 0 ? nullptr : &links[i - 1]);
        }
    }
};

// Reading starts at links[2], whose list has no stroke. The value has to be put together from the
// left paint in rules[1] and the thickness in rules[0].
void BM_BoxStrokeFold(benchmark::State& state) {
    Chain chain;
    BoxElem box;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fnd::element::get_resolved<&BoxElem::stroke>(box, chain.links[2]));
    }
}
BENCHMARK(BM_BoxStrokeFold);

// Unlike the stroke, each of the three lists holds a part of the inset: right from the last, top
// from the middle, left from the first. No rule sets the bottom.
void BM_BoxInsetFold(benchmark::State& state) {
    Chain chain;
    BoxElem box;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fnd::element::get_resolved<&BoxElem::inset>(box, chain.links[2]));
    }
}
BENCHMARK(BM_BoxInsetFold);

}  // namespace
