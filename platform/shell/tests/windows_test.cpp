// Windows of the fake: the close guard, events to pages, focus, geometry,
// drops, menu choices and second starts.
#include <atomic>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "running.hpp"

namespace platform_shell {
namespace {

namespace fs = std::filesystem;
using testing::on_main;
using testing::Running;
using testing::settle;
using testing::window;

// Window events as "kind label" lines, for comparing sequences.
struct EventLog {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<WindowEvent> events;

    // The returned handler keeps a pointer to this log, so the log has to outlive the loop that
    // calls it. `also` gets the event by reference and can change it, for instance to hold back a
    // close.
    WindowEventHandler handler(std::function<void(WindowEvent&)> also = {}) {
        return [this, also](WindowEvent& e) {
            // Indexed by the number of the event kind, so the names must stay in the order of the
            // enum's values.
            static const char* names[] = {"close-requested", "destroyed", "focus",     "moved",  "resized",
                                          "drag-entered",    "drag-over", "drag-left", "dropped"};
            std::string line = names[static_cast<int>(e.kind)];
            // Gaining focus gives "focus+ home", losing it "focus- home".
            if (e.kind == WindowEventKind::FocusChanged) line += e.focused ? "+" : "-";
            line += " " + e.label;
            // Runs before the lock is taken, so `also` may itself use the log, and before the copy
            // below, so the kept event has its changes.
            if (also) also(e);
            std::lock_guard lock(mutex);
            lines.push_back(line);
            events.push_back(e);
        };
    }
    // Hands over the lines and leaves the list empty, so each comparison covers only what came
    // since the last take. `events` is not emptied and keeps the full history.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
};

// A running shell whose window events are logged.
struct Watched {
    explicit Watched(FakeOptions options = {}) : shell(std::move(options)) {
        // The handler is in place before the loop starts, so no event can be missed.
        shell.set_window_event_handler(log.handler());
        running.emplace(shell);
    }
    FakeShell shell;
    EventLog log;
    // Declared last so that it is destroyed first: its destructor ends the loop and joins the
    // thread while the shell and the log it uses still exist.
    std::optional<Running> running;
};

TEST(Windows, ACloseHeldBackThenReleased) {
    FakeShell shell;
    EventLog log;
    // Written by the test thread and read by the handler on the loop's thread, hence atomic.
    std::atomic<bool> hold{true};
    shell.set_window_event_handler(log.handler([&](WindowEvent& e) {
        if (e.kind == WindowEventKind::CloseRequested && hold) e.prevent_close();
    }));
    // Needs no lock, because the test reads it only after join() has ended the loop's thread.
    std::vector<std::pair<RunEventKind, std::optional<int>>> run_events;
    Running running(shell, [&](RunEvent& e) { run_events.emplace_back(e.kind, e.code); });
    ASSERT_TRUE(shell.create_window(window("job-1")).is_ok());
    // Throws away the events of opening the window, such as its focus, so the next comparison
    // starts empty.
    log.take();

    ASSERT_TRUE(shell.request_close("job-1").is_ok());
    // The request is only known to have been handled once a task posted after it has run.
    settle(shell);
    EXPECT_EQ(log.take(), std::vector<std::string>{"close-requested job-1"});
    EXPECT_TRUE(shell.has_window("job-1"));

    hold = false;
    ASSERT_TRUE(shell.close("job-1").is_ok());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"close-requested job-1", "destroyed job-1"}));
    EXPECT_FALSE(shell.has_window("job-1"));
    // The record of a closed window can still be read, marked closed, although has_window already
    // says no.
    ASSERT_TRUE(shell.window("job-1").has_value());
    EXPECT_TRUE(shell.window("job-1")->closed);

    // The last window gone: an exit request without a code, then the exit.
    EXPECT_EQ(running.join(), 0);
    EXPECT_EQ(run_events, (std::vector<std::pair<RunEventKind, std::optional<int>>>{
                              {RunEventKind::ExitRequested, std::nullopt}, {RunEventKind::Exit, 0}}));
}

