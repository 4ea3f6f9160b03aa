// Any command name and argument body: the handler answers exactly once and
// the process survives. The input is the name, a newline, then the body.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "platform_shell/fake_shell.hpp"

namespace {

// The surroundings the handler needs, built once and shared by every input. Whatever one input
// changes in the state is still there for the next, so a failure may depend on the inputs before
// it.
struct World {
    World() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dvx-handler-fuzz-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so it needs the string's own
        // writable buffer.
        if (!::mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        shell = std::make_unique<platform_shell::FakeShell>(platform_shell::FakeOptions{dir});
        state = std::make_unique<dorvex_desktop_lib::state::AppState>(
            dorvex_engine::Engine(std::make_shared<dorvex_engine::EngineState>(dorvex_engine::EngineConfig{},
                                                                               dorvex_engine::EngineSeams{})),
            std::shared_ptr(dorvex_engine::settings::store::load_settings(dir)),
            std::make_shared<dorvex_engine::paste::MemoryClipboard>());
        pool = std::make_unique<dorvex_desktop_lib::commands::BlockingPool>(2);
        // The loop runs, as it always does when a page calls: dialogs wait
        // for it (each answers cancel, no answer being queued).
        std::promise<void> ready;
        auto started = ready.get_future();
        std::thread([this, &ready] {
            (void)shell->run(
                [&ready]() -> morla_utils::Result<void, std::string> {
                    ready.set_value();
                    return morla_utils::ok;
                },
                {});
        }).detach();
        // Without this wait the first input could reach the handler before the loop runs, and a
        // command waiting on a dialog would hang.
        started.wait();
    }
    std::filesystem::path dir;
    std::unique_ptr<platform_shell::FakeShell> shell;
    std::unique_ptr<dorvex_desktop_lib::state::AppState> state;
    std::unique_ptr<dorvex_desktop_lib::commands::BlockingPool> pool;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\n');
    std::string name(input.substr(0, cut));
    // Without a newline the whole input is the name and the body is empty; "job_info\n{}" splits
    // into job_info and {}.
    std::string body(cut == std::string_view::npos ? std::string_view{} : input.substr(cut + 1));

    // Shared with the reply, not kept on the stack, because an answer may come from a pool thread
    // after this function has returned.
    auto answers = std::make_shared<std::atomic<int>>(0);
    auto done = std::make_shared<std::promise<void>>();
    auto answered = done->get_future();
    platform_shell::Reply reply([answers, done](platform_shell::InvokeAnswer) {
        // Only the first answer fulfils the promise. A second set_value would throw, so later
        // answers are just counted.
        if (answers->fetch_add(1) == 0) done->set_value();
    });
    auto handler = dorvex_desktop_lib::make_invoke_handler({*world.state, *world.shell, *world.pool, {}});
    handler(platform_shell::Invocation{std::move(name), std::move(body), "home"}, std::move(reply));
    // No answer within 30 seconds counts as a command that never answers, and aborting makes the
    // fuzzer keep the input.
    if (answered.wait_for(std::chrono::seconds(30)) != std::future_status::ready) std::abort();
    if (answers->load() != 1) std::abort();
    return 0;
}
