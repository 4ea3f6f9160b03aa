// Batch saves of Separate jobs with renders stubbed: progress, questions and
// answers, another folder, cancelling, the summary and its text.
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "dorvex_engine/batch_run.hpp"
#include "dorvex_engine/engine.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "render_gate.hpp"

namespace dorvex_engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using batch::BatchAnswer;
using batch::BatchChoice;
using files::FileOutcome;
using ids::FileId;
using ids::JobId;
using save::flow::DecisionKind;
using save::flow::Finished;
using save::flow::NeedsDecision;
using save::flow::SaveOutcome;

// Flattened copy of a progress event, so a whole run of events can be compared with one EXPECT_EQ.
// make_job numbers files from 1, which leaves 0 free to mean no current file; `row` says whether
// the event carried a file view.
struct Progress {
    std::uint32_t done, total, current;  // current 0: none
    bool row;
    friend bool operator==(const Progress&, const Progress&) = default;
};

// GoogleTest finds this by argument lookup when a comparison fails, so it has to stay in the
// namespace of Progress. {1, 3, 0, true} prints as "{1/3 current 0 row}".
std::ostream& operator<<(std::ostream& os, const Progress& p) {
    return os << "{" << p.done << "/" << p.total << " current " << p.current << (p.row ? " row" : "") << "}";
}

// Keeps the progress events in arrival order. `seen` and `rows` grow together under `m`, so index
// i in both belongs to the same event; take() empties both to keep it that way.
class RecordingSink final : public events::EventSink {
public:
    void rendered(events::RenderedEvent) override {}
    void render_failed(events::RenderFailedEvent) override {}
    void save_progress(events::SaveProgressEvent e) override {
        std::lock_guard lock(m);
        seen.push_back({e.done, e.total, e.current ? e.current->value : 0, e.file.has_value()});
        rows.push_back(std::move(e.file));
    }
    // Returns what arrived since the last call and starts afresh. Tests call it between a question
    // and its answer, so that the next look shows just the events caused by the answer.
    std::vector<Progress> take() {
        std::lock_guard lock(m);
        rows.clear();
        return std::exchange(seen, {});
    }
    std::mutex m;
    std::vector<Progress> seen;
    std::vector<std::optional<files::FileView>> rows;
};

// The render of the tests: a few bytes named after the file; fails the
// files asked for; can hold a render until released.
struct Renders : testing::RenderGate {
    // Ids here make the render return an error, while ids in `throwing` make it throw out of the
    // callback. An id in both sets throws, because that check comes first.
    std::set<std::uint32_t> failing;
    std::set<std::uint32_t> throwing;
    // Filled before the gate and before either failure, so it counts attempts, failed ones
    // included, in the order they began.
    std::vector<std::uint32_t> calls;
    std::vector<std::string> threads;

    // The call is recorded under the gate's mutex before pass() is given the lock, so a render
    // that is being held already shows in `calls` and `threads`.
    RenderAttempt operator()(const convert::RenderRequest& request) {
        std::unique_lock lock(m);
        const std::uint32_t id = request.doc.file_id().value;
        calls.push_back(id);
        // Linux thread names take up to 15 characters and a terminator, and a shorter buffer makes
        // the call fail with ERANGE.
        char name[16] = {};
        ::pthread_getname_np(::pthread_self(), name, sizeof name);
        threads.emplace_back(name);
        pass(lock);
        if (throwing.contains(id)) throw std::runtime_error("render fault");
        if (failing.contains(id))
            return morla_utils::err(events::ErrorView::from_error(EngineError::render("boom"), request.lang));
        convert::RenderedDoc doc;
        // The id in the bytes tells a PDF made by this stub from one that was stored beforehand by
        // store_render.
        doc.pdf = platform_pdf::make_blob("%PDF-1.7 file " + std::to_string(id));
        doc.rev = request.rev;
        return doc;
    }
};

