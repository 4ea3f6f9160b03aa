// Saving a Single or Merge job as one PDF: the wait for the revision current
// at the call, the refusal to write over the job's own files, what a job
// that can no longer render ends in, and what is recorded after a save.
#include <future>

#include <gtest/gtest.h>

#include "dorvex_engine/engine.hpp"
#include "job_files.hpp"
#include "render_harness.hpp"
#include "scratch_folder.hpp"

namespace dorvex_engine {
namespace {

using namespace std::chrono_literals;
using files::JobMode;
using ids::JobId;
using save::flow::SaveDecision;
using save::flow::SaveOutcome;
using SaveResult = morla_utils::Result<SaveOutcome, EngineError>;
using testing::Harness;
using testing::ScratchFolder;
using testing::Step;

// Folds each way a save can end into one string to compare. A call that is refused gives the bare
// code, as in "engine.no_job"; a save that was tried and failed has a prefix, as in "Failed
// save.failed". The last line relies on Saved being the one outcome left, since std::get throws on
// another.
std::string code_of(const SaveResult& r) {
    if (r.is_err()) return std::string(events::error_code_key(r.error()));
    if (const auto* f = std::get_if<save::flow::Failed>(&*r)) return "Failed " + f->error.code;
    if (std::holds_alternative<save::flow::NeedsDecision>(*r)) return "NeedsDecision";
    return "Saved " + std::get<save::flow::Saved>(*r).file_name;
}

// A job of Markdown files under `dir`, showing the first, its PDF named
// `stem` in `folder`.
Job job_in(const std::vector<std::string>& paths, const std::string& folder, const std::string& stem,
           JobMode mode = JobMode::Single) {
    std::vector<files::JobFile> list;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Just these two spellings count as a PDF, and the upper-case one is needed for the
        // Report.PDF case below. The files are not created here: the test render step does not
        // read them.
        const bool pdf = paths[i].ends_with(".pdf") || paths[i].ends_with(".PDF");
        list.push_back(job_files::file(static_cast<std::uint32_t>(i + 1), paths[i],
                                       pdf ? source::SourceKind::Pdf : source::SourceKind::Markdown));
    }
    Job job = job_files::job_of(std::move(list), mode);
    job.selected = job.files[0].id;
    job.output.folder = folder;
    job.output.stem = stem;
    job.output.name_input = stem;
    // The job is still local here, so the workers first see it with its folder, stem and revision
    // all set.
    job.bump_rev();
    return job;
}

// The stored render's PDF of the job's shown document.
std::string stored_pdf(const Engine& engine, JobId id) {
    // The lock is held until the bytes are copied into the returned string, as workers change the
    // results under it. Call this only after a successful render: at() and std::get throw when
    // there is no result or it is a failure.
    std::lock_guard lock(engine.state().lock);
    const Job& job = engine.state().jobs.at(id);
    const auto& outcome = job.results.at(*job.current_doc());
    const auto bytes = std::get<worker::RenderOutcome::Rendered>(outcome.value).render->doc.pdf->bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(SaveOne, WaitsForTheRenderOfTheRevisionAfterAnEdit) {
    Harness h;
    ScratchFolder dir;
    const std::string folder = dir.dir().string();
    const JobId id = h.engine.insert_job(job_in({folder + "/a.md"}, folder, "a"));
    // Lets the first revision finish, so that an older PDF is already stored and the save has
    // something outdated it could wrongly take.
    h.settle();
    {
        // The scope ends before the edit because the worker needs this same mutex to enter the
        // step, and wait_inside locks it too.
        std::lock_guard lock(h.step->m);
        h.step->hold = true;
    }
    h.engine.with_job(id, [](Job& j) { return j.bump_rev().second; });
    // Once the worker is inside the held step, the new revision cannot be finished when the save
    // begins. The first render cleared the inside flag as it left, so this does not return on
    // account of that one.
    h.step->wait_inside();

    // save_one blocks until the render is done, so it runs on its own thread while this one checks
    // that it waits and then releases the render.
    auto saving = std::async(std::launch::async, [&] { return h.engine.save_one(id, std::nullopt); });
    // The first revision's PDF is stored, but it is not the one asked for.
    EXPECT_EQ(saving.wait_for(100ms), std::future_status::timeout);
    h.step->release();
    const SaveResult saved = saving.get();
    ASSERT_EQ(code_of(saved), "Saved a.pdf");
    EXPECT_EQ(std::get<save::flow::Saved>(*saved).path, folder + "/a.pdf");
    EXPECT_EQ(testing::read_file(dir.dir() / "a.pdf"), stored_pdf(h.engine, id));
    {
        // The step returns the same PDF bytes for each revision, so comparing the files cannot
        // tell the two renders apart. The stored revision number does.
        std::lock_guard lock(h.engine.state().lock);
        const Job& job = h.engine.state().jobs.at(id);
        EXPECT_EQ(job.results.at(*job.current_doc()).rev(), job.rev);
    }
    EXPECT_EQ(*h.engine.saved_pdf(id), folder + "/a.pdf");

    // Saving again asks; Keep Both writes a numbered copy and records it.
    EXPECT_EQ(code_of(h.engine.save_one(id, std::nullopt)), "NeedsDecision");
    // a.pdf is already there from the first save, so the copy takes the next free name, and the
    // recorded path moves on to it.
    EXPECT_EQ(code_of(h.engine.save_one(id, SaveDecision::KeepBoth)), "Saved a (1).pdf");
    EXPECT_EQ(*h.engine.saved_pdf(id), folder + "/a (1).pdf");
    EXPECT_EQ(code_of(h.engine.save_one(JobId{99}, std::nullopt)), "engine.no_job");
}

TEST(SaveOne, AFailedRenderIsNotRenderedAndWritesNothing) {
    Harness h;
    ScratchFolder dir;
    const std::string folder = dir.dir().string();
    // Faults are looked up by job number, and the first job of a new engine is expected to be 1.
    // They are set before the job is inserted because a worker may start on it at once.
    h.step->faults = {{1, Step::Fault::Panic}};
    const JobId id = h.engine.insert_job(job_in({folder + "/a.md"}, folder, "a"));
    EXPECT_EQ(code_of(h.engine.save_one(id, std::nullopt)), "engine.not_rendered");
    // a.md was never written to disk, so the folder began empty and anything found in it would
    // come from the save.
    EXPECT_TRUE(dir.names().empty());
}

TEST(SaveOne, NeverWritesOverTheJobsOwnFiles) {
    ScratchFolder dir;
    const std::string root = dir.dir().string();
    std::filesystem::create_directory(dir.dir() / "real");
    testing::write_file(dir.dir() / "real/report.pdf", "%PDF-original");
    std::filesystem::create_directory_symlink(dir.dir() / "real", dir.dir() / "linked");
    struct Case {
        const char* name;
        std::string pdf_path;  // the Merge job's PDF beside a.md
        std::string folder;
        std::string stem;
    };
    // Each case reaches one file by two spellings. In the third, linked leads to real, whose
    // parent is the root, so linked/../real/. is the real folder again. Comparing the path strings
    // alone would miss all four.
    const std::vector<Case> cases = {
        {"another letter case", root + "/real/Report.PDF", root + "/real", "report"},
        {"a linked folder", root + "/real/report.pdf", root + "/linked", "report"},
        {"a dot-dot", root + "/real/report.pdf", root + "/linked/../real/.", "report"},
        {"the real file through a link", root + "/linked/report.pdf", root + "/real", "report"},
    };
    for (const Case& c : cases) {
        Harness h;
        const JobId id =
            h.engine.insert_job(job_in({root + "/real/a.md", c.pdf_path}, c.folder, c.stem, JobMode::Merge));
        // The target exists in the real folder, yet the answer is a failure and not a question:
        // the check for the job's own files comes first. Replace, the explicit consent to
        // overwrite, does not lift it either.
        EXPECT_EQ(code_of(h.engine.save_one(id, std::nullopt)), "Failed engine.output_is_input") << c.name;
        EXPECT_EQ(code_of(h.engine.save_one(id, SaveDecision::Replace)), "Failed engine.output_is_input")
            << c.name;
        EXPECT_EQ(*h.engine.is_source_path(id, c.folder + "/" + c.stem + ".pdf"), true) << c.name;
        EXPECT_FALSE(*h.engine.saved_pdf(id)) << c.name;
    }
    EXPECT_EQ(testing::read_file(dir.dir() / "real/report.pdf"), "%PDF-original");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"linked", "real"}));

    // A different file of the same folder is free to write.
    Harness h;
    // The same linked folder and the same PDF in the job, but another stem: the refusal is about
    // the file itself, not about the folder it lies in.
    const JobId id = h.engine.insert_job(job_in({root + "/real/a.md", root + "/real/report.pdf"},
                                                root + "/linked", "a merged", JobMode::Merge));
    EXPECT_FALSE(*h.engine.is_source_path(id, root + "/linked/a merged.pdf"));
    EXPECT_EQ(code_of(h.engine.save_one(id, std::nullopt)), "Saved a merged.pdf");
    EXPECT_EQ(events::error_code_key(h.engine.is_source_path(JobId{99}, root).error()), "engine.no_job");
}

