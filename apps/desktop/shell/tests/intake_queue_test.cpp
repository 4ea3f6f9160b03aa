// The intake thread on a clock moved by hand: when selections are handed
// out, what they hold, and the counters the exit waits for.
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_desktop_lib/intake/queue.hpp"
#include "log_capture.hpp"
#include "manual_clock.hpp"

namespace {

using namespace std::chrono_literals;
using dorvex_desktop_lib::intake::Arrival;
using dorvex_desktop_lib::intake::IntakeChannel;
using dorvex_desktop_lib::intake::IntakeSender;
using dorvex_desktop_lib::intake::SelectionEvent;
using Kind = SelectionEvent::Kind;
using dorvex_desktop_lib::testing::ManualClock;

// One hand-out with the manual clock's time when it was recorded. That clock moves only when a
// test moves it, so tests can compare `at` with exact values.
struct Seen {
    SelectionEvent event;
    std::chrono::milliseconds at;
};

// The intake thread over a manual clock; every step waits until the thread
// sleeps again, so what it saw is settled.
class Rig {
public:
    // The thread is started in the body, when `mutex_` and `seen_` already exist, though they are
    // declared after `thread_`. The wait at the end lets the loop reach its first sleep, so the
    // first `send` finds it parked.
    explicit Rig(std::function<void(const SelectionEvent&)> also = {}) : also_(std::move(also)) {
        auto channel = IntakeChannel::make(clock_);
        sender_.emplace(std::move(channel.sender));
        thread_ = std::thread([this, receiver = std::move(channel.receiver)]() mutable {
            dorvex_desktop_lib::intake::receive_loop(std::move(receiver), [this](SelectionEvent e) {
                // Runs before the lock is taken and before the event is stored. If it throws, the
                // event is missing from `seen_` and the mutex was never held.
                if (also_) also_(e);
                const std::lock_guard lock(mutex_);
                seen_.push_back({std::move(e), clock_->elapsed()});
            });
        });
        EXPECT_TRUE(clock_->await_sleep_after(0));
    }
    // A std::thread that is still joinable when destroyed ends the process, so the join has to
    // happen on every way out of a test.
    ~Rig() { close(); }

    void send(Arrival paths) {
        // Read before sending: the thread may wake and sleep again before the next statement, and
        // a later reading would then wait for a sleep that never comes. For arrivals that wake the
        // thread; otherwise the wait gives up after a second and the test fails.
        const auto before = clock_->sleeps();
        sender_->send(std::move(paths));
        EXPECT_TRUE(clock_->await_sleep_after(before));
    }
    // Moves in steps of at most 100 ms and lets the thread settle after each, so 250 ms becomes
    // 100, 100 and 50. One big jump would stamp a hand-out with the end of the jump instead of the
    // step in which it fell due.
    void advance(std::chrono::milliseconds by) {
        for (auto left = by; left > 0ms; left -= 100ms) {
            const auto before = clock_->sleeps();
            clock_->advance(std::min(left, std::chrono::milliseconds(100ms)));
            EXPECT_TRUE(clock_->await_sleep_after(before));
        }
    }
    // The sender goes first because the loop ends only when no sender is left; joining before that
    // would wait forever. The empty optional marks the rig as closed, which makes a second call
    // harmless and `sender()` unusable.
    void close() {
        if (!sender_) return;
        sender_.reset();
        thread_.join();
    }
    std::vector<Seen> seen() const {
        // The copy is made under the lock, as the intake thread may be appending.
        const std::lock_guard lock(mutex_);
        return seen_;
    }
    // Hand-outs with paths, without the Started ones.
    std::vector<Seen> parts() const {
        std::vector<Seen> out;
        for (const Seen& s : seen())
            if (s.event.kind != Kind::Started) out.push_back(s);
        return out;
    }
    const IntakeSender& sender() const { return *sender_; }
    ManualClock& clock() { return *clock_; }

private:
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    std::function<void(const SelectionEvent&)> also_;
    std::optional<IntakeSender> sender_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

std::string p(int n) { return "/in/" + std::to_string(n) + ".md"; }

TEST(IntakeQueue, FiveArrivalsApartBecomeOneSelectionAfterTheQuietTime) {
    Rig rig;
    Arrival all;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) rig.advance(300ms);
        rig.send({p(i)});
        all.push_back(p(i));
        // Once `send` has returned, the thread has taken the arrival: its count is back at 0 and
        // `gathering` has taken over. Between them the two leave no gap in which waiting paths go
        // unseen.
        EXPECT_EQ(rig.sender().status().in_flight.load(), 0u);
        EXPECT_TRUE(rig.sender().status().gathering.load());
    }
    rig.advance(300ms);
    EXPECT_TRUE(rig.parts().empty());
    EXPECT_TRUE(rig.sender().status().gathering.load());  // through the quiet time
    rig.advance(100ms);
    const auto seen = rig.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event, (SelectionEvent{Kind::Started, 1, {}}));
    EXPECT_EQ(seen[0].at, 0ms);
    EXPECT_EQ(seen[1].event, (SelectionEvent{Kind::First, 1, all}));
    // Arrivals come at 0, 300, 600, 900 and 1200 ms. Each starts the 400 ms of quiet again, so the
    // gaps of 300 never end the selection and it closes at 1600.
    EXPECT_EQ(seen[1].at, 1200ms + 400ms);
    EXPECT_FALSE(rig.sender().status().gathering.load());
}