// Fails a rename onto a target named in `in_use` (another application holds
// it) and the probe of a folder in `unwritable` (once per entry).
class InjectedFs : public save::atomic::FileSystem {
public:
    // Compared with the bare file name of the target, so an entry such as "b.pdf" blocks that name
    // in whatever folder it is renamed into.
    std::set<std::string> in_use;
    // Full folder paths, compared as exact strings. Two entries for the same folder would fail two
    // probes.
    std::multiset<std::string> unwritable;
    int rename(const char* from, const char* to) noexcept override {
        // The error number is returned directly, as the interface expects, and the real rename is
        // not attempted, so the old target stays as it was.
        if (in_use.contains(fs::path(to).filename().string())) return EACCES;
        return FileSystem::rename(from, to);
    }
    int create_new(const char* path, int& fd) noexcept override {
        const fs::path p(path);
        // Probes are told apart by their name prefix; other file creation in the same folder still
        // reaches the real file system.
        if (p.filename().string().starts_with(".dorvex-probe-"))
            if (const auto it = unwritable.find(p.parent_path().string()); it != unwritable.end()) {
                // Erasing by iterator uses up one entry. Erasing by value would drop the
                // duplicates too, and later probes would pass too early.
                unwritable.erase(it);
                return EACCES;
            }
        return FileSystem::create_new(path, fd);
    }
};

// A render of the file stored in the job at its revision.
void store_render(Job& job, FileId file, std::string bytes) {
    convert::RenderedDoc doc;
    doc.pdf = platform_pdf::make_blob(std::move(bytes));
    doc.rev = job.rev;
    // Built before `doc` is moved into the outcome below, since it reads doc.pdf.
    dorvex_render::PreviewPdf pdf(doc.pdf);
    job.results.emplace(ids::DocId::file(file),
                        worker::RenderOutcome{worker::RenderOutcome::Rendered{
                            morla_utils::make_arc<worker::RenderedPdf>(std::move(doc), std::move(pdf), 0)}});
}

// An engine whose home is a temporary folder and whose renderer, event sink and file system are
// the test doubles above. The doubles are held by shared pointers, so a test can change their
// settings while the engine is already using them.
class BatchTest : public ::testing::Test {
protected:
    explicit BatchTest(dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En) {
        fs::create_directories(out());
        EngineSeams seams;
        seams.sink = sink;
        // With the temporary folder as home, texts that shorten paths show "~/out/..." and can be
        // compared without knowing the real path.
        seams.home = tmp.path();
        // The lambda holds its own shared pointer, so the stub lives as long as the engine may
        // call it, and both sides see the same `failing`, `throwing` and `hold`.
        seams.render = [r = renders](const Engine&, JobId, const convert::RenderRequest& q) {
            return (*r)(q);
        };
        seams.save_file_system = files_seam;
        EngineConfig config;
        config.lang = lang;
        engine.emplace(std::make_shared<EngineState>(config, std::move(seams)));
    }

    fs::path out() const { return tmp.path() / "out"; }

    // A Separate job of Markdown files written under src/, saved into out/.
    JobId make_job(const std::vector<std::string>& names, const std::function<void(Job&)>& adjust = {}) {
        std::vector<files::JobFile> list;
        // Ids follow the order of the names from 1, so FileId{2} in a test is the second name in
        // its list.
        std::uint32_t id = 1;
        for (const std::string& name : names) {
            const std::string path = tmp.file("src/" + name, "# " + name + "\n");
            // The kind comes from the extension alone. A ".pdf" source still holds the text "#
            // name", which lets tests check that a save did not overwrite it.
            list.push_back(job_files::file(
                id++, path, name.ends_with(".pdf") ? source::SourceKind::Pdf : source::SourceKind::Markdown));
        }
        Job job = job_files::job_of(std::move(list), files::JobMode::Separate);
        // After the loop `id` is one past the last id used: three names leave 4, so a file added
        // later can't reuse an id.
        job.next_file = id;
        job.separate_folder = out().string();
        // Runs after the defaults, so it can undo them, for example by resetting separate_folder,
        // and before the insert, while no one else can see the job and no lock is needed.
        if (adjust) adjust(job);
        return engine->insert_job(std::move(job));
    }

    template <class F>
    auto on_job(JobId id, F f) {
        // The job reference is valid for `f` under this lock. The plain `auto` return type copies
        // the result, so a reference into the job does not leave with it.
        std::lock_guard lock(engine->state().lock);
        return f(engine->state().jobs.at(id));
    }

