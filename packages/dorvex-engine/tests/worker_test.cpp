// The render workers with a recording sink and a render step the tests
// control: revisions, closes, holds, the queue, pruning, worker counts and
// faults inside a render.
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "dorvex_engine/engine.hpp"
#include "render_harness.hpp"

namespace dorvex_engine {
namespace {

using namespace std::chrono_literals;
using ids::DocId;
using ids::FileId;
using ids::JobId;
using ids::Rev;

using testing::Harness;
using testing::RecordingSink;
using testing::Step;
using testing::tiny_pdf;

// The file is already loaded, so nothing is read from disk and the path needn't exist. Origin,
// path and name all follow from the id: 1 gives /docs/file1.md.
files::JobFile md_file(std::uint32_t id, std::string text = "# Doc\n") {
    source::LoadedSource s;
    s.kind = source::SourceKind::Markdown;
    s.text = std::move(text);
    s.origin = source::FileOrigin{"/docs/file" + std::to_string(id) + ".md"};
    files::JobFile f;
    f.state = files::Loaded{morla_utils::make_arc<source::LoadedSource>(std::move(s))};
    f.path = "/docs/file" + std::to_string(id) + ".md";
    f.name = "file" + std::to_string(id) + ".md";
    f.id = FileId{id};
    return f;
}

// Starts from a Markdown file and replaces its state, so path and name still end in .md. The kind
// of the loaded source is what makes it a PDF.
files::JobFile pdf_file(std::uint32_t id) {
    files::JobFile f = md_file(id);
    source::LoadedSource s;
    s.kind = source::SourceKind::Pdf;
    s.origin = source::FileOrigin{"/docs/a.pdf"};
    f.state = files::Loaded{morla_utils::make_arc<source::LoadedSource>(std::move(s))};
    return f;
}

// Keeps the id, path and name but has an error where a loaded source would be.
files::JobFile refused_file(std::uint32_t id) {
    files::JobFile f = md_file(id);
    f.state = files::Refused{morla_utils::make_arc<EngineError>(EngineError::unknown())};
    return f;
}

// A Single job showing its first file, wanting its first render.
Job shown_job(std::vector<files::JobFile> files) {
    // The list must not be empty, as at(0) throws. Raising the revision takes the new job to 1 and
    // marks it as wanting a render, so inserting it is enough to start one.
    Job job(std::move(files), {}, false, dorvex_core::i18n::Lang::En);
    job.selected = job.files.at(0).id;
    job.bump_rev();
    return job;
}

// Both kinds of event carry a revision, so one generic visitor serves them.
Rev rev_of(const events::RenderEvent& e) {
    return std::visit([](const auto& v) { return v.rev; }, e);
}

TEST(Workers, ChangeMidRenderGivesOneEventWithTheNewRevision) {
    Harness h;
    // Set before the job goes in; otherwise the worker could be through the step before the hold
    // takes effect.
    h.step->hold = true;
    const JobId id = h.engine.insert_job(shown_job({md_file(1)}));
    // Returns once a worker is inside the render, so the change below is sure to fall in the
    // middle of it.
    h.step->wait_inside();
    // Raised while the worker renders: nothing is queued now.
    h.engine.with_job(id, [](Job& job) {
        job.options.body_size_pt += 1;
        // The bool handed back tells the engine whether the job wants a render.
        return job.bump_rev().second;
    });
    h.step->release();
    h.settle();
    const auto events = h.sink->wait(1);
    // Leaves time for a second event that should not come; without the pause the count could be
    // right just because it was taken early.
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(h.sink->count(), 1u);
    ASSERT_TRUE(std::holds_alternative<events::RenderedEvent>(events[0]))
        << std::get<events::RenderFailedEvent>(events[0]).error.detail;
    // The job starts at revision 1 and the change makes it 2. Two renders ran but one event was
    // sent: the result for revision 1 was out of date when it finished and was dropped.
    EXPECT_EQ(rev_of(events[0]), Rev{2});
    EXPECT_EQ(h.step->count(), 2u);
    EXPECT_EQ(h.step->calls[1].second.options.body_size_pt,
              dorvex_core::options::ConvertOptions{}.body_size_pt + 1);
}

TEST(Workers, CloseDuringRenderSendsNothingAndWakesWaiters) {
    Harness h;
    h.step->hold = true;
    const JobId id = h.engine.insert_job(shown_job({md_file(1)}));
    h.step->wait_inside();
    // Sleeps until the job is gone. Closing has to wake it, or the join below would hang.
    std::thread waiter(
        [&] { h.engine.wait_rendered([&](const EngineState& s) { return !s.jobs.contains(id); }); });
    h.engine.close_job(id);
    // Joined while the render is still held, which shows that neither closing nor waking the
    // waiter depends on the render finishing.
    waiter.join();
    h.step->release();
    h.settle();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(h.sink->count(), 0u);
}

TEST(Workers, HeldFilesAndASelectedPdfRenderNothing) {
    Harness h;
    // Built by hand because shown_job would raise the revision before the hold is in place.
    Job held(std::vector<files::JobFile>{md_file(1)}, {}, false, dorvex_core::i18n::Lang::En);
    held.selected = FileId{1};
    held.held.push_back(FileId{1});
    EXPECT_FALSE(held.bump_rev().second);  // the test answers no while a question waits
    held.queued = true;                    // an entry pushed before the hold
    const JobId a = h.engine.insert_job(std::move(held));

    Job pdf(std::vector<files::JobFile>{pdf_file(1), md_file(2)}, {}, false, dorvex_core::i18n::Lang::En);
    pdf.selected = FileId{1};
    EXPECT_FALSE(pdf.bump_rev().second);
    const JobId b = h.engine.insert_job(std::move(pdf));
    h.settle();
    EXPECT_EQ(h.step->count(), 0u);
    // The worker took the entry, found nothing to render and cleared the mark. Returning false
    // makes this a mere look at the job.
    h.engine.with_job(a, [](Job& job) {
        EXPECT_FALSE(job.queued);
        return false;
    });
    // Selecting the Markdown file renders it.
    h.engine.with_job(b, [](Job& job) {
        job.selected = FileId{2};
        // Asks whether a render is wanted without raising the revision: the selection changed, not
        // the content.
        return job.check_render();
    });
    h.sink->wait(1);
    EXPECT_EQ(h.step->count(), 1u);
}

TEST(Workers, OnePushWhileQueued) {
    Harness h;
    h.step->hold = true;
    h.engine.insert_job(shown_job({md_file(1)}));
    // With the worker held inside the first job, the second one can't leave the queue while its
    // entries are counted.
    h.step->wait_inside();
    const JobId b = h.engine.insert_job(shown_job({md_file(1)}));
    for (int i = 0; i < 3; ++i) h.engine.with_job(b, [](Job& job) { return job.bump_rev().second; });
    {
        // The block releases the lock before the step is let go, since the worker needs the same
        // lock to carry on.
        std::lock_guard lock(h.engine.state().lock);
        EXPECT_EQ(std::count(h.engine.state().queue.begin(), h.engine.state().queue.end(), b), 1);
    }
    h.step->release();
    h.settle();
    // One render for each job: the second job's three further revisions are covered by its single
    // entry.
    EXPECT_EQ(h.step->count(), 2u);
}

TEST(Workers, ATenFileJobShownOneToNineKeepsEightResults) {
    Harness h;
    std::vector<files::JobFile> list;
    for (std::uint32_t i = 1; i <= 10; ++i) list.push_back(md_file(i));
    Job job = shown_job(std::move(list));
    // In this mode each file is a document with a result of its own.
    job.mode = files::JobMode::Separate;
    const JobId id = h.engine.insert_job(std::move(job));
    h.sink->wait(1);
    // Waiting for event i before moving on makes the documents finish in the order 1 to 9, so it
    // is certain which result is the oldest.
    for (std::uint32_t i = 2; i <= 9; ++i) {
        h.engine.with_job(id, [&](Job& j) {
            j.selected = FileId{i};
            return j.check_render();
        });
        h.sink->wait(i);
    }
    h.settle();
    h.engine.with_job(id, [](Job& j) {
        // Nine documents were rendered and eight are kept; the first one shown is the one that
        // went. The tenth was never selected.
        EXPECT_EQ(j.results.size(), 8u);
        EXPECT_FALSE(j.results.contains(DocId::file(FileId{1})));
        EXPECT_TRUE(j.results.contains(DocId::file(FileId{9})));
        return false;
    });
}

// Linux lists a process's threads under /proc/self/task, with the name in comm. The kernel keeps
// 15 characters of it, and "dorvex-render-0" is exactly 15 long, so a worker number of two digits
// would be cut. A thread that ends during the walk gives an empty name and is passed over.
std::set<std::string> render_thread_names() {
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.starts_with("dorvex-render-")) names.insert(name);
    }
    return names;
}