TEST(IntakeQueue, AStreamOfFiveSecondsIsHandedOutInPartsOfOneSelection) {
    Rig rig;
    std::vector<std::chrono::milliseconds> arrivals;
    // Seventeen arrivals, the last at 4800 ms. The very first holds p(0) twice, so a repeat inside
    // one arrival is covered as well.
    for (int t = 0; t <= 5000; t += 300) {
        if (t > 0) rig.advance(300ms);
        rig.send({p(t), p(0)});  // p(0) again each time: taken once
        arrivals.push_back(std::chrono::milliseconds(t));
    }
    rig.advance(400ms);
    const auto parts = rig.parts();
    ASSERT_GE(parts.size(), 2u);
    EXPECT_EQ(parts[0].event.kind, Kind::First);
    // The quiet time never comes while the stream runs, so the cap of 3 s after the first arrival
    // forces this part out.
    EXPECT_EQ(parts[0].at, 3000ms);
    std::size_t paths = 0;
    // The first arrival strictly later than `at`, or `at` itself when there is none. An arrival at
    // the very moment of a hand-out is passed over, which makes the bound below looser: after 3000
    // it starts from 3300 and allows up to 6300.
    auto first_after = [&](std::chrono::milliseconds at) {
        for (auto a : arrivals)
            if (a > at) return a;
        return at;
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].event.id, 1u);
        paths += parts[i].event.paths.size();
        if (i > 0) {
            EXPECT_EQ(parts[i].event.kind, Kind::More);
            EXPECT_LE(parts[i].at, first_after(parts[i - 1].at) + 3000ms);
        }
    }
    EXPECT_EQ(parts.back().at, arrivals.back() + 400ms);
    // Every p(t) once and p(0) not again. A higher sum would mean that paths already handed out in
    // an earlier part were let through in a later one.
    EXPECT_EQ(paths, arrivals.size());
    EXPECT_EQ(rig.seen().size(), parts.size() + 1);  // one Started
}

TEST(IntakeQueue, PathsAreKeyedByTheirBytes) {
    Rig rig;
    // Two files on this system: both stay. The first again: dropped.
    rig.send({"/Docs/A.md", "/docs/a.MD"});
    rig.send({"/Docs/A.md"});
    rig.advance(400ms);
    // After the quiet time the same path starts a new selection.
    rig.send({"/Docs/A.md"});
    rig.advance(400ms);
    const auto parts = rig.parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].event, (SelectionEvent{Kind::First, 1, {"/Docs/A.md", "/docs/a.MD"}}));
    // The new selection has a new id and remembers nothing of the paths in the one before.
    EXPECT_EQ(parts[1].event, (SelectionEvent{Kind::First, 2, {"/Docs/A.md"}}));
}