    // Unwraps a result that must be a question. Without one there is nothing to return, so it
    // throws, which GoogleTest reports as a failure of that test. It returns a copy, so callers
    // may pass a temporary result and bind the answer to a const reference.
    static NeedsDecision question(const morla_utils::Result<SaveOutcome, EngineError>& r) {
        EXPECT_TRUE(r.is_ok());
        const auto* q = std::get_if<NeedsDecision>(&r.value());
        if (!q) throw std::runtime_error("not a question");
        return *q;
    }
    // Counterpart of question() for a finished batch. On an error result the message is added to
    // the failure.
    static files::BatchSummary summary(const morla_utils::Result<SaveOutcome, EngineError>& r) {
        EXPECT_TRUE(r.is_ok()) << (r.is_err() ? r.error().text : "");
        const auto* f = std::get_if<Finished>(&r.value());
        if (!f) throw std::runtime_error("not finished");
        return f->summary;
    }
    // Turns the summary into one line per file, in summary order, such as "b.md:failed
    // engine.render", so names and outcomes are checked together.
    static std::vector<std::string> outcomes(const files::BatchSummary& s) {
        std::vector<std::string> out;
        for (const files::FileResult& r : s.files)
            out.push_back(r.name + ":" +
                          std::visit(
                              [](const auto& o) -> std::string {
                                  using T = std::decay_t<decltype(o)>;
                                  // The branches must be `if constexpr`, because each reads
                                  // members that the other alternatives lack.
                                  if constexpr (std::is_same_v<T, FileOutcome::Saved>)
                                      return "saved " + o.file_name;
                                  if constexpr (std::is_same_v<T, FileOutcome::Failed>)
                                      return "failed " + o.error.code;
                                  // A skip chosen by the user has no reason and reads "skipped";
                                  // one decided by the engine adds its code, as in "skipped
                                  // engine.already_pdf".
                                  if constexpr (std::is_same_v<T, FileOutcome::Skipped>)
                                      return o.reason ? "skipped " + o.reason->code : "skipped";
                                  return "not saved";
                              },
                              r.outcome.value));
        return out;
    }
    // A set, because directory iteration has no defined order.
    std::set<std::string> written() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(out())) names.insert(e.path().filename().string());
        return names;
    }

    // Members are destroyed in reverse order: `engine`, declared last, goes first, while the
    // doubles and the temporary folder still exist.
    fixtures::TempDir tmp;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<Renders> renders = std::make_shared<Renders>();
    std::shared_ptr<InjectedFs> files_seam = std::make_shared<InjectedFs>();
    std::optional<Engine> engine;
};

