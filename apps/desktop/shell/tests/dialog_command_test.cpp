// The dialog and opener commands over the fake shell: what the dialogs are
// asked with, the window's busy mark on every way out, names with no exact
// text refused, and the opener handed the engine's own path.
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_call.hpp"
#include "desk.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/windows.hpp"
#include "dorvex_engine/job.hpp"

namespace {

namespace fs = std::filesystem;
using dorvex_core::i18n::Lang;
using dorvex_desktop_lib::testing::add_entry;
using dorvex_desktop_lib::testing::call;
using dorvex_desktop_lib::testing::code_of;
using dorvex_desktop_lib::testing::Desk;
using dorvex_desktop_lib::testing::value_of;
using platform_shell::DialogKind;
using platform_shell::OpenedKind;
using Paths = std::optional<std::vector<fs::path>>;

// A name that is bytes, not UTF-8 text.
const std::string kNotText = "caf\xe9.md";

// One desk serves the three cases, so a busy count left raised by one of them would still show in
// the next.
TEST(DialogOpenFiles, AnswersInOrderRefusesNamesWithoutTextAndLowersBusy) {
    Desk desk;
    desk.start();
    // A failed ASSERT_TRUE in here returns from the lambda only: the failure is recorded and the
    // test body goes on.
    platform_shell::testing::on_main(desk.shell,
                                     [&] { ASSERT_TRUE(dorvex_desktop_lib::windows::open_home(desk.app)); });
    struct Case {
        // nullopt is a dialog closed without a choice, which is answered as an empty list and not
        // as an error.
        Paths queued;
        const char* json;  // the answer; null: refused
    };
    // The last case mixes a good name with a bad one: the whole answer is refused, not cut down to
    // the names that can be written.
    const Case cases[] = {
        {std::nullopt, "[]"},
        {Paths{{"/d/b.md", "/d/a.txt", "/d/\xc3\xa9.csv"}}, R"(["/d/b.md","/d/a.txt","/d/é.csv"])"},
        {Paths{{"/d/a.md", "/d/" + kNotText}}, nullptr},
    };
    for (const Case& c : cases) {
        desk.shell.queue_dialog_answer(c.queued);
        const auto a = call(desk, "dialog_open_files", "{}");
        if (c.json) {
            EXPECT_TRUE(a.ok) << a.json;
            // Compared as raw text, so the order of the paths counts, and the é must be written as
            // itself and not as an escape.
            EXPECT_EQ(a.json, c.json);
        } else {
            ASSERT_FALSE(a.ok) << a.json;
            const auto v = value_of(a);
            EXPECT_EQ(v["code"], "engine.read");
            EXPECT_EQ(v["kind"], "io");
            const std::string detail = v["detail"].get<std::string>();
            // The refused name still has to appear in JSON text, so its lone byte 0xE9 is shown as
            // U+FFFD in the detail.
            EXPECT_EQ(detail, "its name isn't UTF-8 text, so Dorvex can't name it exactly: /d/caf\uFFFD.md");
            EXPECT_EQ(v["message"], "The file could not be read: " + detail);
        }
        EXPECT_EQ(desk.entry("home").busy, 0u);
    }

    // The fake keeps a record of each dialog asked for, three for the three cases. The one looked
    // at is the last, whose answer was refused.
    const auto asked = desk.shell.dialogs();
    ASSERT_EQ(asked.size(), 3u);
    const auto& d = asked.back();
    EXPECT_EQ(d.kind, DialogKind::OpenFiles);
    EXPECT_EQ(d.title, "Open files to convert");
    EXPECT_TRUE(d.multiple);
    EXPECT_FALSE(d.start_folder);
    EXPECT_EQ(d.parent, "home");
    ASSERT_EQ(d.filters.size(), 2u);
    EXPECT_EQ(d.filters[0].name, "Files Dorvex can convert");
    // Taken from the core's own list, so an extension added there needs no change here. The
    // vectors are compared in order.
    const auto all = dorvex_core::kinds::all_extensions();
    EXPECT_EQ(d.filters[0].extensions, std::vector<std::string>(all.begin(), all.end()));
    EXPECT_EQ(d.filters[1].name, "All files");
    EXPECT_EQ(d.filters[1].extensions, std::vector<std::string>{"*"});
}

TEST(DialogOpenFiles, SpanishTextsAndNoParentForAWindowThatIsGone) {
    Desk desk;
    desk.start();
    // The current language outlives the desk, so it is set back right after the call, ahead of the
    // checks, some of which can throw through `at`.
    dorvex_desktop_lib::language::set_current(Lang::Es);
    desk.shell.queue_dialog_answer(Paths{{"/d/a.md"}});
    // This test makes neither a window nor an entry named job-4. The call still answers, marking
    // it busy creates no entry, and the dialog is asked without a parent.
    const auto a = call(desk, "dialog_open_files", "{}", "job-4");
    dorvex_desktop_lib::language::set_current(Lang::En);
    EXPECT_EQ(a.json, R"(["/d/a.md"])");
    EXPECT_FALSE(desk.has_entry("job-4"));
    const auto d = desk.shell.dialogs().at(0);
    EXPECT_EQ(d.title, "Abrir archivos para convertir");
    EXPECT_EQ(d.filters.at(0).name, "Archivos que Dorvex puede convertir");
    EXPECT_EQ(d.filters.at(1).name, "Todos los archivos");
    EXPECT_FALSE(d.parent);
}

TEST(DialogOpenFiles, TheWindowIsBusyWhileTheDialogIsOpen) {
    Desk desk;
    desk.start();
    add_entry(desk, "home");
    // The main thread held: the dialog waits to be shown.
    std::promise<void> release;
    // Shared, because the task below captures it by copy and a plain future can't be copied.
    auto released = release.get_future().share();
    ASSERT_TRUE(desk.shell.run_on_main([released] { released.wait(); }));
    // The call returns only when its dialog is answered, so it runs on a thread of its own while
    // this one watches the busy count.
    auto answer = std::async(std::launch::async, [&] { return call(desk, "dialog_open_files", "{}"); });
    // Up to 2000 sleeps of 1 ms, so a count that is not raised ends in a failed check after some
    // two seconds and not in an endless loop.
    for (int i = 0; i < 2000 && desk.entry("home").busy == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // EXPECT and not ASSERT: an early return would destroy `answer` first, whose destructor waits
    // for the call, while the main thread still waits for `release`, and the test would hang.
    EXPECT_EQ(desk.entry("home").busy, 1u);
    release.set_value();
    // No answer was queued, and the fake then answers as if nothing had been chosen.
    EXPECT_EQ(answer.get().json, "[]");
    EXPECT_EQ(desk.entry("home").busy, 0u);
}

// The fake, but its open dialog throws before it is shown.
class ThrowingDialog final : public platform_shell::Shell {
public:
    // Keeps a reference, so the fake must outlive this object.
    explicit ThrowingDialog(platform_shell::FakeShell& fake) : f(fake) {}
    // The callback is dropped without being called, so the exception is the command's one way out.
    void open_files_dialog(platform_shell::OpenFilesDialog, platform_shell::OpenFilesCallback) override {
        throw std::runtime_error("no dialog today");
    }
    // clang-format off
    void set_window_event_handler(platform_shell::WindowEventHandler h) override { f.set_window_event_handler(std::move(h)); }
    // From here on each call goes to the fake unchanged, with by-value arguments moved along, so a
    // command run over this shell differs in the open dialog alone. A new pure virtual method in
    // Shell needs a line here too, or the class can't be instantiated.
    void set_menu_event_handler(platform_shell::MenuEventHandler h) override { f.set_menu_event_handler(std::move(h)); }
    void set_invoke_handler(platform_shell::InvokeHandler h) override { f.set_invoke_handler(std::move(h)); }
    void set_second_instance_handler(platform_shell::SecondInstanceHandler h) override { f.set_second_instance_handler(std::move(h)); }
    platform_shell::ShellResult<void> register_scheme(std::string n, platform_shell::SchemeHandler h) override { return f.register_scheme(std::move(n), std::move(h)); }
    int run(platform_shell::SetupHook s, platform_shell::RunEventHandler h) override { return f.run(std::move(s), std::move(h)); }
    bool is_main_thread() const override { return f.is_main_thread(); }
    platform_shell::ShellResult<void> run_on_main(platform_shell::Task t) override { return f.run_on_main(std::move(t)); }
    void exit(int code) override { f.exit(code); }
    platform_shell::ShellResult<void> create_window(platform_shell::WindowDescription d) override { return f.create_window(std::move(d)); }
    std::vector<std::string> window_labels() const override { return f.window_labels(); }
    bool has_window(std::string_view l) const override { return f.has_window(l); }
    platform_shell::ShellResult<std::string> title(std::string_view l) const override { return f.title(l); }
    platform_shell::ShellResult<void> set_title(std::string_view l, std::string t) override { return f.set_title(l, std::move(t)); }
    platform_shell::ShellResult<void> show(std::string_view l) override { return f.show(l); }
    platform_shell::ShellResult<void> unminimize(std::string_view l) override { return f.unminimize(l); }
    platform_shell::ShellResult<void> focus(std::string_view l) override { return f.focus(l); }
    platform_shell::ShellResult<bool> is_focused(std::string_view l) const override { return f.is_focused(l); }
    platform_shell::ShellResult<platform_shell::Rect> outer_geometry(std::string_view l) const override { return f.outer_geometry(l); }
    platform_shell::ShellResult<void> set_position(std::string_view l, platform_shell::PhysicalPosition p) override { return f.set_position(l, p); }
    platform_shell::ShellResult<void> set_size(std::string_view l, platform_shell::PhysicalSize s) override { return f.set_size(l, s); }
    platform_shell::ShellResult<std::optional<platform_shell::Monitor>> current_monitor(std::string_view l) const override { return f.current_monitor(l); }
    platform_shell::ShellResult<void> close(std::string_view l) override { return f.close(l); }
    platform_shell::ShellResult<void> destroy(std::string_view l) override { return f.destroy(l); }
    platform_shell::ShellResult<void> emit(std::string_view l, std::string_view e, std::string_view p) override { return f.emit(l, e, p); }
    platform_shell::ShellResult<void> emit_all(std::string_view e, std::string_view p) override { return f.emit_all(e, p); }
    platform_shell::ShellResult<void> set_menu(platform_shell::Menu m) override { return f.set_menu(std::move(m)); }
    void folder_dialog(platform_shell::FolderDialog d, platform_shell::FolderCallback a) override { f.folder_dialog(std::move(d), std::move(a)); }
    platform_shell::ShellResult<std::optional<std::string>> read_clipboard_text() override { return f.read_clipboard_text(); }
    platform_shell::ShellResult<void> write_clipboard_text(std::string t) override { return f.write_clipboard_text(std::move(t)); }
    platform_shell::ShellResult<std::optional<platform_shell::ClipboardImage>> read_clipboard_image() override { return f.read_clipboard_image(); }
    platform_shell::ShellResult<void> open_path(const fs::path& p) override { return f.open_path(p); }
    platform_shell::ShellResult<void> reveal_path(const fs::path& p) override { return f.reveal_path(p); }
    platform_shell::ShellResult<void> open_url(std::string_view u) override { return f.open_url(u); }
    platform_shell::ShellResult<fs::path> app_data_dir() const override { return f.app_data_dir(); }
    // clang-format on

private:
    platform_shell::FakeShell& f;
};

TEST(DialogOpenFiles, AThrowInTheBodyStillLowersBusy) {
    Desk desk;
    desk.start();
    add_entry(desk, "home");
    ThrowingDialog throwing(desk.shell);
    // The desk's own state and pool with the throwing shell in place of the fake, so the busy
    // count can still be read through the desk. The last member, the hook that is given the
    // command's name, stays empty.
    const dorvex_desktop_lib::commands::Context app{*desk.state, throwing, desk.pool, {}};
    const auto a = call(app, "dialog_open_files", "{}");
    EXPECT_EQ(code_of(a), "core.internal");
    // Searched for and not compared whole, because the text before it carries a task number.
    EXPECT_NE(value_of(a)["detail"].get<std::string>().find(R"(panicked with message "no dialog today")"),
              std::string::npos)
        << a.json;
    // Since the callback did not run, the count must have been lowered by the exception leaving
    // the body, not by an answer arriving.
    EXPECT_EQ(desk.entry("home").busy, 0u);
}

// Starts each test with a job opened from a real file, out/a.md, in a window named job-1. The
// window gets both an entry in the state and a window in the fake shell, as the folder dialog is
// expected to have it as its parent.
struct JobWindow : ::testing::Test {
    Desk desk;
    dorvex_engine::ids::JobId job{};

    void SetUp() override {
        desk.start();
        add_entry(desk, "job-1");
        ASSERT_TRUE(desk.shell.create_window(platform_shell::testing::window("job-1")));
        // The path is pasted into the JSON without escaping, so the temporary folder's path must
        // hold no quote or backslash.
        const auto opened =
            call(desk, "job_open", R"({"paths":[")" + desk.dir.file("out/a.md", "# A\n") + R"("]})", "job-1");
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // `job` being set.
        ASSERT_TRUE(opened.ok) << opened.json;
        job = dorvex_engine::ids::JobId{value_of(opened)["job"].get<std::uint32_t>()};
    }
    // `more` must bring its own leading comma: for job 3, `,"start":"Current"` gives
    // `{"job":3,"start":"Current"}`.
    std::string job_args(const std::string& more = "") const {
        return R"({"job":)" + std::to_string(job.value) + more + "}";
    }
};

TEST_F(JobWindow, ChooseFolderStartsWhereAskedAndTakesTheChosenFolder) {
    JobWindow& w = *this;
    const fs::path documents = desk.dir.path() / "Documents";
    // Points the documents folder into the test's own directory, so the result doesn't depend on
    // the machine. The environment belongs to the process, hence the unsetenv after the loop.
    ASSERT_EQ(::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1), 0);
    struct Case {
        const char* start;
        Paths queued;
        std::optional<fs::path> want_start;
        const char* code;  // "" when answered
    };
    const fs::path chosen = desk.dir.path() / "pdfs";
    // A dialog starts only in a folder that exists.
    fs::create_directories(documents);
    fs::create_directories(chosen);
    // The order of the rows matters, as each works on the job the last one left. The first is
    // cancelled, so the output folder stays `out`, beside a.md. The second chooses `pdfs`. The
    // third therefore starts in `pdfs`, and its answer, a name that isn't text, is refused.
    const Case cases[] = {
        {"Current", std::nullopt, desk.dir.path() / "out", ""},
        {"Documents", Paths{{chosen}}, documents, ""},
        {"Current", Paths{{desk.dir.path() / kNotText}}, chosen, "engine.folder_unreadable"},
    };
    for (const Case& c : cases) {
        desk.shell.queue_dialog_answer(c.queued);
        const auto a =
            call(desk, "job_choose_folder", w.job_args(R"(,"start":")" + std::string(c.start) + "\""));
        EXPECT_EQ(code_of(a), c.code) << a.json;
        const auto d = desk.shell.dialogs().back();
        EXPECT_EQ(d.kind, DialogKind::Folder);
        EXPECT_EQ(d.title, "Choose a folder for the PDF");
        EXPECT_EQ(d.start_folder, c.want_start) << c.start;
        EXPECT_EQ(d.parent, "job-1");  // the window that shows the job
        // Only the third row leaves here. The other two are answered: null for the cancelled
        // dialog, the job's new output for the chosen folder.
        if (!a.ok) continue;
        if (!c.queued) {
            EXPECT_EQ(a.json, "null");
        } else {
            EXPECT_EQ(value_of(a)["folder"], chosen.string());
        }
    }
    ::unsetenv("XDG_DOCUMENTS_DIR");
    // Read after the refused third row: the refusal left the folder chosen in the second row in
    // place.
    EXPECT_EQ(desk.state->engine.output_view(w.job)->folder, chosen.string());
    EXPECT_EQ(code_of(call(desk, "job_choose_folder", R"({"job":99,"start":"Current"})")), "engine.no_job");
}