TEST(Windows, TheLastCloseCanBeHeldBackAsAnExit) {
    FakeShell shell;
    std::atomic<int> exit_requests{0};
    Running running(shell, [&](RunEvent& e) {
        // Only the exit that follows the last window has no code. The later exit(0) brings one and
        // is not held, which is what lets join() return.
        if (e.kind == RunEventKind::ExitRequested && !e.code) {
            ++exit_requests;
            e.prevent_exit();
        }
    });
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    ASSERT_TRUE(shell.destroy("home").is_ok());
    // Lets the loop raise its exit request before the count is read. The count is 1 because one
    // window closing asks once.
    settle(shell);
    EXPECT_EQ(exit_requests.load(), 1);
    EXPECT_TRUE(shell.running());
    EXPECT_TRUE(shell.window_labels().empty());
    // A window can open again; the held exit later goes ahead with a code.
    ASSERT_TRUE(shell.create_window(window("job-1")).is_ok());
    shell.exit(0);
    EXPECT_EQ(running.join(), 0);
}

TEST(Windows, EmitReachesOnlyItsLabelAndEmitAllEveryOpenWindow) {
    FakeShell shell;
    std::mutex mutex;
    std::vector<std::string> heard;
    // Set before the loop starts. The list has a lock because the listener may run on another
    // thread than the test's.
    shell.set_emit_listener([&](const EmittedEvent& e) {
        std::lock_guard lock(mutex);
        heard.push_back(e.label + " " + e.event);
    });
    Running running(shell);
    for (auto label : {"home", "job-1", "job-2"}) ASSERT_TRUE(shell.create_window(window(label)).is_ok());
    // Two windows are still open, so this close does not end the loop.
    ASSERT_TRUE(shell.destroy("home").is_ok());

    ASSERT_TRUE(shell.emit("job-1", "job://rendered", R"({"job":1,"rev":5})").is_ok());
    EXPECT_EQ(shell.events("job-1").size(), 1u);
    EXPECT_TRUE(shell.events("job-2").empty());
    // The payload arrives as the same text that was sent, not written anew from parsed JSON.
    EXPECT_EQ(shell.events("job-1")[0].payload, R"({"job":1,"rev":5})");

    // The label inside the payload has no say in who hears it: job-1 gets the event too and now
    // has two, its own and this one, while job-2 has its first.
    ASSERT_TRUE(shell.emit_all("intake://job-created", R"({"window":"job-2"})").is_ok());
    EXPECT_EQ(shell.events("job-1").size(), 2u);
    EXPECT_EQ(shell.events("job-2").size(), 1u);
    EXPECT_TRUE(shell.events("home").empty());  // closed before the broadcast

    ASSERT_TRUE(shell.emit("job-2", "app://open-settings", "null").is_ok());
    std::lock_guard lock(mutex);
    // A broadcast is heard once for each open window, in the order they were opened.
    EXPECT_EQ(heard, (std::vector<std::string>{"job-1 job://rendered", "job-1 intake://job-created",
                                               "job-2 intake://job-created", "job-2 app://open-settings"}));
}

