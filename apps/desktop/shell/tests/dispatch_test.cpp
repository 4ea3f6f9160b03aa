// The command handler: names matched exactly, arguments read in row order
// with their exact failure texts, synchronous commands answered before the
// handler returns, asynchronous ones on the pool, and a body that throws
// answering `core.internal` without harm to the next command.
#include "dorvex_desktop_lib/commands/dispatch.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app_state_fixture.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_desktop_lib/commands.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_engine/crash.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "morla_utils/panic.hpp"
#include "platform_shell/fake_shell.hpp"
#include "running.hpp"

namespace {

using dorvex_desktop_lib::commands::BlockingPool;
using dorvex_desktop_lib::commands::Context;
using dorvex_desktop_lib::commands::Outcome;
using dorvex_desktop_lib::error::AppError;
using dorvex_desktop_lib::state::AppState;
using platform_shell::InvokeAnswer;

// Runs commands through the real handler over a fake shell. The hook in the context notes the name
// and thread of each command that reaches it, and throws when the name equals `throw_in`, which
// stands in for a command body that throws.
class Dispatch : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not in the order written here: `dir` has
    // to come before `owned`, which is made from its path, and `owned` before `state`, which
    // refers to what it holds.
    Dispatch() : owned(dorvex_desktop_lib::testing::make_state(dir.path())), state(*owned), pool(2) {}

    Context context() {
        // Captures the fixture and not copies of its fields, so a test can change `throw_in` or
        // `raise` between calls. The lock is needed because the hook also runs on pool threads;
        // when `raise` throws, the guard releases it on the way out.
        return Context{state, shell, pool, [this](std::string_view name) {
                           std::lock_guard guard(seen_lock);
                           seen.push_back({std::string(name), std::this_thread::get_id()});
                           if (name == throw_in) raise();
                       }};
    }

    // The answer, waiting for an asynchronous one.
    InvokeAnswer invoke(std::string name, std::string args, std::string window = "home") {
        // Shared with the reply, so the promise lives until `set_value` has returned on the pool
        // thread, even if this thread wakes first and leaves the function.
        auto promise = std::make_shared<std::promise<InvokeAnswer>>();
        auto answered = promise->get_future();
        platform_shell::Reply reply([promise](InvokeAnswer a) { promise->set_value(std::move(a)); });
        auto handler = dorvex_desktop_lib::make_invoke_handler(context());
        handler(platform_shell::Invocation{std::move(name), std::move(args), std::move(window)},
                std::move(reply));
        // A synchronous command has already answered by now; the ten seconds are for those on the
        // pool. This helper doesn't tell the two apart, which is left to the thread ids in `seen`.
        EXPECT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return answered.get();
    }
    // The text of a rejection with a JSON string.
    static std::string rejected_text(const InvokeAnswer& a) {
        EXPECT_FALSE(a.ok) << a.json;
        auto v = dorvex_core::json::parse(a.json);
        // A marker that matches no expected text, so the caller's check fails and shows the JSON,
        // where reading on would use a missing value.
        if (!v || !v->is_string()) return "(not a string) " + a.json;
        return v->get<std::string>();
    }
    // The other form of rejection: an object with a code, from a command that was run, where
    // arguments that can't be read give a bare string. Callers can recognise the wrong form by the
    // "(not" at the start of the result.
    static std::string error_code(const InvokeAnswer& a) {
        EXPECT_FALSE(a.ok) << a.json;
        auto v = dorvex_core::json::parse(a.json);
        if (!v || !v->is_object()) return "(not an error) " + a.json;
        return (*v)["code"].get<std::string>();
    }

    dorvex_engine::fixtures::TempDir dir;
    platform_shell::FakeShell shell;
    std::unique_ptr<AppState> owned;
    AppState& state;
    BlockingPool pool;
    // Guards `seen` in the hook. Tests read `seen` without it after `invoke` has returned, since
    // the hook's write comes before the answer and the future orders the two.
    std::mutex seen_lock;
    std::vector<std::pair<std::string, std::thread::id>> seen;
    std::string throw_in;
    // Replaceable, so that one test can go through different kinds of exception.
    std::function<void()> raise = [] { throw std::runtime_error("boom"); };
};

