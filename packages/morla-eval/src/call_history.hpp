#pragma once
// The history of a closure's calls on this thread, which decides whether a
// call is looked up in the cache (`call_closure`) or runs without it.
#include <bit>
#include <cstdint>
#include <optional>
#include <span>

#include "morla_eval/call.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"

namespace morla_eval::history {

using morla_library::foundations::Value;
using morla_library::foundations::args::Args;

// A result is kept for reuse only from this many evaluation steps on:
// below, a cache entry (some hundred bytes, a lookup and the upkeep of its
// records on every call) costs about what computing the result again does.
// Steps, not time, decide: what is cached does not depend on the machine.
inline constexpr std::uint64_t kWorthKeeping = 50;

// Whether the calls of a closure are worth a lookup, judged from its recent
// calls on this thread:
// - by their steps: a closure starts with a number of chances; a call worth
//   keeping (or reused) restores them, a cheaper one spends one. With none
//   left, calls run without the cache; their steps are still counted, so
//   that an expensive one gives the chances back.
// - by their keys, for the calls a call of the same closure makes (a
//   recursion whose every call differs): after a run of lookups that all
//   missed, only the nested calls whose key falls in a fixed share of keys
//   are looked up and kept; the others run without the cache. A key that
//   comes back is found among those (the share is chosen by the key, so the
//   same calls are kept every time), and its hit turns every lookup on
//   again. A closure whose lookups keep missing in the share is looked up
//   for a smaller share inside it (so the keys kept then were kept before
//   as well). Calls that are not nested are always looked up: a show
//   rule's calls all differ in one pass of a layout and come back in the
//   next.
struct CallHistory {
    static constexpr std::uint32_t kChances = 32;
    static constexpr std::uint32_t kMissesBeforeSampling = 64;
    static constexpr std::uint32_t kMissesBeforeRarer = 128;
    static constexpr std::uint64_t kSampleOneIn = 16;
    static constexpr std::uint64_t kRarerOneIn = 256;

    std::uint64_t tag = 0;
    std::uint32_t chances = 0;
    std::uint32_t misses = 0;  // lookups in a row that found nothing
    std::uint32_t active = 0;  // calls in progress on this thread

