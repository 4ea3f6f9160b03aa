// Jobs from paths: classifying and walking folders, opening, adding,
// rescanning, the budget of loaded bytes and the gathering of arrivals.
#include "dorvex_engine/intake.hpp"

#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/error_view.hpp"
#include "fixtures.hpp"

namespace dorvex_engine {
namespace {

using namespace std::chrono_literals;
using intake::scan::FolderScan;
using intake::scan::IntakeProgress;
using intake::scan::ProgressReporter;
using Time = std::chrono::steady_clock::time_point;

// Failures are compared by this key rather than by message text. Copying it into a std::string
// makes EXPECT_EQ compare characters, whatever string type the key function returns.
std::string code(const EngineError& e) { return std::string(events::error_code_key(e)); }

// Lists like the real one, except the folders it is told are unreadable.
class DenyingFileSystem : public intake::scan::FileSystem {
public:
    // Matched as whole strings, so an entry must be spelled exactly as the walk spells the folder,
    // with no trailing separator. It is public so that a test can change it between two walks over
    // the same tree.
    std::vector<std::string> denied;
    morla_utils::Result<std::vector<intake::scan::ListEntry>, std::error_code> list(
        std::string_view folder) const override {
        // Just the listing of a denied folder fails. Its parent still lists it as an entry, which
        // is how a walk comes to meet a folder it cannot open. Nothing changes on disk, so this
        // also works for a user whom file permissions would not stop.
        for (const std::string& d : denied)
            if (d == folder) return morla_utils::err(std::make_error_code(std::errc::permission_denied));
        return FileSystem::list(folder);
    }
};

// Builds an engine with its own state, so tests share no jobs, ids or loaded bytes. With no file
// system given the seam stays null, and the tests that do so work on real files; with no budget
// given the config holds nullopt.
Engine make_engine(std::shared_ptr<const intake::scan::FileSystem> fs = nullptr,
                   std::optional<std::uint64_t> budget = std::nullopt) {
    EngineSeams seams;
    seams.file_system = std::move(fs);
    EngineConfig config;
    config.load_budget = budget;
    return Engine(std::make_shared<EngineState>(config, std::move(seams)));
}

// The fields not set here keep their defaults, among them the kinds of file to look for, so the
// walks below also pin down which names count by default.
dorvex_core::scan::ScanOptions walk_options(bool subfolders, bool skip_hidden = true) {
    dorvex_core::scan::ScanOptions o;
    o.subfolders = subfolders;
    o.skip_hidden = skip_hidden;
    return o;
}

// The found paths, relative to the temporary folder.
std::vector<std::string> found_names(const FolderScan& scan, const fixtures::TempDir& dir) {
    // Keeps the order of the scan, so comparing with a list checks the sorting as well as the set
    // of files.
    std::vector<std::string> out;
    for (const auto& f : scan.entries) out.push_back(std::filesystem::relative(f.path, dir.path()).string());
    return out;
}

// Walks one folder. `existing` is the number of files a job already has and counts toward the
// limit of files; the folder array and the options are passed by reference, so they must outlive
// the call, as they do here.
morla_utils::Result<FolderScan, EngineError> walk(
    const std::string& folder, const dorvex_core::scan::ScanOptions& o, std::uint64_t existing = 0,
    const intake::scan::FileSystem& fs = intake::scan::real_file_system()) {
    ProgressReporter reporter;
    const std::string folders[] = {folder};
    return intake::scan::scan_folders({folders, 0, {}, {}, existing, &o}, reporter, fs);
}

// Runs `f` with the job under the engine's lock.
template <class F>
auto with(const Engine& engine, ids::JobId id, F f) {
    // The lock is held until `f` has returned, so `f` should touch the job and not call back into
    // the engine. A job that is gone makes at() throw. The plain `auto` return type copies the
    // result, so no reference into the job escapes the lock.
    std::lock_guard lock(engine.state().lock);
    return f(engine.state().jobs.at(id));
}

std::vector<std::string> file_names(const Job& job) {
    std::vector<std::string> out;
    for (const auto& f : job.files) out.push_back(f.name);
    return out;
}

// Four spellings of folder a and two of x.md must each collapse to one path. The last path, A,
// differs from a by case alone, so the expectations hold on a file system that tells case apart.
TEST(IntakeWalk, PathsAreOneAfterTheirSeparatorsAreIgnored) {
    fixtures::TempDir dir;
    dir.file("a/x.md", "# x");
    const std::string a = (dir.path() / "a").string();
    const std::vector<std::string> paths{a,
                                         a + "/",
                                         a + "//",
                                         dir.path().string() + "//a",
                                         a + "/x.md",
                                         a + "//x.md",
                                         (dir.path() / "A").string()};
    const auto split = intake::scan::classify_paths(paths);
    // The result carries the plain spelling, without the extra separators, so later comparisons of
    // paths can work on it.
    EXPECT_EQ(split.folders, (std::vector<std::string>{a}));
    // A missing path is a file, for the reading to report; case matters.
    EXPECT_EQ(split.files, (std::vector<std::string>{a + "/x.md", (dir.path() / "A").string()}));
    EXPECT_EQ(intake::scan::display_name(a + "/"), "a");

    // An unpacked book is a file, given or found in a walk; a folder given
    // twice, or inside another given one, is walked once.
    dir.file("a/book.epub/mimetype", "application/epub+zip");
    // With these two files inside, book.epub is a folder on disk that has to be treated as a
    // single file, so a walk must not descend into it and list its contents.
    dir.file("a/book.epub/META-INF/container.xml", "<container/>");
    const std::string book = a + "/book.epub";
    EXPECT_EQ(intake::scan::classify_paths(std::vector{book}).files, std::vector{book});
    const auto o = walk_options(true);
    // The inner folder comes first and its parent second, so both reach the same files. The book
    // is also handed over by itself, yet the result must hold two entries, not four or five.
    const std::vector<std::string> twice{a, dir.path().string()};
    ProgressReporter reporter;
    const auto both = intake::scan::scan_folders({twice, 0, {}, std::vector{book}, 0, &o}, reporter);
    ASSERT_TRUE(both.is_ok());
    EXPECT_EQ(found_names(*both, dir), (std::vector<std::string>{"a/book.epub", "a/x.md"}));
    EXPECT_EQ(both->entries[0].folder, 0u);
    EXPECT_EQ(intake::scan::display_name("/"), "/");
    // The key is worked out from the text of the path: a leading "./", doubled separators and a
    // trailing one go. "/" and "." must survive, since stripping them would leave an empty key,
    // and ".." has to stay because "../b" and "b" are different places.
    EXPECT_EQ(intake::scan::path_key("./b//c/"), "b/c");
    EXPECT_EQ(intake::scan::path_key("/"), "/");
    EXPECT_EQ(intake::scan::path_key("."), ".");
    EXPECT_NE(intake::scan::path_key("../b"), intake::scan::path_key("b"));
}

TEST(IntakeWalk, DepthOrderSkipsAndLimits) {
    fixtures::TempDir dir;
    // The string starts with one folder and the loop adds 63, which makes 64. The walked folder t
    // is not counted, so at64.md has 64 parts between t and itself and is the deepest file still
    // found.
    std::string deep = "d";
    for (int i = 1; i < 64; ++i) deep += "/d";
    dir.file("t/" + deep + "/at64.md", "x");    // 64 folders between: found
    dir.file("t/" + deep + "/d/at65.md", "x");  // 65: not
    const auto deep_walk = walk((dir.path() / "t").string(), walk_options(true));
    ASSERT_TRUE(deep_walk.is_ok());
    ASSERT_EQ(deep_walk->entries.size(), 1u);
    EXPECT_EQ(deep_walk->entries[0].parts->size(), 64u);

    // The names cover one rule each: a2 before a10 is number order, Notes.MD shows that case
    // matters neither for sorting nor for the extension, and readme and page.html are not picked
    // up by default.
    for (const char* n : {"o/b.md", "o/a10.md", "o/a2.md", "o/sub/c.md", "o/readme", "o/page.html",
                          "o/node_modules/n.md", "o/.cache/c.md", "o/.hidden.md", "o/Notes.MD"})
        dir.file(n, "x");
    const std::string o = (dir.path() / "o").string();
    // A folder's own files come before those of its subfolders. Skipping hidden entries also skips
    // node_modules, although its name has no leading dot; with skipping off, it and .cache take
    // their sorted place before sub.
    const struct {
        dorvex_core::scan::ScanOptions options;
        std::vector<std::string> found;
    } cases[] = {
        {walk_options(false), {"o/a2.md", "o/a10.md", "o/b.md", "o/Notes.MD"}},
        {walk_options(true), {"o/a2.md", "o/a10.md", "o/b.md", "o/Notes.MD", "o/sub/c.md"}},
        {walk_options(true, false),
         {"o/.hidden.md", "o/a2.md", "o/a10.md", "o/b.md", "o/Notes.MD", "o/.cache/c.md",
          "o/node_modules/n.md", "o/sub/c.md"}},
    };
    for (const auto& c : cases) {
        const auto r = walk(o, c.options);
        ASSERT_TRUE(r.is_ok());
        EXPECT_EQ(found_names(*r, dir), c.found);
    }

    // The limit includes files the job already has: 4,980 + 20 is exactly 5,000 and passes, while
    // 4,990 + 20 is 5,010 and fails. The error carries the limit, not the number found.
    for (int i = 0; i < 20; ++i) dir.file("many/f" + std::to_string(i) + ".md", "x");
    const auto many = (dir.path() / "many").string();
    EXPECT_TRUE(walk(many, walk_options(false), 4'980).is_ok());
    const auto over = walk(many, walk_options(false), 4'990);
    ASSERT_TRUE(over.is_err());
    EXPECT_EQ(code(over.error()), "engine.folder_too_many");
    EXPECT_EQ(over.error().max, 5'000u);
}

TEST(IntakeWalk, LongPathsAreJustPaths) {
    // Past the classic Windows length of 258, read, listed, walked and
    // dropped as they are.
    fixtures::TempDir dir;
    // The two names and the separator between them make 241 characters; with "/c.md" and the
    // temporary folder in front the path passes 258. Each name stays at 120 because file systems
    // commonly cap a single name at 255 bytes.
    const std::string folder = (dir.path() / std::string(120, 'a') / std::string(120, 'b')).string();
    // The fixture takes a path relative to the temporary folder, so its prefix is cut off, and one
    // more character for the separator after it.
    const std::string file = dir.file(folder.substr(dir.path().string().size() + 1) + "/c.md", "# c");
    ASSERT_GT(file.size(), 258u);
    const auto read = source::read_source(file);
    ASSERT_TRUE(read.is_ok()) << read.error().fmt();
    EXPECT_EQ((*read)->text, "# c");
    const std::string given[] = {folder};
    EXPECT_EQ(intake::scan::classify_paths(given).folders, std::vector{folder});
    const auto listed = intake::scan::list_folder(folder);
    ASSERT_TRUE(listed.is_ok()) << listed.error().message();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].path, file);

    // 64 folders deep, each name long enough that the path passes 258
    // halfway down.
    std::string deep = "t";
    // Each round adds a separator and 12 letters, 13 characters, so the folders alone add 64 * 13
    // = 832. The depth is exactly the deepest a walk still enters, so both extremes are met in one
    // path.
    for (int i = 0; i < 64; ++i) deep += "/" + std::string(12, static_cast<char>('a' + i % 26));
    const std::string at64 = dir.file(deep + "/at64.md", "x");
    ASSERT_GT(at64.size(), 64u * 13);
    const auto deep_walk = walk((dir.path() / "t").string(), walk_options(true));
    ASSERT_TRUE(deep_walk.is_ok()) << deep_walk.error().fmt();
    EXPECT_TRUE(deep_walk->failures.empty());
    ASSERT_EQ(deep_walk->entries.size(), 1u);
    EXPECT_EQ(deep_walk->entries[0].path, at64);
    EXPECT_EQ(deep_walk->entries[0].parts->size(), 64u);

    // A drop of the long file opens a job that holds it, its PDF named
    // beside it.
    const Engine engine = make_engine();
    ProgressReporter reporter;
    const std::string dropped[] = {file};
    const auto opened = engine.open_paths(dropped, {}, reporter);
    ASSERT_TRUE(opened.is_ok()) << opened.error().fmt();
    // The checks inside these lambdas are EXPECT and not ASSERT, because a failing ASSERT does a
    // plain `return;`, which does not compile in a function that returns a value.
    with(engine, opened->job, [&](const Job& j) {
        EXPECT_TRUE(j.files.at(0).loaded());
        EXPECT_EQ(j.output.folder, folder);
        EXPECT_EQ(j.output.stem, "c");
        return 0;
    });
}

TEST(IntakeWalk, ABackslashIsPartOfAName) {
    fixtures::TempDir dir;
    // On POSIX systems just the slash separates folders. Were the backslash taken as a separator,
    // the job would show report.md in a folder called my, and the PDF would be aimed at a folder
    // that does not exist.
    const std::string file = dir.file("my\\report.md", "# r");
    const std::string given[] = {file};
    const Engine engine = make_engine();
    ProgressReporter reporter;
    const auto opened = engine.open_paths(given, {}, reporter);
    ASSERT_TRUE(opened.is_ok()) << opened.error().fmt();
    with(engine, opened->job, [&](const Job& j) {
        EXPECT_EQ(j.files.at(0).name, "my\\report.md");
        EXPECT_EQ(j.output.folder, dir.path().string());
        EXPECT_EQ(j.output.stem, "my\\report");
        return 0;
    });
    EXPECT_EQ(opened->output.file_name, "my\\report.pdf");
}

TEST(IntakeWalk, UnreadableFoldersAndCancel) {
    fixtures::TempDir dir;
    dir.file("top/a.md", "x");
    dir.file("top/locked/b.md", "x");
    dir.file("top/open/c.md", "x");
    DenyingFileSystem fs;
    fs.denied = {(dir.path() / "top/locked").string()};
    const auto r = walk((dir.path() / "top").string(), walk_options(true), 0, fs);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(found_names(*r, dir), (std::vector<std::string>{"top/a.md", "top/open/c.md"}));
    ASSERT_EQ(r->failures.size(), 1u);
    EXPECT_EQ(code(r->failures[0].error), "engine.folder_unreadable");

    // The same refusal on the folder that was asked for fails the whole walk, as there is nothing
    // to show in its place.
    fs.denied = {(dir.path() / "top").string()};
    const auto top = walk((dir.path() / "top").string(), walk_options(true), 0, fs);
    ASSERT_TRUE(top.is_err());
    EXPECT_EQ(code(top.error()), "engine.folder_unreadable");

    ProgressReporter cancelled;
    // The flag is raised before the walk starts, so the walk has to look at it itself and may not
    // rely on a progress callback having run; none is set here.
    cancelled.cancel->store(true);
    const auto o = walk_options(true);
    const std::string folders[] = {(dir.path() / "top").string()};
    const auto c = intake::scan::scan_folders({folders, 0, {}, {}, 0, &o}, cancelled);
    ASSERT_TRUE(c.is_err());
    EXPECT_EQ(code(c.error()), "engine.cancelled");
}

TEST(IntakeWalk, ProgressIsThrottledToOneReportPer100ms) {
    fixtures::TempDir dir;
    for (int i = 0; i < 10; ++i) dir.file("p/f" + std::to_string(i) + ".md", "x");
    Time now{};
    std::vector<IntakeProgress> seen;
    ProgressReporter reporter;
    // The clock moves by itself with each reading, so the test needs no sleeping. The numbers
    // below rest on one reading per file; a further reading in the loop would shift them.
    reporter.clock = [&] {
        now += 30ms;  // every file found takes 30 ms
        return now;
    };
    reporter.report = [&](const IntakeProgress& p) { seen.push_back(p); };
    const auto o = walk_options(false);
    const std::string folders[] = {(dir.path() / "p").string()};
    auto found = intake::scan::scan_folders({folders, 0, {}, {}, 0, &o}, reporter);
    ASSERT_TRUE(found.is_ok());
    std::vector<std::uint32_t> counts;
    for (const auto& p : seen) {
        ASSERT_EQ(p.stage, IntakeProgress::Stage::Scanning);
        counts.push_back(p.found);
    }
    // The first at once, then once 100 ms passed, and the folder's own count.
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 5, 9, 10}));

