// One-shot answers: scheme responders, command replies, dialogs; the
// clipboard and the opener.
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "running.hpp"

namespace platform_shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::on_main;
using testing::Running;
using testing::settle;
using testing::window;

// A GET request, by default tied to no window.
SchemeRequest preview(std::string uri, std::optional<std::string> window = std::nullopt) {
    return SchemeRequest{"GET", std::move(uri), std::move(window)};
}

// The handler runs on the loop thread, but the responder it receives may be moved to a worker and
// answered there. The first answer reaches the waiter, the second is refused.
TEST(Answers, AResponderAnsweredFromAnotherThread) {
    FakeShell shell;
    std::atomic<bool> handler_on_loop{false};
    std::vector<std::thread> pool;
    std::mutex pool_mutex;
    std::promise<ShellResult<void>> second_call;
    ASSERT_TRUE(
        shell
            .register_scheme("dorvex",
                             [&](SchemeRequest request, Responder responder) {
                                 handler_on_loop = shell.is_main_thread();
                                 std::lock_guard lock(pool_mutex);
                                 // The request is copied and the responder moved, because both
                                 // parameters end with the handler's call while the worker may
                                 // still run.
                                 pool.emplace_back([&, request, responder = std::move(responder)]() mutable {
                                     SchemeResponse r{
                                         200,
                                         {{"Content-Type", "image/png"}, {"Cache-Control", "no-store"}},
                                         {0x89, 'P', 'N', 'G'}};
                                     // Appending the URI to the body lets the waiter check that
                                     // the handler saw the request unchanged, query included.
                                     r.body.insert(r.body.end(), request.uri.begin(), request.uri.end());
                                     EXPECT_TRUE(responder.respond(std::move(r)).is_ok());
                                     second_call.set_value(responder.respond(SchemeResponse{404, {}, {}}));
                                 });
                             })
            .is_ok());
    Running running(shell);
    ASSERT_TRUE(shell.create_window(window("job-1")).is_ok());

    auto answer = shell.request_wait(preview("dorvex://localhost/1/0/5/0.png?w=800", "job-1"), 5s);
    ASSERT_TRUE(answer.is_ok()) << answer.error().message;
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->headers,
              (std::vector<Header>{{"Content-Type", "image/png"}, {"Cache-Control", "no-store"}}));
    std::string body(answer->body.begin(), answer->body.end());
    EXPECT_EQ(body, "\x89PNGdorvex://localhost/1/0/5/0.png?w=800");
    EXPECT_TRUE(handler_on_loop);
    // The waiter is released by the first answer, so the result of the second has to be awaited
    // separately.
    auto second = second_call.get_future().get();
    ASSERT_TRUE(second.is_err());
    EXPECT_EQ(second.error().kind, ShellErrorKind::AlreadyAnswered);
    // The workers do not take this mutex, so joining them while holding it can't block.
    std::lock_guard lock(pool_mutex);
    for (auto& t : pool) t.join();
}