TEST_F(BatchTest, ThreeFilesReportEachStepThenFinish) {
    const JobId job = make_job({"f1.md", "f2.md", "f3.md"});
    const auto r = engine->save(job);
    const files::BatchSummary& s = summary(r);
    // Two events per file: one at the start with `current` set and `done` unchanged, then one at
    // the end with `done` raised by one and `current` back to 0.
    EXPECT_EQ(sink->take(), (std::vector<Progress>{{0, 3, 1, true},
                                                   {1, 3, 0, true},
                                                   {1, 3, 2, true},
                                                   {2, 3, 0, true},
                                                   {2, 3, 3, true},
                                                   {3, 3, 0, true}}));
    EXPECT_EQ(outcomes(s),
              (std::vector<std::string>{"f1.md:saved f1.pdf", "f2.md:saved f2.pdf", "f3.md:saved f3.pdf"}));
    EXPECT_EQ(s.saved, 3u);
    EXPECT_FALSE(s.cancelled);
    EXPECT_EQ(written(), (std::set<std::string>{"f1.pdf", "f2.pdf", "f3.pdf"}));
    // Each file rendered once on its own batch thread.
    EXPECT_EQ(renders->calls, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(renders->threads, (std::vector<std::string>(3, "dorvex-batch")));
    // Once finished, the job has dropped its batch but keeps the outcomes for the summary text.
    // With three files saved, saved_path names the first.
    on_job(job, [&](const Job& j) {
        EXPECT_FALSE(j.batch);
        EXPECT_EQ(j.saved_path, (out() / "f1.pdf").string());
        EXPECT_EQ(j.save_outcomes.size(), 3u);
    });
    // The batch is over: nothing is waiting.
    EXPECT_EQ(engine->answer_batch(job, {}).error().variant, EngineError::Variant::NotAsking);
}

TEST_F(BatchTest, RowsShowTheFileAsItGoes) {
    const JobId job = make_job({"a.md", "b.md"});
    (void)summary(engine->save(job));
    std::lock_guard lock(sink->m);
    // Two files give four events, so even indexes are starts and odd ones are ends.
    ASSERT_EQ(sink->rows.size(), 4u);
    EXPECT_EQ(sink->rows[0]->status, files::FileStatus::Rendering);
    EXPECT_EQ(sink->rows[0]->output_name, "a.pdf");
    EXPECT_EQ(sink->rows[1]->status, files::FileStatus::Saved);
    EXPECT_EQ(sink->rows[1]->id, FileId{1});
    EXPECT_EQ(sink->rows[3]->status, files::FileStatus::Saved);
}

TEST_F(BatchTest, FirstResultsAndStoredRenders) {
    const JobId job = make_job({"a.md", "b.md", "added.pdf", "gone.md"}, [](Job& j) {
        // The error held by a refused file becomes the reason of its skip, here engine.unknown.
        j.files[3].state = files::Refused{morla_utils::make_arc<EngineError>(EngineError::unknown())};
        // a.md is rendered at the batch's revision; b.md's stored render failed.
        store_render(j, FileId{1}, "%PDF-1.7 stored");
        j.results.emplace(ids::DocId::file(FileId{2}),
                          worker::RenderOutcome{worker::RenderOutcome::Failed{
                              events::ErrorView::from_error(EngineError::render("old"), j.lang), j.rev}});
    });
    const files::BatchSummary& s = summary(engine->save(job));
    EXPECT_EQ(outcomes(s), (std::vector<std::string>{"a.md:saved a.pdf", "b.md:saved b.pdf",
                                                     "added.pdf:skipped engine.already_pdf",
                                                     "gone.md:skipped engine.unknown"}));
    // Only b.md is rendered. The stored PDF serves a.md, and an earlier failure is tried again
    // instead of being reported as it stands.
    EXPECT_EQ(renders->calls, (std::vector<std::uint32_t>{2}));
    std::ifstream in(out() / "a.pdf");
    // A fresh render would have written "%PDF-1.7 file 1".
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.7 stored");
    // Counted over the items only.
    EXPECT_EQ(sink->take().back(), (Progress{2, 2, 0, true}));
}

TEST_F(BatchTest, NothingToSaveFinishesAtOnce) {
    const JobId job = make_job({"a.pdf", "b.md"}, [](Job& j) {
        j.files[1].state = files::Refused{morla_utils::make_arc<EngineError>(EngineError::unknown())};
    });
    // One source is already a PDF and the other was refused, so no item is left: both count as
    // skipped, no progress is sent and no saved path is set.
    const files::BatchSummary& s = summary(engine->save(job));
    EXPECT_EQ(s.skipped, 2u);
    EXPECT_TRUE(sink->take().empty());
    on_job(job, [](const Job& j) { EXPECT_FALSE(j.saved_path); });
}

TEST_F(BatchTest, FailedFilesDoNotStopTheBatch) {
    // b.md renders with an error; c.md's typed name is one of the job's files.
    const JobId job = make_job({"a.md", "b.md", "c.md", "x.pdf"}, [&](Job& j) {
        // The typed name "x" leads to x.pdf, which is the fourth source.
        j.files[2].output_name = "x";
        // Without a separate folder the PDFs go beside their sources. In out/ the name x.pdf would
        // clash with nothing.
        j.separate_folder.reset();
    });
    renders->failing = {2};
    const files::BatchSummary& s = summary(engine->save(job));
    EXPECT_EQ(outcomes(s), (std::vector<std::string>{"a.md:saved a.pdf", "b.md:failed engine.render",
                                                     "c.md:failed engine.output_is_input",
                                                     "x.pdf:skipped engine.already_pdf"}));
    std::ifstream in(tmp.path() / "src/x.pdf");
    // The source still has its own text, so the refused save did not touch it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "# x.pdf\n");
}

TEST_F(BatchTest, AFaultInTheRenderThreadFailsOnlyThatFile) {
    const JobId job = make_job({"a.md", "b.md"});
    renders->throwing = {1};
    const files::BatchSummary s = summary(engine->save(job));
    EXPECT_EQ(outcomes(s), (std::vector<std::string>{"a.md:failed engine.render", "b.md:saved b.pdf"}));
    // The exception's own text, "render fault", does not reach the user; the file gets a general
    // message about the thread, and the batch goes on to b.md.
    EXPECT_EQ(std::get<FileOutcome::Failed>(s.files[0].outcome.value).error.detail,
              "render failed: the batch render thread stopped");
}

TEST_F(BatchTest, SaveOfOtherModesAndRefusals) {
    // Single: the one-PDF save of the stored render.
    const JobId single = make_job({"a.md"}, [](Job& j) {
        j.mode = files::JobMode::Single;
        j.selected = FileId{1};
        j.refresh_output_name();
        store_render(j, FileId{1}, "%PDF-1.7 single");
    });
    const auto r = engine->save(single);
    ASSERT_TRUE(r.is_ok()) << r.error().text;
    // Single mode answers with Saved, not with Finished and a batch summary.
    EXPECT_TRUE(std::holds_alternative<save::flow::Saved>(r.value()));
    // The PDF lands beside its source even though make_job set separate_folder to out/.
    EXPECT_TRUE(fs::exists(tmp.path() / "src/a.pdf"));

    // A file listed in `held` makes save() refuse the job before any progress is sent.
    const JobId held = make_job({"b.md"}, [](Job& j) { j.held = {FileId{1}}; });
    EXPECT_EQ(engine->save(held).error().variant, EngineError::Variant::Held);
    EXPECT_EQ(engine->save(JobId{99}).error().variant, EngineError::Variant::NoJob);
    EXPECT_TRUE(sink->take().empty());
}

TEST(BatchCounts, CappedNotWrapped) {
    // The largest 32-bit value is 4294967295. A plain cast of 4294967296 would give 0, so larger
    // counts stop at the maximum.
    for (const auto& [n, want] :
         std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0, 0},
                                                              {4'294'967'295, 4'294'967'295},
                                                              {4'294'967'296, 4'294'967'295},
                                                              {UINT64_MAX, 4'294'967'295}})
        EXPECT_EQ(batch::capped(n), want) << n;
}

TEST_F(BatchTest, ALinkedFolderNeverWritesOverASource) {
    // out/ is a link to src/: out/a.pdf is the added src/a.pdf.
    fs::remove(out());
    // The link may be made before src/ exists; make_job creates that folder when it writes the
    // first source.
    fs::create_directory_symlink(tmp.path() / "src", out());
    const JobId job = make_job({"a.md", "a.pdf", "b.md"});
    const files::BatchSummary& s = summary(engine->save(job));
    // The paths out/a.pdf and src/a.pdf differ as text, so comparing strings would miss that they
    // are one file. b.md has no such source and saves through the link.
    EXPECT_EQ(outcomes(s),
              (std::vector<std::string>{"a.md:failed engine.output_is_input",
                                        "a.pdf:skipped engine.already_pdf", "b.md:saved b.pdf"}));
    std::ifstream in(tmp.path() / "src/a.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "# a.pdf\n");
}

TEST_F(BatchTest, CollisionAskedThenKeepBothForAll) {
    // Old PDFs under all three planned names, so each file would collide.
    for (const char* n : {"a.pdf", "b.pdf", "c.pdf"}) tmp.file(std::string("out/") + n, "old");
    const JobId job = make_job({"a.md", "b.md", "c.md"});
    const auto first = engine->save(job);
    const NeedsDecision& q = question(first);
    EXPECT_EQ(q.kind, DecisionKind::Collision);
    EXPECT_EQ(q.file_name, "a.pdf");
    EXPECT_EQ(q.keep_both_name, "a (1).pdf");
    EXPECT_EQ(q.batch, (save::flow::BatchAsk{0, 3, 2}));
    // A waiting question keeps the batch on the job, so a second save is refused and the question
    // stays open for the answer below.
    EXPECT_EQ(engine->save(job).error().variant, EngineError::Variant::Busy);
    // Drops the events from before the question, so the check below starts with the answer.
    sink->take();

    // The `true` applies the choice to the rest: b.pdf and c.pdf collide as well but are not asked
    // about.
    const files::BatchSummary& s = summary(engine->answer_batch(job, {BatchChoice::KeepBoth, true}));
    EXPECT_EQ(outcomes(s), (std::vector<std::string>{"a.md:saved a (1).pdf", "b.md:saved b (1).pdf",
                                                     "c.md:saved c (1).pdf"}));
    EXPECT_EQ(written(),
              (std::set<std::string>{"a.pdf", "a (1).pdf", "b.pdf", "b (1).pdf", "c.pdf", "c (1).pdf"}));
    // The answered file is reported again; the kept PDF answered it.
    EXPECT_EQ(sink->take().front(), (Progress{0, 3, 1, true}));
    // Still one render per file: answering a.md's question did not render it a second time.
    EXPECT_EQ(renders->calls, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(BatchTest, SkipForAllRecordsWithoutReportingTheAnsweredFile) {
    for (const char* n : {"a.pdf", "b.pdf"}) tmp.file(std::string("out/") + n, "old");
    const JobId job = make_job({"a.md", "b.md", "c.md"});
    (void)question(engine->save(job));
    sink->take();
    const files::BatchSummary& s = summary(engine->answer_batch(job, {BatchChoice::Skip, true}));
    // The remembered Skip applies to collisions, so c.md, which has no old PDF in its way, is
    // saved as usual.
    EXPECT_EQ(outcomes(s), (std::vector<std::string>{"a.md:skipped", "b.md:skipped", "c.md:saved c.pdf"}));
    // No report for a.md; b.md's collision became Skipped without a question.
    EXPECT_EQ(sink->take(),
              (std::vector<Progress>{{1, 3, 2, true}, {2, 3, 0, true}, {2, 3, 3, true}, {3, 3, 0, true}}));
}

TEST_F(BatchTest, ReplaceForAllMeetingAFileInUseStillAsks) {
    for (const char* n : {"a.pdf", "b.pdf"}) tmp.file(std::string("out/") + n, "old");
    // b.pdf both exists and is in use. The remembered Replace settles the collision, then the
    // rename fails with EACCES, which raises a question of another kind.
    files_seam->in_use = {"b.pdf"};
    const JobId job = make_job({"a.md", "b.md"});
    (void)question(engine->save(job));
    const auto next = engine->answer_batch(job, {BatchChoice::Replace, true});
    const NeedsDecision& q = question(next);
    EXPECT_EQ(q.kind, DecisionKind::InUse);
    EXPECT_EQ(q.file_name, "b.pdf");
    EXPECT_EQ(q.batch, (save::flow::BatchAsk{1, 2, 0}));
    // The other application lets go of the file, so Replace now works as a retry of the same file.
    files_seam->in_use.clear();
    const files::BatchSummary& s = summary(engine->answer_batch(job, {BatchChoice::Replace, false}));
    EXPECT_EQ(outcomes(s), (std::vector<std::string>{"a.md:saved a.pdf", "b.md:saved b.pdf"}));
}

TEST_F(BatchTest, ApplyToAllOnUnwritableIsNotRemembered) {
    tmp.file("out/b.pdf", "old");
    // One entry fails one probe: the first try at out/ raises the question, and the retry after
    // the answer gets through.
    files_seam->unwritable.insert(out().string());
    const JobId job = make_job({"a.md", "b.md"});
    EXPECT_EQ(question(engine->save(job)).kind, DecisionKind::Unwritable);
    const auto next = engine->answer_batch(job, {BatchChoice::Replace, true});
    // Had Replace been remembered from the folder question, the old b.pdf would have been
    // overwritten here without asking.
    EXPECT_EQ(question(next).kind, DecisionKind::Collision);
    // The question about b.md is still waiting, so `batch` is set and can be dereferenced.
    on_job(job, [](const Job& j) { EXPECT_FALSE(j.batch->choice_for_all); });
    EXPECT_EQ(outcomes(summary(engine->answer_batch(job, {BatchChoice::Skip, false}))),
              (std::vector<std::string>{"a.md:saved a.pdf", "b.md:skipped"}));
}

TEST_F(BatchTest, ChooseFolderForThisFileOrAll) {
    tmp.file("out/a.pdf", "old");
    const JobId job = make_job({"a.md", "b.md", "c.md"});
    // Nothing waits yet: refused, nothing changed.
    EXPECT_EQ(engine->batch_choose_folder(job, (tmp.path() / "x").string(), true).error().variant,
              EngineError::Variant::NotAsking);
    (void)question(engine->save(job));
    fs::create_directories(tmp.path() / "one");
    // This file only: it goes to one/, the others stay in out/.
    const files::BatchSummary& s =
        summary(engine->batch_choose_folder(job, (tmp.path() / "one").string(), false));
    // Outcomes give file names without folders, so the two checks below are what shows where the
    // PDFs went.
    EXPECT_EQ(outcomes(s),
              (std::vector<std::string>{"a.md:saved a.pdf", "b.md:saved b.pdf", "c.md:saved c.pdf"}));
    EXPECT_TRUE(fs::exists(tmp.path() / "one/a.pdf"));
    EXPECT_TRUE(fs::exists(out() / "b.pdf"));
}

TEST_F(BatchTest, ChooseFolderForAllPlansTheNamesAgain) {
    // Two notes.md from different folders: beside each other only in the
    // chosen folder, where one gets a numbered stem.
    const JobId job = make_job({"x/notes.md", "y/notes.md"}, [&](Job& j) { j.separate_folder.reset(); });
    // Just src/x is blocked, so the first file raises the question before anything is saved.
    files_seam->unwritable.insert((tmp.path() / "src/x").string());
    EXPECT_EQ(question(engine->save(job)).kind, DecisionKind::Unwritable);
    fs::create_directories(tmp.path() / "all");
    const files::BatchSummary& s =
        summary(engine->batch_choose_folder(job, (tmp.path() / "all").string(), true));
    ASSERT_EQ(s.files.size(), 2u);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path() / "all"))
        names.insert(e.path().filename().string());
    // Planned apart: the first file's stem was "notes" beside its source.
    EXPECT_EQ(names, (std::set<std::string>{"notes.md.pdf", "notes.md (1).pdf"}));
}

TEST_F(BatchTest, MirroredUnwritableNamesTheDeepestFolderThatExists) {
    // The mirror parent is a plain file: the mirror folder can't be made.
    const std::string blocker = tmp.file("blocker", "");
    const JobId job = make_job({"Notes/2024/a.md", "Notes/b.md"}, [&](Job& j) {
        j.separate_folder.reset();
        j.scan = intake::scan::ScanState{};
        j.scan->roots = {(tmp.path() / "src/Notes").string()};
        j.scan->mirror = true;
        j.scan->mirror_parent = blocker;
        // The 0 picks the first entry of `roots`, and the list gives the folders below it, so a.md
        // sits in Notes/2024 and b.md directly in Notes.
        j.files[0].place = files::FilePlace{0, {"2024"}};
        j.files[1].place = files::FilePlace{0, {}};
    });
    // Nothing waits: the job keeps its mirror parent.
    const std::string chosen = (tmp.path() / "pdfs").string();
    EXPECT_EQ(engine->batch_choose_folder(job, chosen, true).error().variant,
              EngineError::Variant::NotAsking);
    // The refused call must leave no trace, or a later save would mirror into a folder that was
    // never accepted.
    on_job(job, [&](const Job& j) { EXPECT_EQ(j.scan->mirror_parent, blocker); });

    const auto first = engine->save(job);
    const NeedsDecision& q = question(first);
    EXPECT_EQ(q.kind, DecisionKind::Unwritable);
    // The blocker itself is not a folder, so the search stops at its parent, the temporary folder.
    // That is also the home folder, hence "~", while folder_name keeps its real name.
    EXPECT_EQ(q.folder, "~");
    EXPECT_EQ(q.folder_name, fs::path(tmp.path()).filename().string());

    // Every remaining file, and later saves, mirror under the chosen folder.
    fs::create_directories(chosen);
    const files::BatchSummary& s = summary(engine->batch_choose_folder(job, chosen, true));
    EXPECT_EQ(s.saved, 2u);
    // The scanned folder's name gains " (PDF)" below the chosen folder, and the subfolders are
    // repeated inside it.
    EXPECT_TRUE(fs::exists(tmp.path() / "pdfs/Notes (PDF)/2024/a.pdf"));
    EXPECT_TRUE(fs::exists(tmp.path() / "pdfs/Notes (PDF)/b.pdf"));
    on_job(job, [&](const Job& j) { EXPECT_EQ(j.scan->mirror_parent, chosen); });
}

TEST_F(BatchTest, CancelWhileRendering) {
    const JobId job = make_job({"a.md", "b.md", "c.md"});
    // Set before the thread starts, otherwise the first render could pass the gate before the test
    // gets to cancel.
    renders->hold = true;
    std::optional<morla_utils::Result<SaveOutcome, EngineError>> result;
    // save() does not return until the batch ends or asks, so it needs a thread of its own.
    // `result` is written there and read after the join.
    std::thread saving([&] { result.emplace(engine->save(job)); });
    renders->wait_inside();
    const auto cancelled = engine->cancel_batch(job);
    ASSERT_TRUE(cancelled.is_ok());
    // Empty, because the save() still running on the other thread is the one that returns the
    // summary.
    EXPECT_FALSE(cancelled.value());
    renders->release();
    saving.join();
    const files::BatchSummary& s = summary(*result);
    EXPECT_TRUE(s.cancelled);
    // The file being rendered at the time is still finished and saved; the cancel takes effect
    // before the next one starts.
    EXPECT_EQ(outcomes(s),
              (std::vector<std::string>{"a.md:saved a.pdf", "b.md:not saved", "c.md:not saved"}));
    EXPECT_EQ(s.not_saved, 2u);
}

TEST_F(BatchTest, CancelWhileWaiting) {
    // Makes the second file ask, so one file is already saved when the cancel comes.
    tmp.file("out/b.pdf", "old");
    const JobId job = make_job({"a.md", "b.md", "c.md"});
    (void)question(engine->save(job));
    const auto cancelled = engine->cancel_batch(job);
    ASSERT_TRUE(cancelled.is_ok());
    // No save() call is running while a question waits, so here the cancel itself has to hand back
    // the finished summary.
    ASSERT_TRUE(cancelled.value());
    const auto& s = std::get<Finished>(*cancelled.value()).summary;
    EXPECT_TRUE(s.cancelled);
    EXPECT_EQ(outcomes(s),
              (std::vector<std::string>{"a.md:saved a.pdf", "b.md:not saved", "c.md:not saved"}));
    EXPECT_EQ(engine->answer_batch(job, {}).error().variant, EngineError::Variant::NotAsking);
    // No batch: nothing to cancel.
    EXPECT_FALSE(engine->cancel_batch(job).value());
    EXPECT_EQ(engine->cancel_batch(JobId{99}).error().variant, EngineError::Variant::NoJob);
}

TEST_F(BatchTest, ClosedJobEndsTheBatch) {
    const JobId job = make_job({"a.md", "b.md"});
    renders->hold = true;
    std::optional<morla_utils::Result<SaveOutcome, EngineError>> result;
    std::thread saving([&] { result.emplace(engine->save(job)); });
    renders->wait_inside();
    // The job disappears while its render is held. When the batch goes on it no longer finds the
    // job, so save() ends with NoJob instead of a summary.
    engine->close_job(job);
    renders->release();
    saving.join();
    ASSERT_TRUE(result->is_err());
    EXPECT_EQ(result->error().variant, EngineError::Variant::NoJob);
}

TEST_F(BatchTest, SummaryTextLineByLine) {
    tmp.file("out/b.pdf", "old");
    const JobId job = make_job({"notes.md", "a.md", "b.md"});
    // Id 2 is a.md. With the old b.pdf in place, the three files end as one saved, one failed and
    // one skipped.
    renders->failing = {2};
    (void)question(engine->save(job));
    (void)summary(engine->answer_batch(job, {BatchChoice::Skip, false}));
    // A line of counts, then one section per outcome that occurred, set apart by blank lines. The
    // failed row carries the error's message, with the "boom" given to the stub's error at its
    // end.
    EXPECT_EQ(engine->summary_text(job).value(),
              "1 saved \u00b7 1 failed \u00b7 1 skipped\n"
              "\n"
              "Saved\n"
              "  notes.md \u2192 ~/out/notes.pdf\n"
              "\n"
              "Failed\n"
              "  a.md \u2014 The PDF could not be made: boom\n"
              "\n"
              "Skipped\n"
              "  b.md \u2014 You chose Skip.\n");
    // The next revision forgets the outcomes.
    engine->with_job(job, [](Job& j) { return j.bump_rev().second; });
    // A job without outcomes gives a lone newline, which is not an error; an unknown job is one.
    EXPECT_EQ(engine->summary_text(job).value(), "\n");
    EXPECT_EQ(engine->summary_text(JobId{99}).error().variant, EngineError::Variant::NoJob);
}

TEST_F(BatchTest, SummaryNamesFilesByTheirFolders) {
    const JobId job = make_job({"Notes/2024/a.md", "Notes/b.md", "c.md"}, [&](Job& j) {
        j.scan = intake::scan::ScanState{};
        j.scan->roots = {(tmp.path() / "src/Notes").string()};
        j.files[0].place = files::FilePlace{0, {"2024"}};
        j.files[1].place = files::FilePlace{0, {}};
    });
    // The outcomes are written straight into the job, so this checks the text alone, without
    // running a batch.
    on_job(job, [](Job& j) {
        for (const files::JobFile& f : j.files) j.save_outcomes[f.id] = FileOutcome{FileOutcome::NotSaved{}};
    });
    // A loose file beside the folder: the rows name the scanned folder.
    EXPECT_EQ(engine->summary_text(job).value(),
              "3 not saved\n\nNot saved\n  Notes/2024/a.md\n  Notes/b.md\n  c.md\n");
}

class SpanishBatchTest : public BatchTest {
protected:
    // Only the language differs; the home folder and the doubles are those of BatchTest.
    SpanishBatchTest() : BatchTest(dorvex_core::i18n::Lang::Es) {}
};

TEST_F(SpanishBatchTest, OneSavedReadsInTheOneForm) {
    const JobId job = make_job({"a.md"});
    (void)summary(engine->save(job));
    const std::string text = engine->summary_text(job).value();
    // The count line agrees with the number, so one file reads "guardado", while the section
    // heading below keeps the plural "Guardados".
    EXPECT_EQ(text.substr(0, text.find('\n')), "1 guardado");
    EXPECT_NE(text.find("\nGuardados\n  a.md \u2192 ~/out/a.pdf\n"), std::string::npos);
}

}  // namespace
}  // namespace dorvex_engine
