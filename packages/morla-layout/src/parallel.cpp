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
    std::size_t threads;
    tbb::global_control stack{tbb::global_control::thread_stack_size, kWorkerStack};
    tbb::task_arena arena;
    NamingObserver observer;

    explicit Pool(std::size_t n)
        : threads(n), arena(n == 0 ? tbb::task_arena::automatic : static_cast<int>(n)), observer(arena) {}
};

std::mutex g_mutex;
std::size_t g_threads = 0;
std::shared_ptr<Pool> g_pool;

// Asked once: the answer costs a system call that reads a file, and
// realisation asks for every long sequence it meets.
std::size_t hardware_threads() noexcept {
    static const std::size_t n = std::thread::hardware_concurrency();
    return n;
}

std::shared_ptr<Pool> pool() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_pool) g_pool = std::make_shared<Pool>(g_threads);
    return g_pool;
}

}  // namespace

void set_layout_threads(std::size_t threads) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (threads == g_threads && g_pool) return;
    g_threads = threads;
    g_pool.reset();
}

std::size_t layout_threads() noexcept {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_threads;
}

void parallel_for_index(std::size_t n, const std::function<void(std::size_t)>& f_here) {
    if (n == 0) return;
    if (n == 1 || layout_threads() == 1) {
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
    const std::size_t want = layout_threads() == 0 ? hardware_threads() : layout_threads();
    const std::size_t workers = std::max<std::size_t>(1, std::min(want, n));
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

std::size_t layout_helper_threads() noexcept {
    const std::size_t n = layout_threads();
    if (n == 1) return 0;
    const std::size_t all = n == 0 ? hardware_threads() : n;
    return all > 1 ? all - 1 : 0;
}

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
