// The start-up sequence over the fake shell: the order of its steps, the
// language chosen before the first window, Home only without launch paths,
// and the failures that end the start.
#include "dorvex_desktop_lib/setup.hpp"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "dorvex_desktop_lib/commands/pool.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_engine/crash.hpp"
#include "dorvex_engine/logging.hpp"
#include "fixtures.hpp"
#include "platform_shell/fake_shell.hpp"

namespace {

using dorvex_core::i18n::Lang;
using dorvex_desktop_lib::SetupInput;
using dorvex_desktop_lib::SetupResult;
using dorvex_desktop_lib::SetupSteps;

// Stands in for the program's steps: each step adds a line to calls, so a test can compare the
// whole sequence at once. The lambdas hold a pointer to this object, so it must stay in place and
// outlive the setup call that runs them.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<std::string> launch;
    // What splash_pending held when the intake step ran. The step reads it through the state it is
    // given, so true also shows that the state was already built by then.
    bool state_ready_for_intake = false;
    std::string menu_failure;

    SetupSteps steps() {
        SetupSteps s;
        s.build_menu = [this](platform_shell::Shell&, Lang lang) -> SetupResult {
            calls.push_back(std::string("menu ") + (lang == Lang::Es ? "es" : "en"));
            // The call is recorded before the failure is returned, so a failing menu still shows
            // up in calls. An empty text means success.
            if (!menu_failure.empty()) return morla_utils::err(menu_failure);
            return morla_utils::ok;
        };
        s.start_intake = [this](dorvex_desktop_lib::state::AppState& state) -> SetupResult {
            calls.push_back("intake");
            state_ready_for_intake = state.splash_pending.load();
            return morla_utils::ok;
        };
        s.launch_paths = [this](const std::filesystem::path&) {
            calls.push_back("launch");
            return launch;
        };
        s.queue_paths = [this](dorvex_desktop_lib::state::AppState&, std::vector<std::string> paths) {
            // Only the number of paths is kept: two launch paths give "queue 2".
            calls.push_back("queue " + std::to_string(paths.size()));
        };
        s.open_home = [this](dorvex_desktop_lib::state::AppState&) -> SetupResult {
            calls.push_back("home");
            return morla_utils::ok;
        };
        s.spawn_right_click_check = [this](dorvex_desktop_lib::state::AppState&) {
            calls.push_back("right-click");
        };
        return s;
    }
};

// Everything setup would otherwise take from the machine is fixed here. With no argument the
// environment is empty, so the locale of the machine running the tests can't change the language,
// and the clipboard lives in memory.
SetupInput input(std::map<std::string, std::string, std::less<>> env = {}) {
    SetupInput in;
    in.environment = platform_os::fixed_environment(std::move(env));
    in.logical_processors = 4;
    in.clipboard = std::make_shared<dorvex_engine::paste::MemoryClipboard>();
    in.warm_up = false;
    return in;
}

TEST(Setup, StepsInOrderAndHomeWithoutPaths) {
    dorvex_engine::fixtures::TempDir dir;
    // Two levels are missing here, so setup has to create the parent folder as well as the data
    // folder.
    const auto data = dir.path() / "a" / "dorvex";  // made by the hook
    platform_shell::FakeShell shell(platform_shell::FakeOptions{data});
    Recorder r;
    auto started = dorvex_desktop_lib::setup(shell, input(), r.steps());
    ASSERT_TRUE(started.is_ok()) << started.error();
    // Comparing the whole list checks the order and also that no step ran twice and that no queue
    // step ran. The empty environment gives English.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"menu en", "intake", "launch", "home", "right-click"}));
    EXPECT_TRUE(std::filesystem::is_directory(data));
    EXPECT_TRUE(r.state_ready_for_intake);
    // The workers are stopped while the temporary folder, the shell and the recorder still exist.
    started->state->engine.stop_workers();
}

TEST(Setup, LaunchPathsGoToTheQueueNotHome) {
    dorvex_engine::fixtures::TempDir dir;
    platform_shell::FakeShell shell(platform_shell::FakeOptions{dir.path()});
    Recorder r;
    r.launch = {"/tmp/a.md", "/tmp/b.md"};
    auto started = dorvex_desktop_lib::setup(shell, input(), r.steps());
    ASSERT_TRUE(started.is_ok()) << started.error();
    // The queue step takes the place of the home step; the right-click check still comes last.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"menu en", "intake", "launch", "queue 2", "right-click"}));
    started->state->engine.stop_workers();
}

