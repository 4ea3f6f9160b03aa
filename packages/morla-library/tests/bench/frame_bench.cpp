// Building frames: the child push every layouter does for each piece it
// places.
#include <vector>

#include <benchmark/benchmark.h>

#include "morla_library/layout/frame.hpp"

namespace {

using morla_library::introspection::location::Location;
using morla_library::introspection::tag::Tag;
using morla_library::layout::Abs;
using morla_library::layout::Point;
using morla_library::layout::Size;
using namespace morla_library::layout::frame;

constexpr int kChildren = 1000;

// Children made once; the parent receives handles, as when a layouter
// places frames it laid out before.
std::vector<Frame> children(FrameKind kind, int entries) {
    Frame child = kind == FrameKind::Soft ? Frame::soft({Abs::pt(10), Abs::pt(10)})
                                          : Frame::hard({Abs::pt(10), Abs::pt(10)});
    for (int i = 0; i < entries; ++i) child.push_item({Abs::pt(i), Abs()}, Tag::start(Location()));
    return std::vector<Frame>(kChildren, child);
}

void push_children(benchmark::State& state, FrameKind kind, int entries) {
    const std::vector<Frame> kids = children(kind, entries);
    for (auto _ : state) {
        Frame parent = Frame::soft({Abs::pt(100), Abs::pt(100)});
        parent.items_make_mut().reserve(static_cast<std::size_t>(kChildren) *
                                        static_cast<std::size_t>(entries));
        for (int i = 0; i < kChildren; ++i) {
            parent.push_child({Abs::pt(i), Abs::pt(1)}, kids[static_cast<std::size_t>(i)]);
        }
        benchmark::DoNotOptimize(parent.size_entries());
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}

// A hard child becomes one group entry.
void BM_FramePushHardChild(benchmark::State& state) { push_children(state, FrameKind::Hard, 3); }
// A small soft child is inlined, its one entry copied and shifted.
void BM_FramePushSoftChild(benchmark::State& state) { push_children(state, FrameKind::Soft, 1); }
BENCHMARK(BM_FramePushHardChild);
BENCHMARK(BM_FramePushSoftChild);

}  // namespace
