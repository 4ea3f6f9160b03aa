// The fake's event loop: posting, exit, the run-event handler, faults.
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "running.hpp"

namespace platform_shell {
namespace {

using testing::on_main;
using testing::Running;
using testing::settle;
using testing::window;

// Takes the fake through its whole life, from tasks posted before the run to calls refused after
// the end. Most tests hold a Running, which keeps the loop on another thread and whose join gives
// the exit code; the others call run on the test's own thread. Work reaches the loop through
// run_on_main, on_main also waits for its task, and settle waits until the tasks queued so far are
// done. Data that tasks write without a lock is therefore read only after one of these waits or
// after the join. Handlers are installed before the loop starts, as a running shell refuses them.
TEST(Loop, PostsFromEightThreadsArriveOnTheLoopThreadInOrderPerThread) {
    FakeShell shell;
    Running running(shell);
    std::thread::id loop_thread;
    // Waits for the task, so the id is written before a poster thread exists to compare with it.
    on_main(shell, [&] { loop_thread = std::this_thread::get_id(); });

    constexpr int kThreads = 8, kPosts = 2000;
    std::mutex mutex;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> off_loop{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                ASSERT_TRUE(shell
                                .run_on_main([&, t, i] {
                                    if (std::this_thread::get_id() != loop_thread) ++off_loop;
                                    // Tasks that all run on the loop thread never contend for this
                                    // lock. It keeps the lists intact if some ran elsewhere, the
                                    // failure that off_loop counts.
                                    std::lock_guard lock(mutex);
                                    seen[t].push_back(i);
                                })
                                .is_ok());
        });
    for (auto& p : posters) p.join();
    // The posters are joined first, so all 16000 posts are queued before the wait begins.
    settle(shell);

