#pragma once
// Timing scopes: expensive steps mark their start and end with a named scope
// so that a trace of where time went can be recorded. Recording is off unless
// the process-wide switch is on; then a scope costs one test of a flag and
// allocates nothing.
//
//     MORLA_TIMING_SCOPE("parse");             // no span
//     MORLA_TIMING_SCOPE("eval", span.raw());  // with the raw 64-bit span
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace morla_timing {

namespace detail {
extern std::atomic<bool> g_enabled;
}

// Whether scopes record. Nothing in the program turns this on; it exists for
// developers and tests.
inline bool timing_enabled() noexcept { return detail::g_enabled.load(std::memory_order_relaxed); }
void timing_set_enabled(bool on) noexcept;

// What a started scope needs to write its end event.
struct TimingGuard {
    const char* name;  // static text
    std::size_t name_len;
    uint64_t span;  // 0: none
    uint64_t thread_id;
};

enum class TimingEventKind : uint8_t { Start = 0, End = 1 };

struct TimingEvent {
    const char* name;
    std::size_t name_len;
    uint64_t time;       // 100-nanosecond intervals since 1601-01-01 UTC
    uint64_t span;       // 0: none
    uint64_t thread_id;  // from 1, per thread in order of its first event
    TimingEventKind kind;

    std::string_view name_view() const noexcept { return {name, name_len}; }
};

// Records a start event. `name` must be static text; `span` is the raw value
// of the span being timed, or 0.
TimingGuard timing_scope_begin(std::string_view name, uint64_t span);
// Records the end event of a started scope. An event that cannot be stored
// (out of memory) is dropped.
void timing_scope_end(const TimingGuard& guard) noexcept;

// Takes the events recorded so far, leaving the list empty.
std::vector<TimingEvent> timing_take_events();

// A scope that ends when it goes out of scope, early returns included.
class TimingScope {
public:
    explicit TimingScope(std::string_view name, uint64_t span = 0) {
        if (timing_enabled()) guard_.emplace(timing_scope_begin(name, span));
    }
    ~TimingScope() {
        if (guard_) timing_scope_end(*guard_);
    }
    TimingScope(const TimingScope&) = delete;
    TimingScope& operator=(const TimingScope&) = delete;

private:
    std::optional<TimingGuard> guard_;
};

}  // namespace morla_timing

#define MORLA_TIMING_CAT2(a, b) a##b
#define MORLA_TIMING_CAT(a, b) MORLA_TIMING_CAT2(a, b)
// Times the rest of the enclosing block: MORLA_TIMING_SCOPE(name[, span]).
#define MORLA_TIMING_SCOPE(...) \
    ::morla_timing::TimingScope MORLA_TIMING_CAT(morla_timing_scope_, __LINE__)(__VA_ARGS__)