TEST(Windows, EventsToAClosedOrUnknownLabelAreErrorsNotFaults) {
    FakeShell shell;
    Running running(shell);
    ASSERT_TRUE(shell.create_window(window("job-1")).is_ok());
    ASSERT_TRUE(shell.create_window(window("job-2")).is_ok());
    ASSERT_TRUE(shell.destroy("job-1").is_ok());

    struct Case {
        const char* label;
        const char* event;
        std::string payload;
        ShellErrorKind kind;
    };
    // Each case has one thing wrong. Those expecting NoWindow have a good event name and payload,
    // and the others go to the open job-2. "1 2" is two JSON values where one is allowed, and a
    // lone \xE9 is not UTF-8.
    const Case cases[] = {
        {"job-1", "job://rendered", "{}", ShellErrorKind::NoWindow},
        {"nobody", "job://rendered", "{}", ShellErrorKind::NoWindow},
        {"", "job://rendered", "{}", ShellErrorKind::NoWindow},
        {"job-2", "job://rendered", "{", ShellErrorKind::InvalidArgument},
        {"job-2", "job://rendered", "1 2", ShellErrorKind::InvalidArgument},
        {"job-2", "job://rendered", "</script><script>alert(1)</script>", ShellErrorKind::InvalidArgument},
        {"job-2", "job://rendered", "\"caf\xE9\"", ShellErrorKind::InvalidArgument},
        {"job-2", "", "null", ShellErrorKind::InvalidArgument},
        {"job-2", "job rendered", "null", ShellErrorKind::InvalidArgument},
        {"job-2", "job://rendered\n", "null", ShellErrorKind::InvalidArgument},
    };
    for (const auto& c : cases) {
        auto r = shell.emit(c.label, c.event, c.payload);
        // Stops the test here, because error() is read on the next line and there is none in a
        // result that is ok.
        ASSERT_TRUE(r.is_err()) << c.label << " " << c.event << " " << c.payload;
        EXPECT_EQ(r.error().kind, c.kind) << r.error().message;
    }
    EXPECT_EQ(shell.emit("job-1", "job://rendered", "{}").error().message, "no window labelled `job-1`");
    // One label that was open and closed, one that never existed: both must get the same answer
    // from every call.
    for (auto label : {"job-1", "x"}) {
        EXPECT_EQ(shell.drop_files(label, {"/a.md"}).error().kind, ShellErrorKind::NoWindow);
        EXPECT_EQ(shell.request_close(label).error().kind, ShellErrorKind::NoWindow);
        EXPECT_EQ(shell.set_title(label, "t").error().kind, ShellErrorKind::NoWindow);
        EXPECT_EQ(shell.focus(label).error().kind, ShellErrorKind::NoWindow);
        EXPECT_EQ(shell.outer_geometry(label).error().kind, ShellErrorKind::NoWindow);
        EXPECT_EQ(shell.current_monitor(label).error().kind, ShellErrorKind::NoWindow);
        EXPECT_EQ(shell.close(label).error().kind, ShellErrorKind::NoWindow);
        EXPECT_EQ(shell.destroy(label).error().kind, ShellErrorKind::NoWindow);
    }
    // A refused event must leave nothing behind in the open window, and a refusal is an answer to
    // the caller, not a fault of the shell.
    EXPECT_TRUE(shell.events("job-2").empty());
    EXPECT_TRUE(shell.faults().empty());

    // A payload nested a million deep is read without recursion.
    std::string deep(1000000, '[');
    // A million closing brackets make the text valid JSON. A reader calling itself for each level
    // would need a million nested calls here and could run out of stack.
    deep.append(1000000, ']');
    EXPECT_TRUE(shell.emit("job-2", "job://deep", deep).is_ok());
}

TEST(Windows, DescriptionsAreCheckedAndLabelsAreUnique) {
    FakeShell shell;
    Running running(shell);
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    auto taken = shell.create_window(window("home"));
    ASSERT_TRUE(taken.is_err());
    EXPECT_EQ(taken.error().kind, ShellErrorKind::LabelTaken);

    // Starts from a good description and applies one change, so each refusal below has a single
    // cause. In the last one the minimum width of 2000 exceeds the window's own 1100.
    auto bad = [](auto change) {
        auto d = window("job-9");
        change(d);
        return d;
    };
    const WindowDescription refused[] = {
        bad([](WindowDescription& d) { d.label = ""; }),
        bad([](WindowDescription& d) { d.label = std::string(65, 'a'); }),
        bad([](WindowDescription& d) { d.label = "job 1"; }),
        bad([](WindowDescription& d) { d.label = "job-\xC3\xA9"; }),
        bad([](WindowDescription& d) { d.width = 0; }),
        bad([](WindowDescription& d) { d.height = std::numeric_limits<double>::quiet_NaN(); }),
        bad([](WindowDescription& d) { d.width = 1e9; }),
        bad([](WindowDescription& d) { d.min_width = 2000; }),
    };
    for (const auto& d : refused) {
        auto r = shell.create_window(d);
        ASSERT_TRUE(r.is_err()) << d.label;
        EXPECT_EQ(r.error().kind, ShellErrorKind::InvalidArgument);
    }
    // None of the refused descriptions left a window or a reserved label behind.
    EXPECT_EQ(shell.window_labels(), std::vector<std::string>{"home"});

    // A closed label can be used again.
    ASSERT_TRUE(shell.create_window(window("job-1")).is_ok());
    // job-1 was opened first, so the application still has a window when this one goes.
    ASSERT_TRUE(shell.destroy("home").is_ok());
    ASSERT_TRUE(shell.create_window(window("home", "again")).is_ok());
    // Labels are listed in the order of opening, so the reopened home comes after job-1.
    EXPECT_EQ(shell.window_labels(), (std::vector<std::string>{"job-1", "home"}));
    EXPECT_EQ(shell.title("home").value(), "again");
}

