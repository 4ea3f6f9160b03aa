// The math vocabulary: defining the `math` module, and building math
// elements from their arguments.
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/math/attach.hpp"
#include "morla_library/math/cancel.hpp"
#include "morla_library/math/class.hpp"
#include "morla_library/math/frac.hpp"
#include "morla_library/math/lr.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/math/matrix.hpp"
#include "morla_library/text/text.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace math = morla_library::math;
using fnd::Value;

// The module is defined from the start in each round, and dropping the result is timed with it.
void BM_MathModuleDefine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(math::define_math_module());
}
BENCHMARK(BM_MathModuleDefine)->Name("MathModule/Define")->Unit(benchmark::kMicrosecond);

Value letter(const char* s) {
    return Value::from_content(morla_library::text::text_elem_from_str(fnd::Str(s)));
}

// Builds a list with the positional values first, in the order given, then the named ones. Both
// vectors are taken by value so that their contents can be moved into the list.
fnd::args::Args args_of(std::vector<Value> positional,
                        std::vector<std::pair<const char*, Value>> named = {}) {
    fnd::args::Args a{morla_syntax::Span()};
    for (Value& v : positional) a.items.push_back({std::nullopt, std::move(v), {}, {}});
    for (auto& [name, v] : named) a.items.push_back({morla_utils::CompactStr(name), std::move(v), {}, {}});
    return a;
}

// One element built from its arguments, as each call of the element
// function does. Calls get argument lists of their own (the evaluator's are
// never shared), made and dropped with the results outside the timing.
template <class E>
void construct(benchmark::State& state, const fnd::args::Args& proto) {
    // Large enough that the timer is paused only once in 4096 calls, which keeps the cost of
    // pausing out of the average.
    constexpr std::size_t kBatch = 4096;
    morla_library::engine::Engine engine;
    const fnd::content::ElementRecord& record = fnd::content::element_of<E>();
    std::vector<fnd::args::Args> pool;
    std::vector<std::optional<fnd::content::Content>> made(kBatch);
    // Drops the last batch of results and argument lists and makes new ones. It must run with the
    // timer stopped, or before the loop, since it does all the work the figure should leave out.
    auto refill = [&] {
        made.assign(kBatch, std::nullopt);
        pool.clear();
        for (std::size_t i = 0; i < kBatch; ++i) {
            // Copying the prototype alone could leave the items shared with it, and the first
            // change during construction would then pay for a copy. Asking for mutable access here
            // makes that copy ahead of time.
            fnd::args::Args a = proto;
            (void)a.items.make_mut();  // unshared, like a fresh list
            pool.push_back(std::move(a));
        }
    };
    refill();
    std::size_t next = 0;
    for (auto _ : state) {
        // The first batch is made before the loop, so this is first true in round 4097, when next
        // is 4096. Resetting next to 0 keeps the index within both pool and made.
        if (next == kBatch) {
            state.PauseTiming();
            refill();
            next = 0;
            state.ResumeTiming();
        }
        auto r = record.construct(engine, pool[next]);
        // Keeping the element alive in its slot puts off its destruction until the next refill. An
        // error leaves the slot empty.
        if (r.is_ok()) made[next] = std::move(r).value();
        ++next;
    }
}

void BM_ConstructFrac(benchmark::State& state) {
    construct<math::frac::FracElem>(state, args_of({letter("a"), letter("b")}));
}
BENCHMARK(BM_ConstructFrac)->Name("MathElems/Construct/frac");

// The base is positional, while the attachments t and b are passed by name, so this also covers
// matching named arguments.
void BM_ConstructAttach(benchmark::State& state) {
    construct<math::attach::AttachElem>(state,
                                        args_of({letter("x")}, {{"t", letter("2")}, {"b", letter("i")}}));
}
BENCHMARK(BM_ConstructAttach)->Name("MathElems/Construct/attach");

void BM_ConstructLr(benchmark::State& state) { construct<math::lr::LrElem>(state, args_of({letter("x")})); }
BENCHMARK(BM_ConstructLr)->Name("MathElems/Construct/lr");

// The order matters: the class name comes first as a string, then the body.
void BM_ConstructClass(benchmark::State& state) {
    construct<math::class_::ClassElem>(state, args_of({Value::from_str("relation"), letter("x")}));
}
BENCHMARK(BM_ConstructClass)->Name("MathElems/Construct/class");

void BM_ConstructCancel(benchmark::State& state) {
    construct<math::cancel::CancelElem>(state, args_of({letter("x")}));
}
BENCHMARK(BM_ConstructCancel)->Name("MathElems/Construct/cancel");

// Each row is one positional argument holding an array of three cells, so the element receives
// three arguments and nine letters. The rows are built once; later batches copy the prototype.
void BM_ConstructMat3x3(benchmark::State& state) {
    std::vector<Value> rows;
    for (int r = 0; r < 3; ++r) {
        fnd::Array row;
        for (int c = 0; c < 3; ++c) row.push_back(letter("a"));
        rows.push_back(Value::from_array(std::move(row)));
    }
    construct<math::matrix::MatElem>(state, args_of(std::move(rows)));
}
BENCHMARK(BM_ConstructMat3x3)->Name("MathElems/Construct/mat-3x3");

}  // namespace
