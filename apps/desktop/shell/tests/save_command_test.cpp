// The save commands through the command handler on the fake shell: one PDF
// and its collision, a batch's questions answered for all, another folder
// from the dialog, cancelling a waiting batch, the after-save setting (the
// PDF opened by its native path, the window closed) and Copy Summary.
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_engine/settings.hpp"
#include "log_capture.hpp"
#include "save_desk.hpp"

namespace {

namespace fs = std::filesystem;
using dorvex_desktop_lib::testing::SaveDesk;
using dorvex_engine::ids::JobId;
using dorvex_engine::settings::AfterSave;
using nlohmann::json;

// Runs each test against its own desk: a job is put straight into the engine, shown in a window,
// and then driven by commands sent as JSON text, whose replies are checked along with the files on
// disk and what the fake shell recorded. Both job helpers open a window labelled job-1, which is
// also the label desk.invoke sends by default, so a test calls one helper, once. Settings are
// written through the state the command handler reads, so they must be set before the command they
// are meant to affect.
struct SaveCommands : ::testing::Test {
    SaveDesk desk;

    // Only names the folder. batch() creates it, but a test that saves a pasted note creates it
    // first.
    fs::path out() const { return desk.dir.path() / "out"; }
    std::string job_arg(JobId job) const { return R"({"job":)" + std::to_string(job.value) + "}"; }
    // The value is spliced in as raw JSON, so a string must bring its own quotes: job 7 with
    // decision and R"("Replace")" gives {"job":7,"decision":"Replace"}, while a bare true becomes
    // a boolean.
    std::string with(JobId job, const std::string& key, const std::string& value) const {
        return R"({"job":)" + std::to_string(job.value) + R"(,")" + key + R"(":)" + value + "}";
    }