TEST(Windows, FocusMovesWithNewWindowsAndIsAskedFromAnyThread) {
    Watched watched;
    auto& shell = watched.shell;
    auto& log = watched.log;
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    ASSERT_TRUE(shell.create_window(window("job-1")).is_ok());
    auto hidden = window("job-2");
    // A window that opens hidden does not take the focus, so the log below has no line for job-2.
    hidden.visible = false;
    ASSERT_TRUE(shell.create_window(hidden).is_ok());
    // The first window has nobody to take the focus from. The second takes it from home, and the
    // loss is reported before the gain.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"focus+ home", "focus- home", "focus+ job-1"}));
    EXPECT_EQ(shell.focused_window(), "job-1");
    EXPECT_FALSE(shell.window("job-2")->visible);

    // Focusing a hidden window also shows it.
    ASSERT_TRUE(shell.focus("job-2").is_ok());
    EXPECT_TRUE(shell.window("job-2")->visible);
    EXPECT_TRUE(shell.is_focused("job-2").value());
    EXPECT_FALSE(shell.is_focused("job-1").value());
    ASSERT_TRUE(shell.focus("job-2").is_ok());  // already focused: no event
    EXPECT_EQ(log.take(), (std::vector<std::string>{"focus- job-1", "focus+ job-2"}));

    shell.blur_all();
    // blur_all gives no result to wait on, so the loop is given time to carry it out before the
    // focus is read.
    settle(shell);
    EXPECT_EQ(shell.focused_window(), std::nullopt);
    EXPECT_EQ(log.take(), std::vector<std::string>{"focus- job-2"});

    ASSERT_TRUE(shell.set_title("job-1", "a.md — Dorvex").is_ok());
    EXPECT_EQ(shell.title("job-1").value(), "a.md — Dorvex");
    // A new title leaves the page as it was.
    EXPECT_EQ(shell.window("job-1")->page, "index.html");
}

