// Events to pages: names and payloads, the job's window as the only
// receiver of its render and save events, and a failed send logged once.
#include "dorvex_desktop_lib/events.hpp"

#include <string>

#include <gtest/gtest.h>

#include "app_state_fixture.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "dorvex_engine/wire.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "log_capture.hpp"
#include "platform_shell/fake_shell.hpp"
#include "running.hpp"

namespace {

namespace events = dorvex_desktop_lib::events;
using dorvex_desktop_lib::state::AppState;
using dorvex_desktop_lib::state::WindowEntry;
using dorvex_engine::ids::JobId;

// Members are built in declaration order and destroyed in reverse, so the shell outlives the
// runner and the sink that refer to it, and the temporary folder outlives the state made from its
// path.
class Events : public ::testing::Test {
protected:
    // The state reference binds to the object that owned holds, so owned has to be declared before
    // it. The sink gets only the shell here; each test decides when it gets the state.
    Events() : owned(dorvex_desktop_lib::testing::make_state(dir.path())), state(*owned), sink(shell) {}

    // Sets up both halves of a job window: the shell's window and the state entry that ties its
    // label to the job. The lock is taken only after the shell call, so it is not held while the
    // window is created.
    void open_job_window(const std::string& label, std::uint32_t job) {
        platform_shell::WindowDescription d;
        d.label = label;
        d.page = "index.html";
        d.title = label;
        ASSERT_TRUE(shell.create_window(d).is_ok());
        WindowEntry entry;
        entry.job = JobId{job};
        std::lock_guard guard(state.lock);
        AppState::add_window(state.data, label, entry);
    }

    dorvex_engine::fixtures::TempDir dir;
    platform_shell::FakeShell shell;
    platform_shell::testing::Running running{shell};
    std::unique_ptr<AppState> owned;
    AppState& state;
    events::AppEventSink sink;
};

TEST_F(Events, RendersGoToTheJobsWindowOnly) {
    open_job_window("job-1", 1);
    open_job_window("job-2", 2);
    // A window for job 1 is open already, so the missing state is the only reason this event goes
    // nowhere.
    dorvex_engine::events::RenderedEvent early;
    early.job = JobId{1};
    sink.rendered(early);  // no state yet: dropped
    EXPECT_TRUE(shell.all_events().empty());

    sink.set_state(state);
    dorvex_engine::testing::LogCapture log("dorvex_desktop_lib::events");
    dorvex_engine::events::RenderedEvent rendered;
    rendered.job = JobId{1};
    sink.rendered(rendered);
    dorvex_engine::events::RenderFailedEvent failed;
    // No entry holds job 7, so there is no label to send to. That counts as normal and must leave
    // the log empty, unlike a send the shell refuses.
    failed.job = JobId{7};  // its window closed meanwhile
    sink.render_failed(failed);

    const auto all = shell.all_events();
    // The list covers all windows, so a size of one also shows that job-2 received nothing.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].label, "job-1");
    EXPECT_EQ(all[0].event, "job://rendered");
    EXPECT_EQ(all[0].payload, dorvex_core::json::to_json(rendered));
    EXPECT_EQ(log.text(), "");
}

TEST_F(Events, SaveProgressWritesEveryKey) {
    open_job_window("job-1", 1);
    sink.set_state(state);
    dorvex_engine::events::SaveProgressEvent progress;
    progress.job = JobId{1};
    progress.done = 2;
    progress.total = 5;
    sink.save_progress(progress);
    const auto sent = shell.events("job-1");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].event, "job://save-progress");
    // The two fields left unset are written as null rather than left out, so the page can rely on
    // every key being there.
    EXPECT_EQ(sent[0].payload, R"({"job":1,"done":2,"total":5,"current":null,"file":null})");
}

TEST_F(Events, PayloadlessEventsCarryNull) {
    open_job_window("job-1", 1);
    events::send_to_window(shell, "job-1", events::AppOpenSettings{});
    events::send_to_window(shell, "job-1", events::AppOpenAbout{});
    events::send_to_window(shell, "job-1", events::AppCloseRequested{});
    const auto sent = shell.events("job-1");
    ASSERT_EQ(sent.size(), 3u);
    // Same order as the three sends above, since the loop pairs names and events by index.
    const char* names[] = {"app://open-settings", "app://open-about", "app://close-requested"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].event, names[i]);
        EXPECT_EQ(sent[i].payload, "null");
    }
}

TEST_F(Events, AFailedSendLogsOneWarnLine) {
    dorvex_engine::testing::LogCapture log("dorvex_desktop_lib::events");
    dorvex_engine::events::RenderFailedEvent failed;
    failed.job = JobId{3};
    // Goes past the sink and its lookup by job, straight to a label that was never created, so the
    // failure comes from the shell itself.
    events::send_to_window(shell, "job-9", events::JobRenderFailed{failed});
    EXPECT_EQ(log.text(), "warning couldn't send job://render-failed to job-9: no window labelled `job-9`\n");
}

}  // namespace
