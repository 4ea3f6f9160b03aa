/*
 * Runs a function on a new thread with a chosen stack size and waits for it, so to the caller it
 * behaves like a plain call, exceptions included.
 */
#include "morla_utils/stack.hpp"

#include <exception>
#include <string>
#include <utility>

#include <pthread.h>

#include "morla_utils/panic.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MORLA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORLA_ASAN 1
#endif
#endif

namespace morla_utils {

std::size_t stack_scale() noexcept {
#ifdef MORLA_ASAN
    return 8;
#else
    return 1;
#endif
}

namespace {

struct Task {
    std::function<void()> f;
    std::exception_ptr failure;
};

void* run_task(void* p) {
    auto* task = static_cast<Task*>(p);
    try {
        // An exception leaving a thread's start function would end the process, so it is carried
        // back in the task.
        task->f();
    } catch (...) {
        task->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

// `f` sees its own thread_local values, not the caller's.
void run_with_stack(std::size_t bytes, std::function<void()> f) {
    Task task{std::move(f), nullptr};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) panic("cannot prepare a thread");
    int rc = pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    if (rc == 0) rc = pthread_create(&thread, &attr, &run_task, &task);
    pthread_attr_destroy(&attr);
    if (rc != 0) panic("cannot start a thread with a stack of " + std::to_string(bytes) + " bytes");
    // The task lives in this frame, so the thread must finish before returning.
    pthread_join(thread, nullptr);
    if (task.failure) std::rethrow_exception(task.failure);
}

void run_with_main_stack(std::function<void()> f) {
    // 8 MiB, or 64 MiB under the address sanitizer.
    run_with_stack((std::size_t(8) << 20) * stack_scale(), std::move(f));
}

}  // namespace morla_utils
