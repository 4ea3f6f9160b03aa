// The paste commands through the command handler on the fake shell: Home's
// Paste as a new job (text or image), the errors it keeps for the window,
// Paste in a paste job with and without asking, an edit that comes while
// the clipboard is read, the editor's text, and `busy` after a fault.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "save_desk.hpp"

namespace {

using dorvex_desktop_lib::testing::SaveDesk;
using dorvex_engine::ids::JobId;
using nlohmann::json;

// 2 × 1 pixels, red then blue.
platform_shell::ClipboardImage image() { return {2, 1, {255, 0, 0, 255, 0, 0, 255, 255}}; }

// Starts each test with a Home window. Texts, images and failures are set on `desk.shell`, while
// `desk.clipboard` adds what the shell's fake does not offer here: an image beside the text and a
// hook that runs during a read.
struct PasteCommands : ::testing::Test {
    SaveDesk desk;

    PasteCommands() { desk.window("home"); }

    static std::string args(JobId job, bool replace_edits) {
        return R"({"job":)" + std::to_string(job.value) + R"(,"replaceEdits":)" +
               (replace_edits ? "true" : "false") + "}";
    }
    // Home's Paste of `text`: the new job.
    JobId paste_on_home(const std::string& text) {
        // The text stays on the clipboard after the paste, so a test that wants other contents for
        // its next paste has to set them.
        desk.shell.set_clipboard_text(text);
        const json info = desk.value(desk.invoke("clipboard_paste", "{}", "home"));
        return JobId{info["job"].get<std::uint32_t>()};
    }
};

TEST_F(PasteCommands, HomesPasteMakesTheWindowsJob) {
    desk.shell.set_clipboard_text("# Shopping\n\nMilk.\n");
    const json info = desk.value(desk.invoke("clipboard_paste", "{}", "home"));
    // The suggested name comes from the text's heading, `# Shopping`.
    EXPECT_EQ(info["output"]["name_input"], "Shopping");
    EXPECT_EQ(info["output"]["folder"], desk.documents().string());  // nothing remembered yet
    EXPECT_EQ(info["paste"]["edited"], false);
    EXPECT_EQ(info["paste"]["image_too"], false);
    const auto entry = desk.entry("home");
    ASSERT_TRUE(entry.job);
    // The window's entry holds the very job the command returned, and `busy`, raised for the time
    // of the paste, is back at 0.
    EXPECT_EQ(entry.job->value, info["job"].get<std::uint32_t>());
    EXPECT_EQ(entry.busy, 0u);
    EXPECT_EQ(desk.shell.title("home").value(), info["file_name"].get<std::string>() + " — Dorvex");

    // A remembered folder that still exists is where the next paste goes;
    // the window's job before is closed.
    const auto remembered = desk.dir.path() / "notes";
    // The folder has to be there on disk, as a remembered one counts only while it exists.
    std::filesystem::create_directories(remembered);
    ASSERT_TRUE(desk.state->settings->remember_paste_folder(remembered));
    const JobId second = paste_on_home("More.\n");
    EXPECT_EQ(desk.state->engine.output_view(second)->folder, remembered.string());
    // Asking for the first job by its old id shows that it was closed in the engine and not merely
    // replaced in the entry.
    EXPECT_EQ(desk.error_code(
                  desk.invoke("job_info", R"({"job":)" + std::to_string(entry.job->value) + "}", "home")),
              "engine.no_job");
}

TEST_F(PasteCommands, HomesPasteErrorsAreKeptForTheWindow) {
    const JobId kept = paste_on_home("# Kept\n");
    // Blank text and no text at all give the same code. In the third case there is text to read,
    // and the failure still wins. The last text is one byte over the limit: 20 × 1,048,576 =
    // 20,971,520.
    const struct {
        std::optional<std::string> text;
        std::optional<std::string> failure;
        const char* code;
    } cases[] = {
        {std::string(" \n\t"), std::nullopt, "paste.empty"},
        {std::nullopt, std::nullopt, "paste.empty"},
        {std::string("x"), std::string("no display"), "paste.unavailable"},
        {std::string(20'971'521, 'a'), std::nullopt, "paste.too_large"},
    };
    for (const auto& c : cases) {
        // Both are set in each round, an absent value included, so nothing from the case before
        // carries over.
        desk.shell.set_clipboard_text(c.text);
        desk.shell.set_clipboard_failure(c.failure);
        EXPECT_EQ(desk.error_code(desk.invoke("clipboard_paste", "{}", "home")), c.code);
        const auto entry = desk.entry("home");
        // The error goes two ways, back to the caller and into the window's entry, and both must
        // carry the same code.
        ASSERT_TRUE(entry.error);
        EXPECT_EQ(entry.error->code, c.code);
        EXPECT_EQ(entry.job, kept);  // the job before stays
        EXPECT_EQ(entry.busy, 0u);
    }
    desk.shell.set_clipboard_failure(std::nullopt);
    // Exactly 20 MiB is read.
    desk.shell.set_clipboard_text(std::string(20'971'520, 'a'));
    EXPECT_TRUE(desk.invoke("clipboard_paste", "{}", "home").ok);
}

TEST_F(PasteCommands, AnImageInsteadOfTheText) {
    desk.shell.set_clipboard_text("# Chart notes\n");
    // Text and image on the clipboard together: the paste takes the text and only notes through
    // `image_too` that there was an image to choose instead.
    desk.clipboard->image_too = dorvex_engine::paste::ClipboardImage{2, 1, image().rgba};
    const json text = desk.value(desk.invoke("clipboard_paste", "{}", "home"));
    EXPECT_EQ(text["paste"]["image"], false);
    EXPECT_EQ(text["paste"]["image_too"], true);
    const JobId job{text["job"].get<std::uint32_t>()};

    // The job keeps its id while its contents change from text to image. `replaceEdits` can be
    // false because the text was not edited, so there is nothing to ask about.
    const json used = desk.value(desk.invoke("job_paste_image", args(job, false), "home"));
    EXPECT_EQ(used["status"], "Replaced");
    EXPECT_EQ(used["job"]["job"], job.value);
    EXPECT_EQ(used["job"]["paste"]["image"], true);
    EXPECT_EQ(used["job"]["paste"]["image_too"], false);
    // Once the job holds an image there is no text to edit, and the editor's update is refused.
    EXPECT_EQ(
        desk.error_code(desk.invoke(
            "job_update_text", R"({"job":)" + std::to_string(job.value) + R"(,"text":"words"})", "home")),
        "engine.not_pasted");

    // An image alone pastes as an image job; no image: paste.empty.
    desk.clipboard->image_too.reset();
    desk.shell.set_clipboard_image(image());
    const json alone = desk.value(desk.invoke("clipboard_paste", "{}", "home"));
    EXPECT_EQ(alone["paste"]["image"], true);
    desk.shell.set_clipboard_image(std::nullopt);
    // An existing paste job and leave to replace do not help when the clipboard has no image.
    EXPECT_EQ(desk.error_code(desk.invoke("job_paste_image",
                                          args(JobId{alone["job"].get<std::uint32_t>()}, true), "home")),
              "paste.empty");
}

TEST_F(PasteCommands, PasteInAPasteJob) {
    const JobId job = paste_on_home("# One\n");
    desk.shell.set_clipboard_text("# Two\n");
    const json replaced = desk.value(desk.invoke("job_paste", args(job, false), "home"));
    // The same job takes the new text, and its suggested name follows the new heading.
    EXPECT_EQ(replaced["status"], "Replaced");
    EXPECT_EQ(replaced["job"]["output"]["name_input"], "Two");
    EXPECT_EQ(*desk.state->engine.paste_text(job), "# Two\n");

    // Edited: ask first, and the clipboard is not read (a failing one
    // would say so).
    ASSERT_TRUE(desk.state->engine.update_text(job, "# Two, edited\n"));
    desk.shell.set_clipboard_failure("not to be read");
    const auto asked = desk.invoke("job_paste", args(job, false), "home");
    ASSERT_TRUE(asked.ok) << asked.json;
    // Compared as a whole, which also shows that the answer carries no job while the page has yet
    // to decide.
    EXPECT_EQ(asked.json, R"({"status":"ConfirmReplace"})");
    desk.shell.set_clipboard_failure(std::nullopt);
    desk.shell.set_clipboard_text("# Three\n");
    const json confirmed = desk.value(desk.invoke("job_paste", args(job, true), "home"));
    EXPECT_EQ(confirmed["status"], "Replaced");
    // The contents are fresh from the clipboard again, so the mark of an edit is cleared and the
    // next paste would not have to ask.
    EXPECT_EQ(confirmed["job"]["paste"]["edited"], false);

    // A job made of files cannot be pasted into. Replacing is allowed in this call and the next,
    // so neither refusal can come from the question about edits.
    const JobId files = desk.state->engine.insert_job(
        dorvex_engine::job_files::job_of({dorvex_engine::job_files::file(1, "/docs/a.md")}));
    EXPECT_EQ(desk.error_code(desk.invoke("job_paste", args(files, true), "home")), "engine.not_pasted");
    EXPECT_EQ(desk.error_code(desk.invoke("job_paste", args(JobId{99}, true), "home")), "engine.no_job");
}

// The page's edit arrives while the clipboard is read: the text it typed is
// kept and the page is asked, with or without `replaceEdits`.
TEST_F(PasteCommands, AnEditWhileTheClipboardIsReadIsNotOverwritten) {
    for (const bool replace_edits : {false, true}) {
        const JobId job = paste_on_home("# Draft\n");
        desk.shell.set_clipboard_text("# From the clipboard\n");
        // The edit lands after the command has begun, when a check made at the start has already
        // found an unedited text. Only a second look after the read can notice it. Leave to
        // replace given before this edit does not cover it either.
        desk.clipboard->on_read = [&] {
            ASSERT_TRUE(desk.state->engine.update_text(job, "# Typed meanwhile\n"));
        };
        const auto a = desk.invoke("job_paste", args(job, replace_edits), "home");
        // The hook refers to this round's `job`. Left in place, it would run again in the next
        // round's first paste, when that variable is gone.
        desk.clipboard->on_read = nullptr;
        ASSERT_TRUE(a.ok) << a.json;
        EXPECT_EQ(a.json, R"({"status":"ConfirmReplace"})") << replace_edits;
        EXPECT_EQ(*desk.state->engine.paste_text(job), "# Typed meanwhile\n") << replace_edits;
    }
}

TEST_F(PasteCommands, TheEditorsTextRendersAgain) {
    const JobId job = paste_on_home("# Plan\n");
    // Drops what the first paste sent, so the events searched below start from the edits.
    desk.shell.clear_events();
    const std::string prefix = R"({"job":)" + std::to_string(job.value) + R"(,"text":)";
    // The `\n` sits in a raw string and reaches the command as a JSON escape; the parser turns it
    // into the line break.
    const json same = desk.value(desk.invoke("job_update_text", prefix + R"("# Plan\n"})", "home"));
    const json changed =
        desk.value(desk.invoke("job_update_text", prefix + R"("# Budget\n\nRent.\n"})", "home"));
    EXPECT_GT(changed["rev"].get<std::uint32_t>(), same["rev"].get<std::uint32_t>());
    // The output's name is worked out again from the new heading.
    EXPECT_EQ(changed["output"]["file_name"], "Budget.pdf");
    EXPECT_EQ(*desk.state->engine.paste_text(job), "# Budget\n\nRent.\n");
    // The new revision's render reaches the window.
    bool rendered = false;
    // The render arrives on its own time, so the test asks up to 400 times with 10 ms between,
    // about four seconds at most. Events are matched by revision, because a late render of an
    // earlier text may come in as well.
    for (int i = 0; i < 400 && !rendered; ++i) {
        for (const auto& e : desk.shell.events("home"))
            if (e.event == "job://rendered" && json::parse(e.payload)["rev"] == changed["rev"])
                rendered = true;
        if (!rendered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(rendered);
    // The job is looked up even for an empty text, and an unknown id is the error reported.
    EXPECT_EQ(desk.error_code(desk.invoke("job_update_text", R"({"job":99,"text":""})", "home")),
              "engine.no_job");
}

TEST_F(PasteCommands, AFaultInThePasteLowersBusy) {
    desk.shell.set_clipboard_text("# Plan\n");
    // An exception in the middle of the paste stands for a fault no error code was planned for.
    // The command handler has to turn it into an error answer instead of letting it out.
    desk.clipboard->on_read = [] { throw std::runtime_error("clipboard went away"); };
    const auto a = desk.invoke("clipboard_paste", "{}", "home");
    // Cleared before the last paste of this test, which would otherwise throw in the same way.
    desk.clipboard->on_read = nullptr;
    EXPECT_EQ(desk.error_code(a), "core.internal");
    // The answer is JSON text, so the quotes around the message appear with their backslashes.
    EXPECT_NE(a.json.find(R"(panicked with message \"clipboard went away\")"), std::string::npos) << a.json;
    // The count must come down on the way out of the exception too, or the window would stay busy
    // with no paste running.
    EXPECT_EQ(desk.entry("home").busy, 0u);
    // And the next paste works.
    EXPECT_TRUE(desk.invoke("clipboard_paste", "{}", "home").ok);
}

}  // namespace