TEST(Workers, OneWorkerPerTwoProcessors) {
    // Half the processors, rounded down, but at least one: 3 gives 1, 8 gives 4, and an unknown
    // count of 0 still gives 1.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {8, 4}};
    for (const auto& [processors, workers] : cases)
        EXPECT_EQ(worker_count(processors), workers) << processors;
    {
        Harness h(worker_count(8));
        const std::set<std::string> want{"dorvex-render-0", "dorvex-render-1", "dorvex-render-2",
                                         "dorvex-render-3"};
        // A worker names itself once it runs, which a loaded machine may put
        // off: wait for the names rather than for a fixed time.
        std::set<std::string> names = render_thread_names();
        // Gives up after 2000 rounds of 5 ms, about ten seconds of sleep, and lets the comparison
        // below report the names it has.
        for (int i = 0; i < 2000 && names != want; ++i) {
            std::this_thread::sleep_for(5ms);
            names = render_thread_names();
        }
        EXPECT_EQ(names, want);
        // Returns after the workers have ended, so the count read next is final.
        h.engine.stop_workers();
        std::lock_guard lock(h.engine.state().lock);
        EXPECT_EQ(h.engine.state().running_workers, 0u);
    }
}

TEST(Workers, APanicOrBadAllocIsEngineRenderAndTheWorkerLives) {
    Harness h;
    // The first two renders fault and the third runs normally; its success shows that the worker
    // outlived both faults.
    h.step->faults = {{1, Step::Fault::Panic}, {2, Step::Fault::BadAlloc}};
    h.engine.insert_job(shown_job({md_file(1)}));
    h.engine.insert_job(shown_job({md_file(1)}));
    h.engine.insert_job(shown_job({md_file(1)}));
    const auto events = h.sink->wait(3);
    ASSERT_EQ(events.size(), 3u);
    // Both faults produce the same code and detail, so the event doesn't tell them apart.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(std::holds_alternative<events::RenderFailedEvent>(events[i])) << i;
        const events::ErrorView& e = std::get<events::RenderFailedEvent>(events[i]).error;
        EXPECT_EQ(e.code, "engine.render");
        EXPECT_EQ(e.detail, "render failed: the typesetter stopped unexpectedly");
    }
    EXPECT_TRUE(std::holds_alternative<events::RenderedEvent>(events[2]));
    h.settle();
    // Ids start at 1, so this is the first job inserted. The failure is kept as the document's
    // result and the job is no longer marked as rendering.
    h.engine.with_job(JobId{1}, [](Job& job) {
        EXPECT_FALSE(job.rendering);
        EXPECT_TRUE(std::holds_alternative<worker::RenderOutcome::Failed>(
            job.results.at(DocId::file(FileId{1})).value));
        return false;
    });
}