// Dropping a responder is an answer too: its destruction sends a 500 with an empty body. The test
// covers a drop in the handler, a drop after the waiter gave up, and moves.
TEST(Answers, AResponderDroppedUnansweredAnswers500Once) {
    FakeShell shell;
    std::optional<Responder> kept;
    ASSERT_TRUE(shell
                    .register_scheme("dorvex",
                                     [&](SchemeRequest request, Responder responder) {
                                         if (request.uri.find("keep") != std::string::npos)
                                             kept = std::move(responder);
                                         // otherwise dropped here, unanswered
                                     })
                    .is_ok());
    Running running(shell);
    std::atomic<int> answers{0};
    std::promise<SchemeResponse> got;
    ASSERT_TRUE(shell
                    .request(preview("dorvex://localhost/drop"),
                             [&](SchemeResponse r) {
                                 // Setting a promise twice throws, so only the first answer sets
                                 // it, while the counter still records a surplus one.
                                 if (++answers == 1) got.set_value(std::move(r));
                             })
                    .is_ok());
    auto dropped = got.get_future().get();
    EXPECT_EQ(dropped.status, 500);
    EXPECT_EQ(dropped.headers, (std::vector<Header>{{"Cache-Control", "no-store"}}));
    EXPECT_TRUE(dropped.body.empty());

    // A responder kept and never answered: the wait gives up; once it is
    // dropped the waiter's callback still hears exactly one 500.
    auto timed_out = shell.request_wait(preview("dorvex://localhost/keep"), 50ms);
    ASSERT_TRUE(timed_out.is_err());
    EXPECT_EQ(timed_out.error().kind, ShellErrorKind::Timeout);
    // The handler filled `kept` on the loop thread, so it is emptied there too and needs no lock.
    on_main(shell, [&] { kept.reset(); });
    settle(shell);
    // The counter belongs to the first request, so the late 500 of the kept responder must not
    // show up in it.
    EXPECT_EQ(answers.load(), 1);

    // A moved-from responder and a moved-over one.
    std::atomic<int> first{0}, second{0};
    Responder a([&](SchemeResponse) { ++first; });
    Responder b([&](SchemeResponse r) { second += r.status; });
    a = std::move(b);  // `a`'s own answer is dropped: 500 to its callback
    EXPECT_EQ(first.load(), 1);
    // A moved-from responder has nothing left to answer with and reports an error.
    EXPECT_TRUE(b.respond({}).is_err());
    EXPECT_TRUE(a.respond({204, {}, {}}).is_ok());
    // The callback adds up statuses, so 204 proves a single answer; a further 500 would make it
    // 704.
    EXPECT_EQ(second.load(), 204);
}

TEST(Answers, SchemeRequestsAreChecked) {
    FakeShell shell;
    ASSERT_TRUE(shell.register_scheme("dorvex", [](SchemeRequest, Responder) {}).is_ok());
    // The same name in capitals counts as already registered.
    EXPECT_TRUE(shell.register_scheme("DORVEX", [](SchemeRequest, Responder) {}).is_err());
    // Refused in turn: an empty name, a leading digit, a space, a colon, and a name of 33 letters.
    for (const std::string& name : {std::string(), std::string("1abc"), std::string("do rvex"),
                                    std::string("dorvex:"), std::string(33, 'a')})
        EXPECT_TRUE(shell.register_scheme(name, {}).is_err()) << name;
    Running running(shell);
    EXPECT_EQ(shell.request(preview("http://localhost/"), {}).error().kind, ShellErrorKind::InvalidArgument);
    EXPECT_EQ(shell.request(preview("no scheme"), {}).error().kind, ShellErrorKind::InvalidArgument);
    // The scheme is known here, so what fails is the window that was never opened.
    EXPECT_EQ(shell.request(preview("dorvex://x/", "gone"), {}).error().kind, ShellErrorKind::NoWindow);
    // Scheme names compare without case, as in URIs.
    auto answer = shell.request_wait(preview("DorVex://localhost/"), 5s);
    ASSERT_TRUE(answer.is_ok());
    // The handler ignores its responder, so the 500 of a dropped one shows that the request did
    // reach it.
    EXPECT_EQ(answer->status, 500);
    // Waiting on the loop thread would wait for itself.
    on_main(shell, [&] {
        auto r = shell.request_wait(preview("dorvex://x/"), 10ms);
        ASSERT_TRUE(r.is_err());
        // The kind is InvalidArgument, not Timeout: the call is refused instead of waiting out its
        // 10 ms.
        EXPECT_EQ(r.error().kind, ShellErrorKind::InvalidArgument);
    });
}

