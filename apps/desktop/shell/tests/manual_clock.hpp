#pragma once
// A clock for the intake thread that moves only when a test moves it, and
// tells when the thread has gone back to sleep.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "dorvex_desktop_lib/intake/queue.hpp"

namespace dorvex_desktop_lib::testing {

class ManualClock final : public intake::Clock {
public:
    intake::Time now() const override {
        const std::lock_guard lock(mutex_);
        return now_;
    }
    void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
              std::optional<intake::Time> deadline) const override {
        (void)deadline;  // the wake after each move rechecks it
        {
            const std::lock_guard l(mutex_);
            ++parked_;
            ++sleeps_;
        }
        changed_.notify_all();
        cv.wait(lock);
        {
            const std::lock_guard l(mutex_);
            --parked_;
        }
    }
    void on_advance(std::function<void()> wake) const override {
        const std::lock_guard lock(mutex_);
        wakes_.push_back(std::move(wake));
    }

    void advance(std::chrono::milliseconds by) {
        std::vector<std::function<void()>> wakes;
        {
            const std::lock_guard lock(mutex_);
            now_ += by;
            wakes = wakes_;
        }
        for (const auto& wake : wakes) wake();
    }
    // Moves without waking anyone: what the thread sees on its next wake.
    void advance_silently(std::chrono::milliseconds by) {
        const std::lock_guard lock(mutex_);
        now_ += by;
    }
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now() - intake::Time{});
    }
    // Until the thread sleeps again after `sleeps` earlier sleeps; false
    // after a second of real time.
    bool await_sleep_after(std::uint64_t sleeps) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(1),
                                 [&] { return parked_ > 0 && sleeps_ > sleeps; });
    }
    std::uint64_t sleeps() const {
        const std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::vector<std::function<void()>> wakes_;
    mutable int parked_ = 0;
    mutable std::uint64_t sleeps_ = 0;
    intake::Time now_{};
};

}  // namespace dorvex_desktop_lib::testing
