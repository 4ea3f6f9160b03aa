// Pasting: what the clipboard readers make of the clipboard, paste jobs and
// the edits of their text, the unsaved-edits test and copying text.
#include <gtest/gtest.h>

#include "dorvex_engine/engine.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "render_harness.hpp"
#include "scratch_folder.hpp"

namespace dorvex_engine {
namespace {

using ids::JobId;
using paste::ClipboardImage;
using paste::MemoryClipboard;
using paste::PastePayload;

// Gives the tables one string to compare whatever the value type: "ok", or the key of the error's
// code.
template <class T>
std::string code_of(const morla_utils::Result<T, EngineError>& r) {
    return r.is_ok() ? "ok" : std::string(events::error_code_key(r.error()));
}

// A 3 × 2 image, each pixel a different colour.
ClipboardImage small_image() {
    ClipboardImage image{3, 2, {}};
    // Pixel 5 is (5, 200, 9, 255): 40 × 5 still fits a byte, so no two pixels are alike. Six
    // pixels of four bytes make 24 bytes, just what 3 × 2 needs.
    for (std::uint8_t i = 0; i < 6; ++i)
        image.rgba.insert(image.rgba.end(), {i, std::uint8_t(40 * i), 9, 255});
    return image;
}

TEST(ReadClipboard, WhatTheClipboardHoldsBecomes) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::optional<ClipboardImage> image;
        std::optional<std::string> text_error;
        std::string expected;  // the error code, "text", "text+image" or "image"
    };
    // Text with anything but white space in it wins over an image, whose presence is only noted.
    // White space alone, U+3000 included, counts as no text, so the image is taken or the
    // clipboard is empty. An error reading the text ends the read even when an image is there. The
    // limit counts bytes and is itself allowed.
    const std::vector<Case> cases = {
        {"text", "Hello", std::nullopt, std::nullopt, "text"},
        {"text and an image", "Hello", small_image(), std::nullopt, "text+image"},
        {"spaces and breaks only", " \n\t\r\n\u3000", std::nullopt, std::nullopt, "paste.empty"},
        {"spaces and an image", "  \n", small_image(), std::nullopt, "image"},
        {"an image alone", std::nullopt, small_image(), std::nullopt, "image"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, "paste.empty"},
        {"an empty text", "", std::nullopt, std::nullopt, "paste.empty"},
        {"an unreadable clipboard", std::nullopt, small_image(), "no display", "paste.unavailable"},
        {"exactly 20 MiB", std::string(source::MAX_PASTE_BYTES, 'a'), std::nullopt, std::nullopt, "text"},
        {"a byte more", std::string(source::MAX_PASTE_BYTES + 1, 'a'), std::nullopt, std::nullopt,
         "paste.too_large"},
        {"20 MiB of spaces", std::string(source::MAX_PASTE_BYTES, ' '), small_image(), std::nullopt, "image"},
    };
    for (const Case& c : cases) {
        MemoryClipboard clipboard;
        clipboard.held_text = c.text;
        clipboard.held_image = c.image;
        clipboard.text_error = c.text_error;
        const auto read = paste::read_clipboard(clipboard);
        std::string got = code_of(read);
        if (read.is_ok()) {
            if (const auto* t = std::get_if<paste::PastedText>(&*read)) {
                got = t->image_too ? "text+image" : "text";
                // Reading leaves the text as it is; line breaks are cleaned only when a job is
                // made from it. c.text is set here, as a case without text can't give PastedText.
                EXPECT_EQ(t->text, *c.text) << c.name;
            } else {
                // No case expects "path", so an answer that is neither text nor image fails the
                // comparison below.
                got = std::holds_alternative<paste::PastedImage>(*read) ? "image" : "path";
            }
        }
        EXPECT_EQ(got, c.expected) << c.name;
        if (c.text_error) {
            EXPECT_EQ(read.error().text, *c.text_error) << c.name;
        }
        if (got == "paste.too_large") {
            // 20 × 1024 × 1024 bytes: the error carries the limit, not the size of the text.
            EXPECT_EQ(read.error().max, 20'971'520u) << c.name;
        }
    }
}