TEST(SaveOne, NeedsAOneFileJobAndAFolder) {
    // Run where a relative path would land, so that nothing written there
    // goes unseen.
    ScratchFolder dir;
    // The working directory belongs to the whole process, so it is put back before the test ends.
    // The checks in between are EXPECTs, which do not leave the function early and skip that.
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir.dir());
    const std::string folder = dir.dir().string();
    struct Case {
        const char* name;
        JobMode mode;
        std::string folder, stem;
        std::string expected;
    };
    const Case cases[] = {
        {"a Separate job, no question open", JobMode::Separate, "", "", "engine.not_asking"},
        {"a Separate job with a folder", JobMode::Separate, folder, "a", "engine.not_asking"},
        {"no folder", JobMode::Single, "", "a", "Failed save.failed"},
        {"a relative folder", JobMode::Single, "out", "a", "Failed save.failed"},
    };
    // The folder out exists under the working directory, so the relative case must fail for being
    // relative and not because its folder is missing.
    std::filesystem::create_directory(dir.dir() / "out");
    for (const Case& c : cases) {
        Harness h;
        std::vector<std::string> files = {folder + "/a.md"};
        if (c.mode == JobMode::Separate) files.push_back(folder + "/b.md");
        const JobId id = h.engine.insert_job(job_in(files, c.folder, c.stem, c.mode));
        // No answer to the overwrite question, nor the lack of one, may change the result: these
        // jobs are turned down before that question matters.
        for (const auto& decision : {std::optional<SaveDecision>(), std::optional(SaveDecision::KeepBoth),
                                     std::optional(SaveDecision::Replace)})
            EXPECT_EQ(code_of(h.engine.save_one(id, decision)), c.expected) << c.name;
        EXPECT_FALSE(*h.engine.saved_pdf(id)) << c.name;
    }
    std::filesystem::current_path(was);
    EXPECT_EQ(dir.names(), std::set<std::string>{"out"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.dir() / "out"));
}