TEST(Workers, StoppingLetsARenderFinishAndDeliver) {
    Harness h(2);
    h.step->hold = true;
    h.engine.insert_job(shown_job({md_file(1)}));
    h.engine.insert_job(shown_job({md_file(1)}));
    h.step->wait_inside();
    std::thread stopper([&] { h.engine.stop_workers(); });
    // Gives the stopper time to ask while a render is still held. The release has to come from
    // this thread, because the stopper is blocked until the render ends.
    std::this_thread::sleep_for(20ms);
    h.step->release();
    stopper.join();
    // Both were rendering or one was queued; whatever rendered was delivered,
    // and every worker has returned.
    EXPECT_GE(h.sink->count(), 1u);
    // Each render that was started delivered its event; stopping dropped none.
    EXPECT_EQ(h.sink->count(), h.step->count());
    std::lock_guard lock(h.engine.state().lock);
    EXPECT_EQ(h.engine.state().running_workers, 0u);
}

TEST(Jobs, CurrentDocumentAndTheRenderTest) {
    using files::JobMode;
    // A PDF and a refused file leave nothing to merge, so there is no current document and no
    // render is wanted.
    Job merge(std::vector<files::JobFile>{pdf_file(1), refused_file(2)}, {}, false,
              dorvex_core::i18n::Lang::En);
    merge.mode = JobMode::Merge;
    EXPECT_EQ(merge.current_doc(), std::nullopt);
    EXPECT_FALSE(merge.bump_rev().second);
    // A single file that can be converted is enough for a merged document, whatever the refused
    // ones beside it.
    Job one(std::vector<files::JobFile>{md_file(1), refused_file(2), refused_file(3)}, {}, false,
            dorvex_core::i18n::Lang::En);
    one.mode = JobMode::Merge;
    EXPECT_EQ(one.current_doc(), DocId::merged());
    EXPECT_TRUE(one.bump_rev().second);
    EXPECT_FALSE(one.bump_rev().second);  // already queued

    Job top = shown_job({md_file(1)});
    top.rev = Rev{UINT32_MAX};
    // shown_job has already marked the job as queued, and with the mark set the answer below would
    // be false. The revision stays at its largest value, where adding 1 would wrap round to 0, and
    // a render is still wanted.
    top.queued = false;
    EXPECT_EQ(top.bump_rev(), (std::pair{Rev{UINT32_MAX}, true}));
    // The job is in English already, so setting English changes nothing.
    EXPECT_FALSE(top.set_language(dorvex_core::i18n::Lang::En));
}