TEST(ReadClipboard, AnImageBecomesAPngOfItsPixels) {
    MemoryClipboard clipboard;
    clipboard.held_image = small_image();
    auto read = paste::read_clipboard_image(clipboard);
    ASSERT_TRUE(read.is_ok()) << read.error().fmt();
    // The size is read back from the encoded picture, so 3 by 2 also shows that width and height
    // weren't swapped. The payload is moved out of read, which isn't used after this.
    auto source = paste::paste_source(std::move(*read));
    ASSERT_TRUE(source.is_ok()) << source.error().fmt();
    ASSERT_EQ((*source)->kind, source::SourceKind::Image);
    EXPECT_EQ((*source)->image->probe.images.at(0).width, 3.0);
    EXPECT_EQ((*source)->image->probe.images.at(0).height, 2.0);

    struct Case {
        const char* name;
        std::optional<ClipboardImage> image;
        std::optional<std::string> error;
        std::string expected;
    };
    ClipboardImage short_of_pixels = small_image();
    // Leaves 23 of the 24 bytes that 3 × 2 pixels need.
    short_of_pixels.rgba.pop_back();
    // An image with a side of 0 needs 0 bytes and has 0, so comparing the lengths alone would let
    // it pass; it must be refused all the same. The wide row is a proper image: 2,000,000 × 1 × 4
    // = 8,000,000 bytes.
    const std::vector<Case> cases = {
        {"no image", std::nullopt, std::nullopt, "paste.empty"},
        {"an unreadable image", small_image(), "format not offered", "paste.unavailable"},
        {"too few pixels", short_of_pixels, std::nullopt, "paste.unavailable"},
        {"no pixels at all", ClipboardImage{0, 0, {}}, std::nullopt, "paste.unavailable"},
        {"as wide as can be, no rows", ClipboardImage{UINT32_MAX, 0, {}}, std::nullopt, "paste.unavailable"},
        // PNG rows may be up to 2^31 - 1 pixels long.
        {"two million pixels wide", ClipboardImage{2'000'000, 1, std::vector<std::uint8_t>(8'000'000)},
         std::nullopt, "ok"},
    };
    for (const Case& c : cases) {
        MemoryClipboard bad;
        bad.held_image = c.image;
        bad.image_error = c.error;
        EXPECT_EQ(code_of(paste::read_clipboard_image(bad)), c.expected) << c.name;
    }
    // The encoder's own account of pixels that don't fit their size, the
    // product exact past 64 bits.
    MemoryClipboard short_one;
    short_one.held_image = short_of_pixels;
    // The width is widened first, so the product is taken in 64 bits. Here it is 3 × 2 × 4 = 24,
    // and the message ends in "not 23".
    const std::string need =
        std::to_string(std::uint64_t{short_of_pixels.width} * short_of_pixels.height * 4);
    EXPECT_EQ(paste::read_clipboard_image(short_one).error().text,
              std::to_string(short_of_pixels.width) + " \u00D7 " + std::to_string(short_of_pixels.height) +
                  " pixels need " + need + " bytes, not " + std::to_string(short_of_pixels.rgba.size()));
    MemoryClipboard huge;
    // 2^31 × 2^31 × 4 is 2^64, which wraps to 0 in 64 bits and would then agree with the empty
    // pixel buffer. Only an exact product gives the refusal and the number in this message.
    huge.held_image = ClipboardImage{2'147'483'648u, 2'147'483'648u, {}};
    EXPECT_EQ(paste::read_clipboard_image(huge).error().text,
              "2147483648 \u00D7 2147483648 pixels need 18446744073709551616 bytes, not 0");
}

TEST(CopyText, SetsTheClipboardOrSaysWhyNot) {
    MemoryClipboard clipboard;
    EXPECT_TRUE(paste::copy_text(clipboard, "3 saved").is_ok());
    EXPECT_EQ(clipboard.held_text, "3 saved");
    // From here each attempt to set the text fails. The error must pass on the clipboard's own
    // words, and the text held before has to survive.
    clipboard.set_error = "clipboard owned by another program";
    const auto failed = paste::copy_text(clipboard, "again");
    EXPECT_EQ(code_of(failed), "summary.copy_failed");
    EXPECT_EQ(failed.error().text, "clipboard owned by another program");
    EXPECT_EQ(clipboard.held_text, "3 saved");
}