TEST_F(Dispatch, ArgumentFailuresAreExactStrings) {
    EXPECT_EQ(rejected_text(invoke("job_info", "{}")),
              "invalid args `job` for command `job_info`: command job_info missing required key job");
    // Four ways to miss an unsigned 32-bit number: 4294967296 is one above the largest, -1 is
    // below zero, 1.0 is a fraction in form though whole in value, and "1" is a string. The reason
    // differs from one to the next, so just the common start is compared.
    for (const char* bad : {R"({"job":4294967296})", R"({"job":-1})", R"({"job":1.0})", R"({"job":"1"})"}) {
        const std::string text = rejected_text(invoke("job_info", bad));
        EXPECT_EQ(text.rfind("invalid args `job` for command `job_info`: invalid ", 0), 0u)
            << bad << ": " << text;
    }
    // Row order: `file` fails before the missing `name` is looked at.
    EXPECT_EQ(rejected_text(invoke("job_set_file_output_name", R"({"job":1})")),
              "invalid args `file` for command `job_set_file_output_name`: command job_set_file_output_name "
              "missing required key file");
    // The same texts from a pool task.
    EXPECT_EQ(rejected_text(invoke("job_save", "[]")),
              "invalid args `job` for command `job_save`: command job_save missing required key job");
    // Here the type is wrong and the key is present, so the text gives the type that was found in
    // place of a missing key.
    const std::string mirror = rejected_text(invoke("job_set_mirror", R"({"job":1,"mirror":"yes"})"));
    EXPECT_EQ(mirror.rfind("invalid args `mirror` for command `job_set_mirror`: invalid type: string", 0), 0u)
        << mirror;
}

TEST_F(Dispatch, ValuesOfTheWireTypes) {
    struct Case {
        const char* command;
        const char* args;
        const char* key;  // refused naming this key; null: read, the body answered
        // The empty default is found in any text, so a row without a reason checks the start of
        // the message alone.
        const char* reason_has = "";
    };
    // No job exists in these tests, so arguments that can be read end in an error object from the
    // body, and those that can't end in a string. The rows show that variant names match by exact
    // case, that a variant may also come as an object with a null value, that a repeated key is
    // refused, and that the key looked for is `applyToAll`, not `apply_to_all`.
    const Case cases[] = {
        {"job_save_with", R"({"job":1,"decision":"keepBoth"})", "decision", "unknown variant `keepBoth`"},
        {"job_save_with", R"({"job":1,"decision":{"Replace":null}})", nullptr},
        {"job_save_with", R"({"job":1,"decision":"KeepBoth"})", nullptr},
        {"job_save_answer", R"({"job":1,"answer":{}})", "answer", "missing field `choice`"},
        {"job_set_scan", R"({"job":1,"scan":{}})", nullptr},  // every member has a default
        {"job_set_scan", R"({"job":1,"scan":[]})", nullptr},  // the array form, every member its default
        {"job_set_scan", R"({"job":1,"scan":[true,[],false,1]})", "scan", "invalid length 4"},
        {"job_set_scan", R"({"job":1,"scan":"depth"})", "scan"},
        {"job_set_mode", R"({"job":1,"mode":{"Merge":null}})", nullptr},
        {"job_set_mode", R"({"job":1,"mode":"merge"})", "mode", "unknown variant"},
        {"job_reorder", R"({"job":1,"order":[1,-2]})", "order"},
        {"settings_set", R"({"settings":{"defaults":{},"defaults":{}}})", "settings", "defaults"},
        {"job_save_choose_folder", R"({"job":1,"apply_to_all":true})", "applyToAll", "missing required key"},
    };
    for (const Case& c : cases) {
        const InvokeAnswer a = invoke(c.command, c.args);
        if (!c.key) {
            // Read: the body answered with an `AppError` object.
            const std::string code = error_code(a);
            // A string here would mean the arguments were refused. Which error the body gave
            // doesn't matter.
            EXPECT_NE(code.rfind("(not", 0), 0u) << c.command << " " << c.args << ": " << a.json;
            continue;
        }
        const std::string text = rejected_text(a);
        // The key in the message is the argument's, even when the fault lies deeper: `{}` for
        // `answer` names `answer` here and the missing `choice` in the reason.
        const std::string head =
            std::string("invalid args `") + c.key + "` for command `" + c.command + "`: ";
        EXPECT_EQ(text.rfind(head, 0), 0u) << c.args << ": " << text;
        EXPECT_NE(text.find(c.reason_has), std::string::npos) << c.args << ": " << text;
    }
}

