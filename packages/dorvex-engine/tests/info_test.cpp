// Job info and file views: statuses, the shown document, Separate names,
// the large-file question and the view frame.
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/wire.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"

namespace dorvex_engine {
namespace {

using dorvex_core::SourceKind;
using files::FileStatus;
using files::JobMode;
using ids::FileId;
using ids::JobId;
using job_files::file;
using job_files::job_of;
using job_files::refused;

// Builds straight from a bare job, with no engine, lock or queue involved; 7 is an arbitrary id,
// since the job stands in no table. The result is a snapshot: a test that changes the job has to
// build again to see the change.
info::JobInfo build(const Job& job) { return info::JobInfo::build(JobId{7}, job, {}); }

// The selected file is the refused one, yet a merge still shows the merged document. So the
// refusal marks only its own row, with status and reason, and the job-level `skipped` stays empty.
// The PDFs count as converting here, unlike in Separate mode.
TEST(JobInfo, MergeOfTwoPdfsAndARefusedFile) {
    Job job = job_of({file(1, "/d/a.pdf", SourceKind::Pdf), file(2, "/d/b.pdf", SourceKind::Pdf),
                      refused(3, "/d/c.md", EngineError::too_large(300, 200))},
                     JobMode::Merge);
    job.selected = FileId{3};
    const info::JobInfo info = build(job);
    EXPECT_EQ(info.doc, ids::MERGED_DOC);
    EXPECT_FALSE(info.skipped);
    ASSERT_EQ(info.files.size(), 3u);
    EXPECT_TRUE(info.files[0].converts);
    EXPECT_TRUE(info.files[1].converts);
    EXPECT_EQ(info.files[0].pages, 2u);
    EXPECT_EQ(info.files[2].status, FileStatus::Skipped);
    ASSERT_TRUE(info.files[2].reason);
    EXPECT_EQ(info.files[2].reason->code, "engine.too_large");
    EXPECT_FALSE(info.files[2].converts);
}

// In Separate mode the shown document is the selected file itself, so a selected PDF fills both
// the job's `skipped` and its row's `reason`, and the two must be equal. The loop over both
// languages checks that the message follows the job's language.
TEST(JobInfo, SeparateWithAPdfSelected) {
    for (const auto lang : {dorvex_core::i18n::Lang::En, dorvex_core::i18n::Lang::Es}) {
        Job job = job_of({file(1, "/d/a.md"), file(2, "/d/b.pdf", SourceKind::Pdf)}, JobMode::Separate);
        job.lang = lang;
        job.selected = FileId{2};
        const info::JobInfo info = build(job);
        EXPECT_EQ(info.doc, 2u);
        ASSERT_TRUE(info.skipped);
        EXPECT_EQ(info.skipped->code, "engine.already_pdf");
        EXPECT_EQ(info.skipped->message,
                  events::ErrorView::from_error(EngineError::already_pdf(), lang).message);
        EXPECT_EQ(info.files[1].status, FileStatus::Skipped);
        EXPECT_EQ(info.files[1].reason, info.skipped);
        EXPECT_FALSE(info.files[1].converts);
        EXPECT_EQ(info.kind, SourceKind::Pdf);
    }
}

// notes.md would become notes.pdf, which is the name of source 2, so it keeps its extension and
// becomes notes.md.pdf. Nothing stands in the way of other.pdf.
TEST(JobInfo, SeparateNamesKeepAwayFromSources) {
    Job job =
        job_of({file(1, "/d/notes.md"), file(2, "/d/notes.pdf", SourceKind::Pdf), file(3, "/d/other.md")},
               JobMode::Separate);
    info::JobInfo info = build(job);
    EXPECT_EQ(info.files[0].output_name, "notes.md.pdf");
    EXPECT_EQ(info.files[2].output_name, "other.pdf");
    // A file without a plan shows its own stem.
    EXPECT_EQ(info.files[1].output_name, "notes.pdf");
    // `renamed` tells of a name given to the file, not of the automatic step aside: notes.md.pdf
    // leaves it false, "Typed" sets it.
    EXPECT_FALSE(info.files[0].renamed);
    job.files[0].output_name = "Typed";
    info = build(job);
    EXPECT_EQ(info.files[0].output_name, "Typed.pdf");
    EXPECT_TRUE(info.files[0].renamed);
}

// `doc`, `kind` and `file_name` fall back separately. A stale selection of 9 is still reported as
// document 9, while kind and name come from the file that is there. A selected file of unknown
// kind keeps its own name, x.zzz, but takes the kind of the other file, Text. With no kind to be
// had the answer is Markdown, for an empty job too.
TEST(JobInfo, ShownDocumentAndKind) {
    struct Case {
        const char* name;
        std::vector<files::JobFile> list;
        std::optional<std::uint32_t> selected;
        std::uint32_t doc;
        SourceKind kind;
        std::string file_name;
    };
    files::JobFile unknown = refused(1, "/d/x.zzz");
    const std::vector<Case> cases = {
        {"nothing selected",
         {file(1, "/d/a.md"), file(2, "/d/b.md")},
         std::nullopt,
         0,
         SourceKind::Markdown,
         "a.md"},
        {"selection",
         {file(1, "/d/a.md"), file(2, "/d/b.txt", SourceKind::Text)},
         2,
         2,
         SourceKind::Text,
         "b.txt"},
        {"stale selection", {file(1, "/d/a.txt", SourceKind::Text)}, 9, 9, SourceKind::Text, "a.txt"},
        {"unknown kind falls back",
         {unknown, file(2, "/d/b.txt", SourceKind::Text)},
         1,
         1,
         SourceKind::Text,
         "x.zzz"},
        {"nothing loaded", {unknown}, 1, 1, SourceKind::Markdown, "x.zzz"},
        {"empty", {}, std::nullopt, 0, SourceKind::Markdown, ""},
    };
    for (const Case& c : cases) {
        Job job = job_of(c.list);
        if (c.selected) job.selected = FileId{*c.selected};
        const info::JobInfo info = build(job);
        EXPECT_EQ(info.doc, c.doc) << c.name;
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.file_name, c.file_name) << c.name;
    }
    // The fallback is for the job as a whole: the row of a file with unknown kind stays without
    // one.
    const info::JobInfo info = build(job_of({unknown}));
    EXPECT_FALSE(info.files[0].kind);
}

// One row for each source of a status, all in one job at revision 3: a stored failure of the
// current revision, a failure of revision 2, a running render and a save outcome. The later steps
// reuse this state, so their order matters.
TEST(JobInfo, RowStatuses) {
    Job job = job_of({file(1, "/d/a.md"), file(2, "/d/b.md"), file(3, "/d/c.md"), file(4, "/d/d.md")},
                     JobMode::Separate);
    job.selected = FileId{1};
    job.rev = ids::Rev{3};
    const events::ErrorView err = events::ErrorView::from_error(EngineError::unknown(), job.lang);
    job.results[ids::DocId::file(FileId{1})] = {worker::RenderOutcome::Failed{err, ids::Rev{3}}};
    job.results[ids::DocId::file(FileId{2})] = {worker::RenderOutcome::Failed{err, ids::Rev{2}}};
    // An entry pairs the revision with the document being drawn; this one matches the job's
    // revision 3, so row 3 shows as rendering.
    job.rendering = {{ids::Rev{3}, ids::DocId::file(FileId{3})}};
    job.save_outcomes[FileId{4}] = {files::FileOutcome::Saved{"d.pdf", "/d/d.pdf"}};
    info::JobInfo info = build(job);
    EXPECT_EQ(info.files[0].status, FileStatus::Failed);
    // An older failure no longer marks its row, but still fills `failed`.
    EXPECT_EQ(info.files[1].status, FileStatus::Ready);
    EXPECT_EQ(info.files[2].status, FileStatus::Rendering);
    EXPECT_EQ(info.files[3].status, FileStatus::Saved);
    // `failed` describes the selected document, so file 2 has to be selected before its failure of
    // revision 2 can be seen there.
    job.selected = FileId{2};
    info = build(job);
    ASSERT_TRUE(info.failed);
    EXPECT_EQ(info.failed->rev, ids::Rev{2});
    // A new revision shows the render state again.
    job.bump_rev();
    // The save outcome was recorded before the bump, so row 4 goes from Saved back to Ready.
    EXPECT_EQ(build(job).files[3].status, FileStatus::Ready);
    // During a batch the batch's own outcomes count.
    job.batch.emplace();
    // File 1 already has its result, and `items` gets b at 0 and c at 1. With `index` at 1, c is
    // the one being worked on and b, without an outcome, reads Ready. The earlier `rendering`
    // entry belongs to the revision before the bump, so c's Rendering comes from the batch.
    job.batch->add_result({FileId{1}, "a.md", {files::FileOutcome::Skipped{}}});
    job.batch->items.push_back({FileId{2}, "b.md", {}, {}, false});
    job.batch->items.push_back({FileId{3}, "c.md", {}, {}, false});
    job.batch->index = 1;
    info = build(job);
    EXPECT_TRUE(info.busy);
    EXPECT_EQ(info.files[0].status, FileStatus::Skipped);
    EXPECT_EQ(info.files[1].status, FileStatus::Ready);
    EXPECT_EQ(info.files[2].status, FileStatus::Rendering);
}

// The question appears when `held` has an entry; the tables below never set `large` on their
// source and are still asked about.
TEST(JobInfo, LargeQuestion) {
    auto held_text = [](std::uint32_t id, std::uint64_t bytes) {
        source::LoadedSource s;
        s.kind = SourceKind::Text;
        s.text.assign(bytes, 'x');
        s.origin = source::FileOrigin{"/d/big" + std::to_string(id) + ".txt"};
        s.decoded.emplace();
        s.large = true;
        files::JobFile f = file(id, "/d/big" + std::to_string(id) + ".txt", SourceKind::Text);
        f.state = files::Loaded{morla_utils::make_arc<source::LoadedSource>(std::move(s))};
        return f;
    };
    struct Case {
        std::uint64_t bytes;
        const char* size;
    };
    // The size is rounded to the nearest binary megabyte: 1,572,864 bytes is exactly 1.5 ×
    // 1,048,576 and rounds up to 2 MB, one byte less gives 1 MB.
    for (const Case c : {Case{1'572'864, "2 MB"}, Case{1'572'863, "1 MB"}}) {
        Job job = job_of({held_text(1, c.bytes)});
        job.held = {FileId{1}};
        const info::JobInfo info = build(job);
        ASSERT_TRUE(info.large);
        EXPECT_EQ(info.large->size, c.size);
        EXPECT_EQ(info.large->files, 1u);
        EXPECT_FALSE(info.large->rows);
        // The page count is only checked to be above zero, so the way it is worked out can change
        // without touching this test.
        EXPECT_GT(info.large->pages, 0u);
    }
    auto table = [](std::uint32_t id) {
        source::LoadedSource s;
        s.kind = SourceKind::Table;
        s.rows = 250'000;
        s.origin = source::FileOrigin{"/d/t.csv"};
        files::JobFile f = file(id, "/d/t" + std::to_string(id) + ".csv", SourceKind::Table);
        f.state = files::Loaded{morla_utils::make_arc<source::LoadedSource>(std::move(s))};
        return f;
    };
    // Two tables are in the job but one is held, so the question speaks of that one and can give
    // its 250,000 rows.
    Job one = job_of({table(1), table(2)});
    one.held = {FileId{1}};
    ASSERT_TRUE(build(one).large);
    EXPECT_EQ(build(one).large->rows, 250'000u);
    // `files` counts the held ids as they are, even 9, which no file of the job has. With more
    // than one held, no row count is given.
    one.held = {FileId{1}, FileId{2}, FileId{9}};
    EXPECT_EQ(build(one).large->files, 3u);
    EXPECT_FALSE(build(one).large->rows);
    one.held.clear();
    EXPECT_FALSE(build(one).large);
}

// A scanned job goes by the last part of its root, not by a file's name. A file directly in the
// root has no folder to show; one below it shows the path from the root, here "sub". The scan's
// kinds are left at their default, which is all of them.
TEST(JobInfo, FolderJobShowsItsFolder) {
    Job job = job_of({file(1, "/home/u/Notes/a.md"), file(2, "/home/u/Notes/sub/b.md")}, JobMode::Separate);
    job.scan.emplace();
    job.scan->roots = {"/home/u/Notes"};
    job.files[0].place = files::FilePlace{0, {}};
    job.files[1].place = files::FilePlace{0, {"sub"}};
    const info::JobInfo info = build(job);
    EXPECT_EQ(info.file_name, "Notes");
    EXPECT_FALSE(info.files[0].folder);
    EXPECT_EQ(info.files[1].folder, "sub");
    ASSERT_TRUE(info.scan);
    EXPECT_EQ(info.scan->kinds, dorvex_core::kinds::all_kinds());
}

// The four flags are plain bools given by position, so a reordering of the fields of `PasteInfo`
// would still compile and has to be followed here. The second one comes on when the earlier paste
// differs from the text and goes off once the saved text equals it; the first stays on.
TEST(JobInfo, PasteState) {
    Job job = job_of({file(1, "")});
    job.paste = paste::PasteText{"# Doc\n", std::nullopt, true};
    ASSERT_TRUE(build(job).paste);
    EXPECT_EQ(*build(job).paste, (paste::PasteInfo{false, false, false, true}));
    job.paste->pasted = "# Old\n";
    EXPECT_EQ(*build(job).paste, (paste::PasteInfo{true, true, false, true}));
    job.paste->saved = "# Doc\n";
    EXPECT_EQ(*build(job).paste, (paste::PasteInfo{true, false, false, true}));
}

TEST(JobInfo, FrameAnswersNoJobWhenClosed) {
    const Engine engine = job_files::idle_engine();
    Job job = job_of({file(1, "/d/a.md")});
    job.selected = FileId{1};
    const JobId id = engine.insert_job(std::move(job));
    const InfoResult info = engine.job_info(id);
    ASSERT_TRUE(info.is_ok());
    EXPECT_EQ(info->files.size(), 1u);
    EXPECT_EQ(events::error_code_key(engine.job_info(JobId{99}).error()), "engine.no_job");
    // Closed while the lock was free: the second look-up fails.
    std::unique_lock lock(engine.state().lock);
    // The job is erased from the table under the lock, and that same lock is then handed to
    // `answer_info`, which must release it even when it finds no job.
    engine.state().jobs.erase(id);
    const InfoResult gone = engine.answer_info(lock, id);
    EXPECT_FALSE(lock.owns_lock());
    EXPECT_TRUE(gone.is_err());
}

// The kept JSON against the info built afresh, asked twice (made, then kept).
void expect_fresh(const Engine& engine, JobId id, const std::string& step) {
    // The fresh info is taken first as the yardstick. An ASSERT here leaves only this helper, so
    // the calling test goes on with its next step; `step` tells which change a failure belongs to.
    const InfoResult fresh = engine.job_info(id);
    ASSERT_TRUE(fresh.is_ok()) << step;
    const std::string want = dorvex_core::json::to_json(*fresh);
    for (int pass = 0; pass < 2; ++pass) {
        const auto kept = engine.job_info_json(id);
        ASSERT_TRUE(kept.is_ok()) << step;
        EXPECT_EQ(*kept, want) << step << ", pass " << pass;
    }
}

// Each step works on what the one before left, so "merged" needs "mode" ahead of it and "removed"
// comes last, as it takes file 2 away. The check after each step also leaves JSON kept for the
// next change to make stale.
TEST(JobInfoJson, KeptOnlyWhileNothingChangedTheJob) {
    fixtures::TempDir dir;
    const Engine engine = job_files::idle_engine(dir.path());
    const std::string a = dir.file("a.md", "# A\n");
    Job job =
        job_of({file(1, a), file(2, dir.file("b.md", "# B\n")), refused(3, dir.path().string() + "/c.md")});
    job.output = output::OutputName::for_path(a, false);
    const JobId id = engine.insert_job(std::move(job));
    expect_fresh(engine, id, "opened");

    const std::pair<const char*, std::function<void()>> steps[] = {
        {"selected", [&] { (void)engine.select_file(id, FileId{2}); }},
        {"mode", [&] { (void)engine.set_mode(id, JobMode::Separate); }},
        {"renamed", [&] { (void)engine.set_file_output_name(id, FileId{1}, "first"); }},
        {"merged", [&] { (void)engine.set_mode(id, JobMode::Merge); }},
        {"options",
         [&] {
             dorvex_core::options::ConvertOptions o;
             o.title = "T";
             (void)engine.set_options(id, o);
         }},
        {"output name", [&] { (void)engine.set_output_name(id, "Report"); }},
        {"language", [&] { (void)engine.set_language(dorvex_core::i18n::Lang::Es); }},
        {"through with_job",
         [&] {
             // The callback changes a name without raising the revision itself, so the kept JSON
             // can't rely on callers to announce what they did.
             engine.with_job(id, [](Job& j) {
                 j.files[0].name = "renamed.md";
                 return false;
             });
         }},
        {"in the table",
         [&] {
             // No engine method is used here: reaching the job through the table must be enough to
             // drop the kept JSON. The guard ends with the lambda, before the engine is asked
             // again.
             std::lock_guard lock(engine.state().lock);
             engine.state().jobs.at(id).batch.emplace();
         }},
        {"walked over",
         [&] {
             std::lock_guard lock(engine.state().lock);
             // The same for a job reached by iterating instead of by key.
             for (auto& [key, j] : engine.state().jobs) j.batch.reset();
         }},
        {"removed", [&] { (void)engine.remove_file(id, FileId{2}); }},
    };
    for (const auto& [step, change] : steps) {
        change();
        expect_fresh(engine, id, step);
    }
    EXPECT_EQ(events::error_code_key(engine.job_info_json(JobId{99}).error()), "engine.no_job");
}

// The PDF's existence is part of the JSON but can change without the job being touched, so a kept
// answer has to be checked against the disk.
TEST(JobInfoJson, SeesThePdfComeAndGo) {
    fixtures::TempDir dir;
    const Engine engine = job_files::idle_engine();
    const std::string a = dir.file("a.md", "# A\n");
    Job job = job_of({file(1, a)});
    job.output = output::OutputName::for_path(a, false);
    const JobId id = engine.insert_job(std::move(job));
    const auto exists = [&] {
        // EXPECT, because gtest's ASSERT returns without a value and can't stand in a lambda that
        // returns bool.
        const auto text = engine.job_info_json(id);
        EXPECT_TRUE(text.is_ok());
        return text->find(R"("exists":true)") != std::string::npos;
    };
    EXPECT_FALSE(exists());
    // Asked a second time so that a kept "false" is what the new file has to overturn.
    EXPECT_FALSE(exists());
    // Another program writes the PDF, then removes it: nothing of the
    // engine hears of it.
    const std::string pdf = dir.file("a.pdf", "%PDF-1.7\n");
    EXPECT_TRUE(exists());
    expect_fresh(engine, id, "made");
    std::remove(pdf.c_str());
    EXPECT_FALSE(exists());
    expect_fresh(engine, id, "removed");
}

// Asking for the JSON also puts a job that wants a render in the queue, once: with 0 entries
// before, two asks leave 1. The counts hold only while no worker takes entries out.
TEST(JobInfoJson, QueuesAJobThatWantsARender) {
    const Engine engine = job_files::idle_engine();
    Job job = job_of({file(1, "/d/a.md")});
    job.selected = FileId{1};
    const JobId id = engine.insert_job(std::move(job));
    const auto queued = [&] {
        std::lock_guard lock(engine.state().lock);
        return engine.state().queue.size();
    };
    const std::size_t before = queued();
    ASSERT_TRUE(engine.job_info_json(id).is_ok());
    ASSERT_TRUE(engine.job_info_json(id).is_ok());
    EXPECT_EQ(queued(), before + 1);
    // Its render taken by a worker and stored: looked at, it is queued once again.
    engine.with_job(id, [](Job& j) {
        // Clearing the flag by hand plays the worker's part, but the old entry stays in the queue.
        // The next ask therefore adds a second one, hence `before + 2`.
        j.queued = false;
        j.rev = j.rev.next();
        return false;
    });
    ASSERT_TRUE(engine.job_info_json(id).is_ok());
    EXPECT_EQ(queued(), before + 2);
}

}  // namespace
}  // namespace dorvex_engine