// A request that was accepted has to be answered even if the loop ends before its handler runs.
TEST(Answers, RequestsQueuedWhenTheLoopEndsStillAnswerOnce) {
    FakeShell shell;
    ASSERT_TRUE(
        shell.register_scheme("dorvex",
                              [](SchemeRequest, Responder r) {
                                  (void)r.respond({200, {}, {}});
                              })
            .is_ok());
    std::atomic<int> answers{0}, errors{0};
    {
        Running running(shell);
        on_main(shell, [&] {
            // The exit and the requests are queued from one block on the loop thread, so the loop
            // can't serve a request before it reaches the exit.
            shell.exit(0);  // queued first
            for (int i = 0; i < 100; ++i)
                ASSERT_TRUE(shell
                                .request(preview("dorvex://x/"),
                                         [&](SchemeResponse r) {
                                             ++answers;
                                             if (r.status == 500) ++errors;
                                         })
                                .is_ok());
        });
        // The counters are read only after the run is over, when no more answers are due.
        running.join();
    }
    EXPECT_EQ(answers.load(), 100);
    // The handler would have said 200, so a hundred 500s show that none of the requests reached
    // it.
    EXPECT_EQ(errors.load(), 100);
}

// Covers the three ways a command can end: resolved from a worker, rejected in the handler, and
// dropped without an answer.
TEST(Answers, AnInvocationIsAnsweredOnceFromAnyThread) {
    FakeShell shell;
    std::vector<std::thread> pool;
    shell.set_invoke_handler([&](Invocation invocation, Reply reply) {
        if (invocation.command == "job_info") {
            pool.emplace_back([invocation, reply = std::move(reply)]() mutable {
                // The arguments are pasted in as raw JSON, so the expected text holds {"job":1} as
                // an object and not as a quoted string.
                EXPECT_TRUE(reply
                                .resolve(R"({"window":")" + invocation.window + R"(","args":)" +
                                         invocation.args_json + "}")
                                .is_ok());
                EXPECT_EQ(reply.reject("\"late\"").error().kind, ShellErrorKind::AlreadyAnswered);
            });
        } else if (invocation.command == "Job_Info") {
            (void)reply.reject("\"Command Job_Info not found\"");
        }
        // anything else: the reply is dropped unanswered
    });
    Running running(shell);
    ASSERT_TRUE(shell.create_window(window("job-1")).is_ok());

    auto ok = shell.invoke_wait({"job_info", R"({"job":1})", "job-1"}, 5s);
    ASSERT_TRUE(ok.is_ok());
    EXPECT_TRUE(ok->ok);
    EXPECT_EQ(ok->json, R"({"window":"job-1","args":{"job":1}})");
    auto rejected = shell.invoke_wait({"Job_Info", "{}", "job-1"}, 5s);
    ASSERT_TRUE(rejected.is_ok());
    // The wait itself succeeded, and only the command failed. The outer result tells of the
    // delivery, the inner `ok` of the command.
    EXPECT_FALSE(rejected->ok);
    EXPECT_EQ(rejected->json, "\"Command Job_Info not found\"");
    auto dropped = shell.invoke_wait({"other", "{}", "job-1"}, 5s);
    ASSERT_TRUE(dropped.is_ok());
    EXPECT_FALSE(dropped->ok);
    // A dropped reply arrives as a rejection whose payload is a JSON string, hence the inner
    // quotes.
    EXPECT_EQ(dropped->json, "\"the command ended without an answer\"");
    EXPECT_EQ(shell.invoke({"job_info", "{}", "job-2"}, {}).error().kind, ShellErrorKind::NoWindow);
    // A worker can answer while the handler is still inside emplace_back, so the loop is settled
    // before `pool` is read here without a lock.
    settle(shell);
    for (auto& t : pool) t.join();
}