PastePayload text_payload(std::string text) {
    return paste::PastedText{std::move(text), {1'700'000'000, 0, 3600}, false};
}

TEST(PasteJob, EditsOfTheText) {
    // No worker runs, so each change of revision below comes from a call made in this test.
    const Engine engine = job_files::idle_engine();
    auto opened =
        engine.open_paste(text_payload("# Plan\r\n\r\nFirst line.\r\n"), settings::JobDefaults{}, "/notes");
    ASSERT_TRUE(opened.is_ok()) << opened.error().fmt();
    const JobId id = opened->job;
    // The name is taken from the heading of the text, as none has been typed.
    EXPECT_EQ(opened->output.name_input, "Plan");
    EXPECT_EQ(opened->output.folder, "/notes");
    EXPECT_TRUE(engine.is_paste_job(id));
    EXPECT_FALSE(engine.has_unsaved_edits(id));
    const std::string shown = *engine.paste_text(id);
    // The job holds the text with CR LF turned into LF. This cleaned form is what later edits are
    // compared with.
    EXPECT_EQ(shown, "# Plan\n\nFirst line.\n");
    const ids::Rev first = opened->rev;

    // Only CR LF turned into LF: the cleaned text is the same.
    auto same = engine.update_text(id, "# Plan\r\n\r\nFirst line.\r\n");
    ASSERT_TRUE(same.is_ok());
    // Equal text is no change, so the revision stays.
    EXPECT_EQ(same->rev, first);
    EXPECT_FALSE(engine.has_unsaved_edits(id));

    auto renamed = engine.update_text(id, "# Budget\n\nFirst line.\n");
    ASSERT_TRUE(renamed.is_ok());
    EXPECT_GT(renamed->rev, first);
    // While no name has been typed, it follows the heading, and the file name follows with ".pdf"
    // added.
    EXPECT_EQ(renamed->output.name_input, "Budget");
    EXPECT_EQ(renamed->output.file_name, "Budget.pdf");
    EXPECT_TRUE(engine.has_unsaved_edits(id));
    EXPECT_EQ(*engine.paste_text(id), "# Budget\n\nFirst line.\n");

    // A typed name stays whatever the heading becomes.
    ASSERT_TRUE(engine.set_output_name(id, "Mine").is_ok());
    auto typed = engine.update_text(id, "# Costs\n\nFirst line.\n");
    ASSERT_TRUE(typed.is_ok());
    EXPECT_EQ(typed->output.name_input, "Mine");

    // Back to the pasted text: nothing unsaved.
    ASSERT_TRUE(engine.update_text(id, shown).is_ok());
    EXPECT_FALSE(engine.has_unsaved_edits(id));

    // Sending the text the job already has changes nothing, so this only reads the current
    // revision.
    const ids::Rev before = engine.update_text(id, shown)->rev;
    // Edits obey the same limit as a paste: one byte over is refused, and the full size is
    // accepted.
    EXPECT_EQ(code_of(engine.update_text(id, std::string(source::MAX_PASTE_BYTES + 1, 'a'))),
              "paste.too_large");
    EXPECT_TRUE(engine.update_text(id, std::string(source::MAX_PASTE_BYTES, 'a')).is_ok());
    // Two real changes lie behind this, to the long text and back, so the revision has moved on
    // although the text is the same as before.
    EXPECT_GT(engine.update_text(id, shown)->rev, before);

    // A batch save in progress refuses a change, not an equal text.
    engine.with_job(id, [](Job& j) {
        // A batch that is merely present marks the job as saving; no save runs here.
        j.batch.emplace();
        return false;
    });
    EXPECT_EQ(code_of(engine.update_text(id, "# Other\n")), "engine.busy");
    // The refused "# Other" left the text alone, so shown still equals it and passes.
    EXPECT_TRUE(engine.update_text(id, shown).is_ok());
}

TEST(PasteJob, WhatCannotBeEdited) {
    const Engine engine = job_files::idle_engine();
    MemoryClipboard clipboard;
    clipboard.held_image = small_image();
    auto image = engine.open_paste(*paste::read_clipboard(clipboard), settings::JobDefaults{}, "/notes");
    ASSERT_TRUE(image.is_ok()) << image.error().fmt();
    EXPECT_EQ(image->output.name_input, "Pasted image " + paste::paste_date(paste::paste_time_now()));
    EXPECT_TRUE(engine.is_paste_job(image->job));
    // A pasted image is a paste job whose text is empty, so reading gives "" and no error, while
    // an edit is refused.
    EXPECT_EQ(*engine.paste_text(image->job), "");
    EXPECT_EQ(code_of(engine.update_text(image->job, "text")), "engine.not_pasted");

    Job files_job = job_files::job_of({job_files::file(1, "/docs/a.md")});
    const JobId files = engine.insert_job(std::move(files_job));
    EXPECT_FALSE(engine.is_paste_job(files));
    EXPECT_FALSE(engine.has_unsaved_edits(files));
    // A job opened from files has no pasted text at all, so here even reading is an error, unlike
    // for the image.
    EXPECT_EQ(code_of(engine.paste_text(files)), "engine.not_pasted");
    EXPECT_EQ(code_of(engine.update_text(files, "text")), "engine.not_pasted");

    // No job has this id. The yes or no questions answer false, while the calls that return a
    // result say engine.no_job.
    const JobId gone{99};
    EXPECT_FALSE(engine.is_paste_job(gone));
    EXPECT_FALSE(engine.has_unsaved_edits(gone));
    EXPECT_EQ(code_of(engine.paste_text(gone)), "engine.no_job");
    EXPECT_EQ(code_of(engine.update_text(gone, "text")), "engine.no_job");

    settings::JobDefaults bad;
    // A negative body size makes the options invalid, which has to stop the paste before a job is
    // made.
    bad.options.body_size_pt = -4;
    EXPECT_EQ(code_of(engine.open_paste(text_payload("x"), bad, "/notes")), "engine.options");
    // The image and the files job; the refused paste added none.
    EXPECT_EQ(engine.state().jobs.size(), 2u);
}

// The text that counts as clean moves with a save. Before it, edits are measured against the
// pasted text; afterwards against the saved one, so going back to "Some words." is an unsaved edit
// although it is what was pasted.
TEST(PasteJob, ASaveLeavesNoUnsavedEditsUntilTheNextEdit) {
    testing::Harness h;
    testing::ScratchFolder dir;
    auto opened =
        h.engine.open_paste(text_payload("Some words.\n"), settings::JobDefaults{}, dir.dir().string());
    ASSERT_TRUE(opened.is_ok());
    const JobId id = opened->job;
    ASSERT_TRUE(h.engine.update_text(id, "Some other words.\n").is_ok());
    EXPECT_TRUE(h.engine.has_unsaved_edits(id));
    ASSERT_TRUE(h.engine.save_one(id, std::nullopt).is_ok());
    EXPECT_FALSE(h.engine.has_unsaved_edits(id));
    ASSERT_TRUE(h.engine.update_text(id, "Some words.\n").is_ok());
    EXPECT_TRUE(h.engine.has_unsaved_edits(id));
    // Typing the saved text again clears the mark without another save.
    ASSERT_TRUE(h.engine.update_text(id, "Some other words.\n").is_ok());
    EXPECT_FALSE(h.engine.has_unsaved_edits(id));
}

// The check before a new Paste, in its order, and the replacement that
// takes the revision the check saw.
TEST(PasteJob, CheckThenReplaceAtTheRevisionSeen) {
    const Engine engine = job_files::idle_engine();
    const JobId unedited =
        engine.open_paste(text_payload("# Plan\n"), settings::JobDefaults{}, "/notes")->job;
    const JobId edited = engine.open_paste(text_payload("# Plan\n"), settings::JobDefaults{}, "/notes")->job;
    ASSERT_TRUE(engine.update_text(edited, "# Plan, edited\n").is_ok());
    // Edited and saved still counts as edited: the check compares with the paste.
    engine.with_job(edited, [](Job& j) {
        // Set by hand in place of a real save, so that the saved text equals the current one and
        // only the pasted text differs.
        j.paste->saved = "# Plan, edited\n";
        return false;
    });
    const JobId saving = engine.open_paste(text_payload("# Plan\n"), settings::JobDefaults{}, "/notes")->job;
    engine.with_job(saving, [](Job& j) {
        j.batch.emplace();
        return false;
    });
    const JobId files = engine.insert_job(job_files::job_of({job_files::file(1, "/docs/a.md")}));
    // Its only file is refused, so there is no content to replace. The paste text set below isn't
    // enough to make it count as pasted.
    Job unloaded = job_files::job_of({job_files::refused(1, "/docs/gone.md")});
    unloaded.paste = paste::PasteText{"x", std::nullopt, false};
    const JobId no_content = engine.insert_job(std::move(unloaded));

    // Takes the state's lock for the read. at throws for an unknown id, so this is called only for
    // jobs that exist.
    const auto rev = [&](JobId id) {
        std::lock_guard lock(engine.state().lock);
        return engine.state().jobs.at(id).rev;
    };
    // A missing job, one that isn't pasted and a running batch are errors, and replace_edits gets
    // past none of them. The flag matters only for an edited job: false asks first, true gives the
    // revision to replace at.
    const struct {
        JobId job;
        bool replace_edits;
        std::string expected;  // an error code, "ask" or "rev"
    } cases[] = {
        {JobId{99}, true, "engine.no_job"},
        {files, true, "engine.not_pasted"},
        {no_content, true, "engine.not_pasted"},
        {saving, true, "engine.busy"},
        {saving, false, "engine.busy"},
        {edited, false, "ask"},
        {edited, true, "rev"},
        {unedited, false, "rev"},
    };
    for (const auto& c : cases) {
        const auto checked = paste::check_paste(engine, c.job, c.replace_edits);
        std::string got = code_of(checked);
        if (checked.is_ok()) {
            // An ok result may still be empty, which means the user has to be asked. Otherwise it
            // holds the revision the job has now.
            got = *checked ? "rev" : "ask";
            if (*checked) EXPECT_EQ(**checked, rev(c.job)) << c.job.value;
        }
        EXPECT_EQ(got, c.expected) << c.job.value << " " << c.replace_edits;
    }

    // An edit after the check: the replacement asks and changes nothing.
    const ids::Rev seen = **paste::check_paste(engine, unedited, false);
    ASSERT_TRUE(engine.update_text(unedited, "# Plan, typed meanwhile\n").is_ok());
    auto content = source::pasted_text_source("# New\n", {});
    // The edit raised the revision, so seen is out of date. That is no error: the result is ok and
    // holds a request to confirm, and the text typed meanwhile stays.
    const auto late = paste::replace_paste(engine, unedited, seen, content, false);
    ASSERT_TRUE(late.is_ok()) << late.error().fmt();
    EXPECT_TRUE(std::holds_alternative<paste::PasteResult::ConfirmReplace>(late->value));
    EXPECT_EQ(*engine.paste_text(unedited), "# Plan, typed meanwhile\n");

    // At the revision seen: replaced, unedited, one revision on.
    const ids::Rev now = **paste::check_paste(engine, unedited, true);
    // The check above passed true because the job is edited by now, and its revision is the
    // current one. The content can be used again, since the late call put it nowhere.
    const auto replaced = paste::replace_paste(engine, unedited, now, content, false);
    ASSERT_TRUE(replaced.is_ok());
    const auto* done = std::get_if<paste::PasteResult::Replaced>(&replaced->value);
    ASSERT_TRUE(done);
    // A replacement counts as exactly one change, however much of the text differs.
    EXPECT_EQ(done->job.rev, now.next());
    ASSERT_TRUE(done->job.paste);
    // The new text becomes the one that edits are measured against, so the job starts out unedited
    // again.
    EXPECT_FALSE(done->job.paste->edited);
    EXPECT_EQ(*engine.paste_text(unedited), "# New\n");

    // A batch that started after the check refuses the replacement too.
    const ids::Rev before_batch = **paste::check_paste(engine, unedited, false);
    // The batch starts between check and replacement, so the replacement must look for it itself
    // and can't rely on the check.
    engine.with_job(unedited, [](Job& j) {
        j.batch.emplace();
        return false;
    });
    EXPECT_EQ(code_of(paste::replace_paste(engine, unedited, before_batch, content, false)), "engine.busy");
    // Even at its current revision a files job is refused, because it holds no paste.
    EXPECT_EQ(code_of(paste::replace_paste(engine, files, rev(files), content, false)), "engine.not_pasted");
}

}  // namespace
}  // namespace dorvex_engine
