// The crash hook and its records. Every case that installs the hook or sets
// the crash folder (process-wide, set once) runs in a child process.
#include "dorvex_engine/crash.hpp"

#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <pthread.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "morla_utils/panic.hpp"
#include "scratch_folder.hpp"

namespace dorvex_engine::crash {
namespace {

namespace fs = std::filesystem;

using Scratch = testing::ScratchFolder;
using testing::read_file;
using testing::write_file;

// Runs the body in a child process; the child's exit status. The body
// answers whether its own checks held (exit 0) or not (exit 1).
int in_child(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // ok stays false until the body returns, so an exception that escapes it is swallowed and
        // ends as exit code 1 instead of unwinding into the child's copy of the test runner.
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    // The raw wait status is handed back, not just an exit code: a child killed by a signal never
    // reaches _exit, and the signal cases read WTERMSIG from it. The wait also means every file
    // the child wrote is in place before the parent looks at the folder.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED comes first; a child that died
// by a signal is false here, whatever its other bits say.
bool exited_cleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Log lines of the child, captured from the first use of the crash log.
std::ostringstream* capture_log() {
    // The stream is never deleted: the sink holds a reference to it and the default logger can
    // write through that until the child exits. Both callers run this before install_crash_hook
    // and read the text only after the panicking code has finished.
    auto* out = new std::ostringstream;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(*out);
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
    return out;
}

std::size_t count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count separately:
    // "aa" is found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void panic_and_catch() {
    try {
        // The word "secret" in the message is a marker, and the cases check that it reaches
        // neither the record nor the log. The location they expect, tests/crash_test.cpp, is the
        // one of this call.
        morla_utils::panic("a secret of the user's document");
    } catch (const morla_utils::InternalError&) {
    }
}

// The four keys in order, one line each; the values in order.
void expect_record_lines(const std::string& text, std::string_view location_start, std::string_view thread) {
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    // The indexing below needs exactly four lines. A failed ASSERT leaves only this helper, so the
    // calling test goes on.
    ASSERT_EQ(all.size(), 4u) << text;
    EXPECT_EQ(all[0], "version = \"1.8.3\"");
    ASSERT_TRUE(all[1].starts_with("time = \"")) << all[1];
    // The empty form time = "" has 9 characters and a UTC time at whole seconds has 20, so the
    // line must have 29. The time itself changes from run to run, hence a check of its shape
    // alone.
    EXPECT_EQ(all[1].size(), std::string("time = \"\"").size() + 20);
    EXPECT_TRUE(all[1].ends_with("Z\""));
    EXPECT_TRUE(all[2].starts_with("location = \"")) << all[2];
    // Panic cases pass the start of a path, with the line number left open. Signal and terminate
    // cases pass the value with its quotes, which pins the whole value.
    EXPECT_NE(all[2].find(location_start), std::string::npos) << all[2];
    // A location that starts with a slash or a dot would still be absolute or relative to a build
    // folder, which clean_location is there to cut.
    EXPECT_FALSE(all[2].starts_with("location = \"/") || all[2].starts_with("location = \".")) << all[2];
    EXPECT_EQ(all[3], "thread = \"" + std::string(thread) + "\"");
    EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST(CrashHook, APanicOnANamedThreadLeavesOneRecord) {
    Scratch s;
    const int status = in_child([&] {
        install_crash_hook();
        promote_crash_record(s.dir());
        // The thread is joined before the body returns, because _exit would otherwise end the
        // child while the record was still being written.
        std::thread([] {
            set_thread_name("dorvex-render-0");
            panic_and_catch();
            panic_and_catch();  // a second panic writes nothing more
        }).join();
        return true;
    });
    ASSERT_TRUE(exited_cleanly(status));
    // The whole set of names is compared, so a leftover temporary file or a pending record would
    // fail the case too.
    EXPECT_EQ(s.names(), (std::set<std::string>{"last-crash.toml"}));
    expect_record_lines(read_file(s.dir() / "last-crash.toml"), "tests/crash_test.cpp:", "dorvex-render-0");
}

TEST(CrashHook, ACaughtPanicLogsAWarningAndWritesNothing) {
    Scratch s;
    const int status = in_child([&] {
        std::ostringstream* log = capture_log();
        install_crash_hook();
        promote_crash_record(s.dir());
        {
            // The scope has to be alive on the panicking thread when the hook runs. It turns the
            // panic into a warning; the same call without it writes last-crash.toml.
            morla_utils::CaughtPanicScope caught;
            panic_and_catch();
        }
        const std::string text = log->str();
        return count(text, "a caught panic at ") == 1 && count(text, "tests/crash_test.cpp:") == 1 &&
               count(text, "on thread main") == 1 && text.find("secret") == std::string::npos;
    });
    EXPECT_TRUE(exited_cleanly(status));
    EXPECT_TRUE(s.names().empty());
}

TEST(CrashHook, TwoPanicsAtOnceLeaveOneRecordAndBothAreLogged) {
    Scratch s;
    const int status = in_child([&] {
        std::ostringstream* log = capture_log();
        install_crash_hook();
        promote_crash_record(s.dir());
        // This works as a starting gate: each thread adds one and spins until it reads 2, so
        // neither can panic before both are running and the two calls to the hook are likely to
        // overlap.
        std::atomic<int> ready{0};
        auto body = [&](const char* name) {
            set_thread_name(name);
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            panic_and_catch();
        };
        std::thread a(body, "dorvex-render-1"), b(body, "dorvex-render-2");
        a.join();
        b.join();
        // The bracket that closes the log prefix is part of the search, so only messages that
        // begin with "panic at" count, and "a caught panic at" would not. Both panics are logged
        // although one record is written.
        return count(log->str(), "] panic at ") == 2 && count(log->str(), "tests/crash_test.cpp:") == 2;
    });
    EXPECT_TRUE(exited_cleanly(status));
    EXPECT_EQ(s.names(), (std::set<std::string>{"last-crash.toml"}));
    // Either thread may win the race, so both names are accepted. Parsing also shows that the
    // record is whole: text mixed from two writers would hardly give back one of the exact names.
    const CrashRecord record = parse_crash_record(read_file(s.dir() / "last-crash.toml"));
    EXPECT_TRUE(record.thread == "dorvex-render-1" || record.thread == "dorvex-render-2") << record.thread;
}

TEST(CrashHook, FatalSignalsAndTerminateWriteTheRecord) {
    {
        Scratch s;
        const int status = in_child([&] {
            install_crash_hook();
            promote_crash_record(s.dir());
            set_thread_name("dorvex-render-3");
            // A real fault: a write to a page that allows none.
            void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
            // Reached only if the write did not fault; the child would then exit with code 1 and
            // the WIFSIGNALED check below would fail.
            return false;
        });
        // Writing the record must not swallow the fault: the process still has to die by the
        // original signal, so that whoever waits for it sees SIGSEGV and not an ordinary exit.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        EXPECT_EQ(s.names(), (std::set<std::string>{"last-crash.toml"}));
        expect_record_lines(read_file(s.dir() / "last-crash.toml"), "\"signal SIGSEGV\"", "dorvex-render-3");
    }
    {
        // An exception nobody catches on a worker: terminate, then abort.
        Scratch s;
        const int status = in_child([&] {
            install_crash_hook();
            promote_crash_record(s.dir());
            std::thread([] {
                set_thread_name("dorvex-batch");
                throw std::bad_alloc();
            }).join();
            return false;
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGABRT);
        // terminate leads on to abort, which raises SIGABRT. The record still names "terminate",
        // so the signal that follows must not replace what the first event wrote.
        expect_record_lines(read_file(s.dir() / "last-crash.toml"), "\"terminate\"", "dorvex-batch");
    }
}

int g_depth = 0;
int recurse(int n) {
    // Each frame holds 1 KiB, and pad is volatile and read again after the inner call returns, so
    // the recursion cannot become a loop. A depth of 1 << 30 would need about 1 TiB of stack and
    // overflows long before it reaches zero.
    volatile char pad[1024];
    pad[0] = static_cast<char>(n);
    ++g_depth;
    return n == 0 ? pad[0] : recurse(n - 1) + pad[0];
}

TEST(CrashHook, AStackOverflowIsRecorded) {
    Scratch s;
    const int status = in_child([&] {
        install_crash_hook();
        promote_crash_record(s.dir());
        return recurse(1 << 30) == 0;
    });
    // A handler for this fault needs a stack of its own, since the overflowed one has no room for
    // another frame. Without that the child would still die by SIGSEGV, but no record would be
    // left.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    expect_record_lines(read_file(s.dir() / "last-crash.toml"), "\"signal SIGSEGV\"", "main");
}

TEST(CrashHook, NoFolderYetWritesNothingAndALaterPanicStillWrites) {
    Scratch s;
    const int status = in_child([&] {
        install_crash_hook();
        // With no folder known this panic has nowhere to go. It must not use up the single record
        // of the run either, or the panic after promote_crash_record would write nothing.
        panic_and_catch();
        if (!fs::is_empty(s.dir())) return false;
        promote_crash_record(s.dir());
        panic_and_catch();
        return fs::exists(s.dir() / "last-crash.toml");
    });
    EXPECT_TRUE(exited_cleanly(status));
}

TEST(CrashRecords, PromoteReplacesPendingAndClearRemovesOnlyThisRunsRecord) {
    Scratch s;
    // Both files exist at the start, so the promotion has to overwrite: "new" moves to
    // pending-crash.toml and "old" is lost.
    write_file(s.dir() / "last-crash.toml", "version = \"new\"\n");
    write_file(s.dir() / "pending-crash.toml", "version = \"old\"\n");
    const int status = in_child([&] {
        install_crash_hook();
        promote_crash_record(s.dir());
        promote_crash_record("/nowhere");  // the first folder stays
        panic_and_catch();
        const bool written = fs::exists(s.dir() / "last-crash.toml");
        clear_crash_record();
        return written && !fs::exists(s.dir() / "last-crash.toml");
    });
    EXPECT_TRUE(exited_cleanly(status));
    EXPECT_EQ(s.names(), (std::set<std::string>{"pending-crash.toml"}));
    EXPECT_EQ(read_file(s.dir() / "pending-crash.toml"), "version = \"new\"\n");

    // An older record left by a failed promotion is neither replaced by a
    // new crash nor removed at the normal exit.
    Scratch older;
    const int kept = in_child([&] {
        install_crash_hook();
        promote_crash_record(older.dir());
        // Written after promote_crash_record, or the promotion would have moved it to
        // pending-crash.toml. The panic then finds the name taken and leaves the file alone.
        write_file(older.dir() / "last-crash.toml", "version = \"older\"\n");
        panic_and_catch();
        clear_crash_record();
        return true;
    });
    EXPECT_TRUE(exited_cleanly(kept));
    EXPECT_EQ(older.names(), (std::set<std::string>{"last-crash.toml"}));
    EXPECT_EQ(read_file(older.dir() / "last-crash.toml"), "version = \"older\"\n");

    // A run without a record removes nothing.
    Scratch quiet;
    // No hook is installed and nothing panics here, so this run owns no record. The file name
    // alone must not be enough for clear_crash_record to delete it.
    const int none = in_child([&] {
        promote_crash_record(quiet.dir());
        write_file(quiet.dir() / "last-crash.toml", "x");
        clear_crash_record();
        return fs::exists(quiet.dir() / "last-crash.toml");
    });
    EXPECT_TRUE(exited_cleanly(none));
}

TEST(CrashRecords, PendingRecordIsReadOnceWithinItsLimits) {
    struct Case {
        std::string text;
        CrashRecord expect;
    };
    // The version line has 18 bytes, the hash sign and the last newline add 2, and the filler is
    // the limit less 20, so the text is exactly PENDING_LIMIT bytes long. That size is still read,
    // and one byte more is not.
    const std::string big_comment = "version = \"1.8.3\"\n#" + std::string(PENDING_LIMIT - 20, 'x') + "\n";
    ASSERT_EQ(big_comment.size(), PENDING_LIMIT);
    // An expected {} is a record with four empty fields, not nullopt: an unreadable file still
    // tells that a crash happened. A known key of the wrong type or a repeated key empties the
    // whole record, while unknown keys and tables are ignored. The literal around \xff is split
    // because the b after it would be read as another hex digit.
    const Case cases[] = {
        {"version = \"1.8.3\"\n", {"1.8.3", "", "", ""}},
        {"thread = 'main'\ntime = \"2026-12-17T19:29:28Z\"\nextra = 5\n[table]\nx = 1\n",
         {"", "2026-12-17T19:29:28Z", "", "main"}},
        {"version = \"1.8.3\"\ntime = 5\n", {}},
        {"version = \"1.8.3\"\nthis is not toml\n", {}},
        {"version = \"a\"\nversion = \"b\"\n", {}},
        {"location = \"a\xff"
         "b\"\n",
         {"", "",
          "a\uFFFD"
          "b",
          ""}},
        {"version = \"\"\"multi\nline\"\"\"\n", {"multi\nline", "", "", ""}},
        {big_comment, {"1.8.3", "", "", ""}},
        {big_comment + "x", {}},
        {std::string(1 << 20, '['), {}},
    };
    for (const Case& c : cases) {
        // The trace is cut to 60 characters, so a failure does not print the text of a megabyte.
        SCOPED_TRACE(c.text.substr(0, 60));
        Scratch s;
        write_file(s.dir() / "pending-crash.toml", c.text);
        EXPECT_EQ(take_pending_crash(s.dir()), c.expect);
        EXPECT_TRUE(s.names().empty());
        // The first call deletes the file whatever it held, so a damaged record is not reported
        // again at each start.
        EXPECT_EQ(take_pending_crash(s.dir()), std::nullopt);
    }
    // Not a file: none, and nothing touched (a FIFO must not block the read).
    Scratch s;
    ASSERT_EQ(::mkfifo((s.dir() / "pending-crash.toml").c_str(), 0600), 0);
    EXPECT_EQ(take_pending_crash(s.dir()), std::nullopt);
    EXPECT_EQ(s.names(), (std::set<std::string>{"pending-crash.toml"}));
    Scratch d;
    fs::create_directory(d.dir() / "pending-crash.toml");
    EXPECT_EQ(take_pending_crash(d.dir()), std::nullopt);
}

TEST(CrashRecords, TomlIsWrittenByHandAndReadBack) {
    const CrashRecord record{"1.8.3", "2026-12-17T19:29:28Z", "src/a \"b\"\\c.cpp:1:2", "tab\there"};
    const std::string text = crash_record_toml(record);
    EXPECT_EQ(
        text,
        "version = \"1.8.3\"\ntime = \"2026-12-17T19:29:28Z\"\nlocation = \"src/a \\\"b\\\"\\\\c.cpp:1:2\"\n"
        "thread = \"tab\\u0009here\"\n");
    EXPECT_EQ(parse_crash_record(text), record);
}

TEST(CrashRecords, CleanLocation) {
    struct Case {
        std::string_view file;
        std::uint32_t line, column;
        std::string_view expect;
    };
    // Backslashes count as slashes. An absolute path keeps its last two parts:
    // D:\work\proj\src\main.x at 7:1 gives src/main.x:7:1, and /main.x, an empty part and a name,
    // stays whole. A relative path keeps all of its parts but the leading "..". Below registry/src
    // the cut falls after the index folder, so the package name and version remain.
    const Case cases[] = {
        {"engine\\src\\crash.x", 150, 25, "engine/src/crash.x:150:25"},
        {"D:\\work\\proj\\src\\main.x", 7, 1, "src/main.x:7:1"},
        {"/main.x", 3, 4, "/main.x:3:4"},
        {"C:/x", 1, 1, "C:/x:1:1"},
        {"/home/ana/.cargo/registry/src/index.crates.io-6f17d22bba15001f/toml-0.8.2/src/de.rs", 9, 2,
         "toml-0.8.2/src/de.rs:9:2"},
        {"/home/ana/registry/src/index", 1, 2, "index:1:2"},
        {"/home/ana/registry/src/index/", 1, 2, ":1:2"},
        {"/usr/include/c++/12/bits/stl_vector.h", 1123, 7, "bits/stl_vector.h:1123:7"},
        {"/work/wt/engerr/packages/dorvex-engine/src/crash.cpp", 10, 5, "src/crash.cpp:10:5"},
        {"../packages/dorvex-engine/src/crash.cpp", 10, 5, "packages/dorvex-engine/src/crash.cpp:10:5"},
    };
    for (const Case& c : cases) EXPECT_EQ(clean_location(c.file, c.line, c.column), c.expect) << c.file;
}

TEST(CrashRecords, TimesAreUtcAtWholeSeconds) {
    EXPECT_EQ(format_utc(1797535768), "2026-12-17T19:29:28Z");
    // The last second of a leap day, in a century year that is a leap year because 400 divides it.
    EXPECT_EQ(format_utc(951868799), "2000-02-29T23:59:59Z");
    EXPECT_EQ(format_utc(0), "1970-01-01T00:00:00Z");
    // A time before the epoch is clamped to the epoch, so the result keeps its fixed width of 20
    // characters.
    EXPECT_EQ(format_utc(-5), "1970-01-01T00:00:00Z");
}

TEST(ThreadNames, TheKernelGetsFifteenBytesTheRecordTheWholeName) {
    // The thread fills these and the checks run after the join, which makes the reads ordered
    // after the writes.
    std::string kernel, recorded, unnamed, cut_kernel;
    std::thread([&] {
        unnamed = thread_name();
        set_thread_name("dorvex-render-10");
        char buf[32] = {};
        ::pthread_getname_np(::pthread_self(), buf, sizeof buf);
        kernel = buf;
        recorded = thread_name();
        set_thread_name("dorvex-añññññ");  // the 15th byte is inside a character
        ::pthread_getname_np(::pthread_self(), buf, sizeof buf);
        cut_kernel = buf;
    }).join();
    EXPECT_EQ(unnamed, "unnamed");
    // "dorvex-render-10" has 16 bytes and the kernel keeps 15 and a terminator, so the last digit
    // is lost there and the name looks like another thread's. The record must use the full name
    // kept by the engine.
    EXPECT_EQ(kernel, "dorvex-render-1");
    EXPECT_EQ(recorded, "dorvex-render-10");
    // "dorvex-a" takes 8 bytes and each ñ two, so the third ends at byte 14 and the fourth would
    // fill 15 and 16. The cut falls back to 14 and leaves valid UTF-8.
    EXPECT_EQ(cut_kernel, "dorvex-añññ");
    // Names belong to one thread: those set on the worker did not touch this one.
    EXPECT_EQ(thread_name(), "main");
}

}  // namespace
}  // namespace dorvex_engine::crash
