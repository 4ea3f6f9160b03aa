// The loop's task queue: one idle source at a time, drained in order.
#include "platform_shell/task_queue.hpp"

#include <glib.h>

namespace platform_shell {

TaskQueue::TaskQueue(GMainContext* context, Runner runner) : context_(context), runner_(std::move(runner)) {}

// Detaching comes first, because the source holds a bare pointer to this object. The tasks left
// are destroyed after close has released the mutex.
TaskQueue::~TaskQueue() {
    detach();
    auto dropped = close();
}

int TaskQueue::drain(void* data) {
    auto* self = static_cast<TaskQueue*>(data);
    std::deque<Task> batch;
    {
        std::lock_guard lock(self->mutex_);
        // Takes the whole queue in one swap, so tasks run without the mutex and may post more.
        // Those wait for the next pass, which lets the loop turn in between.
        batch.swap(self->tasks_);
    }
    while (!batch.empty()) {
        Task task = std::move(batch.front());
        batch.pop_front();
        self->runner_(task);
        std::lock_guard lock(self->mutex_);
        if (self->closed_) break;  // the rest is dropped with `batch`
    }
    std::lock_guard lock(self->mutex_);
    // The emptiness test and the clearing of source_ share one lock: a concurrent post either is
    // seen here or finds no source and attaches a new one.
    if (self->tasks_.empty() || self->closed_) {
        if (self->source_) g_source_unref(self->source_);
        self->source_ = nullptr;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

// The caller holds mutex_. The reference kept in source_ is our own, besides the context's, and is
// given back in drain or detach.
void TaskQueue::schedule_locked() {
    if (source_) return;
    source_ = g_idle_source_new();
    g_source_set_callback(source_, &TaskQueue::drain, this, nullptr);
    g_source_attach(source_, context_);
}

ShellResult<void> TaskQueue::post(Task task) {
    std::unique_lock lock(mutex_);
    if (closed_) {
        lock.unlock();
        return loop_ended();
    }
    tasks_.push_back(std::move(task));
    schedule_locked();
    return morla_utils::ok;
}

// Goes ahead of the tasks still queued, but not of a batch that drain has already taken.
void TaskQueue::post_first(Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_front(std::move(task));
    schedule_locked();
}

// Hands the tasks to the caller, so that they are destroyed outside the mutex. The source is left
// alone: drain sees closed_ and removes it.
std::deque<Task> TaskQueue::close() {
    std::deque<Task> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
    return dropped;
}

void TaskQueue::detach() {
    std::lock_guard lock(mutex_);
    if (!source_) return;
    g_source_destroy(source_);
    g_source_unref(source_);
    source_ = nullptr;
}

}  // namespace platform_shell
