#include "morla_utils/spin.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Writers keep two plain counters equal under the lock; readers must never
// see them apart, and no increment may be lost.
TEST(SharedSpinLock, ExcludesWritersFromReadersAndEachOther) {
    morla_utils::SharedSpinLock lock;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::atomic<bool> torn{false};
    constexpr int kWriters = 4;
    constexpr int kReaders = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::unique_lock guard(lock);
                ++a;
                ++b;
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::shared_lock guard(lock);
                if (a != b) torn.store(true);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(a, std::uint64_t{kWriters} * kRounds);
    EXPECT_EQ(b, a);
}

// Readers hold the lock together: a second reader gets in while the first
// still holds it, and a writer waits for both.
TEST(SharedSpinLock, ReadersShareAndWritersWaitForThem) {
    morla_utils::SharedSpinLock lock;
    lock.lock_shared();
    std::thread second([&] {
        lock.lock_shared();
        lock.unlock_shared();
    });
    second.join();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        std::unique_lock guard(lock);
        written.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written.load());
    lock.unlock_shared();
    writer.join();
    EXPECT_TRUE(written.load());
}

// Many threads asking at once: the work runs once and every caller returns
// after it, seeing what it wrote.
TEST(SpinOnce, RunsOnceAndPublishesToEveryCaller) {
    for (int round = 0; round < 200; ++round) {
        morla_utils::SpinOnce once;
        std::atomic<int> runs{0};
        int value = 0;
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                once.call([&] {
                    runs.fetch_add(1);
                    value = 42;
                });
                if (value != 42) wrong.fetch_add(1);
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(runs.load(), 1);
        EXPECT_EQ(wrong.load(), 0);
    }
}

// A first run that throws leaves the work undone: the next caller runs it.
TEST(SpinOnce, AThrowingRunLeavesItToTheNextCaller) {
    morla_utils::SpinOnce once;
    EXPECT_THROW(once.call([] { throw 1; }), int);
    int runs = 0;
    once.call([&] { ++runs; });
    once.call([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST(SpinWait, WaitsUntilTheValueChanges) {
    std::atomic<std::uint8_t> state{1};
    std::atomic<bool> seen{false};
    std::thread waiter([&] {
        if (morla_utils::spin_wait_while_for(state, std::uint8_t{1}, std::chrono::hours(1))) seen.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(seen.load());
    state.store(2);
    waiter.join();
    EXPECT_TRUE(seen.load());
}

TEST(SpinWait, GivesUpAfterItsLimit) {
    const std::atomic<std::uint8_t> stuck{1};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(morla_utils::spin_wait_while_for(stuck, std::uint8_t{1}, std::chrono::milliseconds(5)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
    const std::atomic<std::uint8_t> done{2};
    EXPECT_TRUE(morla_utils::spin_wait_while_for(done, std::uint8_t{1}, std::chrono::hours(1)));
}

// Work done ahead is taken over once: untouched work is the taker's own,
// finished work was done ahead, work left in progress is given up on.
TEST(AheadState, TakesOverOnce) {
    morla_utils::AheadState untouched;
    EXPECT_FALSE(untouched.take());
    EXPECT_FALSE(untouched.claim());  // taken: nobody ahead does it now

    morla_utils::AheadState finished;
    ASSERT_TRUE(finished.claim());
    EXPECT_FALSE(finished.claim());
    finished.done();
    EXPECT_TRUE(finished.take());

    morla_utils::AheadState stuck;
    ASSERT_TRUE(stuck.claim());
    EXPECT_FALSE(stuck.take());
}

}  // namespace
