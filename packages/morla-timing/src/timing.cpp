/*
 * Stamps each scope's start and end with a clock tick and a thread number and appends them to one
 * process-wide list under a mutex. The guard returned by a begin call feeds the matching end call,
 * so both events carry the same name, span and thread number. Neither call tests the switch;
 * TimingScope does that first.
 */
#include "morla_timing/timing.hpp"

#include <chrono>
#include <mutex>
#include <utility>

namespace morla_timing {

namespace detail {
std::atomic<bool> g_enabled{false};
}

namespace {

struct EventList {
    std::mutex lock;
    std::vector<TimingEvent> events;
};

EventList& event_list() {
    // Never destroyed, so scopes closing during static destruction are safe.
    static EventList* list = new EventList();
    return *list;
}

std::atomic<uint64_t> g_next_thread_id{1};

uint64_t thread_id() noexcept {
    thread_local uint64_t id = 0;
    // 0 means no number yet: a thread draws one at its first event and keeps it.
    if (id == 0) id = g_next_thread_id.fetch_add(1, std::memory_order_relaxed);
    return id;
}

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01 UTC.
constexpr uint64_t kUnixEpochIn1601Ticks = 116444736000000000ull;

uint64_t now_ticks() noexcept {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    // One second after 1970 counts 10000000 here, which makes the result 116444736010000000.
    auto since_unix = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    return kUnixEpochIn1601Ticks + static_cast<uint64_t>(since_unix.count());
}

}  // namespace

void timing_set_enabled(bool on) noexcept { detail::g_enabled.store(on, std::memory_order_relaxed); }

TimingGuard timing_scope_begin(std::string_view name, uint64_t span) {
    TimingGuard guard{name.data(), name.size(), span, thread_id()};
    // Read before waiting for the lock, so entries of different threads may sit slightly out of
    // time order.
    uint64_t time = now_ticks();
    EventList& list = event_list();
    std::lock_guard hold(list.lock);
    list.events.push_back({guard.name, guard.name_len, time, span, guard.thread_id, TimingEventKind::Start});
    return guard;
}

void timing_scope_end(const TimingGuard& guard) noexcept {
    uint64_t time = now_ticks();
    EventList& list = event_list();
    std::lock_guard hold(list.lock);
    try {
        list.events.push_back(
            {guard.name, guard.name_len, time, guard.span, guard.thread_id, TimingEventKind::End});
    } catch (...) {
        // Runs in destructors: losing one event beats ending the process.
    }
}

std::vector<TimingEvent> timing_take_events() {
    EventList& list = event_list();
    std::lock_guard hold(list.lock);
    return std::exchange(list.events, {});
}

}  // namespace morla_timing