TEST_F(Dispatch, OnlyExactNamesAreCommands) {
    EXPECT_EQ(rejected_text(invoke("Job_Info", R"({"job":1})")), "Command Job_Info not found");
    // The name is repeated as it came, so its trailing space and the one before "not" make two.
    // The empty name below gives two spaces in the same way.
    EXPECT_EQ(rejected_text(invoke("job_info ", R"({"job":1})")), "Command job_info  not found");
    EXPECT_EQ(rejected_text(invoke("", "{}")), "Command  not found");
    // An unknown name is refused before the hook is called.
    EXPECT_TRUE(seen.empty());
}

TEST_F(Dispatch, EngineCommandsReachTheEngine) {
    // The unknown key `foo` is ignored: the command gets as far as looking for job 7, which
    // doesn't exist.
    const InvokeAnswer missing = invoke("job_info", R"({"job":7,"foo":1})");
    EXPECT_EQ(error_code(missing), "engine.no_job");

    // Inserted straight into the engine, so the commands below have a job to work on without
    // `job_open` being called. The numbers 1 and 2 are the file ids that `job_select_file` takes.
    const auto job = state.engine.insert_job(dorvex_engine::job_files::job_of(
        {dorvex_engine::job_files::file(1, "/tmp/a.md"), dorvex_engine::job_files::file(2, "/tmp/b.md")}));
    const std::string id = std::to_string(job.value);
    const InvokeAnswer info = invoke("job_info", R"({"job":)" + id + "}");
    ASSERT_TRUE(info.ok) << info.json;
    EXPECT_NE(info.json.find("\"a.md\""), std::string::npos) << info.json;
    EXPECT_TRUE(invoke("job_select_file", R"({"job":)" + id + R"(,"file":2})").ok);
    EXPECT_TRUE(invoke("job_set_mode", R"({"job":)" + id + R"(,"mode":"Merge"})").ok);
    // A job opened from files has no pasted text for the editor.
    EXPECT_EQ(error_code(invoke("job_paste_text", R"({"job":)" + id + "}")), "engine.not_pasted");
    const InvokeAnswer closed = invoke("job_close", R"({"job":)" + id + "}");
    ASSERT_TRUE(closed.ok);
    EXPECT_EQ(closed.json, "null");
    // The same call that succeeded above now fails, which shows that `job_close` removed the job
    // and didn't merely answer.
    EXPECT_EQ(error_code(invoke("job_info", R"({"job":)" + id + "}")), "engine.no_job");
}

