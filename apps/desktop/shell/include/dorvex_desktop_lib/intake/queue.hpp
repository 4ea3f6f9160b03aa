#pragma once
// The intake queue: arrivals of paths from any thread, one receiving thread
// (`dorvex-intake`) that gathers them into selections with the engine's
// gathering steps and hands each selection out as events.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dorvex_engine/intake.hpp"

namespace dorvex_desktop_lib::intake {

using Time = dorvex_engine::intake::Selection::Time;
// Native paths, in the order given.
using Arrival = std::vector<std::string>;

// Shared by the senders and the intake thread; read without a lock.
struct IntakeStatus {
    std::atomic<std::uint64_t> in_flight{0};  // sent and not yet taken into a selection
    std::atomic<bool> gathering{false};       // a selection is open
};

// Where the intake thread reads the time and sleeps. The program uses the
// steady clock; tests move a clock of their own by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Time now() const = 0;
    // Sleeps on `cv` until it is notified or, with a deadline, until this
    // clock has reached it; may wake early.
    virtual void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                      std::optional<Time> deadline) const = 0;
    // A clock moved by hand calls `wake` after each move; one that moves by
    // itself needs nothing.
    virtual void on_advance(std::function<void()> wake) const { (void)wake; }
};

std::shared_ptr<const Clock> steady_clock();

namespace detail {
struct Channel;
struct SenderLife;
}  // namespace detail

// The sending side: copies share it; the channel closes when the last copy
// is gone. Sending never blocks.
class IntakeSender {
public:
    // An empty list is dropped uncounted; one the receiver can no longer take
    // is dropped and given back.
    void send(Arrival paths) const;
    const IntakeStatus& status() const noexcept;

private:
    friend struct IntakeChannel;
    std::shared_ptr<detail::SenderLife> life_;
};

class IntakeReceiver {
public:
    enum class Outcome { Arrived, TimedOut, Closed };
    struct Received {
        Outcome outcome = Outcome::Closed;
        Arrival paths;
    };

    IntakeReceiver(IntakeReceiver&&) noexcept = default;
    IntakeReceiver& operator=(IntakeReceiver&&) noexcept = default;
    // Gives back what was never taken and lowers `gathering`.
    ~IntakeReceiver();

    // Waits for an arrival: without limit, or until `deadline` by the
    // channel's clock (one already past times out at once). Closed once every
    // sender is gone and nothing is left.
    Received receive(std::optional<Time> deadline);
    IntakeStatus& status() const noexcept;
    const Clock& clock() const noexcept;

private:
    friend struct IntakeChannel;
    explicit IntakeReceiver(std::shared_ptr<detail::Channel> channel) : channel_(std::move(channel)) {}
    std::shared_ptr<detail::Channel> channel_;
};

// Unbounded, many senders, one receiver.
struct IntakeChannel {
    IntakeSender sender;
    IntakeReceiver receiver;
    static IntakeChannel make(std::shared_ptr<const Clock> clock);
};

// What the loop hands out.
struct SelectionEvent {
    enum class Kind : std::uint8_t { Started, First, More };
    Kind kind = Kind::Started;
    std::uint32_t id = 0;
    Arrival paths;  // First, More
    friend bool operator==(const SelectionEvent&, const SelectionEvent&) = default;
};

using HandOut = std::function<void(SelectionEvent)>;

// The body of `dorvex-intake`: gathers until every sender is gone; the open
// selection is then dropped. Each hand-out is guarded: an exception leaving
// it is logged and the loop goes on.
void receive_loop(IntakeReceiver receiver, const HandOut& hand_out);

}  // namespace dorvex_desktop_lib::intake