    // A Separate job of Markdown files saved into out/, shown in job-1.
    JobId batch(const std::vector<std::string>& names) {
        // Created here and not left to the save, because tests put old PDFs into it with touch(),
        // and an ofstream does not create a missing folder.
        fs::create_directories(out());
        std::vector<dorvex_engine::files::JobFile> list;
        std::uint32_t id = 1;
        for (const auto& name : names)
            list.push_back(
                dorvex_engine::job_files::file(id++, desk.dir.file("src/" + name, "# " + name + "\n")));
        auto job = dorvex_engine::job_files::job_of(std::move(list), dorvex_engine::files::JobMode::Separate);
        // The loop leaves id one past the last one used: three names take 1, 2 and 3, and
        // next_file becomes 4, so a file added later cannot repeat an id.
        job.next_file = id;
        job.separate_folder = out().string();
        const JobId made = desk.state->engine.insert_job(std::move(job));
        desk.window("job-1", made);
        return made;
    }
    // A pasted note shown in job-1; its PDF goes to `folder`.
    JobId pasted(const std::string& text, const fs::path& folder) {
        auto opened = desk.state->engine.open_paste(
            dorvex_engine::paste::PastedText{text, dorvex_engine::paste::paste_time_now(), false},
            dorvex_engine::settings::JobDefaults{}, folder.string());
        EXPECT_TRUE(opened) << opened.error().fmt();
        desk.window("job-1", opened->job);
        return opened->job;
    }
    // Changes one field of a snapshot and stores the whole, so the other settings keep their
    // values. ASSERT_TRUE needs a function returning void, and its failure leaves this helper, not
    // the calling test.
    void after_save(AfterSave value) {
        auto settings = desk.state->settings->snapshot();
        settings.after_save = value;
        ASSERT_TRUE(desk.state->settings->set(settings));
    }
    // A directory is listed in no fixed order, so the names go into a set and compare equal
    // whatever the order. The folder must exist, or the iterator throws.
    std::set<std::string> written(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
    // Stands for a PDF that was there before the save. The temporary stream is closed at the end
    // of the statement, so the file is complete when the next command runs.
    static void touch(const fs::path& p) { std::ofstream(p) << "%PDF-old"; }
};

TEST_F(SaveCommands, OnePdfThenItsCollision) {
    fs::create_directories(out());
    const JobId job = pasted("# Notes\n\nSome words.\n", out());
    const json first = desk.value(desk.invoke("job_save", job_arg(job)));
    EXPECT_EQ(first["outcome"]["status"], "Saved");
    EXPECT_EQ(first["outcome"]["file_name"], "Notes.pdf");
    EXPECT_EQ(first["output"]["exists"], true);
    EXPECT_EQ(first["files"].size(), 1u);
    EXPECT_EQ(first["close_window"], false);
    // The reply's keys in their declared order.
    EXPECT_EQ(
        desk.invoke("job_save_with", with(job, "decision", R"("Replace")")).json.rfind(R"({"outcome":)", 0),
        0u);

    const json asked = desk.value(desk.invoke("job_save", job_arg(job)));
    EXPECT_EQ(asked["outcome"]["status"], "NeedsDecision");
    EXPECT_EQ(asked["outcome"]["kind"], "Collision");
    EXPECT_EQ(asked["outcome"]["keep_both_name"], "Notes (1).pdf");
    // A single PDF's question has no progress counts; a batch's question fills this field.
    EXPECT_TRUE(asked["outcome"]["batch"].is_null());
    // A choice without data is accepted as an object holding null, as here, and as a plain string,
    // as in AfterSaveSetting.
    const json kept = desk.value(desk.invoke("job_save_with", with(job, "decision", R"({"KeepBoth":null})")));
    EXPECT_EQ(kept["outcome"]["status"], "Saved");
    EXPECT_EQ(kept["outcome"]["file_name"], "Notes (1).pdf");
    EXPECT_EQ(written(out()), (std::set<std::string>{"Notes.pdf", "Notes (1).pdf"}));
    // A pasted document's folder is remembered for the next paste.
    EXPECT_EQ(desk.state->settings->snapshot().last_paste_folder, out());

    EXPECT_EQ(desk.error_code(desk.invoke("job_save", job_arg(JobId{99}))), "engine.no_job");
    // job_save_answer is for a question that is waiting, and the one above was settled by
    // job_save_with.
    EXPECT_EQ(desk.error_code(desk.invoke("job_save_answer",
                                          with(job, "answer", R"({"choice":"Skip","apply_to_all":false})"))),
              "engine.not_asking");
}

TEST_F(SaveCommands, BatchCollisionsAnsweredForAll) {
    const JobId job = batch({"a.md", "b.md", "c.md"});
    // a.pdf stays free, so the batch saves one file before it stops at b.pdf, and c.pdf is a
    // second collision for the answer to cover.
    touch(out() / "b.pdf");
    touch(out() / "c.pdf");
    after_save(AfterSave::CloseWindow);
    const json asked = desk.value(desk.invoke("job_save", job_arg(job)));
    EXPECT_EQ(asked["outcome"]["status"], "NeedsDecision");
    EXPECT_EQ(asked["outcome"]["file_name"], "b.pdf");
    // a.md is done, b.md is being asked about and c.md remains: 1 + 1 + 1 = 3. Parsed objects are
    // compared, so key order does not matter.
    EXPECT_EQ(asked["outcome"]["batch"], json::parse(R"({"done":1,"total":3,"remaining":1})"));
    EXPECT_EQ(asked["close_window"], false);
    // A batch waiting for its answer refuses a new save.
    EXPECT_EQ(desk.error_code(desk.invoke("job_save", job_arg(job))), "engine.busy");

    // With apply_to_all the same choice settles c.pdf too, so this one command runs to the end and
    // answers Finished, not a second question.
    const json done = desk.value(
        desk.invoke("job_save_answer", with(job, "answer", R"({"apply_to_all":true,"choice":"KeepBoth"})")));
    EXPECT_EQ(done["outcome"]["status"], "Finished");
    const json& summary = done["outcome"]["summary"];
    // The count covers the whole batch, including a.pdf, which was written before the question.
    EXPECT_EQ(summary["saved"], 3);
    EXPECT_EQ(summary["cancelled"], false);
    EXPECT_EQ(summary["files"][2]["outcome"]["file_name"], "c (1).pdf");
    // Both old PDFs are still there beside the three new ones, which makes five names.
    EXPECT_EQ(written(out()), (std::set<std::string>{"a.pdf", "b.pdf", "b (1).pdf", "c.pdf", "c (1).pdf"}));
    // A completed batch applies the after-save setting.
    EXPECT_EQ(done["close_window"], true);
    EXPECT_EQ(done["files"][1]["status"], "Saved");

    // Copy Summary: the batch's text on the shell's clipboard.
    const auto copied = desk.invoke("job_copy_summary", job_arg(job));
    ASSERT_TRUE(copied.ok) << copied.json;
    EXPECT_EQ(copied.json, "null");
    EXPECT_EQ(desk.shell.clipboard_text(), desk.state->engine.summary_text(job).value());
    desk.shell.set_clipboard_failure("owned by another program");
    EXPECT_EQ(desk.error_code(desk.invoke("job_copy_summary", job_arg(job))), "summary.copy_failed");
    // Cleared so that the missing job is the only reason left for the next error.
    desk.shell.set_clipboard_failure(std::nullopt);
    EXPECT_EQ(desk.error_code(desk.invoke("job_copy_summary", job_arg(JobId{99}))), "engine.no_job");
}

TEST_F(SaveCommands, CancelWhileABatchWaits) {
    const JobId job = batch({"a.md", "b.md", "c.md"});
    touch(out() / "b.pdf");
    after_save(AfterSave::CloseWindow);
    // Nothing to cancel yet.
    const auto none = desk.invoke("job_save_cancel", job_arg(job));
    // Cancelling an idle job is a success with null, not an error, so a page may send it without
    // knowing whether a batch still runs.
    ASSERT_TRUE(none.ok) << none.json;
    EXPECT_EQ(none.json, "null");
    EXPECT_EQ(desk.value(desk.invoke("job_save", job_arg(job)))["outcome"]["status"], "NeedsDecision");

    // The batch is stopped at its question, with no other command waiting to report it, so the
    // cancel itself returns the summary. In CancelWhileABatchSaves the summary goes to the saving
    // command.
    const json cancelled = desk.value(desk.invoke("job_save_cancel", job_arg(job)));
    EXPECT_EQ(cancelled["outcome"]["status"], "Finished");
    const json& summary = cancelled["outcome"]["summary"];
    EXPECT_EQ(summary["cancelled"], true);
    EXPECT_EQ(summary["saved"], 1);
    // b.md, which was asked about, and c.md, which was not reached, both count: 1 saved + 2 not
    // saved = 3.
    EXPECT_EQ(summary["not_saved"], 2);
    EXPECT_EQ(summary["files"][1]["outcome"]["status"], "NotSaved");
    // Not completed: the after-save setting is not applied.
    EXPECT_EQ(cancelled["close_window"], false);
    // b.pdf here is the old file from touch(); the batch wrote only a.pdf.
    EXPECT_EQ(written(out()), (std::set<std::string>{"a.pdf", "b.pdf"}));
    EXPECT_EQ(desk.error_code(desk.invoke("job_save_cancel", job_arg(JobId{99}))), "engine.no_job");
}

// Cancel from a second command while the first one saves: the cancel
// answers null and the saving command the summary.
TEST_F(SaveCommands, CancelWhileABatchSaves) {
    const JobId job = batch({"a.md", "b.md", "c.md"});
    after_save(AfterSave::CloseWindow);
    {
        // The render on the batch thread takes this mutex before it passes the gate. hold must be
        // set before the save starts, or the renders could run through before the cancel.
        std::lock_guard lock(desk.gate->m);
        desk.gate->hold = true;
    }
    std::promise<platform_shell::InvokeAnswer> saved;
    // desk.invoke would block until the save answers, and the save cannot answer while its render
    // is held. This call takes a callback instead, which leaves the test free to send the cancel.
    ASSERT_TRUE(desk.shell.invoke({"job_save", job_arg(job), "job-1"},
                                  [&](platform_shell::InvokeAnswer a) { saved.set_value(std::move(a)); }));
    // Makes sure the batch is under way; without it the cancel could come before the batch begins
    // and answer null for the wrong reason.
    desk.gate->wait_inside();
    const auto cancelled = desk.invoke("job_save_cancel", job_arg(job));
    ASSERT_TRUE(cancelled.ok) << cancelled.json;
    EXPECT_EQ(cancelled.json, "null");
    // Must come before the wait below, since the held render keeps the saving command from
    // answering.
    desk.gate->release();
    auto answer = saved.get_future();
    // The wait is bounded so that a stuck save fails the test instead of hanging it, and get()
    // below is reached only with an answer ready.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const json r = desk.value(answer.get());
    EXPECT_EQ(r["outcome"]["status"], "Finished");
    EXPECT_EQ(r["outcome"]["summary"]["cancelled"], true);
    // The file being saved is finished; the rest are not reached.
    EXPECT_GE(r["outcome"]["summary"]["not_saved"].get<int>(), 1);
    EXPECT_EQ(r["outcome"]["summary"]["files"][2]["outcome"]["status"], "NotSaved");
    EXPECT_EQ(r["close_window"], false);
}

TEST_F(SaveCommands, AnotherFolderFromTheDialog) {
    const JobId job = batch({"a.md", "b.md"});
    // The collision is on the first file, so nothing has been saved when the other folder is
    // chosen and both PDFs must end up there.
    touch(out() / "a.pdf");
    ASSERT_EQ(desk.value(desk.invoke("job_save", job_arg(job)))["outcome"]["status"], "NeedsDecision");

    // Cancelled: null, and the question stays.
    desk.shell.queue_dialog_answer(std::nullopt);
    // The argument is spelled applyToAll here, at the top level of the command, but apply_to_all
    // inside the answer object of job_save_answer.
    const auto kept = desk.invoke("job_save_choose_folder", with(job, "applyToAll", "true"));
    ASSERT_TRUE(kept.ok) << kept.json;
    EXPECT_EQ(kept.json, "null");

    const fs::path other = desk.dir.path() / "other";
    fs::create_directories(other);
    desk.shell.queue_dialog_answer(std::vector<fs::path>{other});
    // Works only because the cancelled dialog left the question waiting. Two saved files show that
    // the chosen folder was used for b.md as well.
    const json done = desk.value(desk.invoke("job_save_choose_folder", with(job, "applyToAll", "true")));
    EXPECT_EQ(done["outcome"]["status"], "Finished");
    EXPECT_EQ(done["outcome"]["summary"]["saved"], 2);
    EXPECT_EQ(written(other), (std::set<std::string>{"a.pdf", "b.pdf"}));

    const auto dialogs = desk.shell.dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    for (const auto& d : dialogs) {
        EXPECT_EQ(d.kind, platform_shell::DialogKind::Folder);
        EXPECT_EQ(d.title, "Choose a folder for the PDF");
        // The dialog starts in Documents, not in the out/ folder the batch was saving to.
        EXPECT_EQ(d.start_folder, desk.documents());
        EXPECT_EQ(d.parent, "job-1");
    }
    // A job that is gone gets no dialog.
    EXPECT_EQ(desk.error_code(desk.invoke("job_save_choose_folder", with(JobId{99}, "applyToAll", "true"))),
              "engine.no_job");
    // The count is unchanged, so the job is looked up before a dialog is shown.
    EXPECT_EQ(desk.shell.dialogs().size(), 2u);
    // Nothing waits now.
    desk.shell.queue_dialog_answer(std::vector<fs::path>{other});
    EXPECT_EQ(desk.error_code(desk.invoke("job_save_choose_folder", with(job, "applyToAll", "false"))),
              "engine.not_asking");
}

// What the window does after a save, by the setting; the PDF is opened by
// the bytes of its name, never by a text made of them.
TEST_F(SaveCommands, AfterSaveSetting) {
    // The byte E9 opens a three-byte sequence in UTF-8 and nothing follows it, so the name has no
    // faithful text form. Turning the path into text on the way to the opener would lose the
    // folder.
    const fs::path odd = desk.dir.path() / "caf\xe9";  // not UTF-8
    fs::create_directories(odd);
    const JobId job = pasted("# Notes\n", odd);
    desk.window("home");  // so that the loop outlives job-1
    struct Case {
        AfterSave setting;
        // The message the fake opener fails with; empty means that opening works.
        std::optional<std::string> opener_failure;
        bool close_window;
        bool opened;
    };
    // In the third row the PDF is saved but can't be opened, and the window then stays although
    // the setting says to close it. The last row closes without opening anything.
    const Case cases[] = {
        {AfterSave::ShowConfirmation, std::nullopt, false, false},
        {AfterSave::OpenPdfAndClose, std::nullopt, true, true},
        {AfterSave::OpenPdfAndClose, std::string("no application for PDF files"), false, false},
        {AfterSave::CloseWindow, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        after_save(c.setting);
        desk.shell.set_opener_failure(c.opener_failure);
        // The shell keeps its record of opened files across the cases, so each case is measured
        // against the count before it.
        const auto before = desk.shell.opened().size();
        dorvex_engine::testing::LogCapture log("dorvex_desktop_lib::save_actions");
        // The same job is saved in every case, so from the second one on its name is taken.
        // KeepBoth lets each save finish without a question.
        const json r = desk.value(desk.invoke("job_save_with", with(job, "decision", R"("KeepBoth")")));
        EXPECT_EQ(r["outcome"]["status"], "Saved");
        EXPECT_EQ(r["close_window"], c.close_window) << int(c.setting);
        const auto opened = desk.shell.opened();
        // Must stop the test on failure, because back() below needs an element.
        ASSERT_EQ(opened.size(), before + (c.opened ? 1 : 0)) << int(c.setting);
        if (c.opened) {
            EXPECT_EQ(opened.back().kind, platform_shell::OpenedKind::OpenPath);
            EXPECT_EQ(opened.back().path.native(), *desk.state->engine.saved_pdf(job));
            EXPECT_EQ(opened.back().path.parent_path().native(), odd.native());
        }
        // A failed open is only logged as a warning; the reply above still says Saved.
        if (c.opener_failure)
            EXPECT_NE(log.text().find("warning couldn't open the saved PDF: The PDF couldn't be opened: no "
                                      "application for PDF files"),
                      std::string::npos)
                << log.text();
    }
    desk.shell.set_opener_failure(std::nullopt);

    // The page closes the window it was told to: the save left nothing
    // unsaved, so the close asks nothing.
    const auto closed = desk.invoke("window_close", R"({"discard":false})", "job-1");
    ASSERT_TRUE(closed.ok) << closed.json;
    EXPECT_EQ(closed.json, R"("Closed")");
    platform_shell::testing::settle(desk.shell);
    EXPECT_FALSE(desk.shell.has_window("job-1"));
}

// Which outcomes count as a completed save, the only ones the after-save
// setting follows.
TEST_F(SaveCommands, OnlyACompletedSaveAppliesTheSetting) {
    namespace flow = dorvex_engine::save::flow;
    // Only the job's existence matters here: the outcomes below are built by hand and passed to
    // finish_save, so nothing is rendered or written.
    const JobId job = pasted("# Notes\n", out());
    after_save(AfterSave::CloseWindow);
    const auto finished = [](std::uint32_t saved, std::uint32_t failed, std::uint32_t skipped,
                             std::uint32_t not_saved, bool cancelled) {
        dorvex_engine::files::BatchSummary s;
        s.saved = saved;
        s.failed = failed;
        s.skipped = skipped;
        s.not_saved = not_saved;
        s.cancelled = cancelled;
        return flow::SaveOutcome{flow::Finished{s}};
    };
    // A batch counts as completed when something was saved, nothing failed or was left unsaved,
    // and it was not cancelled. Skipped files do no harm beside saved ones (2 saved, 1 skipped
    // closes), but 3 skipped and none saved does not close. The cancelled flag is enough by
    // itself, even with no file counted as not saved.
    const struct {
        const char* name;
        flow::SaveOutcome outcome;
        bool close_window;
    } cases[] = {
        {"saved", flow::Saved{"a.pdf", "/a.pdf"}, true},
        {"asks", flow::NeedsDecision{}, false},
        {"failed", flow::Failed{}, false},
        {"saved and skipped", finished(2, 0, 1, 0, false), true},
        {"one failed", finished(2, 1, 0, 0, false), false},
        {"every file skipped", finished(0, 0, 3, 0, false), false},
        {"not reached", finished(1, 0, 0, 1, false), false},
        {"cancelled", finished(1, 0, 0, 0, true), false},
    };
    for (const auto& c : cases) {
        const auto r = dorvex_desktop_lib::save_actions::finish_save(desk.app, job, c.outcome);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->close_window, c.close_window) << c.name;
    }
    // A job closed meanwhile: the reply is the engine's error.
    EXPECT_EQ(dorvex_desktop_lib::save_actions::finish_save(desk.app, JobId{99}, flow::Saved{}).error().code,
              "engine.no_job");
}

TEST_F(SaveCommands, SavedPdfPathAndOpenBeforeAnySave) {
    const JobId job = pasted("# Notes\n", out());
    // The caller passes the error code to use when there is no PDF, so the same lookup can report
    // for revealing and for opening. A missing job keeps its own code whatever is passed, as the
    // last lookup shows.
    const auto none = dorvex_desktop_lib::save_actions::saved_pdf_path(desk.app, job, "shell.reveal_failed");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, "io");
    EXPECT_EQ(none.error().code, "shell.reveal_failed");
    EXPECT_EQ(none.error().detail, "nothing has been saved yet");
    const auto open = dorvex_desktop_lib::save_actions::open_saved_pdf(desk.app, job);
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error().code, "shell.open_failed");
    EXPECT_EQ(open.error().message, "The PDF couldn't be opened: nothing has been saved yet");
    EXPECT_EQ(dorvex_desktop_lib::save_actions::saved_pdf_path(desk.app, JobId{99}, "shell.open_failed")
                  .error()
                  .code,
              "engine.no_job");
    // The failed open stopped at the missing path and never reached the shell's opener.
    EXPECT_TRUE(desk.shell.opened().empty());
}

}  // namespace