// The four commands the page asks before it draws or sends anything.
TEST_F(Dispatch, TheQueriesBeforeDrawing) {
    const auto defaults = dorvex_core::json::to_json(dorvex_core::options::ConvertOptions{});
    const InvokeAnswer clean = invoke("options_check", R"({"options":)" + defaults + R"(,"unit":"Mm"})");
    EXPECT_TRUE(clean.ok);
    EXPECT_EQ(clean.json, "[]");
    // 50 pt is 50/72 inch, about 0.69 in or 17.6 mm, and so below the least side of 1 in or 25.4
    // mm. The height, 792 pt or 11 in, is within the limits, so exactly one problem is reported.
    // Members left out take their defaults.
    const std::string narrow = R"({"page_size":{"Custom":{"w_pt":50.0,"h_pt":792.0}}})";
    // The limits are the same lengths in both units: 1 in is 25.4 mm and 200 in is 5080 mm. The
    // unit changes the code and the numbers shown, not the field.
    for (const auto& [unit, code, min, max] :
         {std::tuple{"Mm", "page_side_mm", "25.4", "5080"}, std::tuple{"Inch", "page_side_in", "1", "200"}}) {
        const InvokeAnswer a =
            invoke("options_check", R"({"options":)" + narrow + R"(,"unit":")" + unit + R"("})");
        ASSERT_TRUE(a.ok) << a.json;
        const auto v = dorvex_core::json::parse(a.json);
        ASSERT_TRUE(v && v->size() == 1u) << a.json;
        EXPECT_EQ((*v)[0]["field"], "page_width") << a.json;
        EXPECT_EQ((*v)[0]["code"], code) << a.json;
        EXPECT_EQ((*v)[0]["vars"]["min"], min) << a.json;
        EXPECT_EQ((*v)[0]["vars"]["max"], max) << a.json;
    }
    // A unit outside the known ones fails while the arguments are read, so the answer is a string
    // and not a list of problems.
    EXPECT_EQ(rejected_text(invoke("options_check", R"({"options":{},"unit":"Cm"})"))
                  .rfind("invalid args `unit` for command `options_check`: ", 0),
              0u);

    const InvokeAnswer language = invoke("language_get", "{}");
    ASSERT_TRUE(language.ok) << language.json;
    const auto lv = dorvex_core::json::parse(language.json);
    ASSERT_TRUE(lv);
    // The fixture's state is new for each test and no language has been set in it, so the setting
    // is System and counts as not chosen.
    EXPECT_EQ((*lv)["setting"], "System");
    EXPECT_EQ((*lv)["chosen"], false);
    EXPECT_EQ((*lv)["pseudo"], false);

    const InvokeAnswer settings = invoke("settings_get", "{}");
    ASSERT_TRUE(settings.ok) << settings.json;
    // Compared from the first byte, so this also fixes the order of the keys: `settings` first,
    // and `schema_version` first within it.
    EXPECT_EQ(settings.json.rfind(R"({"settings":{"schema_version":1,)", 0), 0u) << settings.json;
    EXPECT_NE(settings.json.find(R"("notice":null,"region_page_size":)"), std::string::npos) << settings.json;

    const InvokeAnswer intake = invoke("intake_current", "{}", "home");
    EXPECT_TRUE(intake.ok);
    // The answer names the window that asked, here home, and since nothing has been taken in, no
    // job or error.
    EXPECT_EQ(intake.json, R"({"window":"home","job":null,"error":null,"opening":false})");
}