namespace dorvex_engine {
namespace {

// The fields are written directly, with no revision bump, so the plan itself must notice that
// something it reads is different. The changes add up from step to step.
TEST(SeparatePlan, KeptUntilWhatItReadsChanges) {
    Job job =
        job_files::job_of({job_files::file(1, "/r/Notes/a.md"), job_files::file(2, "/r/Notes/sub/b.md")},
                          files::JobMode::Separate);
    job.scan.emplace();
    job.scan->roots = {"/r/Notes"};
    job.files[0].place = files::FilePlace{0, {}};
    job.files[1].place = files::FilePlace{0, {"sub"}};
    const auto first = folder::separate_plan(job);
    EXPECT_EQ(folder::separate_plan(job), first);
    // By default a PDF goes beside its source, so b.md under sub keeps that folder.
    EXPECT_EQ((*first)[1].planned.folder, "/r/Notes/sub");
    job.scan->mirror = true;
    // Mirroring moves the output to a folder next to the root, named after it, and repeats the
    // subfolders there.
    EXPECT_EQ((*folder::separate_plan(job))[1].planned.folder, "/r/Notes (PDF)/sub");
    job.separate_folder = "/out";
    // A chosen folder wins over mirroring, which is still on, and takes the files flat, without
    // "sub".
    EXPECT_EQ((*folder::separate_plan(job))[1].planned.folder, "/out");
    job.files[1].output_name = "B";
    EXPECT_EQ((*folder::separate_plan(job))[1].planned.stem, "B");
    job.files[0].state = files::Refused{morla_utils::make_arc<EngineError>(EngineError::unknown())};
    // A refused file gets no entry, so positions in the plan are not positions in `files`: b.md
    // moves from 1 to 0.
    EXPECT_EQ(folder::separate_plan(job)->size(), 1u);
}

}  // namespace
}  // namespace dorvex_engine