TEST(SaveOne, AWaitEndsWhenTheJobCanNoLongerRender) {
    struct Case {
        const char* name;
        std::function<void(Harness&, JobId)> change;
        std::string expected;
    };
    // Each change takes away the document that the waiting save asked for. Showing another file
    // does not move the save over to that file: it ends as not rendered.
    const std::vector<Case> cases = {
        {"its files held behind the large-file question",
         [](Harness& h, JobId id) {
             h.engine.with_job(id, [](Job& j) {
                 j.held.push_back(j.files[0].id);
                 return j.bump_rev().second;
             });
         },
         "engine.held"},
        {"its merged document gone",
         [](Harness& h, JobId id) {
             h.engine.with_job(id, [](Job& j) {
                 for (files::JobFile& f : j.files)
                     f.state = files::Refused{morla_utils::make_arc<EngineError>(EngineError::unknown())};
                 return j.bump_rev().second;
             });
         },
         "engine.not_rendered"},
        {"another file shown",
         [](Harness& h, JobId id) {
             h.engine.with_job(id, [](Job& j) {
                 j.mode = JobMode::Single;
                 j.selected = j.files[1].id;
                 return j.bump_rev().second;
             });
         },
         "engine.not_rendered"},
        {"the job closed", [](Harness& h, JobId id) { h.engine.close_job(id); }, "engine.no_job"},
        {"the engine stopping", [](Harness& h, JobId) { h.engine.stop_workers(); }, "engine.not_rendered"},
    };
    for (const Case& c : cases) {
        Harness h;
        {
            // Held before the job is inserted, so that its very first render is caught and no PDF
            // is ever stored for the save to use.
            std::lock_guard lock(h.step->m);
            h.step->hold = true;
        }
        const JobId id = h.engine.insert_job(
            job_in({"/docs/a.md", "/docs/b.md"}, "/docs", "a and 1 more", JobMode::Merge));
        h.step->wait_inside();
        auto saving = std::async(std::launch::async, [&] { return h.engine.save_one(id, std::nullopt); });
        // Still waiting after 50 ms shows that the save did not answer before the change, so the
        // change is what ends it.
        EXPECT_EQ(saving.wait_for(50ms), std::future_status::timeout) << c.name;
        // The render stays held until the save has answered: stopping waits
        // for the worker, so it runs beside.
        auto changing = std::async(std::launch::async, [&] { c.change(h, id); });
        ASSERT_EQ(saving.wait_for(10s), std::future_status::ready) << c.name;
        // Released only now, so the answer cannot have come from a finished render. It must
        // precede changing.get(), because stop_workers waits for the held worker and would not
        // return. In that case the harness calls stop_workers a second time when it is destroyed.
        h.step->release();
        changing.get();
        EXPECT_EQ(code_of(saving.get()), c.expected) << c.name;
    }
}