// Queued answers are used up in order, whichever kind of dialog asks. Four are queued and six
// dialogs are asked, so the last two find nothing.
TEST(Answers, DialogsAnswerFromTheQueueAndCancelWhenItIsEmpty) {
    FakeShell shell;
    Running running(shell);
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    shell.queue_dialog_answer(std::vector<fs::path>{"/in/a.md", "/in/b.csv"});
    shell.queue_dialog_answer(std::vector<fs::path>{"/out"});
    shell.queue_dialog_answer(std::vector<fs::path>{"/x.md", "/y.md"});
    shell.queue_dialog_answer(std::nullopt);

    // The callback refers to a promise on this stack, so the lambda must wait for the answer
    // before it returns.
    auto open = [&](OpenFilesDialog d) {
        std::promise<std::optional<std::vector<fs::path>>> p;
        shell.open_files_dialog(std::move(d), [&](auto answer) {
            EXPECT_TRUE(shell.is_main_thread());
            p.set_value(std::move(answer));
        });
        return p.get_future().get();
    };
    auto folder = [&](FolderDialog d) {
        std::promise<std::optional<fs::path>> p;
        shell.folder_dialog(std::move(d), [&](auto answer) { p.set_value(std::move(answer)); });
        return p.get_future().get();
    };

    OpenFilesDialog files{"Open files to convert",
                          {{"Files Dorvex can convert", {"md", "csv"}}, {"All files", {"*"}}},
                          "home",
                          true,
                          std::nullopt};
    EXPECT_EQ(open(files), (std::vector<fs::path>{"/in/a.md", "/in/b.csv"}));
    EXPECT_EQ(folder({"Choose a folder for the PDF", fs::path("/start"), "job-7"}), fs::path("/out"));
    auto single = files;
    single.multiple = false;
    // Two paths were queued, but a dialog for a single file hands on only the first.
    EXPECT_EQ(open(single), (std::vector<fs::path>{"/x.md"}));
    EXPECT_EQ(open(files), std::nullopt);  // a queued cancel
    EXPECT_EQ(open(files), std::nullopt);  // nothing queued
    EXPECT_EQ(folder({}), std::nullopt);
    EXPECT_EQ(shell.queued_dialog_answers(), 0u);

    auto asked = shell.dialogs();
    // Cancelled dialogs are recorded like answered ones, so all six appear.
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0].kind, DialogKind::OpenFiles);
    EXPECT_EQ(asked[0].title, "Open files to convert");
    EXPECT_EQ(asked[0].filters.size(), 2u);
    EXPECT_EQ(asked[0].parent, "home");
    EXPECT_EQ(asked[1].kind, DialogKind::Folder);
    EXPECT_EQ(asked[1].start_folder, fs::path("/start"));
    EXPECT_EQ(asked[1].parent, std::nullopt);  // job-7 is not open: no parent
}

TEST(Answers, ADialogAskedAfterTheEndCancels) {
    FakeShell shell;
    {
        Running running(shell);
        shell.exit(0);
        running.join();
    }
    // Starts with a value, so that the none expected below can only come from the callback.
    std::optional<std::vector<fs::path>> answer = std::vector<fs::path>{"/unset"};
    int calls = 0;
    shell.open_files_dialog({}, [&](auto a) {
        ++calls;
        answer = std::move(a);
    });
    // Read right after the call with no loop running, so the callback must have run before
    // open_files_dialog returned.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, std::nullopt);
}