TEST_F(Dispatch, AThrowingBodyAnswersInternalAndTheNextCommandWorks) {
    throw_in = "job_save";  // on the pool
    const InvokeAnswer a = invoke("job_save", R"({"job":1})");
    ASSERT_FALSE(a.ok);
    auto v = dorvex_core::json::parse(a.json);
    ASSERT_TRUE(v && v->is_object()) << a.json;
    EXPECT_EQ((*v)["kind"], "internal");
    EXPECT_EQ((*v)["code"], "core.internal");
    EXPECT_EQ((*v)["message"], "An internal error occurred.");
    EXPECT_TRUE((*v)["hint"].is_null());
    // Replaces the number after "task " with N so that the rest can be compared exactly: "internal
    // error: task 12 panicked" becomes "internal error: task N panicked".
    const auto task_detail = [&](const InvokeAnswer& answer) {
        auto e = dorvex_core::json::parse(answer.json);
        EXPECT_TRUE(e && e->is_object()) << answer.json;
        if (!e || !e->is_object()) return std::string();
        // The task's number is the pool's; the rest is exact.
        std::string d = (*e)["detail"].get<std::string>();
        const std::string head = "internal error: task ";
        EXPECT_EQ(d.rfind(head, 0), 0u) << d;
        // The first character after the digits. With no digits at all this is `head.size()`, which
        // the check below catches; with nothing after them it is npos, and the detail is returned
        // as it is.
        const std::size_t digits = d.find_first_not_of("0123456789", head.size());
        EXPECT_GT(digits, head.size()) << d;
        return digits == std::string::npos ? d : head + "N" + d.substr(digits);
    };
    EXPECT_EQ(task_detail(a), R"(internal error: task N panicked with message "boom")");

    // The text in quotes with its escapes; none without a text.
    raise = [] { throw std::runtime_error("a \"quoted\" \\ line\nand\ta bell\x07 é"); };
    EXPECT_EQ(task_detail(invoke("job_save", R"({"job":1})")),
              R"(internal error: task N panicked with message "a \"quoted\" \\ line\nand\ta bell\u{7} é")");
    // A panic is reported in the same form as a standard exception with a text.
    raise = [] { morla_utils::panic("a broken invariant"); };
    EXPECT_EQ(task_detail(invoke("job_save", R"({"job":1})")),
              R"(internal error: task N panicked with message "a broken invariant")");
    // An int carries no text, so the part from "with message" on is left out.
    raise = [] { throw 42; };
    EXPECT_EQ(task_detail(invoke("job_save", R"({"job":1})")), "internal error: task N panicked");

    throw_in = "job_info";  // on the main thread
    // `raise` still throws 42, so no message is expected. On the main thread there is no task, and
    // the detail names the command instead; the closing quote in the search shows that it ends
    // there.
    const InvokeAnswer here = invoke("job_info", R"({"job":1})");
    EXPECT_EQ(error_code(here), "core.internal");
    EXPECT_NE(here.json.find(R"("detail":"internal error: command job_info panicked")"), std::string::npos)
        << here.json;
    raise = [] { throw std::runtime_error("boom"); };

    throw_in.clear();
    // One command for each way of running. Four bodies have thrown on a pool made with 2 by now,
    // and `job_save` must still be answered by its own body.
    EXPECT_EQ(error_code(invoke("job_info", R"({"job":1})")), "engine.no_job");
    EXPECT_EQ(error_code(invoke("job_save", R"({"job":1})")), "engine.no_job");
}

TEST_F(Dispatch, EveryCatalogueCommandReachesItsBody) {
    // The loop runs, as it always does when a page calls: the open dialog
    // waits for it.
    platform_shell::testing::Running running(shell);
    dorvex_core::describe::TypeCollection types;
    const auto catalogue = dorvex_desktop_lib::commands::collect_commands(types);
    // Adding or removing a command means changing 52 here and below, and 30 as well if it is a
    // synchronous one. The remaining 22 run on the pool.
    ASSERT_EQ(catalogue.size(), 52u);
    std::size_t main_thread = 0;
    for (const auto& command : catalogue) {
        seen.clear();
        (void)invoke(command.name, "{}");
        // Exactly one call of the hook per command. With `{}` a command such as `job_info` lacks
        // its key and is refused, yet it must be seen here, so the hook runs before the arguments
        // are read.
        ASSERT_EQ(seen.size(), 1u) << command.name;
        EXPECT_EQ(seen[0].first, command.name);
        const bool here = seen[0].second == std::this_thread::get_id();
        // The handler is called on the test's thread, so a synchronous command must be seen on
        // this thread and an asynchronous one on another. The catalogue's flag is held against
        // what really happened.
        EXPECT_EQ(here, !command.async) << command.name;
        if (here) ++main_thread;
    }
    EXPECT_EQ(main_thread, 30u);
    // The reported counts have to agree with those just observed.
    EXPECT_EQ(dorvex_desktop_lib::commands::command_counts().all, 52u);
    EXPECT_EQ(dorvex_desktop_lib::commands::command_counts().main_thread, 30u);
}