TEST(SaveOne, APasteJobsFolderIsKnownOnceItSaved) {
    Harness h;
    ScratchFolder dir;
    const std::string folder = dir.dir().string();
    auto opened = h.engine.open_paste(paste::PastedText{"# Notes\n\nSome text.\n", {1'700'000'000, 0, 3600}},
                                      settings::JobDefaults{}, folder);
    ASSERT_TRUE(opened.is_ok()) << opened.error().fmt();
    const JobId pasted = opened->job;
    // The folder was given when the paste was opened, but it is not reported until a PDF has been
    // written there. The file name comes from the heading of the pasted text.
    EXPECT_FALSE(h.engine.saved_paste_folder(pasted));
    EXPECT_EQ(code_of(h.engine.save_one(pasted, std::nullopt)), "Saved Notes.pdf");
    EXPECT_EQ(h.engine.saved_paste_folder(pasted), folder);

    // A job of files saved to the same folder reports none, since the answer is kept for paste
    // jobs. An unknown job also gives an empty answer here, where save_one gives an error.
    const JobId files = h.engine.insert_job(job_in({folder + "/a.md"}, folder, "a"));
    EXPECT_EQ(code_of(h.engine.save_one(files, std::nullopt)), "Saved a.pdf");
    EXPECT_FALSE(h.engine.saved_paste_folder(files));
    EXPECT_FALSE(h.engine.saved_paste_folder(JobId{99}));
}

}  // namespace
}  // namespace dorvex_engine