TEST(Windows, TitlesAreShownAsUtf8) {
    FakeShell shell;
    Running running(shell);
    // A file name on Linux is bytes; its title shows what is not UTF-8 as U+FFFD.
    ASSERT_TRUE(shell.create_window(window("job-1", "caf\xE9.md \xE2\x80\x94 Dorvex")).is_ok());
    // \xE9 would begin a three-byte character, but a full stop follows, so that one byte becomes
    // U+FFFD (EF BF BD). The dash, E2 80 94, is valid and stays.
    EXPECT_EQ(shell.title("job-1").value(), "caf\xEF\xBF\xBD.md \xE2\x80\x94 Dorvex");
    // Neither byte can occur in UTF-8, and each is replaced on its own: two bytes in, two U+FFFD
    // out.
    ASSERT_TRUE(shell.set_title("job-1", "\xFF\xFE").is_ok());
    EXPECT_EQ(shell.window("job-1")->title, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Windows, GeometryIsPhysicalAndFollowsTheMonitor) {
    FakeOptions options;
    // Two monitors side by side: RIGHT starts at x 1920, where LEFT ends. Each work area is 40
    // pixels lower than its monitor, which tells centring on the one from centring on the other.
    options.monitors = {
        Monitor{"LEFT", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0},
        Monitor{"RIGHT", {{1920, 0}, {2560, 1440}}, {{1920, 0}, {2560, 1400}}, 2.0},
    };
    Watched watched(options);
    auto& shell = watched.shell;
    auto& log = watched.log;

    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    auto home = shell.outer_geometry("home").value();
    // (1920 - 1100) / 2 = 410 across and (1040 - 760) / 2 = 140 down. With the full height of 1080
    // it would be 160.
    EXPECT_EQ(home, (Rect{{410, 140}, {1100, 760}}));  // centred on the first work area
    EXPECT_EQ(shell.current_monitor("home").value()->name, "LEFT");

    auto right = window("job-1");
    // x 2000 lies past 1920, so the window opens on RIGHT. The position is already physical and is
    // not scaled, while the described size is.
    right.position = PhysicalPosition{2000, 100};
    ASSERT_TRUE(shell.create_window(right).is_ok());
    auto job = shell.outer_geometry("job-1").value();
    EXPECT_EQ(job, (Rect{{2000, 100}, {2200, 1520}}));  // 1100 × 760 at scale 2
    auto monitor = shell.current_monitor("job-1").value();
    ASSERT_TRUE(monitor.has_value());
    EXPECT_EQ(monitor->name, "RIGHT");
    EXPECT_EQ(monitor->scale_factor, 2.0);
    EXPECT_EQ(monitor->work_area, (Rect{{1920, 0}, {2560, 1400}}));

    log.take();
    // Outside both monitors, so there is none that contains the window.
    ASSERT_TRUE(shell.set_position("home", {-5000, -5000}).is_ok());
    EXPECT_EQ(shell.current_monitor("home").value()->name, "LEFT");  // the nearest stands in
    ASSERT_TRUE(shell.set_size("home", {10, 10}).is_ok());           // held at the minimum
    // The described minimum of 900 × 600 is the same in physical pixels, as LEFT has scale 1.
    EXPECT_EQ(shell.outer_geometry("home").value().size, (PhysicalSize{900, 600}));
    ASSERT_TRUE(shell.set_size("home", {900, 600}).is_ok());  // unchanged: no event
    // One move and one resize: the size went from 1100 × 760 to 900 × 600 in the first call, and
    // the second found nothing to change.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"moved home", "resized home"}));

    shell.set_monitors({});
    // Without monitors the call still succeeds, with an empty answer. An error is kept for a
    // window that isn't there.
    EXPECT_EQ(shell.current_monitor("home").value(), std::nullopt);
}

TEST(Windows, DroppedFilesArriveAsNativePathsInOrder) {
    Watched watched;
    auto& shell = watched.shell;
    auto& log = watched.log;
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    log.take();
    // Linux file names are bytes: one that is not UTF-8 travels unchanged.
    std::vector<fs::path> paths = {"/data/b.md", fs::path(std::string("/data/caf\xE9.txt")), "/data/folder"};
    ASSERT_TRUE(shell.drag_enter("home", paths).is_ok());
    ASSERT_TRUE(shell.drag_leave("home").is_ok());
    ASSERT_TRUE(shell.drop_files("home", paths).is_ok());
    settle(shell);
    // A drop brings its own drag-entered before dropped, so the entered line appears twice: once
    // for the drag that left, once for the drop.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"drag-entered home", "drag-left home",
                                                    "drag-entered home", "dropped home"}));
    // The handler adds to `events` under this lock. take() emptied only the lines, so the last
    // event is still the drop.
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.events.back().paths, paths);
    // Compares the raw bytes of the path, with no conversion that could replace \xE9.
    EXPECT_EQ(log.events.back().paths[1].native(), "/data/caf\xE9.txt");
}

TEST(Windows, ADropForAWindowThatClosedMeanwhileIsDropped) {
    Watched watched;
    auto& shell = watched.shell;
    auto& log = watched.log;
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    ASSERT_TRUE(shell.create_window(window("job-1")).is_ok());
    log.take();
    // Holding the loop inside this task keeps both requests waiting. The drop is accepted because
    // job-1 is still open when it is asked for.
    on_main(shell, [&] {
        // Both queued behind this task: the destroy comes first.
        EXPECT_TRUE(shell.drop_files("job-1", {"/a.md"}).is_ok());
        EXPECT_TRUE(shell.destroy("job-1").is_ok());
    });
    settle(shell);
    // Neither drag-entered nor dropped may show up for the closed window, and the accepted drop
    // ends without an event.
    EXPECT_EQ(log.take(), std::vector<std::string>{"destroyed job-1"});
}

