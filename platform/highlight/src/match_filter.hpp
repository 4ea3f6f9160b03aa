#pragma once
// Most searches of a line find nothing, and the backtracking engine spends
// most of its time proving that: patterns that open with parts that may
// match nothing ("(?:\\s++|\\b)") are tried at nearly every place. A match
// filter tells in one pass over a line the few places where a match may
// start. It reads a pattern as a looser one (look-arounds and anchors
// always holding, references to groups matching anything, every class also
// taking any run of bytes past ASCII), which matches at least wherever the
// pattern does, and runs that as a byte automaton built on demand and
// shared by every thread: where no match of the looser pattern starts, no
// match of the pattern does either.
#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace platform_highlight::detail {

class MatchFilter {
public:
    // Most states one filter keeps, most states of the looser pattern's
    // automaton they stand for together, and most work (such states
    // visited) it spends on building them; past any it no longer answers.
    static constexpr std::size_t kMaxStates = 1024;
    static constexpr std::size_t kMaxKept = 256 * 1024;
    static constexpr std::size_t kMaxWork = 4'000'000;

    // The filter of `pattern`; none when the pattern uses what the reading
    // does not follow, or when its looser form matches the empty string
    // (and so everywhere).
    static std::unique_ptr<MatchFilter> of(std::string_view pattern);
    ~MatchFilter();
    MatchFilter(const MatchFilter&) = delete;
    MatchFilter& operator=(const MatchFilter&) = delete;

    // The places at or after `from` in `text` (which is valid UTF-8) where
    // a match of the pattern may start, in order, into `out`: at no other
    // place does one start. False when the filter has no room left to
    // tell. Safe to call from several threads.
    bool starts(std::string_view text, std::size_t from, std::vector<std::uint32_t>& out) const;

    // The states built so far and the bytes they take.
    std::size_t states() const noexcept { return count_.load(std::memory_order_acquire); }
    std::size_t memory() const;
    // The states of the looser pattern's automaton, which grow with the
    // pattern.
    std::size_t size() const noexcept { return nfa_.size(); }

    // A byte automaton that may take several paths at once: states with
    // moves that take nothing and moves on sets of bytes, each state's
    // moves a list in one array.
    struct Nfa {
        static constexpr std::uint16_t kNothing = UINT16_MAX;  // the set of a move that takes nothing
        struct Move {
            std::int32_t to;
            std::int32_t next;  // the state's next move; negative for none
            std::uint16_t set;
        };
        std::vector<std::int32_t> first;  // each state's first move
        std::vector<Move> moves;
        std::vector<std::bitset<256>> sets;
        std::int32_t start = 0;
        std::int32_t accept = 0;

        std::size_t size() const noexcept { return first.size(); }
        void add(std::int32_t from, std::uint16_t set, std::int32_t to) {
            moves.push_back({to, first[static_cast<std::size_t>(from)], set});
            first[static_cast<std::size_t>(from)] = static_cast<std::int32_t>(moves.size() - 1);
        }
    };

private:
    explicit MatchFilter(Nfa nfa);

    // The automaton reads the text backwards, from its end, with the moves
    // of the looser pattern reversed: where it reaches the pattern's start,
    // a match of the looser pattern starts. A move leads to a state's
    // number shifted left by one, the low bit telling whether the state is
    // such a start.
    using Row = std::atomic<std::int32_t>;
    static constexpr std::size_t kChunk = 32;
    static constexpr std::int32_t kUnknown = -1;
    static constexpr std::int32_t kFull = -2;  // no room for the state

    Row* row(std::int32_t state) const noexcept {
        return chunks_[static_cast<std::size_t>(state) / kChunk].load(std::memory_order_acquire) +
               (static_cast<std::size_t>(state) % kChunk) * classes_;
    }
    // The state after `state` on byte class `cls`, made under the lock.
    std::int32_t step(std::int32_t state, std::size_t cls) const;
    // The state of the set `set` (closed, sorted), made when new.
    std::int32_t state_of(std::vector<std::int32_t>&& set) const;
    void close(std::vector<std::int32_t>& set) const;

    Nfa nfa_;
    std::array<std::uint8_t, 256> class_of_{};
    std::vector<std::uint8_t> sample_;  // a byte of each class
    std::size_t classes_ = 0;
    std::vector<std::int32_t> start_set_;

    mutable std::mutex mutex_;
    mutable std::vector<const std::vector<std::int32_t>*> sets_;  // each state's, in `ids_`; under the lock
    mutable std::map<std::vector<std::int32_t>, std::int32_t> ids_;  // under the lock
    mutable std::vector<std::uint32_t> seen_;                        // under the lock
    mutable std::uint32_t mark_ = 0;                                 // under the lock
    mutable std::size_t work_ = 0;                                   // under the lock
    mutable std::size_t kept_ = 0;                                   // under the lock
    mutable std::array<std::atomic<Row*>, kMaxStates / kChunk> chunks_{};
    mutable std::atomic<std::size_t> count_{0};
};

}  // namespace platform_highlight::detail