    EXPECT_EQ(off_loop.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), std::size_t{kPosts}) << "thread " << t;
        // Each thread's list has to be exactly 0 to 1999. How the threads interleave is left open,
        // as only the order within one thread is promised.
        for (int i = 0; i < kPosts; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
    EXPECT_TRUE(shell.faults().empty());
}

TEST(Loop, TenThousandPostsAllRunOnceInOrder) {
    FakeShell shell;
    Running running(shell);
    std::vector<int> order;
    order.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(shell.run_on_main([&order, i] { order.push_back(i); }).is_ok());
    settle(shell);
    ASSERT_EQ(order.size(), 10000u);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(order[i], i);
}

TEST(Loop, SetupRunsFirstOnTheLoopThread) {
    FakeShell shell;
    std::vector<std::string> order;
    (void)shell.run_on_main([&] { order.push_back("posted before run"); });
    // An exit requested before the run is kept until the loop starts. The task posted ahead of it
    // still runs, the setup comes before both, and run then returns 7.
    shell.exit(7);
    std::thread::id setup_thread;
    int code = shell.run(
        [&]() -> morla_utils::Result<void, std::string> {
            setup_thread = std::this_thread::get_id();
            order.push_back("setup");
            EXPECT_TRUE(shell.is_main_thread());
            return morla_utils::ok;
        },
        {});
    EXPECT_EQ(code, 7);
    EXPECT_EQ(setup_thread, std::this_thread::get_id());
    EXPECT_EQ(order, (std::vector<std::string>{"setup", "posted before run"}));
}

TEST(Loop, ExitCodeIsRecordedAndTheLoopEnds) {
    FakeShell shell;
    std::vector<std::pair<RunEventKind, std::optional<int>>> run_events;
    // The handler fills the list on the loop thread; the test reads it after the join. One exit
    // gives two events with the same code, first the request and then the exit itself.
    Running running(shell, [&](RunEvent& e) { run_events.emplace_back(e.kind, e.code); });
    shell.exit(3);
    EXPECT_EQ(running.join(), 3);
    EXPECT_TRUE(shell.ended());
    EXPECT_EQ(shell.exit_code(), 3);
    EXPECT_EQ(run_events, (std::vector<std::pair<RunEventKind, std::optional<int>>>{
                              {RunEventKind::ExitRequested, 3}, {RunEventKind::Exit, 3}}));

    // Nothing runs on an ended loop; callers are told, not left waiting.
    auto posted = shell.run_on_main([] { FAIL() << "ran after the end"; });
    ASSERT_TRUE(posted.is_err());
    EXPECT_EQ(posted.error().kind, ShellErrorKind::LoopEnded);
    auto created = shell.create_window(window("home"));
    ASSERT_TRUE(created.is_err());
    EXPECT_EQ(created.error().kind, ShellErrorKind::LoopEnded);
    shell.exit(9);  // no effect
    EXPECT_EQ(shell.exit_code(), 3);
}

// A waiter whose task the ending loop drops is told so and returns; it
// waited for ever once.
TEST(Loop, OnMainReturnsWhenTheLoopEndsBeforeItsTaskRuns) {
    for (int round = 0; round < 5; ++round) {
        FakeShell shell;
        Running running(shell);
        ASSERT_TRUE(shell.create_window(window("home")).is_ok());
        std::promise<void> go;
        auto going = go.get_future();
        // The loop is held while the waiter posts; then the last window goes,
        // which ends the loop with the waiter's task still queued.
        ASSERT_TRUE(shell
                        .run_on_main([&] {
                            going.wait();
                            (void)shell.destroy("home");
                        })
                        .is_ok());
        auto waiter = std::async(std::launch::async, [&] { return on_main(shell, [] {}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the waiter's head start
        go.set_value();
        ASSERT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "round " << round;
        // on_main gives false when its task was dropped, which is how a caller tells that from a
        // task that ran.
        EXPECT_FALSE(waiter.get()) << "the task never ran";
        // No exit was requested here; losing the last window ends the loop with code 0.
        EXPECT_EQ(running.join(), 0);
    }
}

TEST(Loop, AnExitRequestCanBeHeldBack) {
    FakeShell shell;
    // Atomic because the handler reads it on the loop thread while the test changes it.
    std::atomic<bool> hold{true};
    Running running(shell, [&](RunEvent& e) {
        if (hold) e.prevent_exit();
    });
    shell.exit(4);
    // Lets the loop deal with the first request while hold is still true. Without this wait the
    // handler could see false for it, and the run would end with 4 instead of 5.
    settle(shell);
    EXPECT_TRUE(shell.running());
    hold = false;
    shell.exit(5);
    // The request that was held back leaves nothing behind: the code is that of the second
    // request.
    EXPECT_EQ(running.join(), 5);
}

TEST(Loop, CallersWaitingWhenTheLoopEndsAreToldSo) {
    FakeShell shell;
    Running running(shell);
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    std::promise<void> blocked;
    std::promise<void> release;
    auto release_future = release.get_future();
    // The loop is held in a task that closes the last window, which ends the
    // application; the title change queued behind it is dropped, and its
    // caller learns why instead of waiting for ever.
    ASSERT_TRUE(shell
                    .run_on_main([&] {
                        blocked.set_value();
                        release_future.wait();
                        EXPECT_TRUE(shell.close("home").is_ok());
                    })
                    .is_ok());
    // The loop is now inside the holding task, so the title change posted from here on cannot run
    // ahead of the close.
    blocked.get_future().wait();
    std::atomic<bool> queued{false};
    std::thread waiter([&] {
        queued = true;
        auto r = shell.set_title("home", "late");
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error().kind, ShellErrorKind::LoopEnded);
    });
    while (!queued) std::this_thread::yield();
    // The flag is set just before set_title is called, so this pause gives the call time to queue
    // behind the held task.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
    waiter.join();
    EXPECT_EQ(running.join(), 0);
}

TEST(Loop, AFaultInAHandlerOrTaskFailsThatJobOnly) {
    FakeShell shell;
    // Creating a window sends a focus change, so this handler throws during the create_window
    // below, which still succeeds.
    shell.set_window_event_handler([](WindowEvent& e) {
        if (e.kind == WindowEventKind::FocusChanged) throw std::runtime_error("handler broke");
    });
    Running running(shell);
    ASSERT_TRUE(shell.run_on_main([] { throw std::runtime_error("task broke"); }).is_ok());
    ASSERT_TRUE(shell.run_on_main([] { morla_utils::panic("task panicked"); }).is_ok());
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    bool later = false;
    // This task is queued behind the faulty ones, so its running shows that the loop outlived
    // them; the wait also makes the plain bool readable here.
    on_main(shell, [&] { later = true; });
    EXPECT_TRUE(later);
    auto faults = shell.faults();
    // One fault for each of the three failures, in the order they happened: the thrown task, the
    // panicking task, then the window event handler.
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[0].find("task broke"), std::string::npos);
    EXPECT_NE(faults[1].find("task panicked"), std::string::npos);
    EXPECT_NE(faults[2].find("handler broke"), std::string::npos);
}

TEST(Loop, AFailedSetupEndsTheRunWithAPanic) {
    FakeShell shell;
    // The failure leaves run as an exception on the calling thread, with the setup's own error
    // text at the end of the message, and the shell counts as ended afterwards.
    try {
        (void)shell.run(
            []() -> morla_utils::Result<void, std::string> {
                return morla_utils::err(std::string("no menu"));
            },
            {});
        FAIL() << "run returned";
    } catch (const morla_utils::InternalError& e) {
        EXPECT_EQ(e.message(), "the setup of the application failed: no menu");
    }
    EXPECT_TRUE(shell.ended());
}

TEST(Loop, HandlersAreSetBeforeTheRun) {
    FakeShell shell;
    Running running(shell);
    // The panic is raised in the caller, not recorded as a fault of the loop.
    EXPECT_THROW(shell.set_window_event_handler({}), morla_utils::InternalError);
    EXPECT_THROW((void)shell.register_scheme("dorvex", {}), morla_utils::InternalError);
}

TEST(Loop, IsMainThreadOnlyOnTheLoopThread) {
    FakeShell shell;
    // Before the run no thread counts as the main one, not even the thread that made the shell.
    EXPECT_FALSE(shell.is_main_thread());
    Running running(shell);
    EXPECT_FALSE(shell.is_main_thread());
    bool on = false;
    on_main(shell, [&] { on = shell.is_main_thread(); });
    EXPECT_TRUE(on);
}

}  // namespace
}  // namespace platform_shell