TEST(IntakeQueue, AfterAPartAtTheCapTheSelectionEndsSilently) {
    Rig rig;
    // The last arrival of the loop is at 2800 ms. Gaps of 200 stay below the quiet time, so only
    // the cap can bring out the first part.
    for (int t = 0; t <= 2900; t += 200) {
        if (t > 0) rig.advance(200ms);
        rig.send({p(t)});
    }
    rig.send({p(1)});    // handed out with the part below: dropped when again
    rig.advance(200ms);  // 3.0 s: the cap
    ASSERT_EQ(rig.parts().size(), 1u);
    // Nothing new to hand out, yet it counts as an arrival and starts the quiet time again at 3000
    // ms. That is why `gathering` is still up at 3300 and falls at 3400.
    rig.send({p(1), p(0)});  // both already handed out
    EXPECT_TRUE(rig.sender().status().gathering.load());
    rig.advance(300ms);
    EXPECT_TRUE(rig.sender().status().gathering.load());
    rig.advance(100ms);  // 0.4 s after the latest arrival
    EXPECT_FALSE(rig.sender().status().gathering.load());
    // The end brings no further event: a part without paths is not handed out.
    EXPECT_EQ(rig.parts().size(), 1u);
}

TEST(IntakeQueue, AnArrivalAsTheQuietTimeEndsStartsTheNextSelection) {
    Rig rig;
    rig.send({p(1)});
    rig.advance(300ms);
    rig.clock().advance_silently(100ms);  // the thread has not woken yet
    // Wakes the thread at 400 ms with two things to see, a quiet time that is over and a new
    // arrival. The end has to be handled first; otherwise p(1) would be dropped as a repeat of the
    // first selection.
    rig.send({p(1)});
    rig.sender().send({});  // nothing counted, nothing started
    EXPECT_EQ(rig.sender().status().in_flight.load(), 0u);
    const auto seen = rig.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].event, (SelectionEvent{Kind::First, 1, {p(1)}}));
    EXPECT_EQ(seen[2].event, (SelectionEvent{Kind::Started, 2, {}}));
    EXPECT_EQ(seen[2].at, 400ms);
}

TEST(IntakeQueue, AThrowingHandOutIsLoggedAndTheLoopGoesOn) {
    // Declared before the rig and so destroyed after it, when the thread that logs has been
    // joined.
    dorvex_engine::testing::LogCapture log("dorvex_engine::intake::queue");
    Rig rig([](const SelectionEvent& e) {
        if (e.kind == Kind::First && e.id == 1) throw std::runtime_error("window gone");
    });
    rig.send({p(1)});
    rig.advance(400ms);
    rig.send({p(2)});
    rig.advance(400ms);
    EXPECT_NE(log.text().find("error intake: handing out a selection panicked"), std::string::npos);
    const auto parts = rig.parts();
    ASSERT_EQ(parts.size(), 1u);  // the failed one is not recorded
    EXPECT_EQ(parts[0].event, (SelectionEvent{Kind::First, 2, {p(2)}}));
}

TEST(IntakeQueue, ArrivalsNoOneCanTakeAreGivenBack) {
    auto channel = IntakeChannel::make(dorvex_desktop_lib::intake::steady_clock());
    const IntakeSender sender = channel.sender;
    { auto gone = std::move(channel.receiver); }
    // With no receiver the sender must take its own count back. Left at 1, it would hold up
    // whoever waits for the arrivals in flight to reach zero.
    sender.send({p(1)});
    EXPECT_EQ(sender.status().in_flight.load(), 0u);

    // The receiver ends when every sender is gone, the open selection dropped.
    auto live = IntakeChannel::make(dorvex_desktop_lib::intake::steady_clock());
    std::vector<SelectionEvent> seen;
    live.sender.send({p(1)});
    // `seen` is shared without a lock: only the thread writes it, and the test reads it after the
    // join.
    std::thread t([&, r = std::move(live.receiver)]() mutable {
        dorvex_desktop_lib::intake::receive_loop(std::move(r), [&](SelectionEvent e) { seen.push_back(e); });
    });
    { auto last = std::move(live.sender); }
    t.join();
    // The thread races with the end of the last sender on a real clock, so both no event and a
    // single Started are right.
    ASSERT_LE(seen.size(), 1u);  // Started at most: no part of a dropped selection
    for (const auto& e : seen) EXPECT_EQ(e.kind, Kind::Started);
}

}  // namespace
