// The only place that knows the pool is oneTBB's.
#include "morla_layout/parallel.hpp"

#include <pthread.h>

#include <memory>
#include <mutex>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_scheduler_observer.h>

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

void parallel_for_index(std::size_t n, const std::function<void(std::size_t)>& f) {
    if (n == 0) return;
    if (n == 1 || layout_threads() == 1) {
        for (std::size_t i = 0; i < n; ++i) f(i);
        return;
    }
    const std::shared_ptr<Pool> p = pool();
    p->arena.execute([&] {
        tbb::this_task_arena::isolate([&] {
            tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) { f(i); });
        });
    });
}

}  // namespace morla_layout