TEST(Workers, RealRenderAndItsPreviews) {
    Harness h(1, true);
    const JobId id = h.engine.insert_job(shown_job({md_file(1, "# One\n\nText.\n\n#pagebreak()\n")}));
    const auto events = h.sink->wait(1);
    ASSERT_TRUE(std::holds_alternative<events::RenderedEvent>(events[0]))
        << std::get<events::RenderFailedEvent>(events[0]).error.detail;
    const auto& e = std::get<events::RenderedEvent>(events[0]);
    EXPECT_EQ(e.title, "One");
    // The #pagebreak() line at the end of the text does not produce a second page.
    ASSERT_EQ(e.pages.size(), 1u);

    using namespace preview;
    // After the job come the document, the revision, the page counted from 0 and the width.
    // Document 1 is the file with that id.
    const PreviewResult png = preview_page(h.engine, id.value, 1, 1, 0, 500);
    ASSERT_TRUE(std::holds_alternative<Png>(png));
    // A PNG file starts with the byte 0x89 followed by the letters PNG.
    EXPECT_EQ(std::get<Png>(png)->at(1), 'P');
    // A hit answers the same bytes.
    EXPECT_TRUE(std::get<Png>(preview_page(h.engine, id.value, 1, 1, 0, 800)).ptr_eq(std::get<Png>(png)));
    EXPECT_TRUE(std::holds_alternative<NotFound>(preview_page(h.engine, id.value, 1, 1, 1, 500)));
    EXPECT_TRUE(std::holds_alternative<NotFound>(preview_page(h.engine, 99, 1, 1, 0, 500)));
    // The answer repeats the revision that was asked for, 2, and not the job's own, which is 1. In
    // the next check document 0, the merged one, isn't the document this job shows.
    EXPECT_EQ(std::get<NotCurrent>(preview_page(h.engine, id.value, 1, 2, 0, 500)).rev, Rev{2});
    EXPECT_TRUE(std::holds_alternative<NotCurrent>(preview_page(h.engine, id.value, 0, 1, 0, 500)));
    h.engine.close_job(id);
    // Closing the job also drops the pictures kept for it.
    EXPECT_EQ(h.engine.state().previews.size(), 0u);
}

