/*
 * Runs blocking tasks on a fixed set of threads that share one queue, taken in the order they were
 * started. start gives a task its number and wakes one worker, which runs the task with that
 * number and without holding the lock. The destructor waits for the tasks already queued as well
 * as the running ones, so a task that never returns would hold it up.
 */
#include "dorvex_desktop_lib/commands/pool.hpp"

#include <string>

#include <pthread.h>

namespace dorvex_desktop_lib::commands {

BlockingPool::BlockingPool(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this, i] { work(i); });
}

BlockingPool::~BlockingPool() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

std::uint64_t BlockingPool::start(std::function<void(std::uint64_t)> task) {
    std::uint64_t number = 0;
    {
        std::lock_guard guard(lock_);
        number = ++next_;
        queue_.push_back(Queued{number, std::move(task)});
    }
    wake_.notify_one();
    return number;
}

void BlockingPool::work(std::size_t index) {
    const std::string name = "dvx-blocking-" + std::to_string(index + 1);
    // Linux refuses a thread name longer than 15 characters, so it is cut: "dvx-blocking-100" has
    // 16 and becomes "dvx-blocking-10".
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    for (;;) {
        Queued next;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            // Tests the queue and not stopping_, so a worker leaves only once the queue is empty.
            if (queue_.empty()) return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        // A task that throws fails itself, not the pool.
        try {
            next.task(next.number);
        } catch (...) {
        }
    }
}

}  // namespace dorvex_desktop_lib::commands
