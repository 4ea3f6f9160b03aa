// The atomic writer, the probe and the save flow: real files in a scratch
// folder, with a file system that fails chosen calls (the tests run as root,
// so permissions can't be relied on to make a call fail).
#include "dorvex_engine/save.hpp"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_engine/save/probe.hpp"
#include "scratch_folder.hpp"

namespace dorvex_engine::save {
namespace {

namespace fs = std::filesystem;
using atomic::FileSystem;
using dorvex_core::i18n::Lang;
using flow::DecisionKind;
using flow::SaveDecision;
using flow::SaveStep;
using flow::SaveTarget;

using Scratch = testing::ScratchFolder;
using testing::read_file;
using testing::write_file;

// Fails the named call with the errno given; `before` runs ahead of a call.
class InjectedFs : public FileSystem {
public:
    // Compared by name in each override, so at most one kind of call fails per object. Left unset
    // it matches no call, and everything goes through to the real FileSystem.
    std::string fail;  // "create", "write", "sync", "rename", "rename_no_replace", "link"
    // Handed back unchanged as the call's result. These calls return 0 for success and an errno
    // value for failure; they don't set the global errno.
    int error = 0;
    bool write_nothing = false;
    // Both hooks get the destination path and run just before the real call, so a test can create
    // a file in the gap between the writer's earlier steps and that call.
    std::function<void(const char* to)> before_rename_no_replace;
    std::function<void(const char* to)> before_link;
    // Counts attempts, not files: the increment comes before the failure check, so refused creates
    // are included.
    int creates = 0;