// A render's previews are its PDF's pages drawn afresh, as a file opened
// from its bytes draws them (the renderer alone reads a render's boxes,
// from a copy of its own), and the bytes a save writes stay as they were;
// after an edit the new revision shows the new text and the old one is no
// longer current; once the job is closed its pages are gone.
TEST(Workers, PreviewsAreTheRendersPagesDrawnAfreshThroughEdits) {
    Harness h(1, true);
    std::string two_pages = "# One\n\n";
    // Enough paragraphs to spill onto a second page, which the checks further down need.
    for (int i = 0; i < 80; ++i) two_pages += "Paragraph " + std::to_string(i) + " of the first text.\n\n";
    Job job = shown_job({md_file(1, two_pages)});
    job.options.page_size = dorvex_core::page::PageSize::A4;  // sides that are no whole points
    const JobId id = h.engine.insert_job(std::move(job));
    using namespace preview;
    // Takes a share of the PDF while the job is at hand and draws from it afterwards, outside
    // with_job. On failure it returns no bytes, so the comparison fails where it is made.
    auto fresh = [&](std::uint32_t page, std::uint32_t width) {
        morla_utils::Arc<platform_pdf::Blob> pdf;
        h.engine.with_job(id, [&](Job& j) {
            const auto& value = j.results.at(DocId::file(FileId{1})).value;
            pdf = std::get<worker::RenderOutcome::Rendered>(value).render->doc.pdf;
            return false;
        });
        auto opened = dorvex_render::open_preview_pdf(pdf);
        EXPECT_TRUE(opened.is_ok());
        auto png = dorvex_render::rasterise_pdf_page(opened.value(), page, width);
        EXPECT_TRUE(png.is_ok());
        return png.is_ok() ? png.value() : std::vector<std::uint8_t>{};
    };
    auto shown = [&](std::uint32_t rev, std::uint32_t page, std::uint32_t width) {
        const PreviewResult png = preview_page(h.engine, id.value, 1, rev, page, width);
        EXPECT_TRUE(std::holds_alternative<Png>(png)) << "rev " << rev << " page " << page;
        return std::holds_alternative<Png>(png) ? *std::get<Png>(png) : std::vector<std::uint8_t>{};
    };
    const auto rendered = h.sink->wait(1);
    ASSERT_TRUE(std::holds_alternative<events::RenderedEvent>(rendered[0]));
    ASSERT_GE(std::get<events::RenderedEvent>(rendered[0]).pages.size(), 2u);
    // Copies the bytes out, so that what is compared later can't change along with the job.
    auto saved_bytes = [&] {
        std::vector<std::uint8_t> bytes;
        h.engine.with_job(id, [&](Job& j) {
            const auto& value = j.results.at(DocId::file(FileId{1})).value;
            const auto b = std::get<worker::RenderOutcome::Rendered>(value).render->doc.pdf->bytes();
            bytes.assign(b.begin(), b.end());
            return false;
        });
        return bytes;
    };
    const std::vector<std::uint8_t> before = saved_bytes();
    const std::vector<std::uint8_t> first = shown(1, 0, 800);
    EXPECT_EQ(first, fresh(0, 800));
    EXPECT_EQ(shown(1, 1, 400), fresh(1, 400));
    // Compared inside EXPECT_TRUE, so a mismatch doesn't print two whole PDFs.
    EXPECT_TRUE(saved_bytes() == before);

    h.engine.with_job(id, [](Job& j) {
        files::JobFile edited = md_file(1, "# One\n\nEdited text, longer than it was.\n");
        j.files.at(0).state = std::move(edited.state);
        // The revision has to go up along with the text: it is what makes the old previews out of
        // date.
        j.bump_rev();
        return true;
    });
    // The wait counts events from the start, so the edit's event is the second one.
    const auto events = h.sink->wait(2);
    ASSERT_TRUE(std::holds_alternative<events::RenderedEvent>(events[1]));
    ASSERT_EQ(std::get<events::RenderedEvent>(events[1]).pages.size(), 1u);
    const std::vector<std::uint8_t> edited = shown(2, 0, 800);
    EXPECT_EQ(edited, fresh(0, 800));
    EXPECT_NE(edited, first);
    // The old revision is refused as not current even for a page it did have, while the new
    // revision answers not found for page 1, because the shorter text fills one page.
    EXPECT_TRUE(std::holds_alternative<NotCurrent>(preview_page(h.engine, id.value, 1, 1, 0, 800)));
    EXPECT_TRUE(std::holds_alternative<NotFound>(preview_page(h.engine, id.value, 1, 2, 1, 800)));

    h.engine.close_job(id);
    EXPECT_TRUE(std::holds_alternative<NotFound>(preview_page(h.engine, id.value, 1, 2, 0, 800)));
}

}  // namespace
}  // namespace dorvex_engine
