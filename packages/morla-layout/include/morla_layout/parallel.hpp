#pragma once
// The pool that page runs are laid out on: independent work items mapped to
// results collected in input order.
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace morla_layout {

// How many threads the pool uses: 0 for one per core the process may run
// on, 1 to run every item in order on the calling thread.
void set_layout_threads(std::size_t threads);
std::size_t layout_threads() noexcept;

// Calls `f(i)` for every i in [0, n), concurrently unless sequential. A
// thread waiting for the items takes no other document's work meanwhile.
void parallel_for_index(std::size_t n, const std::function<void(std::size_t)>& f);

// Runs `main` on the calling thread while up to `helpers` calls of `helper`
// run beside it on the pool, and returns when all have returned. `over` is
// set once `main` has returned (or thrown): helpers end then at the latest.
// None run when the pool is sequential.
void run_alongside(std::size_t helpers, const std::function<void(const std::atomic<bool>& over)>& helper,
                   const std::function<void()>& main);

// How many threads besides the caller's the pool may lend at most.
std::size_t layout_helper_threads() noexcept;

// The results of `f(i)`, in index order.
template <class T, class F>
std::vector<T> parallel_map(std::size_t n, F&& f) {
    std::vector<std::optional<T>> slots(n);
    parallel_for_index(n, [&](std::size_t i) { slots[i].emplace(f(i)); });
    std::vector<T> out;
    out.reserve(n);
    for (auto& s : slots) out.push_back(std::move(*s));
    return out;
}

}  // namespace morla_layout