    void note(std::uint64_t steps) noexcept {
        if (steps >= kWorthKeeping) {
            chances = kChances;
        } else if (chances > 0) {
            --chances;
        }
    }
    void note_lookup(bool hit) noexcept {
        if (hit) {
            misses = 0;
        } else if (misses < kMissesBeforeRarer) {
            ++misses;
        }
    }
    // Whether only a share of the calls is looked up.
    bool sampling() const noexcept { return misses >= kMissesBeforeSampling; }
    // Whether a call whose key (or stand-in, below) mixes to `mix` is in the
    // share (a multiple of the smaller share's divisor).
    bool in_share(std::uint64_t mix) const noexcept {
        // Both shares are powers of two: a mask, not a division.
        static_assert((kRarerOneIn & (kRarerOneIn - 1)) == 0 && (kSampleOneIn & (kSampleOneIn - 1)) == 0);
        return (mix & ((misses >= kMissesBeforeRarer ? kRarerOneIn : kSampleOneIn) - 1)) == 0;
    }
};

// One positional argument's part of the mix (false for a value of another
// kind).
[[gnu::always_inline]] inline bool mix_in(std::uint64_t& mix, const Value& value) noexcept {
    std::uint64_t bits = 0;
    switch (value.kind()) {
        case morla_library::foundations::ValueKind::Int:
            bits = static_cast<std::uint64_t>(value.as_int());
            break;
        case morla_library::foundations::ValueKind::Float:
            bits = std::bit_cast<std::uint64_t>(value.as_float()) ^ 1;
            break;
        case morla_library::foundations::ValueKind::Bool:
            bits = value.as_bool() ? 2 : 3;
            break;
        case morla_library::foundations::ValueKind::None:
            bits = 4;
            break;
        default:
            return false;
    }
    mix = (mix ^ bits) * 0xFF51AFD7ED558CCDull;
    mix ^= mix >> 33;
    return true;
}

inline constexpr std::uint64_t kMixStart = 0x9E3779B97F4A7C15ull;

// A stand-in for the key in choosing the share, for arguments that are all
// positional integers, floats, booleans or none: a mix of their values,
// alike for equal arguments (which is all the choice needs) and far cheaper
// than the key. None for other arguments, whose key then chooses.
inline std::optional<std::uint64_t> scalar_mix(const Args& args) noexcept {
    std::uint64_t mix = kMixStart;
    for (const morla_library::foundations::args::Arg& a : args.items) {
        if (a.name || !mix_in(mix, a.value)) return std::nullopt;
    }
    return mix;
}

// The same for positional arguments given as values.
[[gnu::always_inline]] inline std::optional<std::uint64_t> scalar_mix(
    std::span<const Value> values) noexcept {
    std::uint64_t mix = kMixStart;
    for (const Value& v : values) {
        if (!mix_in(mix, v)) return std::nullopt;
    }
    return mix;
}

// The history of a closure's calls, found by its record's tag (what
// identifies the node the same way in every run). Histories share a small
// table per thread; a node that takes another's slot starts afresh.
inline constexpr std::size_t kHistorySlots = 512;
extern constinit thread_local CallHistory t_histories[kHistorySlots];
[[gnu::always_inline]] inline CallHistory& call_history(std::uint64_t tag) noexcept {
    CallHistory& slot = t_histories[(tag >> 40) % kHistorySlots];
    if (slot.tag != tag) slot = CallHistory{tag, CallHistory::kChances};
    return slot;
}

// Counts a call of a closure as in progress on this thread while it lives.
class ActiveCall {
public:
    // `history`: the closure's, just found (none: the cache is off, and
    // nothing is counted or noted).
    ActiveCall(CallHistory* history, std::uint64_t tag) noexcept : tag_(tag), finished_(!history) {
        if (history) ++history->active;
    }
    ActiveCall(CallHistory& history, std::uint64_t tag) noexcept : ActiveCall(&history, tag) {}
    // Ends the call with its steps noted, the history found once for both.
    void finish_noted(std::uint64_t steps) noexcept {
        if (finished_) return;
        CallHistory& history = call_history(tag_);
        history.note(steps);
        if (history.active > 0) --history.active;
        finished_ = true;
    }
    ~ActiveCall() {
        if (finished_) return;
        CallHistory& history = call_history(tag_);
        if (history.active > 0) --history.active;  // none when its slot was taken meanwhile
    }
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;

private:
    std::uint64_t tag_;
    bool finished_;
};

// Runs `run`, a call of `record` (whose function is `func`) without the
// cache, as `call_closure` runs one: timed as `Func::call` times a call,
// counted as in progress and its steps noted in `history` where the cache
// is on (else null).
template <class F>
[[gnu::always_inline]] inline auto run_unlooked(CallHistory* history, const call::ClosureRecord& record,
                                                const morla_library::foundations::func::Func& func, F&& run) {
    MORLA_TIMING_SCOPE("func call", func.span().raw());
    ActiveCall active(history, record.history_tag());
    const std::uint64_t start = vm::detail::t_steps;
    auto result = run();
    active.finish_noted(vm::detail::t_steps - start);
    return result;
}

// Whether `call_closure` would look a call of `record` with the positional
// arguments `values` up, as `call_func_at` and `call_closure` make the
// call; `history` is the closure's where the cache is on (else null).
[[gnu::always_inline]] inline bool looked_up(const call::ClosureRecord& record, std::span<const Value> values,
                                             CallHistory*& history) noexcept {
    if (!platform_memo::enabled()) return false;
    history = &call_history(record.history_tag());
    std::optional<std::uint64_t> mix;
    return history->chances != 0 && !(history->active > 0 && history->sampling() &&
                                      (mix = scalar_mix(values)) && !history->in_share(*mix));
}

}  // namespace morla_eval::history
