#pragma once
// The blocking pool: a few named threads that run the asynchronous
// commands' tasks, so that file, clipboard, dialog, registry and settings
// work never runs on the main thread. Tasks are numbered from 1 in the
// order they are started; the number names a task in its failure text.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dorvex_desktop_lib::commands {

class BlockingPool {
public:
    // Threads are named "dvx-blocking-N".
    explicit BlockingPool(std::size_t threads);
    // Runs the tasks already queued, then joins.
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // The task gets its number. A task that throws is the caller's fault:
    // wrap bodies (run_blocking) so that nothing leaves them.
    std::uint64_t start(std::function<void(std::uint64_t)> task);

private:
    struct Queued {
        std::uint64_t number;
        std::function<void(std::uint64_t)> task;
    };
    void work(std::size_t index);

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    std::uint64_t next_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Hands `show` a callback that the shell calls once, on its main thread,
// and waits on this pool thread for the answer it brings (a dialog's).
template <class Answer, class Show>
Answer await_answer(Show&& show) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answered = promise->get_future();
    show([promise](Answer a) { promise->set_value(std::move(a)); });
    return answered.get();
}

}  // namespace dorvex_desktop_lib::commands
