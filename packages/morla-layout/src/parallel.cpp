// The only place that knows the pool is oneTBB's.
#include "morla_layout/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#include <tbb/task_scheduler_observer.h>

#include "platform_memo/memo.hpp"

namespace morla_layout {

namespace {

// Layout recurses deeply (nested containers, footnotes in footnotes).
constexpr std::size_t kWorkerStack = 32u << 20;

class NamingObserver final : public tbb::task_scheduler_observer {
public:
    explicit NamingObserver(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) { observe(true); }
    ~NamingObserver() override { observe(false); }
    void on_scheduler_entry(bool worker) override {
        if (worker) pthread_setname_np(pthread_self(), "morla-layout");
    }
};

struct Pool {
    tbb::global_control stack{tbb::global_control::thread_stack_size, kWorkerStack};
    tbb::task_arena arena;
    NamingObserver observer;

    explicit Pool(std::size_t width) : arena(static_cast<int>(width)), observer(arena) {}
};

std::mutex g_mutex;
std::size_t g_threads = 0;
// The threads the pool has, the caller's included; 0 until asked.
std::size_t g_width = 0;
std::shared_ptr<Pool> g_pool;

// The cores the process may run on, not the machine's: a process confined
// to one core (a pinned job, a container) has no thread to lend, and
// helpers laid out for it would only queue behind the caller.
std::size_t usable_cores() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<std::size_t>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// Kept from the first question after the setting: realisation asks for
// every long sequence it meets.
std::size_t width_locked() noexcept {
    if (g_width == 0) g_width = g_threads == 0 ? usable_cores() : g_threads;
    return g_width;
}

std::size_t pool_width() noexcept {
    std::lock_guard<std::mutex> lock(g_mutex);
    return width_locked();
}

std::shared_ptr<Pool> pool() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_pool) g_pool = std::make_shared<Pool>(width_locked());
    return g_pool;
}

}  // namespace

void set_layout_threads(std::size_t threads) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (threads == g_threads && g_pool) return;
    g_threads = threads;
    g_width = 0;
    g_pool.reset();
}

std::size_t layout_threads() noexcept {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_threads;
}

void parallel_for_index(std::size_t n, const std::function<void(std::size_t)>& f_here) {
    if (n == 0) return;
    if (n == 1 || pool_width() == 1) {
        for (std::size_t i = 0; i < n; ++i) f_here(i);
        return;
    }
    // The items belong to the caller's pass and memoised body.
    const platform_memo::ThreadContext context = platform_memo::thread_context();
    const auto f = [&](std::size_t i) {
        const platform_memo::ContextScope scope(context);
        f_here(i);
    };
#if defined(__SANITIZE_THREAD__)
    // The race checker cannot see into the uninstrumented pool (its task
    // objects and allocator): under it, plain threads take the items, so
    // that our own code is what gets checked.
    const std::size_t workers = std::max<std::size_t>(1, std::min(pool_width(), n));
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    std::exception_ptr failure;
    std::mutex failure_mutex;
    for (std::size_t t = 0; t < workers; ++t) {
        threads.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < n;) {
                try {
                    f(i);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(failure_mutex);
                    if (!failure) failure = std::current_exception();
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
#else
    const std::shared_ptr<Pool> p = pool();
    p->arena.execute([&] {
        tbb::this_task_arena::isolate(
            [&] { tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) { f(i); }); });
    });
#endif
}

std::size_t layout_helper_threads() noexcept { return pool_width() - 1; }

void run_alongside(std::size_t helpers, const std::function<void(const std::atomic<bool>& over)>& helper,
                   const std::function<void()>& main) {
    helpers = std::min(helpers, layout_helper_threads());
    if (helpers == 0) {
        main();
        return;
    }
    std::atomic<bool> over{false};
    const platform_memo::ThreadContext context = platform_memo::thread_context();
    const auto helper_here = [&] {
        const platform_memo::ContextScope scope(context);
        helper(over);
    };
    // What `main` threw waits until every helper has returned.
    std::exception_ptr failure;
    const auto run_main = [&] {
        try {
            main();
        } catch (...) {
            failure = std::current_exception();
        }
        over.store(true);
    };
#if defined(__SANITIZE_THREAD__)
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(helper_here);
    run_main();
    for (std::thread& t : threads) t.join();
#else
    const std::shared_ptr<Pool> p = pool();
    p->arena.execute([&] {
        tbb::this_task_arena::isolate([&] {
            tbb::task_group group;
            for (std::size_t t = 0; t < helpers; ++t) group.run(helper_here);
            run_main();
            group.wait();
        });
    });
#endif
    if (failure) std::rethrow_exception(failure);
}

}  // namespace morla_layout