TEST(Windows, MenuChoicesCarryTheFocusedWindow) {
    FakeShell shell;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::optional<std::string>>> chosen;
    // The choices are collected under a lock because the test thread reads them while the loop is
    // still running.
    shell.set_menu_event_handler([&](const MenuEvent& e) {
        std::lock_guard lock(mutex);
        chosen.emplace_back(e.id, e.window);
    });
    EventLog log;
    shell.set_window_event_handler(log.handler());
    Running running(shell);
    Menu menu;
    menu.items.push_back({MenuItemKind::Submenu,
                          "",
                          "File",
                          std::nullopt,
                          true,
                          {{MenuItemKind::Item, "open-settings", "Settings", "CmdOrCtrl+,", true, {}},
                           {MenuItemKind::Separator, "", "", std::nullopt, true, {}},
                           {MenuItemKind::CloseWindow, "", "Close", std::nullopt, true, {}}}});
    menu.items.push_back({MenuItemKind::Submenu,
                          "",
                          "Help",
                          std::nullopt,
                          true,
                          {{MenuItemKind::Item, "open-about", "About Dorvex", std::nullopt, true, {}},
                           {MenuItemKind::Item, "off", "Disabled", std::nullopt, false, {}}}});
    ASSERT_TRUE(shell.set_menu(menu).is_ok());
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    ASSERT_TRUE(shell.create_window(window("job-1")).is_ok());

    // job-1 opened last and has the focus, so this choice carries its label.
    ASSERT_TRUE(shell.choose_menu_item("open-about").is_ok());
    // The choice carries the window the keys were pressed in, home. "Ctrl+," matches the item's
    // "CmdOrCtrl+,".
    ASSERT_TRUE(shell.press_accelerator("home", "Ctrl+,").is_ok());
    shell.blur_all();
    // The focus must be gone before the next choice, or that choice would still carry a window.
    settle(shell);
    ASSERT_TRUE(shell.choose_menu_item("open-settings").is_ok());
    // A disabled item is refused just like an id that no item has, and neither reaches the
    // handler.
    EXPECT_EQ(shell.choose_menu_item("off").error().kind, ShellErrorKind::InvalidArgument);
    EXPECT_EQ(shell.choose_menu_item("nothing").error().kind, ShellErrorKind::InvalidArgument);
    EXPECT_EQ(shell.press_accelerator("home", "Ctrl+.").error().kind, ShellErrorKind::InvalidArgument);
    // The shortcut exists but the window doesn't, so the error is about the window. One line up it
    // is the other way round.
    EXPECT_EQ(shell.press_accelerator("gone", "Ctrl+,").error().kind, ShellErrorKind::NoWindow);
    settle(shell);
    {
        // The block ends the lock before the test goes on, so a handler that runs later is not
        // kept waiting.
        std::lock_guard lock(mutex);
        // Three entries, one for each accepted choice. The four refused calls added none.
        EXPECT_EQ(chosen,
                  (std::vector<std::pair<std::string, std::optional<std::string>>>{
                      {"open-about", "job-1"}, {"open-settings", "home"}, {"open-settings", std::nullopt}}));
    }

    // The ready-made Close raises the window's close request.
    log.take();
    // job-1 stays open, so closing home does not end the loop.
    ASSERT_TRUE(shell.choose_close_item("home").is_ok());
    settle(shell);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"close-requested home", "destroyed home"}));

    // A refused menu leaves the installed one in place.
    Menu broken;
    // An item at the top level, outside a submenu, makes the menu invalid.
    broken.items.push_back({MenuItemKind::Item, "loose", "Loose", std::nullopt, true, {}});
    EXPECT_TRUE(shell.set_menu(broken).is_err());
    // Still the two submenus File and Help.
    EXPECT_EQ(shell.menu()->items.size(), 2u);
}