// The crash folder is set once per process, so each case runs in a
// process of its own, started afresh, and answers by its exit status.
TEST(RunBlocking, AnExceptionThatIsNotAPanicLeavesACrashRecord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Never returns: it does the whole check in the child process and ends it with the result as
    // exit status. `raise` is the throw to try and `want` the exact detail expected.
    const auto child = [](const std::function<void()>& raise, std::string_view want) {
        // The process id keeps the children's folders apart. Ids are reused, so whatever an
        // earlier run left under the same name is removed first.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("dvx-crash-record-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Has to come before the throw, so that the record has a folder to go to.
        dorvex_engine::crash::promote_crash_record(folder);
        // Called directly and not through a pool, so the task number is the 7 given here and the
        // detail can be compared without masking it.
        const auto outcome = dorvex_desktop_lib::commands::run_blocking(7, [&]() -> Outcome {
            raise();
            return std::string("null");
        });
        std::ifstream in(folder / "last-crash.toml");
        // If no record was written the stream doesn't open, the text is empty, and the search
        // below fails.
        const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove_all(folder);
        // A body that was answered in spite of the throw, or an error without a detail, gives a
        // marker that equals neither expected text.
        const std::string detail = outcome ? "(answered)" : outcome.error().detail.value_or("(none)");
        // The build names the source absolutely or from its own folder; both
        // records end in the folder and the file.
        const bool ok = detail == want && record.find("commands/dispatch.cpp:") != std::string::npos;
        // Written to stderr because that is where EXPECT_EXIT looks for its text; the detail and
        // record are there to explain a failure.
        std::fprintf(stderr, "%s\ndetail: %s\nrecord: %s\n", ok ? "all held" : "something differs",
                     detail.c_str(), record.c_str());
        // Ends the process at once, without destructors or exit handlers, which is why the folder
        // is removed by hand above.
        std::_Exit(ok ? 0 : 1);
    };
    // The message is the text that `what()` gives. The second case throws an int, which has none,
    // and must leave a record all the same.
    EXPECT_EXIT(child([] { throw std::out_of_range("index 3 is past the end"); },
                      R"(internal error: task 7 panicked with message "index 3 is past the end")"),
                ::testing::ExitedWithCode(0), "all held");
    EXPECT_EXIT(child([] { throw 42; }, "internal error: task 7 panicked"), ::testing::ExitedWithCode(0),
                "all held");
}

