#pragma once
// A render held at its start until the test releases it, so that a test can
// act while the render runs.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dorvex_engine::testing {

struct RenderGate {
    std::mutex m;
    std::condition_variable cv;
    bool hold = false;
    bool inside = false;

    // With `lock` held on `m`: the render is inside until released.
    void pass(std::unique_lock<std::mutex>& lock) {
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return !hold; });
        inside = false;
    }
    void wait_inside() {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return inside; });
    }
    void release() {
        std::lock_guard lock(m);
        hold = false;
        cv.notify_all();
    }
};

}  // namespace dorvex_engine::testing