namespace platform_shell {
namespace {

TEST(Loop, WindowsClosedBeforeTheRunDoNotEndIt) {
    FakeShell shell;
    ASSERT_TRUE(shell.create_window(testing::window("home")).is_ok());
    // On a running loop, closing the last window ends the application with code 0. Before the run
    // it does not, so the later exit request still decides the code, and run accepts an empty
    // setup and an empty handler.
    ASSERT_TRUE(shell.close("home").is_ok());
    EXPECT_FALSE(shell.ended());
    shell.exit(2);
    EXPECT_EQ(shell.run({}, {}), 2);
}

TEST(Loop, ACloseHandlerThatDestroysTheWindowItselfIsNoError) {
    FakeShell shell;
    shell.set_window_event_handler([&](WindowEvent& e) {
        // By the time the handler returns, the window that close was asked to close is already
        // gone; close has to accept that and still report success.
        if (e.kind == WindowEventKind::CloseRequested) (void)shell.destroy(e.label);
    });
    testing::Running running(shell);
    // Stays open so that losing job-1 does not take the last window and end the loop before the
    // labels are read.
    ASSERT_TRUE(shell.create_window(testing::window("home")).is_ok());
    ASSERT_TRUE(shell.create_window(testing::window("job-1")).is_ok());
    EXPECT_TRUE(shell.close("job-1").is_ok());
    EXPECT_EQ(shell.window_labels(), std::vector<std::string>{"home"});
}

}  // namespace
}  // namespace platform_shell