TEST(AppErrorMake, SixKeysEnglishThenSpanish) {
    using dorvex_core::i18n::Lang;
    const std::string detail = "nothing has been saved yet";
    // Fills the placeholder in the message texts. The last argument of `make` is separate and
    // becomes the `detail` field, so the same text is given twice.
    const dorvex_core::i18n::Var vars[] = {{"detail", detail}};
    for (Lang current : {Lang::En, Lang::Es}) {
        dorvex_desktop_lib::language::set_current(current);
        const AppError e = AppError::make("io", "shell.open_failed", vars, detail);
        // Set back before the checks, because a failed ASSERT returns and would leave Spanish on
        // for later tests. The error has taken its language by then, as the Spanish pass below
        // shows.
        dorvex_desktop_lib::language::set_current(Lang::En);
        const std::string text = dorvex_core::json::to_json(e);
        auto v = dorvex_core::json::parse(text);
        ASSERT_TRUE(v);
        std::vector<std::string> keys;
        for (const auto& [k, _] : v->items()) keys.push_back(k);
        EXPECT_EQ(keys.size(), 6u) << text;
        // A missing hint is written as null and not left out, so it still counts among the six
        // keys.
        EXPECT_TRUE((*v)["hint"].is_null()) << text;
        EXPECT_EQ((*v)["detail"], detail);
        ASSERT_EQ((*v)["texts"].size(), 2u);
        EXPECT_EQ((*v)["texts"][0]["lang"], "en");
        EXPECT_EQ((*v)["texts"][1]["lang"], "es");
        EXPECT_TRUE((*v)["texts"][0]["hint"].is_null());
        EXPECT_EQ((*v)["texts"][0]["message"], "The PDF couldn't be opened: nothing has been saved yet");
        // Both languages are in `texts`, English first, whatever the current one is. The current
        // language only decides which of them is repeated as `message`: index 0 for English, 1 for
        // Spanish.
        EXPECT_EQ((*v)["message"], (*v)["texts"][current == Lang::Es ? 1 : 0]["message"]);
        EXPECT_NE((*v)["texts"][1]["message"], (*v)["texts"][0]["message"]);
        // Declaration order on the wire.
        EXPECT_EQ(text.rfind(R"({"kind":"io","code":"shell.open_failed","message":)", 0), 0u) << text;
    }
    const AppError unknown = AppError::make("io", "no.such.code");
    // A code with no text gives its own key, "error." and the code, in both languages; it doesn't
    // throw or come out empty.
    EXPECT_EQ(unknown.message, "error.no.such.code");
    EXPECT_EQ(unknown.texts.at(1).message, "error.no.such.code");
}

TEST(AppErrorFromCoreError, KindCodeAndDetailByTheCoreErrorsKind) {
    using dorvex_core::i18n::Lang;
    struct Case {
        dorvex_core::Error error;
        const char* kind;
        const char* code;
        const char* detail;
        const char* english;
        const char* spanish;
    };
    // The core error's text goes into `detail`, after a prefix for its kind, and not into the
    // message. Braces in it stay as they are, since they are not a placeholder to fill. An empty
    // text leaves the bare prefix with its trailing space.
    const Case cases[] = {
        {dorvex_core::Error::io("No such file or directory"), "io", "core.io",
         "I/O error: No such file or directory", "A file could not be read or written.",
         "No se pudo leer o escribir un archivo."},
        {dorvex_core::Error::invalid("margins must be 0 pt or more"), "invalid", "core.invalid",
         "invalid input: margins must be 0 pt or more", "The input is not valid.",
         "La entrada no es válida."},
        {dorvex_core::Error::unsupported("a {placeholder} stays as it is"), "unsupported", "core.unsupported",
         "unsupported: a {placeholder} stays as it is", "This is not supported.", "Esto no es compatible."},
        {dorvex_core::Error::internal(""), "internal", "core.internal",
         "internal error: ", "An internal error occurred.", "Se produjo un error interno."},
    };
    for (const Case& c : cases)
        for (Lang current : {Lang::En, Lang::Es}) {
            dorvex_desktop_lib::language::set_current(current);
            // The language is switched around this one call, so `message` is fixed here, while
            // `texts` must be the same in both passes.
            const AppError e = AppError::from_core_error(c.error);
            dorvex_desktop_lib::language::set_current(Lang::En);
            EXPECT_EQ(e.kind, c.kind);
            EXPECT_EQ(e.code, c.code);
            EXPECT_EQ(e.detail, std::optional<std::string>(c.detail));
            EXPECT_EQ(e.hint, std::nullopt);
            // An ASSERT, since the lines below index both elements and a shorter vector would be
            // read past its end.
            ASSERT_EQ(e.texts.size(), 2u);
            EXPECT_EQ(e.texts[0], (dorvex_desktop_lib::error::ErrorText{Lang::En, c.english, std::nullopt}));
            EXPECT_EQ(e.texts[1], (dorvex_desktop_lib::error::ErrorText{Lang::Es, c.spanish, std::nullopt}));
            EXPECT_EQ(e.message, current == Lang::Es ? c.spanish : c.english) << c.code;
        }
}

}  // namespace