TEST(Setup, TheLocaleChoosesTheLanguageBeforeTheMenu) {
    dorvex_engine::fixtures::TempDir dir;
    platform_shell::FakeShell shell(platform_shell::FakeOptions{dir.path()});
    Recorder r;
    // The value carries a region and an encoding as well as the language: es_MX.UTF-8 must still
    // come out as Lang::Es.
    auto started = dorvex_desktop_lib::setup(shell, input({{"LANG", "es_MX.UTF-8"}}), r.steps());
    ASSERT_TRUE(started.is_ok()) << started.error();
    // The first call is already in Spanish, so the language was settled before the menu was built.
    // The next two checks show that the desktop's own current language and the engine's agree.
    EXPECT_EQ(r.calls.front(), "menu es");
    EXPECT_EQ(dorvex_desktop_lib::language::current(), Lang::Es);
    EXPECT_EQ(started->state->engine.lang(), Lang::Es);
    started->state->engine.stop_workers();
    // The current language belongs to the process, not to this test's state. Without putting
    // English back, a later test in the same run could begin in Spanish.
    dorvex_desktop_lib::language::set_current(Lang::En);
}

TEST(Setup, FailuresEndTheStart) {
    {
        platform_shell::FakeShell nowhere;  // the data folder can't be named
        Recorder r;
        auto started = dorvex_desktop_lib::setup(nowhere, input(), r.steps());
        EXPECT_TRUE(started.is_err());
        // Without a data folder setup fails before its first step, so not even the menu is built.
        EXPECT_TRUE(r.calls.empty());
    }
    dorvex_engine::fixtures::TempDir dir;
    platform_shell::FakeShell shell(platform_shell::FakeOptions{dir.path()});
    Recorder r;
    r.menu_failure = "the menu is broken";
    auto started = dorvex_desktop_lib::setup(shell, input(), r.steps());
    ASSERT_TRUE(started.is_err());
    // The step's error text reaches the caller unchanged, and the next check shows that no later
    // step ran, intake included.
    EXPECT_EQ(started.error(), "the menu is broken");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"menu en"}));
}

// The record is written but not promoted by the test, so the pending-crash.toml found afterwards
// comes from setup. That is the file AppState::last_crash reads later in the run.
TEST(Setup, TheCrashRecordIsPromotedIntoTheDataFolder) {
    dorvex_engine::fixtures::TempDir dir;
    dorvex_engine::crash::write_crash_record(dir.path(),
                                             {"1.0.0", "2026-12-17T19:29:28Z", "a.cpp:1:2", "main"});
    platform_shell::FakeShell shell(platform_shell::FakeOptions{dir.path()});
    Recorder r;
    auto started = dorvex_desktop_lib::setup(shell, input(), r.steps());
    ASSERT_TRUE(started.is_ok()) << started.error();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "pending-crash.toml"));
    started->state->engine.stop_workers();
}

// The program's own steps: without launch paths Home opens, and the context
// is bound (once) before it, with the intake queue started.
TEST(Setup, TheProgramStepsOpenHomeOverTheBoundContext) {
    dorvex_engine::fixtures::TempDir dir;
    platform_shell::FakeShell shell(platform_shell::FakeOptions{dir.path()});
    dorvex_desktop_lib::commands::BlockingPool pool(1);
    // A Context refers to the state, which doesn't exist until setup builds it, so the slot starts
    // empty and the bind callback fills it. The pool and the shell are declared earlier and so
    // outlive the context that refers to them.
    std::optional<dorvex_desktop_lib::commands::Context> app;
    int bound = 0;
    auto steps = dorvex_desktop_lib::program_steps(
        [&](dorvex_desktop_lib::state::AppState& state) -> const dorvex_desktop_lib::commands::Context& {
            ++bound;
            // Home is the first window to open, so an empty list here proves that the context was
            // bound before it.
            EXPECT_TRUE(shell.window_labels().empty()) << "bound before any window";
            return app.emplace(dorvex_desktop_lib::commands::Context{state, shell, pool, {}});
        },
        {"dorvex", "--some-switch"});
    auto started = dorvex_desktop_lib::setup(shell, input(), steps);
    ASSERT_TRUE(started.is_ok()) << started.error();
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(shell.window_labels(), std::vector<std::string>{"home"});
    EXPECT_TRUE(started->state->intake() != nullptr);
    started->state->engine.stop_workers();
}

