/*
 * Carries arrivals from many senders to one receiving thread, which gathers them into selections
 * and hands these out as events. Senders and receiver share one detail::Channel; its mutex guards
 * the queue and the two gone flags, while the status counters are atomics that others read without
 * it. The channel closes when the last copy of the sender goes, and arrivals already queued are
 * still delivered first. Time comes from a Clock, so the wait for a due selection can follow a
 * clock other than the steady one.
 */
#include "dorvex_desktop_lib/intake/queue.hpp"

#include <deque>
#include <exception>
#include <utility>

#include "dorvex_engine/logging.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_desktop_lib::intake {

namespace {

class SteadyClock final : public Clock {
public:
    Time now() const override { return std::chrono::steady_clock::now(); }
    void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
              std::optional<Time> deadline) const override {
        // A deadline past what the wait can represent waits without limit.
        if (deadline && *deadline - now() < std::chrono::hours(24 * 365)) {
            cv.wait_until(lock, *deadline);
        } else {
            cv.wait(lock);
        }
    }
};

}  // namespace

std::shared_ptr<const Clock> steady_clock() {
    static const std::shared_ptr<const Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

namespace detail {

struct Channel {
    explicit Channel(std::shared_ptr<const Clock> c) : clock(std::move(c)) {}
    std::shared_ptr<const Clock> clock;
    IntakeStatus status;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Arrival> queue;
    bool senders_gone = false;
    bool receiver_gone = false;
};

// Lives as long as some copy of the sender.
struct SenderLife {
    explicit SenderLife(std::shared_ptr<Channel> c) : channel(std::move(c)) {}
    // The flag is set under the mutex, so the receiver can't check it and then fall asleep just
    // before the notification; it would miss the close and wait on.
    ~SenderLife() {
        {
            const std::lock_guard lock(channel->mutex);
            channel->senders_gone = true;
        }
        channel->cv.notify_all();
    }
    SenderLife(const SenderLife&) = delete;
    SenderLife& operator=(const SenderLife&) = delete;
    std::shared_ptr<Channel> channel;
};

}  // namespace detail

void IntakeSender::send(Arrival paths) const {
    if (paths.empty()) return;
    detail::Channel& c = *life_->channel;
    // Counted before the push: the receiver may take the arrival and lower the count at once, and
    // the count must not drop below zero or read as idle in between. If the receiver is gone, the
    // count is taken back below.
    c.status.in_flight.fetch_add(1);
    {
        const std::lock_guard lock(c.mutex);
        if (!c.receiver_gone) {
            c.queue.push_back(std::move(paths));
            c.cv.notify_one();
            return;
        }
    }
    c.status.in_flight.fetch_sub(1);
}

const IntakeStatus& IntakeSender::status() const noexcept { return life_->channel->status; }

IntakeChannel IntakeChannel::make(std::shared_ptr<const Clock> clock) {
    auto channel = std::make_shared<detail::Channel>(std::move(clock));
    // A clock moved by hand wakes the receiver; the weak handle lets the
    // channel go while the clock lives on.
    channel->clock->on_advance([weak = std::weak_ptr<detail::Channel>(channel)] {
        if (const auto c = weak.lock()) {
            const std::lock_guard lock(c->mutex);
            c->cv.notify_all();
        }
    });
    // The sender takes its copy of the channel pointer first, because the receiver's is moved out
    // of the local.
    IntakeSender sender;
    sender.life_ = std::make_shared<detail::SenderLife>(channel);
    return IntakeChannel{std::move(sender), IntakeReceiver(std::move(channel))};
}

IntakeReceiver::~IntakeReceiver() {
    // A receiver that was moved from holds no channel and has nothing to clean up.
    if (!channel_) return;
    std::size_t dropped = 0;
    {
        const std::lock_guard lock(channel_->mutex);
        channel_->receiver_gone = true;
        // Counted under the same lock that sets receiver_gone, so no send can slip in between.
        // With 3 arrivals still queued, in_flight goes down by 3.
        dropped = channel_->queue.size();
        channel_->queue.clear();
    }
    // Nothing is on its way any more: the exit must not wait for it.
    channel_->status.in_flight.fetch_sub(dropped);
    channel_->status.gathering.store(false);
}

// The order of the checks is the rule: a queued arrival wins over a closed channel and over a
// deadline that has passed, so nothing queued is lost to either. The loop checks all three again
// after each wake-up, since a condition variable may wake without cause.
IntakeReceiver::Received IntakeReceiver::receive(std::optional<Time> deadline) {
    detail::Channel& c = *channel_;
    std::unique_lock lock(c.mutex);
    for (;;) {
        if (!c.queue.empty()) {
            Received r{Outcome::Arrived, std::move(c.queue.front())};
            c.queue.pop_front();
            return r;
        }
        if (c.senders_gone) return {};
        if (deadline && c.clock->now() >= *deadline) return {Outcome::TimedOut, {}};
        c.clock->wait(lock, c.cv, deadline);
    }
}

IntakeStatus& IntakeReceiver::status() const noexcept { return channel_->status; }
const Clock& IntakeReceiver::clock() const noexcept { return *channel_->clock; }

namespace {

// An exception from the hand-out is logged and dropped here, so one failed selection doesn't end
// the receiving thread.
void guarded(const HandOut& hand_out, SelectionEvent event) {
    // A panic here is ours to catch: the crash hook logs it and writes no
    // record.
    const morla_utils::CaughtPanicScope caught;
    try {
        hand_out(std::move(event));
    } catch (...) {
        static const auto log = dorvex_engine::logging::logger("dorvex_engine::intake::queue");
        log->error("intake: handing out a selection panicked");
    }
}

}  // namespace

// Each round hands out what is due, adds the arrival held from the last receive, then sleeps until
// the next arrival or due time. Hand-outs run on this thread, so a slow one delays the arrivals
// behind it.
void receive_loop(IntakeReceiver receiver, const HandOut& hand_out) {
    namespace gather = dorvex_engine::intake;
    IntakeStatus& status = receiver.status();
    const Clock& clock = receiver.clock();
    gather::Gatherer gatherer;
    std::optional<Arrival> held;

    auto first = receiver.receive(std::nullopt);
    if (first.outcome == IntakeReceiver::Outcome::Closed) return;
    held = std::move(first.paths);
    for (;;) {
        // One reading of the clock serves the whole round. Due batches leave before the held
        // arrival is added: for a selection due at 10 and an arrival handled at 12, the selection
        // goes out without it.
        const Time now = clock.now();
        for (gather::ArrivalBatch& batch : gather::hand_out_due(gatherer, now)) {
            const auto kind = batch.kind == 1 ? SelectionEvent::Kind::First : SelectionEvent::Kind::More;
            guarded(hand_out, SelectionEvent{kind, batch.id, std::move(batch.paths)});
        }
        if (held) {
            const auto added = gather::Selection::add(gatherer, now, *held);
            held.reset();
            if (added.started) guarded(hand_out, SelectionEvent{SelectionEvent::Kind::Started, added.id, {}});
            // Stored before the count is lowered, so a reader that checks in_flight first and
            // gathering second doesn't find both quiet while this arrival is being gathered.
            status.gathering.store(gatherer.selection.has_value());
            status.in_flight.fetch_sub(1);
        } else {
            // A round without an arrival may still have handed out the selection, so the flag is
            // refreshed here too.
            status.gathering.store(gatherer.selection.has_value());
        }
        // Sleeps in the receive: without limit while nothing is gathered,
        // else until the selection is due.
        auto next = receiver.receive(gather::next_due(gatherer));
        if (next.outcome == IntakeReceiver::Outcome::Closed) break;
        if (next.outcome == IntakeReceiver::Outcome::Arrived) held = std::move(next.paths);
    }
    status.gathering.store(false);
}

}  // namespace dorvex_desktop_lib::intake