TEST(Windows, ASecondStartIsHandedOverOnTheLoopThread) {
    FakeShell shell;
    std::promise<std::pair<SecondInstance, bool>> got;
    shell.set_second_instance_handler([&](const SecondInstance& second) {
        // The thread is asked for here, inside the handler, because the answer depends on who is
        // asking. A promise takes only one value, so the handler may run just once.
        got.set_value({second, shell.is_main_thread()});
    });
    Running running(shell);
    shell.hand_over({{"dorvex", "b.md", "--paths-file", "list.txt"}, "/home/user/work"});
    // Blocks until the handler has run, so no settle is needed.
    auto [second, on_loop] = got.get_future().get();
    EXPECT_TRUE(on_loop);
    // The arguments arrive whole and in order, with the program's name first.
    EXPECT_EQ(second.args, (std::vector<std::string>{"dorvex", "b.md", "--paths-file", "list.txt"}));
    EXPECT_EQ(second.cwd, fs::path("/home/user/work"));
}

TEST(Windows, WindowWorkFromOtherThreadsIsCarriedOutOnTheLoopThread) {
    FakeShell shell;
    // Atomic because a handler called on the wrong thread could be running on several of them at
    // once.
    std::atomic<int> off_loop{0};
    shell.set_window_event_handler([&](WindowEvent&) {
        if (!shell.is_main_thread()) ++off_loop;
    });
    Running running(shell);
    // One window stays open so that the application does not end.
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    std::vector<std::thread> threads;
    // Each thread has a label of its own, job-1 to job-8, so they never compete for one. Together
    // they open and close 8 × 50 = 400 windows.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::string label = testing::numbered("job-", t + 1);
            for (int round = 0; round < 50; ++round) {
                // The same label is used in each round, so from the second round on this succeeds
                // only if destroy() had freed it by the time it returned. A failed ASSERT leaves
                // this lambda only and ends its own thread, not the test.
                ASSERT_TRUE(shell.create_window(window(label)).is_ok());
                ASSERT_TRUE(shell.set_title(label, testing::numbered("t", round)).is_ok());
                ASSERT_TRUE(shell.focus(label).is_ok());
                ASSERT_TRUE(shell.set_position(label, {round, t}).is_ok());
                ASSERT_TRUE(shell.destroy(label).is_ok());
            }
        });
    // After the joins no thread can open another window, so the count and the labels below are
    // final.
    for (auto& t : threads) t.join();
    EXPECT_EQ(off_loop.load(), 0);
    EXPECT_EQ(shell.window_labels(), std::vector<std::string>{"home"});
}

}  // namespace
// The icon's bytes are checked as a PNG from signature to end, and kept.
TEST(Windows, TheDefaultIconIsAWholePng) {
    const std::vector<std::uint8_t> head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::vector<std::uint8_t> tail = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    std::vector<std::uint8_t> whole = head;
    // Signature and closing chunk with nothing in between, 8 + 12 = 20 bytes. This is accepted, so
    // the check looks at the two ends and not at the image itself.
    whole.insert(whole.end(), tail.begin(), tail.end());
    std::vector<std::uint8_t> huge = whole;
    // The zeros go in after the 8 bytes of the signature, so both ends stay right and the length,
    // the limit plus 20, is the only thing wrong.
    huge.insert(huge.begin() + 8, kIconBytesLimit, 0);
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* refusal;  // none: accepted
    };
    // `whole` has to come first: each refusal after it is compared with the icon it left in place.
    const Case cases[] = {
        {whole, nullptr},
        {{}, "the icon is not a PNG image"},
        {{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "the icon is not a PNG image"},
        {head, "the icon's PNG is cut short"},
        {std::vector<std::uint8_t>(whole.begin(), whole.end() - 1), "the icon's PNG is cut short"},
        {huge, "over the"},
    };
    // No loop is started, since the icon can be set and read without one.
    FakeShell shell;
    EXPECT_FALSE(shell.default_icon());
    for (const Case& c : cases) {
        auto set = shell.set_default_icon(c.bytes);
        if (!c.refusal) {
            EXPECT_TRUE(set.is_ok());
            EXPECT_EQ(shell.default_icon(), c.bytes);
            continue;
        }
        ASSERT_TRUE(set.is_err()) << c.refusal;
        // Looks for a part of the message, because the text for the size limit goes on after "over
        // the".
        EXPECT_NE(set.error().message.find(c.refusal), std::string::npos) << set.error().message;
        EXPECT_EQ(shell.default_icon(), whole) << "a refused icon keeps the one before";
    }
}

}  // namespace platform_shell