    // One mebibyte is far more than ten files of one byte need, so the budget refuses none and the
    // reports alone are under test.
    intake::LoadBudget budget(1 << 20);
    seen.clear();
    ASSERT_TRUE(intake::read_files(*found, {}, reporter, budget).is_ok());
    std::vector<std::uint32_t> done;
    for (const auto& p : seen) done.push_back(p.done);
    // Reading starts with a report of 0 before any file is done, then follows the same step of
    // four. The last report again ignores the throttle, so a progress bar ends at the full 10 and
    // not at 8.
    EXPECT_EQ(done, (std::vector<std::uint32_t>{0, 4, 8, 10}));
    EXPECT_EQ(seen.back().total, 10u);
}

TEST(IntakeOpen, LimitsAndRefusals) {
    fixtures::TempDir dir;
    const Engine engine = make_engine();
    ProgressReporter reporter;
    settings::JobDefaults defaults;

    std::vector<std::string> paths;
    // Exactly 5,000 files must still open; the limit is inclusive, and one more path turns the
    // whole call down instead of being cut off.
    for (int i = 0; i < 5'000; ++i) paths.push_back(dir.file("n/f" + std::to_string(i) + ".md", "# x"));
    const auto five = engine.open_paths(paths, defaults, reporter);
    ASSERT_TRUE(five.is_ok()) << five.error().fmt();
    EXPECT_EQ(with(engine, five->job, [](const Job& j) { return j.files.size(); }), 5'000u);
    paths.push_back(dir.file("n/extra.md", "# x"));
    const auto over = engine.open_paths(paths, defaults, reporter);
    ASSERT_TRUE(over.is_err());
    EXPECT_EQ(code(over.error()), "engine.too_many_files");
    EXPECT_EQ(over.error().max, 5'000u);

    // The path list still holds 5,001 entries here, so the expected options error also shows that
    // the options are checked before the files are counted.
    settings::JobDefaults bad;
    bad.options.body_size_pt = 100;
    const auto invalid = engine.open_paths(paths, bad, reporter);
    ASSERT_TRUE(invalid.is_err());
    EXPECT_EQ(code(invalid.error()), "engine.options");

    // The folder does hold a file, but none of a kind that is looked for, and that counts as
    // empty.
    dir.file("empty/notes.xyz", "x");
    // Each call has nothing it could open, so the reason comes back as the error of the call. A
    // missing file among readable ones is treated otherwise: the next test keeps it as a row of
    // the job.
    const struct {
        std::vector<std::string> paths;
        std::string code;
    } cases[] = {
        {{(dir.path() / "empty").string()}, "engine.folder_empty"},
        {{dir.file("w.docx", "PK")}, "engine.excluded"},
        {{}, "engine.no_files"},
        {{(dir.path() / "gone.md").string()}, "engine.read"},
    };
    for (const auto& c : cases) {
        const auto r = engine.open_paths(c.paths, defaults, reporter);
        ASSERT_TRUE(r.is_err()) << c.code;
        EXPECT_EQ(code(r.error()), c.code);
    }
}

TEST(IntakeOpen, OrderSelectionModeAndFirstRevision) {
    fixtures::TempDir dir;
    const Engine engine = make_engine();
    ProgressReporter reporter;
    // Given out of order on purpose. Sorting ignores case and reads digits as numbers, so 9 comes
    // before 10. The missing file keeps its sorted place at the top, which is why the selection
    // has to pass over it.
    const std::vector<std::string> reports{dir.file("report 10.md", "# a"), dir.file("report 9.md", "# b"),
                                           dir.file("Report 1.md", "# c"),
                                           (dir.path() / "gone.zzz").string()};
    const auto r = engine.open_paths(reports, {}, reporter);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r->rev.value, 1u);  // the answer is the job's info
    EXPECT_EQ(r->files.size(), 4u);
    with(engine, r->job, [](const Job& j) {
        EXPECT_EQ(file_names(j),
                  (std::vector<std::string>{"gone.zzz", "Report 1.md", "report 9.md", "report 10.md"}));
        EXPECT_EQ(j.rev.value, 1u);
        EXPECT_EQ(j.selected, j.files[1].id);  // the first loaded file
        EXPECT_EQ(j.mode, files::JobMode::Separate);
        EXPECT_TRUE(j.queued);
        return 0;
    });

    // A record with just an id and a kind is enough for default_mode; nullopt stands for a file
    // whose kind is not known.
    auto record = [](std::uint32_t id, std::optional<dorvex_core::SourceKind> kind) {
        files::JobFile f;
        f.id = ids::FileId{id};
        f.known_kind = kind;
        return f;
    };
    using K = dorvex_core::SourceKind;
    using M = files::JobMode;
    // Images alone merge, and so does a PDF beside Markdown. Markdown alone, or together with an
    // image or a file of unknown kind, stays separate, so the presence of different kinds does not
    // decide it.
    const struct {
        std::vector<std::optional<K>> kinds;
        M mode;
    } modes[] = {
        {{K::Markdown, std::nullopt}, M::Separate}, {{K::Image, K::Image}, M::Merge},
        {{K::Image, K::Markdown}, M::Separate},     {{K::Pdf, K::Markdown}, M::Merge},
        {{K::Markdown, K::Markdown}, M::Separate},
    };
    for (const auto& c : modes) {
        std::vector<files::JobFile> fs;
        for (const auto& k : c.kinds) fs.push_back(record(static_cast<std::uint32_t>(fs.size() + 1), k));
        EXPECT_EQ(files::default_mode(fs), c.mode);
    }
}

TEST(IntakeAdd, LimitsListedFilesAndRevisions) {
    fixtures::TempDir dir;
    const Engine engine = make_engine();
    ProgressReporter reporter;
    std::vector<std::string> paths;
    // One below the limit, so that adding two makes 5,001 and is refused as a whole: neither file
    // is added, though one would fit. Adding the first alone then reaches 5,000.
    for (int i = 0; i < 4'999; ++i) paths.push_back(dir.file("n/f" + std::to_string(i) + ".md", "# x"));
    const auto job = engine.open_paths(paths, {}, reporter);
    ASSERT_TRUE(job.is_ok());
    const std::vector<std::string> two{dir.file("x1.md", "# x"), dir.file("x2.md", "# x")};
    const auto refused = engine.add_paths(job->job, two, reporter);
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(code(refused.error()), "engine.too_many_files");
    EXPECT_EQ(with(engine, job->job, [](const Job& j) { return j.files.size(); }), 4'999u);
    ASSERT_TRUE(engine.add_paths(job->job, std::span(two).first(1), reporter).is_ok());
    EXPECT_EQ(with(engine, job->job, [](const Job& j) { return j.files.size(); }), 5'000u);

    // A folder of 3,000 added again reads only its new file.
    std::vector<std::string> big_folder{(dir.path() / "big").string()};
    for (int i = 0; i < 3'000; ++i) dir.file("big/f" + std::to_string(i) + ".md", "# x");
    const auto big = engine.open_paths(big_folder, {}, reporter);
    ASSERT_TRUE(big.is_ok());
    dir.file("big/new.md", "# new");
    // The 3,000 listed files must not be counted a second time: 3,000 + 3,001 would be 6,001 and
    // over the limit, while the true result is 3,001. The folder is also not recorded again as a
    // second root.
    const auto again = engine.add_paths(big->job, big_folder, reporter);
    ASSERT_TRUE(again.is_ok()) << again.error().fmt();
    EXPECT_EQ(again->files.size(), 3'001u);
    EXPECT_EQ(with(engine, big->job, [](const Job& j) { return j.scan->roots.size(); }), 1u);

    // Separate keeps its revision, Merge bumps; a listed file adds nothing.
    const std::vector<std::string> ab{dir.file("s/a.md", "# a"), dir.file("s/b.md", "# b")};
    const auto sep = engine.open_paths(ab, {}, reporter);
    ASSERT_TRUE(sep.is_ok());
    const std::string c = dir.file("s/c.md", "# c");
    ASSERT_TRUE(engine.add_paths(sep->job, std::vector{c}, reporter).is_ok());
    EXPECT_EQ(with(engine, sep->job, [](const Job& j) { return j.rev.value; }), 1u);
    // Set directly in the job, past the engine, so the change of mode leaves the revision at 1 and
    // a later bump can come from add_paths alone.
    with(engine, sep->job, [](Job& j) { return j.mode = files::JobMode::Merge; });
    // The doubled separator makes the text differ from the path already listed, so the file is
    // recognised by its normalised path and not by comparing raw strings.
    ASSERT_TRUE(engine.add_paths(sep->job, std::vector{(dir.path() / "s//c.md").string()}, reporter).is_ok());
    EXPECT_EQ(with(engine, sep->job, [](const Job& j) { return std::pair(j.rev.value, j.files.size()); }),
              std::pair(1u, std::size_t{3}));
    ASSERT_TRUE(engine.add_paths(sep->job, std::vector{dir.file("s/d.md", "# d")}, reporter).is_ok());
    EXPECT_EQ(with(engine, sep->job, [](const Job& j) { return j.rev.value; }), 2u);

    // A typed Single name stays with the first file.
    const auto single = engine.open_paths(std::vector{dir.file("t/one.md", "# 1")}, {}, reporter);
    ASSERT_TRUE(single.is_ok());
    // Puts the job in the state it has after a name was typed for its one file: the stem and the
    // raw input both hold the name, and the flag marks it as typed.
    with(engine, single->job, [](Job& j) {
        j.name_typed = true;
        j.output.stem = j.output.name_input = "Typed";
        return 0;
    });
    // A second file turns the job into Separate, where each file has its own output name. The
    // typed name moves to the first file and the flag on the job is cleared, so the name is
    // neither lost nor given to two.two.md's row.
    ASSERT_TRUE(engine.add_paths(single->job, std::vector{dir.file("t/two.md", "# 2")}, reporter).is_ok());
    with(engine, single->job, [](const Job& j) {
        EXPECT_EQ(j.mode, files::JobMode::Separate);
        EXPECT_FALSE(j.name_typed);
        EXPECT_EQ(j.files[0].name, "one.md");
        EXPECT_EQ(j.files[0].output_name, "Typed");
        return 0;
    });

    // Paste jobs, busy jobs, jobs that are gone.
    Job pasted({}, {}, false, dorvex_core::i18n::Lang::En);
    pasted.paste.emplace();
    const ids::JobId paste_id = engine.insert_job(std::move(pasted));
    Job busy({}, {}, false, dorvex_core::i18n::Lang::En);
    busy.batch.emplace();
    const ids::JobId busy_id = engine.insert_job(std::move(busy));
    const struct {
        ids::JobId id;
        std::string code;
    } cases[] = {{paste_id, "paste.add_files"}, {busy_id, "engine.busy"}, {ids::JobId{999}, "engine.no_job"}};
    for (const auto& k : cases) {
        const auto r = engine.add_paths(k.id, std::vector{c}, reporter);
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(code(r.error()), k.code);
    }
}

TEST(IntakeAdd, CancelAtTheTenthOfFiftyLeavesTheJob) {
    fixtures::TempDir dir;
    const Engine engine = make_engine();
    // The first job is opened with its own reporter, so raising the cancel flag of the other one
    // cannot touch it.
    ProgressReporter quiet;
    const auto job =
        engine.open_paths(std::vector{dir.file("a.md", "# a"), dir.file("b.md", "# b")}, {}, quiet);
    ASSERT_TRUE(job.is_ok());
    std::vector<std::string> fifty;
    for (int i = 0; i < 50; ++i) fifty.push_back(dir.file("more/f" + std::to_string(i) + ".md", "# x"));
    Time now{};
    ProgressReporter reporter;
    // Each reading jumps a full second, past the 100 ms throttle, so no report is swallowed.
    // Otherwise the one with done at 9 might not arrive and the cancel would not be triggered.
    reporter.clock = [&] { return now += 1s; };  // every read is reported
    std::uint32_t last_done = 0;
    reporter.report = [&](const IntakeProgress& p) {
        // Reports of other stages are ignored, because `done` counts files read and has a meaning
        // just while files are being opened.
        if (p.stage != IntakeProgress::Stage::Opening) return;
        last_done = p.done;
        if (p.done == 9) reporter.cancel->store(true);  // while the 10th is read
    };
    const auto r = engine.add_paths(job->job, fifty, reporter);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(code(r.error()), "engine.cancelled");
    // No report follows the cancel, so the count stays at 9. The files read by then are thrown
    // away too: the job keeps its two files and its revision, as an add is applied whole or not at
    // all.
    EXPECT_EQ(last_done, 9u);
    with(engine, job->job, [](const Job& j) {
        EXPECT_EQ(j.files.size(), 2u);
        EXPECT_EQ(j.rev.value, 1u);
        return 0;
    });
}

TEST(IntakeRescan, FolderJobsTreesAndOverlaps) {
    fixtures::TempDir dir;
    // The test and the engine share this object, so changing `denied` later changes what the
    // running engine sees without building a new one.
    auto fs = std::make_shared<DenyingFileSystem>();
    const Engine engine = make_engine(fs);
    ProgressReporter reporter;
    dir.file("Docs/z.md", "# z");
    dir.file("Docs/gone.md", "# g");
    dir.file("Docs/a/b.md", "# b");
    dir.file("Docs/locked/l.md", "# l");
    // A named pipe is listed because of its .md ending but is not a regular file. Opening one for
    // plain reading waits for a writer, so the engine has to refuse it without blocking; it
    // becomes a row that is not loaded.
    ASSERT_EQ(::mkfifo((dir.path() / "Docs/fifo.md").c_str(), 0600), 0);
    const std::string docs = (dir.path() / "Docs").string();
    const std::string loose = dir.file("y.md", "# y");
    // The default options leave subfolders off, so a/b.md and locked/l.md are absent at first. The
    // loose file is listed before those of the folder, although its name sorts after most of them.
    const auto job = engine.open_paths(std::vector{docs, loose}, {}, reporter);
    ASSERT_TRUE(job.is_ok());
    std::uint32_t fifo_id = 0;
    with(engine, job->job, [&](const Job& j) {
        EXPECT_EQ(file_names(j), (std::vector<std::string>{"y.md", "fifo.md", "gone.md", "z.md"}));
        fifo_id = j.files[1].id.value;
        EXPECT_FALSE(j.files[1].loaded());
        return 0;
    });

    // Subfolders on: the tree under Docs in order, an unreadable subfolder as
    // a refused row at its place; a deleted file leaves, a failed one is read
    // again under a new id.
    fs->denied = {(dir.path() / "Docs/locked").string()};
    std::filesystem::remove(dir.path() / "Docs/gone.md");
    std::filesystem::remove(dir.path() / "Docs/fifo.md");
    dir.file("Docs/fifo.md", "# now a file");
    const auto tree = engine.rescan(job->job, walk_options(true), reporter);
    ASSERT_TRUE(tree.is_ok());
    // With a loose file beside it, rows name the folder they were found in.
    std::vector<std::string> folders;
    for (const auto& f : tree->files) folders.push_back(f.folder.value_or("-"));
    EXPECT_EQ(folders, (std::vector<std::string>{"-", "Docs", "Docs", "Docs", "Docs/a"}));
    with(engine, job->job, [&](const Job& j) {
        // The unreadable folder sits among the files of its parent.
        EXPECT_EQ(file_names(j), (std::vector<std::string>{"y.md", "fifo.md", "locked", "z.md", "b.md"}));
        EXPECT_TRUE(j.files[1].loaded());
        // A greater id shows that the file was read afresh. Anything still holding the old id
        // therefore cannot mistake the new row for the failed one.
        EXPECT_GT(j.files[1].id.value, fifo_id);
        EXPECT_EQ(code(*std::get<files::Refused>(j.files[2].state).error), "engine.folder_unreadable");
        EXPECT_TRUE(j.scan->options.subfolders);
        return 0;
    });

    // Every kind unticked without loose files: folder_empty, the list kept.
    const auto only_docs = engine.open_paths(std::vector{docs}, {}, reporter);
    ASSERT_TRUE(only_docs.is_ok());
    auto none = walk_options(true);
    none.kinds.clear();
    const auto empty = engine.rescan(only_docs->job, none, reporter);
    ASSERT_TRUE(empty.is_err());
    EXPECT_EQ(code(empty.error()), "engine.folder_empty");
    EXPECT_EQ(with(engine, only_docs->job, [](const Job& j) { return j.files.size(); }), 2u);

    // Of two overlapping rescans the second wins: the first, still reading,
    // sees a newer one applied and leaves the job to it.
    ProgressReporter first;
    bool started_second = false;
    // The second rescan runs inside a callback of the first, on the same thread, which gives the
    // overlap without any timing. It works because reports are sent with the engine's lock free;
    // `started_second` keeps later reports from starting another.
    first.report = [&](const IntakeProgress& p) {
        if (p.stage != IntakeProgress::Stage::Opening || started_second) return;
        started_second = true;
        ProgressReporter second;
        // A failing ASSERT here leaves just the lambda and not the test, and a callback that did
        // not run would check nothing, so the flag is checked again below.
        ASSERT_TRUE(engine.rescan(only_docs->job, walk_options(false), second).is_ok());
    };
    // Being overtaken is no error: the first call still returns ok, but its option for subfolders
    // and its files must not appear in the job.
    ASSERT_TRUE(engine.rescan(only_docs->job, walk_options(true), first).is_ok());
    EXPECT_TRUE(started_second);
    with(engine, only_docs->job, [](const Job& j) {
        EXPECT_FALSE(j.scan->options.subfolders);
        EXPECT_EQ(file_names(j), (std::vector<std::string>{"fifo.md", "z.md"}));
        return 0;
    });

    // A job made from single files has no folder to walk again, so a rescan is refused rather than
    // leaving an empty list.
    const auto files_only = engine.open_paths(std::vector{loose}, {}, reporter);
    ASSERT_TRUE(files_only.is_ok());
    const auto not_folder = engine.rescan(files_only->job, walk_options(true), reporter);
    ASSERT_TRUE(not_folder.is_err());
    EXPECT_EQ(code(not_folder.error()), "engine.not_a_folder_job");
}

TEST(IntakeBudget, FilesPastTheLoadedBytesAreTooLarge) {
    fixtures::TempDir dir;
    // A text source holds its bytes and its text, once when decoding changed
    // nothing: a.md costs 60, b.md 60 + 59 (its CR LF became LF).
    const Engine engine = make_engine(nullptr, 150);
    ProgressReporter reporter;
    const std::vector<std::string> two{dir.file("a.md", std::string(60, 'a')),
                                       dir.file("b.md", std::string(58, 'b') + "\r\n")};
    const auto job = engine.open_paths(two, {}, reporter);
    ASSERT_TRUE(job.is_ok());
    with(engine, job->job, [](const Job& j) {
        EXPECT_TRUE(j.files[0].loaded());
        const EngineError& e = *std::get<files::Refused>(j.files[1].state).error;
        EXPECT_EQ(code(e), "engine.too_large");
        EXPECT_EQ(e.count, 119u);
        EXPECT_EQ(e.max, 90u);
        return 0;
    });
    EXPECT_GT(engine.state().loaded_bytes.used(), 0u);
    // Closing the job must give back what its files had taken, down to zero; bytes left behind
    // would shrink the budget for later jobs.
    engine.close_job(job->job);
    EXPECT_EQ(engine.state().loaded_bytes.used(), 0u);
    // The shift makes 2 GiB. The operand is widened to 64 bits first, since 2 << 30 does not fit
    // in a 32-bit int.
    EXPECT_LE(intake::default_load_budget(), std::uint64_t{2} << 30);
}

TEST(IntakeArrivals, GatheringAndHandOut) {
    using intake::Gatherer;
    using intake::Selection;
    // Times are passed in as plain values, so the exact edges of the waiting periods can be
    // checked without a real clock.
    const Time t0{};
    const std::vector<std::string> a{"/x/a.md"}, b{"/x/b.md", "/x/a.md"};

    Gatherer g;
    EXPECT_FALSE(Selection::add(g, t0, std::vector<std::string>{}).started);
    EXPECT_FALSE(g.selection);
    const auto first = Selection::add(g, t0, a);
    EXPECT_TRUE(first.started);
    EXPECT_EQ(first.id, 1u);
    // Each arrival restarts the quiet period of 400 ms: the last one came at 300 ms, so the batch
    // is due at 700 ms and not yet at 699. The path that came twice is handed out once, at its
    // first position.
    EXPECT_FALSE(Selection::add(g, t0 + 300ms, b).started);
    EXPECT_TRUE(intake::hand_out_due(g, t0 + 699ms).empty());
    EXPECT_EQ(intake::next_due(g), t0 + 700ms);
    const auto batches = intake::hand_out_due(g, t0 + 700ms);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].kind, 1);
    EXPECT_EQ(batches[0].paths, (std::vector<std::string>{"/x/a.md", "/x/b.md"}));
    EXPECT_FALSE(g.selection);
    EXPECT_FALSE(intake::next_due(g));

    // Arrivals every 0.3 s for 5 s: one id, kind 1 at the cap, kind 2 at quiet.
    Gatherer s;
    std::vector<intake::ArrivalBatch> out;
    std::vector<std::chrono::milliseconds> when;
    int starts = 0;
    // Steps 0 to 16 run, as 16 * 300 is 4,800 and the next would be 5,100: 17 arrivals. What is
    // due is taken before the new paths are added, so the batch at 3,000 ms holds steps 0 to 9 and
    // step 10 opens the next.
    for (int step = 0; step * 300 <= 5'000; ++step) {
        const Time now = t0 + std::chrono::milliseconds(step * 300);
        for (auto& batch : intake::hand_out_due(s, now)) {
            out.push_back(std::move(batch));
            when.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(now - t0));
        }
        // /p/0.md comes along each time, even after it went out in the first batch, so duplicates
        // have to be remembered for the whole selection. `started` adds 1 just for the arrival
        // that opens the selection.
        starts +=
            Selection::add(s, now, std::vector{"/p/" + std::to_string(step) + ".md", std::string("/p/0.md")})
                .started;
    }
    // Paths are still waiting after the loop, so there is a due time to dereference. The gaps of
    // 300 ms stay below the quiet 400 ms, which is why the first batch had to wait for the cap of
    // 3 s.
    const Time end = *intake::next_due(s);
    for (auto& batch : intake::hand_out_due(s, end)) {
        out.push_back(std::move(batch));
        when.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(end - t0));
    }
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, 1);
    EXPECT_EQ(when[0], 3'000ms);
    EXPECT_EQ(out[1].kind, 2);
    EXPECT_EQ(when[1], 4'800ms + 400ms);
    EXPECT_EQ(out[0].id, out[1].id);
    // The first batch has 10 paths and the second 7, one new path per step. Once the quiet period
    // has ended with the second batch, the selection is closed.
    EXPECT_EQ(out[0].paths.size() + out[1].paths.size(), 17u);  // /p/0.md once
    EXPECT_FALSE(s.selection);

    Gatherer w;
    // The largest 32-bit id. The one after it must be 1 and not the 0 that plain unsigned overflow
    // would give.
    w.next_id = 4'294'967'295u;
    EXPECT_EQ(Selection::add(w, t0, a).id, 4'294'967'295u);
    // The result is dropped on purpose; the call is needed to close the selection, for an arrival
    // in an open one would get the old id again.
    intake::hand_out_due(w, t0 + 1s);
    EXPECT_EQ(Selection::add(w, t0 + 2s, a).id, 1u);  // taken again in a new selection
    EXPECT_EQ(w.selection->paths, a);
}

}  // namespace
}  // namespace dorvex_engine