TEST_F(JobWindow, OpenAndRevealGiveTheOpenerTheEnginesPath) {
    JobWindow& w = *this;
    struct Case {
        const char* command;
        OpenedKind kind;
        const char* code;
    };
    const Case cases[] = {{"job_open_pdf", OpenedKind::OpenPath, "shell.open_failed"},
                          {"job_reveal_pdf", OpenedKind::RevealPath, "shell.reveal_failed"}};
    // Before a save both commands fail with their own code but the same detail, while an unknown
    // job is reported as such by either.
    for (const Case& c : cases) {
        const auto unsaved = call(desk, c.command, w.job_args());
        EXPECT_EQ(code_of(unsaved), c.code);
        EXPECT_EQ(value_of(unsaved)["detail"], "nothing has been saved yet");
        EXPECT_EQ(code_of(call(desk, c.command, R"({"job":99})")), "engine.no_job");
    }
    // A PDF whose name is not text: the opener gets its bytes, unchanged.
    const std::string saved = (desk.dir.path() / ("caf\xe9.pdf")).string();
    // The path is put into the job by hand and no file is made there; the commands succeed all the
    // same, as the fake opener just records what it is given.
    ASSERT_TRUE(desk.state->engine.with_job(w.job, [&](dorvex_engine::Job& j) {
        j.saved_path = saved;
        return false;
    }));
    for (const Case& c : cases) {
        const auto a = call(desk, c.command, w.job_args());
        EXPECT_TRUE(a.ok) << a.json;
        EXPECT_EQ(a.json, "null");
        const auto opened = desk.shell.opened().back();
        EXPECT_EQ(opened.kind, c.kind);
        // `native()` gives the path's own bytes, so a name re-encoded on the way would differ
        // here.
        EXPECT_EQ(opened.path.native(), saved);

        // The failure is set for one call and cleared before the checks, so the next row's first
        // call meets a working opener.
        desk.shell.set_opener_failure("no application for PDF files");
        const auto failed = call(desk, c.command, w.job_args());
        desk.shell.set_opener_failure(std::nullopt);
        // The same code as for an unsaved PDF; the detail, here the shell's own text, tells the
        // two apart.
        EXPECT_EQ(code_of(failed), c.code);
        EXPECT_EQ(value_of(failed)["detail"], "no application for PDF files");
    }
}

}  // namespace