    int create_new(const char* path, int& fd) noexcept override {
        ++creates;
        if (fail == "create") return error;
        return FileSystem::create_new(path, fd);
    }
    int write(int fd, const void* data, std::size_t size, std::size_t& written) noexcept override {
        // Success with zero bytes taken, so there is no errno to sort. A writer that loops until
        // all bytes are out has to treat this as an error or it would never finish. Tested ahead
        // of `fail`, so it wins if both are set.
        if (write_nothing) {
            written = 0;
            return 0;
        }
        if (fail == "write") return error;
        return FileSystem::write(fd, data, size, written);
    }
    int sync(int fd) noexcept override { return fail == "sync" ? error : FileSystem::sync(fd); }
    int rename(const char* from, const char* to) noexcept override {
        return fail == "rename" ? error : FileSystem::rename(from, to);
    }
    int rename_no_replace(const char* from, const char* to) noexcept override {
        // Runs even when the call is set to fail, because the hook comes before the check of
        // `fail`.
        if (before_rename_no_replace) before_rename_no_replace(to);
        return fail == "rename_no_replace" ? error : FileSystem::rename_no_replace(from, to);
    }
    int link(const char* from, const char* to) noexcept override {
        if (before_link) before_link(to);
        return fail == "link" ? error : FileSystem::link(from, to);
    }
};

TEST(AtomicWrite, ReplacesOrKeepsAndLeavesNoTemp) {
    Scratch s;
    const fs::path target = s.dir() / "a.pdf";
    // The last argument asks for a write that must not replace. With true an existing target is
    // kept and reported as file_exists; with false it is overwritten.
    ASSERT_TRUE(atomic::write_atomically(target, std::string_view("one"), true).is_ok());
    EXPECT_EQ(read_file(target), "one");
    const auto kept = atomic::write_atomically(target, std::string_view("two"), true);
    ASSERT_TRUE(kept.is_err());
    EXPECT_EQ(kept.error(), std::errc::file_exists);
    EXPECT_EQ(read_file(target), "one");
    ASSERT_TRUE(atomic::write_atomically(target, std::string_view("three"), false).is_ok());
    EXPECT_EQ(read_file(target), "three");
    // Compares the whole folder listing, so a temporary file left by the successful writes or by
    // the refused one would show up here.
    EXPECT_EQ(s.names(), (std::set<std::string>{"a.pdf"}));
    // No name to write to.
    EXPECT_EQ(atomic::write_atomically(s.dir() / "..", std::string_view("x"), false).error(),
              atomic::make_error_code(atomic::WriterError::NoFileName));
}

TEST(AtomicWrite, TempNamesCutTheFileNameAtItsThirtySecondCharacter) {
    // The number is written as 16 lowercase hex digits, padded with zeros: 0xabc becomes
    // 0000000000000abc. The leading dot is added in front of the file's own name.
    EXPECT_EQ(atomic::temp_name("a.pdf", 0xabc), ".a.pdf.dorvex-0000000000000abc.tmp");
    // The boundary case: exactly 32 characters are kept whole.
    const std::string exact(32, 'x');
    EXPECT_EQ(atomic::temp_name(exact, 1), "." + exact + ".dorvex-0000000000000001.tmp");
    // 47 characters, two bytes each: the first 32 characters stay.
    std::string wide;
    // 47 characters are 94 bytes. The name must keep 32 characters, which is 64 bytes; a cut at 32
    // bytes would leave just 16 of them.
    for (int i = 0; i < 47; ++i) wide += "é";
    std::string first32;
    for (int i = 0; i < 32; ++i) first32 += "é";
    EXPECT_EQ(atomic::temp_name(wide, ~0ull), "." + first32 + ".dorvex-ffffffffffffffff.tmp");
    // A byte that is not UTF-8 counts as one replaced character.
    EXPECT_EQ(atomic::temp_name("\xff"
                                "b",
                                2),
              ".\uFFFD"
              "b.dorvex-0000000000000002.tmp");
    EXPECT_NE(atomic::random_suffix(), atomic::random_suffix());
}

// One row of the table below: which call fails and how, what the user had decided, the state of
// the target beforehand, and the outcome that must follow.
struct ErrnoCase {
    std::string call;
    int error;
    // Empty on a first attempt, when the user hasn't been asked anything yet.
    std::optional<SaveDecision> decision;
    bool target_there;
    // Looked at only when target_there is set, since there is no file to change the mode of
    // otherwise.
    bool read_only;
    std::string expect;  // "Collision", "Unwritable", "InUse", or the failed code
};

// Flattens the outcome to one string so that a table row can hold it: the kind of question, the
// error code of a failure, or "Saved" when it is neither.
std::string outcome_name(const SaveStep& step) {
    if (const auto* ask = std::get_if<flow::NeedsDecision>(&step.outcome)) {
        switch (ask->kind) {
            case DecisionKind::Collision:
                return "Collision";
            case DecisionKind::Unwritable:
                return "Unwritable";
            case DecisionKind::InUse:
                return "InUse";
        }
    }
    if (const auto* failed = std::get_if<flow::Failed>(&step.outcome)) return failed->error.code;
    return "Saved";
}

TEST(SavePdf, ErrnoSortsIntoOutcomes) {
    // The initializer belongs to `replace` alone; `first` stays empty and stands for a save
    // without a decision.
    const std::optional<SaveDecision> first, replace = SaveDecision::Replace;
    // The same errno can sort differently by the state of the target. EACCES from rename gives
    // InUse for a writable file that exists, but Unwritable when that file is read-only or isn't
    // there. Rows without permission to replace fail at link, rows with Replace fail at rename,
    // because the two kinds of write finish with different calls.
    const ErrnoCase cases[] = {
        {"link", EEXIST, first, false, false, "Collision"},
        {"rename", EACCES, replace, true, false, "InUse"},
        {"rename", EPERM, replace, true, false, "InUse"},
        {"rename", EACCES, replace, true, true, "Unwritable"},
        {"rename", EACCES, replace, false, false, "Unwritable"},
        {"create", EACCES, first, false, false, "Unwritable"},  // the probe
        {"create", EROFS, replace, false, false, "Unwritable"},
        {"create", ENOENT, replace, false, false, "Unwritable"},
        {"create", ENOTDIR, replace, false, false, "Unwritable"},
        {"write", ENOSPC, first, false, false, "save.disk_full"},
        {"write", EDQUOT, replace, true, false, "save.disk_full"},
        {"write", EFBIG, replace, false, false, "save.disk_full"},
        {"sync", EIO, first, false, false, "save.failed"},
        {"rename", EXDEV, replace, true, false, "save.failed"},
    };
    for (const ErrnoCase& c : cases) {
        SCOPED_TRACE(c.call + " " + std::to_string(c.error));
        // A new folder for each row, so files and modes from one case can't affect the next.
        Scratch s;
        if (c.target_there) {
            write_file(s.dir() / "notes.pdf", "old");
            // As root the mode wouldn't stop the write. The injected errno is what fails the call;
            // the mode is the one thing that differs between the InUse and Unwritable rows for
            // EACCES on an existing file.
            if (c.read_only) ::chmod((s.dir() / "notes.pdf").c_str(), 0444);
        }
        InjectedFs injected;
        injected.fail = c.call;
        injected.error = c.error;
        const SaveStep step =
            save_pdf("%PDF-new", SaveTarget{s.dir(), "notes"}, c.decision, std::nullopt, Lang::En, injected);
        EXPECT_EQ(outcome_name(step), c.expect);
        // The path of the written file is set on success alone, so it must be empty for questions
        // and failures alike.
        EXPECT_FALSE(step.written);
        // Nothing left behind, and an old file untouched.
        EXPECT_EQ(s.names(), c.target_there ? std::set<std::string>{"notes.pdf"} : std::set<std::string>{});
        if (c.target_there) {
            EXPECT_EQ(read_file(s.dir() / "notes.pdf"), "old");
        }
        if (const auto* ask = std::get_if<flow::NeedsDecision>(&step.outcome)) {
            EXPECT_EQ(ask->file_name, "notes.pdf");
            // A second name is offered for Collision and InUse. It is absent for Unwritable, where
            // the folder or file can't be written to.
            EXPECT_EQ(ask->keep_both_name.has_value(), ask->kind != DecisionKind::Unwritable);
        }
    }
}

TEST(SavePdf, DiskFullNamesThePlannedFile) {
    Scratch s;
    InjectedFs injected;
    injected.fail = "write";
    injected.error = ENOSPC;
    const SaveStep step =
        save_pdf("%PDF", SaveTarget{s.dir(), "notes"}, std::nullopt, std::nullopt, Lang::Es, injected);
    // std::get throws if the step holds another outcome, which fails the test, so no separate
    // check of the kind is needed.
    const auto& failed = std::get<flow::Failed>(step.outcome);
    // The message follows the language passed in, here Spanish, while the detail below stays
    // English with the system's own text for the errno. The detail names notes.pdf, not the
    // temporary file whose write failed.
    EXPECT_EQ(failed.error.message, "No hay suficiente espacio en esta unidad.");
    EXPECT_EQ(failed.error.detail, "can't save " + (s.dir() / "notes.pdf").string() + ": " +
                                       std::error_code(ENOSPC, std::generic_category()).message());
}

TEST(SavePdf, WriterFailuresWithoutErrnoAreSaveFailed) {
    Scratch s;
    InjectedFs nothing;
    nothing.write_nothing = true;
    EXPECT_EQ(outcome_name(
                  save_pdf("%PDF", SaveTarget{s.dir(), "a"}, std::nullopt, std::nullopt, Lang::En, nothing)),
              "save.failed");
    // Every temporary name taken: eight tries, then "no temp name".
    InjectedFs crowded;
    crowded.fail = "create";
    // EEXIST from a create means that this temporary name is taken, so the writer draws another
    // one instead of giving up at once. The injected failure returns before the real call, so no
    // file is ever made.
    crowded.error = EEXIST;
    const auto r = atomic::write_atomically(s.dir() / "a.pdf", std::string_view("x"), false, crowded);
    EXPECT_EQ(r.error(), atomic::make_error_code(atomic::WriterError::NoTempName));
    EXPECT_EQ(crowded.creates, 8);
    EXPECT_TRUE(s.names().empty());
}

TEST(AtomicWrite, WithoutHardLinksANoReplaceWriteStillKeepsAFileThatAppeared) {
    Scratch s;
    const fs::path target = s.dir() / "a.pdf";
    InjectedFs no_links;
    no_links.fail = "link";
    // EPERM is what Linux gives for link on a file system without hard links. The writer must then
    // fall back to rename_no_replace and still succeed.
    no_links.error = EPERM;
    ASSERT_TRUE(atomic::write_atomically(target, std::string_view("mine"), true, no_links).is_ok());
    EXPECT_EQ(read_file(target), "mine");

    // Another program writes the target between the failed link and the
    // rename: it is kept, and the answer is "already exists".
    fs::remove(target);
    // The target was free when the write began and appears only after link has failed. A plain
    // rename at this point would overwrite "theirs".
    no_links.before_rename_no_replace = [](const char* to) { write_file(to, "theirs"); };
    const auto raced = atomic::write_atomically(target, std::string_view("mine"), true, no_links);
    ASSERT_TRUE(raced.is_err());
    EXPECT_EQ(raced.error(), std::errc::file_exists);
    EXPECT_EQ(read_file(target), "theirs");
    // The losing write has to remove its own temporary file as well.
    EXPECT_EQ(s.names(), (std::set<std::string>{"a.pdf"}));

    // A file system without that rename either: check, then rename.
    fs::remove(target);
    // Overrides both calls directly, so the fields and hooks of InjectedFs play no part in them.
    // EINVAL is the usual answer to a rename flag that the file system doesn't support.
    struct : InjectedFs {
        int link(const char*, const char*) noexcept override { return EPERM; }
        int rename_no_replace(const char*, const char*) noexcept override { return EINVAL; }
    } plain;
    ASSERT_TRUE(atomic::write_atomically(target, std::string_view("plain"), true, plain).is_ok());
    EXPECT_EQ(read_file(target), "plain");
    // The target now exists before the call starts, so the check ahead of the plain rename is
    // enough to refuse it.
    EXPECT_EQ(atomic::write_atomically(target, std::string_view("again"), true, plain).error(),
              std::errc::file_exists);
    EXPECT_EQ(read_file(target), "plain");
}

TEST(AtomicWrite, TwoNoReplaceWritersOneWins) {
    Scratch s;
    for (int round = 0; round < 100; ++round) {
        const fs::path target = s.dir() / ("race-" + std::to_string(round) + ".pdf");
        // A starting gate: each thread adds one and spins until the count is 2, so that both
        // writes begin as close together as possible.
        std::atomic<int> go{0};
        // Each thread touches only its own slot, and the slots are read after join, so they need
        // no lock.
        bool ok[2] = {false, false};
        std::error_code errs[2];
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            // `t` is captured by value because the loop changes it while the threads run. The rest
            // is captured by reference and outlives them, since they are joined within the same
            // round.
            threads.emplace_back([&, t] {
                go.fetch_add(1);
                while (go.load() < 2) {
                }
                // Each writer fills its body with one letter, so comparing all 4096 bytes later
                // shows a mixed or short file as well as a wrong winner.
                const std::string body(4096, static_cast<char>('a' + t));
                auto r = atomic::write_atomically(target, std::string_view(body), true);
                ok[t] = r.is_ok();
                if (r.is_err()) errs[t] = r.error();
            });
        }
        for (auto& th : threads) th.join();
        // Exactly one must succeed. This has to stop the test, because the choice of loser below
        // means nothing if both won or both failed.
        ASSERT_NE(ok[0], ok[1]) << round;
        const int loser = ok[0] ? 1 : 0;
        EXPECT_EQ(errs[loser], std::errc::file_exists);
        // With loser 1 the winner is thread 0 and the file holds 'a'; with loser 0 it holds 'b'.
        EXPECT_EQ(read_file(target), std::string(4096, static_cast<char>('a' + (1 - loser))));
    }
    EXPECT_EQ(s.names().size(), 100u);  // no temp left
}

TEST(SavePdf, FirstAttemptCollisionAndKeepBoth) {
    Scratch s;
    const SaveTarget target{s.dir(), "notes"};
    // The fourth argument acts as the home folder. Passing the parent of the scratch folder makes
    // the shown path start with "~/", followed by the scratch folder's own name.
    const SaveStep saved = save_pdf("%PDF-1", target, std::nullopt, s.dir().parent_path().string(), Lang::En);
    ASSERT_TRUE(std::holds_alternative<flow::Saved>(saved.outcome));
    EXPECT_EQ(std::get<flow::Saved>(saved.outcome).file_name, "notes.pdf");
    EXPECT_EQ(std::get<flow::Saved>(saved.outcome).path, "~/" + s.dir().filename().string() + "/notes.pdf");
    // The step carries the full path on disk, while the path inside Saved is the shortened one for
    // display.
    EXPECT_EQ(saved.written, s.dir() / "notes.pdf");

    // The same target again without a decision: notes.pdf is now there, so nothing is written and
    // the answer is a question with a free name to offer.
    const SaveStep ask = save_pdf("%PDF-2", target, std::nullopt, std::nullopt, Lang::En);
    const auto& question = std::get<flow::NeedsDecision>(ask.outcome);
    EXPECT_EQ(question.kind, DecisionKind::Collision);
    EXPECT_EQ(question.keep_both_name, "notes (1).pdf");
    EXPECT_EQ(question.folder, s.dir().string());
    EXPECT_EQ(question.folder_name, s.dir().filename().string());
    EXPECT_FALSE(question.batch);

    // A question is answered by calling again with the same target and the decision.
    const SaveStep both = save_pdf("%PDF-2", target, SaveDecision::KeepBoth, std::nullopt, Lang::En);
    EXPECT_EQ(std::get<flow::Saved>(both.outcome).file_name, "notes (1).pdf");
    EXPECT_EQ(read_file(s.dir() / "notes (1).pdf"), "%PDF-2");
    EXPECT_EQ(read_file(s.dir() / "notes.pdf"), "%PDF-1");

    const SaveStep replaced = save_pdf("%PDF-3", target, SaveDecision::Replace, std::nullopt, Lang::En);
    EXPECT_EQ(std::get<flow::Saved>(replaced.outcome).file_name, "notes.pdf");
    EXPECT_EQ(read_file(s.dir() / "notes.pdf"), "%PDF-3");
    EXPECT_EQ(s.names(), (std::set<std::string>{"notes.pdf", "notes (1).pdf"}));
}

TEST(SavePdf, KeepBothTakesTheNextNumberAfterARaceAndAsksAfterEight) {
    Scratch s;
    write_file(s.dir() / "notes.pdf", "old");
    // Someone else takes each candidate just before it is linked.
    InjectedFs racing;
    int races = 0;
    racing.before_link = [&](const char* to) {
        // The old count is tested, so the first two link calls, with counts 0 and 1, lose their
        // names. (1) and (2) are taken that way, and the third call links (3).
        if (races++ < 2) write_file(to, "theirs");
    };
    const SaveStep step = save_pdf("%PDF", SaveTarget{s.dir(), "notes"}, SaveDecision::KeepBoth, std::nullopt,
                                   Lang::En, racing);
    EXPECT_EQ(std::get<flow::Saved>(step.outcome).file_name, "notes (3).pdf");

    // Now every link loses. Names up to (3) exist, so the tries run from (4) to (11), and after
    // the eighth the user is asked again. That makes 4 + 8 = 12 files.
    racing.before_link = [&](const char* to) { write_file(to, "theirs"); };
    const SaveStep asked = save_pdf("%PDF", SaveTarget{s.dir(), "notes"}, SaveDecision::KeepBoth,
                                    std::nullopt, Lang::En, racing);
    EXPECT_EQ(std::get<flow::NeedsDecision>(asked.outcome).kind, DecisionKind::Collision);
    EXPECT_EQ(s.names().size(), 12u);  // notes, (1)–(3) and the eight raced names
}

TEST(SavePdf, AMissingFolderIsUnwritable) {
    Scratch s;
    const SaveStep step =
        save_pdf("%PDF", SaveTarget{s.dir() / "gone", "notes"}, std::nullopt, std::nullopt, Lang::En);
    const auto& ask = std::get<flow::NeedsDecision>(step.outcome);
    EXPECT_EQ(ask.kind, DecisionKind::Unwritable);
    EXPECT_FALSE(ask.keep_both_name);
    EXPECT_TRUE(probe::probe_folder(s.dir()).is_ok());
    // Also shows that the failed save didn't create "gone", and that the probe of the existing
    // folder cleaned up after itself.
    EXPECT_TRUE(s.names().empty());
}

TEST(SavePdf, IntoAFolderPastTheClassicWindowsLength) {
    Scratch s;
    // Two levels, because a single name is limited to 255 bytes on common Linux file systems. 120
    // + 140 and two separators make 262, already past 258 before the scratch folder's own path is
    // added.
    const fs::path folder = s.dir() / std::string(120, 'a') / std::string(140, 'b');
    fs::create_directories(folder);
    ASSERT_GT(folder.string().size(), 258u);
    const SaveStep step = save_pdf("%PDF", SaveTarget{folder, "notes"}, std::nullopt, std::nullopt, Lang::En);
    ASSERT_TRUE(std::holds_alternative<flow::Saved>(step.outcome));
    EXPECT_EQ(step.written, folder / "notes.pdf");
    EXPECT_EQ(read_file(folder / "notes.pdf"), "%PDF");
    // A name with a backslash is one name here.
    const SaveStep slashed =
        save_pdf("%PDF", SaveTarget{folder, "my\\report"}, std::nullopt, std::nullopt, Lang::En);
    ASSERT_TRUE(std::holds_alternative<flow::Saved>(slashed.outcome));
    EXPECT_EQ(std::get<flow::Saved>(slashed.outcome).file_name, "my\\report.pdf");
    EXPECT_EQ(read_file(folder / "my\\report.pdf"), "%PDF");
}

TEST(KeepBothPath, NumbersBeforeTheExtension) {
    Scratch s;
    write_file(s.dir() / "report", "");
    write_file(s.dir() / ".hidden", "");
    write_file(s.dir() / "a.b.pdf", "");
    write_file(s.dir() / "a.b (1).pdf", "");
    // Without an extension the number goes at the end. A leading dot doesn't start an extension,
    // so .hidden is treated the same way.
    EXPECT_EQ(keep_both_path(s.dir(), "report").filename(), "report (1)");
    EXPECT_EQ(keep_both_path(s.dir(), ".hidden").filename(), ".hidden (1)");
    // Only the part after the last dot counts as the extension, and (1) is taken, so the next free
    // number is 2.
    EXPECT_EQ(keep_both_path(s.dir(), "a.b.pdf").filename(), "a.b (2).pdf");
    // A name that isn't in use comes back unchanged, without a number.
    EXPECT_EQ(keep_both_path(s.dir(), "free.pdf").filename(), "free.pdf");
}

}  // namespace
}  // namespace dorvex_engine::save