// Half the processors, rounded down, but at least one worker: 3 gives 1, 16 gives 8, and 1 gives 1
// rather than 0.
TEST(Setup, HalfTheProcessorsRender) {
    for (auto [processors, workers] : {std::pair{1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 4}, {16, 8}})
        EXPECT_EQ(dorvex_engine::worker_count(processors), static_cast<std::uint64_t>(workers)) << processors;
}

// The logo becomes the windows' icon before any step runs; an icon the
// shell refuses is one warning, and the start goes on without it.
TEST(Setup, TheWindowsIconComesFirstAndItsFailureIsAWarning) {
    const auto icon = dorvex_desktop_lib::app_icon_png();
    // The size is checked first, and fatally, because the reads below go up to byte 23.
    ASSERT_GT(icon.size(), 24u);
    // The logo mark: a PNG of 512 × 512 (IHDR's width and height, big-endian).
    const auto be32 = [&](std::size_t at) {
        // Each of the upper bytes is widened to an unsigned 32-bit value before its shift, so a
        // high top byte can't land in a sign bit. The bytes 0, 0, 2, 0 give 2 << 8 = 512.
        return std::uint32_t{icon[at]} << 24 | std::uint32_t{icon[at + 1]} << 16 |
               std::uint32_t{icon[at + 2]} << 8 | icon[at + 3];
    };
    // The width starts at byte 16, after the 8-byte PNG signature and the chunk's 4-byte length
    // and 4-byte type; the height follows at 20.
    EXPECT_EQ(be32(16), 512u);
    EXPECT_EQ(be32(20), 512u);
    {
        dorvex_engine::fixtures::TempDir dir;
        platform_shell::FakeShell shell(platform_shell::FakeOptions{dir.path()});
        Recorder r;
        // The menu is the first step, so failing there stops the start at once. An icon found in
        // the shell afterwards must have been set before any step.
        r.menu_failure = "stop here";
        (void)dorvex_desktop_lib::setup(shell, input(), r.steps());
        const auto set = shell.default_icon();
        ASSERT_TRUE(set);
        EXPECT_TRUE(std::equal(set->begin(), set->end(), icon.begin(), icon.end()));
    }

    // The logger is looked up by the name setup logs under, so the sink has to be attached before
    // the call for the warning to be caught.
    auto log = dorvex_engine::logging::logger("dorvex_desktop_lib::setup");
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    // Only the level and the message are written, with no time or logger name, so the text can be
    // compared exactly.
    sink->set_pattern("%l %v");
    log->sinks().push_back(sink);
    dorvex_engine::fixtures::TempDir dir;
    platform_shell::FakeShell shell(platform_shell::FakeOptions{dir.path()});
    Recorder r;
    SetupInput in = input();
    // These are the opening bytes of a GIF, so the check for a PNG has to refuse them.
    const std::uint8_t not_png[] = {'G', 'I', 'F', '8', '9', 'a'};
    in.icon = not_png;
    auto started = dorvex_desktop_lib::setup(shell, std::move(in), r.steps());
    // The sink refers to the local stream above, while the logger outlives this test. Left
    // attached, it would write to a destroyed stream. It goes before the first fatal check, which
    // could leave the test early.
    std::erase(log->sinks(), sink);
    ASSERT_TRUE(started.is_ok()) << started.error();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"menu en", "intake", "launch", "home", "right-click"}));
    EXPECT_FALSE(shell.default_icon());
    // Comparing the whole output, not searching in it, also shows that nothing else reached the
    // sink: exactly one line.
    EXPECT_EQ(out.str(),
              "warning failed to load the default window icon from the application icon resource: "
              "the icon is not a PNG image\n");
    started->state->engine.stop_workers();
}

}  // namespace
