// Building frames: the child push every layouter does for each piece it
// places. Children are made and the parent dropped outside the timing, so
// the figure is that of the push alone.
#include <vector>

#include <benchmark/benchmark.h>

#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"

namespace {

using morla_library::introspection::location::Location;
using morla_library::introspection::tag::Tag;
using morla_library::layout::Abs;
using morla_library::layout::Point;
using morla_library::layout::Size;
using namespace morla_library::layout::frame;

// Parents of a hundred children, as lines and stacks hold: far larger ones
// measure the allocator's page faults more than the push.
constexpr int kChildren = 100;
constexpr int kParents = 10;

Frame child(FrameKind kind, int entries) {
    Frame f = kind == FrameKind::Soft ? Frame::soft({Abs::pt(10), Abs::pt(10)})
                                      : Frame::hard({Abs::pt(10), Abs::pt(10)});
    for (int i = 0; i < entries; ++i) f.push_item({Abs::pt(i), Abs()}, Tag::start(Location()));
    return f;
}

// Each child is the only holder of its entries and is moved in, as a
// layouter hands over a frame it just laid out.
void push_moved(benchmark::State& state, FrameKind kind, int entries) {
    std::vector<Frame> kids;
    std::vector<Frame> parents;
    for (auto _ : state) {
        state.PauseTiming();
        parents.clear();
        kids.clear();
        for (int i = 0; i < kChildren * kParents; ++i) kids.push_back(child(kind, entries));
        for (int p = 0; p < kParents; ++p) {
            parents.push_back(Frame::soft({Abs::pt(100), Abs::pt(100)}));
            parents.back().push_item({}, Tag::start(Location()));
        }
        state.ResumeTiming();
        std::size_t k = 0;
        for (Frame& parent : parents) {
            for (int i = 0; i < kChildren; ++i)
                parent.push_child({Abs::pt(i), Abs::pt(1)}, std::move(kids[k++]));
            benchmark::DoNotOptimize(parent.size_entries());
        }
    }
    state.SetItemsProcessed(state.iterations() * kChildren * kParents);
}

// One frame placed many times: each push shares the child.
void push_shared(benchmark::State& state, FrameKind kind, int entries) {
    const Frame kid = child(kind, entries);
    for (auto _ : state) {
        for (int p = 0; p < kParents; ++p) {
            Frame parent = Frame::soft({Abs::pt(100), Abs::pt(100)});
            parent.push_item({}, Tag::start(Location()));
            for (int i = 0; i < kChildren; ++i) parent.push_child({Abs::pt(i), Abs::pt(1)}, kid);
            benchmark::DoNotOptimize(parent.size_entries());
        }
    }
    state.SetItemsProcessed(state.iterations() * kChildren * kParents);
}

// A hard child becomes one group entry; a small soft one is inlined, its
// entries shifted.
void BM_FramePushHardChild(benchmark::State& state) { push_moved(state, FrameKind::Hard, 3); }
void BM_FramePushSoftChild(benchmark::State& state) { push_moved(state, FrameKind::Soft, 1); }
void BM_FramePushSharedHardChild(benchmark::State& state) { push_shared(state, FrameKind::Hard, 3); }
void BM_FramePushSharedSoftChild(benchmark::State& state) { push_shared(state, FrameKind::Soft, 1); }
BENCHMARK(BM_FramePushHardChild);
BENCHMARK(BM_FramePushSoftChild);
BENCHMARK(BM_FramePushSharedHardChild);
BENCHMARK(BM_FramePushSharedSoftChild);

}  // namespace
