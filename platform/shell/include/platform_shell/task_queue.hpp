#pragma once
// The tasks posted to an event loop's thread, for the implementations: one
// idle source on the loop's context drains them in the order posted.
#include <deque>
#include <functional>
#include <mutex>

#include "platform_shell/error.hpp"
#include "platform_shell/task.hpp"

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

namespace platform_shell {

class TaskQueue {
public:
    // Runs one task on the loop's thread (an implementation catches there).
    using Runner = std::function<void(Task&)>;

    // `context`: null for the default one.
    TaskQueue(GMainContext* context, Runner runner);
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Fails with LoopEnded once closed (the task is dropped, outside the lock).
    ShellResult<void> post(Task task);
    // Ahead of every task queued (the setup hook).
    void post_first(Task task);
    // Later posts fail; the tasks still queued are handed back, for the
    // caller to drop outside its locks.
    std::deque<Task> close();
    // A pending source never fires after this (its loop is gone).
    void detach();

private:
    static int drain(void* data);
    void schedule_locked();

    GMainContext* context_;
    Runner runner_;
    std::mutex mutex_;
    std::deque<Task> tasks_;
    GSource* source_ = nullptr;  // our reference while it is attached
    bool closed_ = false;
};

}  // namespace platform_shell
