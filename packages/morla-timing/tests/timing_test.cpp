/*
 * Checks the timing scopes through the events they leave in the process-wide list, and their cost
 * when off through a counting operator new. Most of the work goes through timed_step, whose two
 * nested scopes yield four events a call while the switch is on. The switch and the list are
 * shared by the whole process, so the fixture resets them around each test.
 */
#include "morla_timing/timing.hpp"

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
// Counts every allocation of this test program, to show that scopes with the
// switch off allocate nothing.
std::atomic<std::size_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failed allocation, so one byte is asked
    // for instead.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace morla_timing;

// Nested scopes with an early return inside.
int timed_step(int depth) {
    MORLA_TIMING_SCOPE("outer", 42);
    {
        MORLA_TIMING_SCOPE("inner");
        // Returning here closes "inner" before "outer", as locals are destroyed in reverse order.
        if (depth > 0) return depth;
    }
    return 0;
}

class Timing : public ::testing::Test {
protected:
    void SetUp() override {
        // Switch off first, then discard whatever an earlier test left in the list.
        timing_set_enabled(false);
        (void)timing_take_events();
    }
    void TearDown() override { timing_set_enabled(false); }
};

TEST_F(Timing, OffRecordsNothingAndAllocatesNothing) {
    std::size_t before = g_allocations.load();
    int sum = 0;
    // i % 2 alternates 0 and 1, so both ways out of timed_step run 500 times and the sum is 500.
    for (int i = 0; i < 1000; ++i) sum += timed_step(i % 2);
    EXPECT_EQ(sum, 500);
    EXPECT_EQ(g_allocations.load(), before);
    EXPECT_TRUE(timing_take_events().empty());
}

TEST_F(Timing, NestedScopesPairUp) {
    timing_set_enabled(true);
    EXPECT_EQ(timed_step(1), 1);
    timing_set_enabled(false);

    std::vector<TimingEvent> events = timing_take_events();
    ASSERT_EQ(events.size(), 4u);
    const TimingEventKind kinds[] = {TimingEventKind::Start, TimingEventKind::Start, TimingEventKind::End,
                                     TimingEventKind::End};
    // Two starts from the outside in, then two ends from the inside out.
    const char* names[] = {"outer", "inner", "inner", "outer"};
    const uint64_t spans[] = {42, 0, 0, 42};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].kind, kinds[i]) << i;
        EXPECT_EQ(events[i].name_view(), names[i]) << i;
        EXPECT_EQ(events[i].span, spans[i]) << i;
        EXPECT_EQ(events[i].thread_id, events[0].thread_id);
        EXPECT_GE(events[i].thread_id, 1u);
        if (i > 0) {
            EXPECT_GE(events[i].time, events[i - 1].time);
        }
    }
    // 100-ns ticks since 1601: some time after 2020-01-01 (132223104000000000).
    EXPECT_GT(events[0].time, 132223104000000000ull);
}

TEST_F(Timing, ScopeStartedWhileOffNeverEnds) {
    {
        MORLA_TIMING_SCOPE("quiet");
        // The scope above began with an empty guard, so its destructor writes no end event
        // although the switch is now on.
        timing_set_enabled(true);
    }
    timing_set_enabled(false);
    EXPECT_TRUE(timing_take_events().empty());
}

TEST_F(Timing, ThreadsGetDistinctIds) {
    timing_set_enabled(true);
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) timed_step(0);
        });
    }
    // Joining before the switch goes off lets every started scope record its end.
    for (auto& th : threads) th.join();
    timing_set_enabled(false);

    std::vector<TimingEvent> events = timing_take_events();
    // 6 threads, 50 calls each, 4 events a call: 1200.
    EXPECT_EQ(events.size(), std::size_t(kThreads * 50 * 4));
    // Per thread, starts and ends balance and nest.
    std::map<uint64_t, std::vector<std::string_view>> stacks;
    std::map<uint64_t, int> counts;
    // Events of different threads interleave in the list, but each thread appends its own in
    // order, so one stack per thread number is enough to match ends to starts.
    for (const TimingEvent& e : events) {
        auto& stack = stacks[e.thread_id];
        ++counts[e.thread_id];
        if (e.kind == TimingEventKind::Start) {
            stack.push_back(e.name_view());
        } else {
            ASSERT_FALSE(stack.empty());
            EXPECT_EQ(stack.back(), e.name_view());
            stack.pop_back();
        }
    }
    EXPECT_EQ(counts.size(), std::size_t(kThreads));
    for (auto& [id, stack] : stacks) EXPECT_TRUE(stack.empty()) << id;
}

}  // namespace
