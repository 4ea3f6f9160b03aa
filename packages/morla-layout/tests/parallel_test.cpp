// The pool's size follows the cores the process may run on.
#include "morla_layout/parallel.hpp"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sched.h>

namespace {

// Confines the calling thread to the first of its cores while alive.
class OneCore {
public:
    OneCore() {
        CPU_ZERO(&saved_);
        ok_ = ::sched_getaffinity(0, sizeof saved_, &saved_) == 0;
        if (!ok_) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &saved_)) {
                CPU_SET(c, &one);
                break;
            }
        }
        ok_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore() {
        if (ok_) ::sched_setaffinity(0, sizeof saved_, &saved_);
    }
    bool ok() const { return ok_; }
    int cores() const { return CPU_COUNT(&saved_); }

private:
    cpu_set_t saved_;
    bool ok_ = false;
};

// A fresh pool of the automatic size.
void renew_pool() {
    morla_layout::set_layout_threads(1);
    morla_layout::set_layout_threads(0);
}

struct Calls {
    std::size_t helpers = 0;
    bool main_ran = false;
};

Calls run_four_helpers() {
    std::atomic<std::size_t> helpers{0};
    bool main_ran = false;
    morla_layout::run_alongside(
        4, [&](const std::atomic<bool>&) { helpers.fetch_add(1); }, [&] { main_ran = true; });
    return {helpers.load(), main_ran};
}

TEST(Pool, AProcessConfinedToOneCoreLendsNoThreadAndRunsItemsInOrder) {
    int cores = 0;
    {
        const OneCore one;
        ASSERT_TRUE(one.ok());
        cores = one.cores();
        renew_pool();
        EXPECT_EQ(morla_layout::layout_helper_threads(), 0u);
        const Calls calls = run_four_helpers();
        EXPECT_TRUE(calls.main_ran);
        EXPECT_EQ(calls.helpers, 0u);
        std::vector<std::size_t> order;
        const std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
        morla_layout::parallel_for_index(50, [&](std::size_t i) {
            if (std::this_thread::get_id() != caller) elsewhere = true;
            order.push_back(i);
        });
        EXPECT_FALSE(elsewhere);
        ASSERT_EQ(order.size(), 50u);
        for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
    }
    // Given its cores back, the pool lends one thread fewer than it has.
    renew_pool();
    EXPECT_EQ(morla_layout::layout_helper_threads(), static_cast<std::size_t>(cores - 1));
    const Calls calls = run_four_helpers();
    EXPECT_TRUE(calls.main_ran);
    EXPECT_EQ(calls.helpers, std::min<std::size_t>(4, static_cast<std::size_t>(cores - 1)));
    // A size given is kept whatever the cores.
    morla_layout::set_layout_threads(3);
    EXPECT_EQ(morla_layout::layout_helper_threads(), 2u);
    morla_layout::set_layout_threads(0);
}

}  // namespace