// No loop is started here: the clipboard, the opener and the data folder answer directly.
TEST(Answers, ClipboardAndOpener) {
    FakeOptions options;
    options.app_data_dir = fs::path("/home/user/.local/share/app.dorvex");
    FakeShell shell(options);
    // An empty clipboard is a success without a value, unlike the failure set further down.
    EXPECT_EQ(shell.read_clipboard_text().value(), std::nullopt);
    ASSERT_TRUE(shell.write_clipboard_text("Summary").is_ok());
    EXPECT_EQ(shell.clipboard_text(), "Summary");
    EXPECT_EQ(shell.read_clipboard_text().value(), "Summary");
    EXPECT_EQ(shell.read_clipboard_image().value(), std::nullopt);
    // Two by one pixels at four bytes each make the 8 bytes given. The image replaces the text, so
    // the next read finds none.
    shell.set_clipboard_image(ClipboardImage{2, 1, std::vector<std::uint8_t>(8, 0xFF)});
    EXPECT_EQ(shell.read_clipboard_text().value(), std::nullopt);
    EXPECT_EQ(shell.read_clipboard_image().value()->width, 2u);
    // Three bytes can't fill two by two pixels, which would take 16, and the mismatch throws.
    EXPECT_THROW(shell.set_clipboard_image(ClipboardImage{2, 2, {1, 2, 3}}), morla_utils::InternalError);
    shell.set_clipboard_failure("the clipboard is locked");
    EXPECT_EQ(shell.write_clipboard_text("x").error().message, "the clipboard is locked");
    EXPECT_EQ(shell.read_clipboard_text().error().kind, ShellErrorKind::Failed);

    // The byte E9 alone is not valid UTF-8; the path has to come back byte for byte, so the native
    // forms are compared below.
    fs::path odd(std::string("/out/r\xE9port.pdf"));
    ASSERT_TRUE(shell.open_path(odd).is_ok());
    ASSERT_TRUE(shell.reveal_path("/out/a.pdf").is_ok());
    ASSERT_TRUE(shell.open_url("https://dorvex.app/").is_ok());
    EXPECT_EQ(shell.open_path("").error().kind, ShellErrorKind::InvalidArgument);
    // Refused in turn: an empty text, one without a scheme, a space, a newline, and an empty
    // scheme.
    for (auto url : {"", "dorvex.app", "https://dorvex.app/a b", "https://x/\n", ":x"})
        EXPECT_EQ(shell.open_url(url).error().kind, ShellErrorKind::InvalidArgument) << url;
    shell.set_opener_failure("no default application");
    EXPECT_EQ(shell.open_path("/out/b.pdf").error().message, "no default application");
    auto opened = shell.opened();
    // Only the three accepted calls are recorded, not the refused ones or the one that failed for
    // lack of an application.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].kind, OpenedKind::OpenPath);
    EXPECT_EQ(opened[0].path.native(), odd.native());
    EXPECT_EQ(opened[1].kind, OpenedKind::RevealPath);
    EXPECT_EQ(opened[2].url, "https://dorvex.app/");

    EXPECT_EQ(shell.app_data_dir().value(), fs::path("/home/user/.local/share/app.dorvex"));
    // Without the option set there is no data folder, and asking for it is a failure.
    EXPECT_EQ(FakeShell().app_data_dir().error().kind, ShellErrorKind::Failed);
}

TEST(Answers, RecordsKeepTheirNewestEntries) {
    FakeShell shell;
    Running running(shell);
    ASSERT_TRUE(shell.create_window(window("home")).is_ok());
    // Sends five more than the limit, numbered from 0. Events 0 to 4 fall out, so the oldest one
    // kept is 5.
    for (std::size_t i = 0; i < FakeShell::kRecordLimit + 5; ++i)
        ASSERT_TRUE(shell.emit("home", "job://rendered", std::to_string(i)).is_ok());
    auto events = shell.events("home");
    ASSERT_EQ(events.size(), FakeShell::kRecordLimit);
    EXPECT_EQ(events.front().payload, "5");
    EXPECT_EQ(events.back().payload, std::to_string(FakeShell::kRecordLimit + 4));
    shell.clear_events();
    EXPECT_TRUE(shell.all_events().empty());

    // Large payloads are kept up to a byte budget as well.
    std::string big = "\"" + std::string(1 << 20, 'x') + "\"";
    // Each payload is 1 MiB plus two quotes, and a hundred of them exceed what the byte budget is
    // expected to hold.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(shell.emit("home", "job://big", big).is_ok());
    auto kept = shell.events("home").size();
    EXPECT_LE(kept * big.size(), FakeShell::kRecordBytes);
    // The lower bound guards against dropping too much: 32 payloads of 1048578 bytes are 33554496
    // bytes, which the budget must have room for.
    EXPECT_GE(kept, 32u);
}

}  // namespace
}  // namespace platform_shell
