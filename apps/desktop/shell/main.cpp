// The desktop program: the crash hook first, then the window shell with its
// plug-ins and handlers, run on the main thread until the application ends.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <pthread.h>
#include <spdlog/spdlog.h>

#include "dorvex_desktop_lib/commands/clipboard.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/commands/pool.hpp"
#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_desktop_lib/preview_protocol.hpp"
#include "dorvex_desktop_lib/setup.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_desktop_lib/window_events.hpp"
#include "dorvex_engine/crash.hpp"
#include "morla_utils/panic.hpp"
#include "platform_os/environment.hpp"
#include "platform_os/folders.hpp"
#include "platform_shell/single_instance.hpp"
#include "platform_shell/window_state.hpp"
#include "platform_shell_gtk/gtk_shell.hpp"
#include "platform_shell_page/page_files.hpp"
#include "platform_shell_page/page_table.hpp"

#ifdef DORVEX_CONTROL
#include "control.hpp"
#endif

namespace {

namespace fs = std::filesystem;
using dorvex_desktop_lib::SetupResult;
using dorvex_desktop_lib::commands::Context;
using dorvex_desktop_lib::state::AppState;

constexpr const char* kApplicationId = "com.dorvex.app";
constexpr std::size_t kContextStack = 8388608;
// The blocking pool's threads: dialogs, files, the clipboard and previews.
constexpr std::size_t kPoolThreads = 4;

// A start made to fail at a step, in the test build only.
bool failing_at(const char* step) {
#ifdef DORVEX_CONTROL
    return dorvex_control::failing_at(step);
#else
    (void)step;
    return false;
#endif
}

// What the shell is built with: the configuration and the page it serves.
struct AppContext {
    std::string product = "Dorvex";
    std::string application_id = kApplicationId;
    std::string policy;
    std::size_t page_files = 0;
};

AppContext context_thread_body() {
    if (failing_at("context")) morla_utils::panic("the context was made to fail");
    AppContext context;
    context.policy = platform_shell_page::kPagePolicy;
    context.page_files = platform_shell_page::page_file_table().size();
    if (!platform_shell_page::find_page_file("/index.html"))
        morla_utils::panic("the embedded page has no index.html");
    return context;
}

// Made on a thread of its own with a big stack; a panic there ends the
// process with 101 before the crash folder is known, so it leaves no record.
AppContext make_context() {
    struct Job {
        std::optional<AppContext> context;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStack);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* data) -> void* {
            dorvex_engine::crash::set_thread_name("dorvex-context");
            auto* job = static_cast<Job*>(data);
            try {
                job->context = context_thread_body();
            } catch (...) {
                job->context.reset();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        morla_utils::panic(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::fputs("the generated GtkShell `Context` panicked during creation\n", stderr);
        std::fflush(stderr);
        std::_Exit(101);
    }
    return std::move(*job.context);
}

// Everything the handlers reach; lives until the process ends.
struct Program {
    std::vector<std::string> args;
    std::unique_ptr<platform_shell_gtk::GtkShell> shell;
    dorvex_desktop_lib::commands::BlockingPool pool{kPoolThreads};
    // Set by the setup hook on the main thread; the pool reads it for previews.
    std::atomic<std::shared_ptr<const AppState>> state;
    std::optional<Context> app;
    platform_shell::InvokeHandler invoke;

    Context context(AppState& s) { return Context{s, *shell, pool, {}}; }
};

int run(std::vector<std::string> args) {
    Program p;
    p.args = std::move(args);

    // One instance per user: a later start hands its command line over.
    std::error_code no_cwd;
    fs::path cwd = fs::current_path(no_cwd);
    std::optional<platform_shell::InstanceListener> listener;
    if (auto socket = platform_shell::instance_socket_path(kApplicationId)) {
        auto claimed = platform_shell::claim_instance(*socket, platform_shell::SecondInstance{p.args, cwd});
        if (claimed && std::holds_alternative<platform_shell::HandedOver>(*claimed)) return 0;
        if (claimed)
            listener.emplace(std::move(std::get<platform_shell::InstanceListener>(*claimed)));
        else
            std::fprintf(stderr, "dorvex: running without the single-instance socket: %s\n",
                         claimed.error().message.c_str());
    }

    AppContext context = make_context();

    platform_shell_gtk::GtkShellOptions options;
    options.application_id = context.application_id;
    options.remember_window_size = true;
    auto made = platform_shell_gtk::GtkShell::create(options);
    if (!made) morla_utils::panic("error while building Dorvex: " + made.error().message);
    p.shell = std::move(made).value();
    platform_shell_gtk::GtkShell& shell = *p.shell;

    auto data = shell.app_data_dir();
    if (data) {
        if (auto logs = platform_shell::start_logs(*data / "logs"); !logs)
            std::fprintf(stderr, "dorvex: %s\n", logs.error().message.c_str());
        spdlog::set_level(spdlog::level::info);
        // Each record reaches the file as it is written: the process ends
        // with _Exit, or by a signal, and nothing else would flush it. The
        // per-target loggers are clones of the default one and take this
        // with them.
        spdlog::flush_on(spdlog::level::info);
    }
    spdlog::info("{} starting: {} page files", context.product, context.page_files);

    if (listener) shell.accept_second_starts(std::move(*listener));
    shell.set_second_instance_handler([&p](const platform_shell::SecondInstance& second) {
        if (p.app) dorvex_desktop_lib::intake::on_second_instance(*p.app, second.args, second.cwd);
    });
    auto scheme = shell.register_scheme(
        "dorvex", [&p](platform_shell::SchemeRequest request, platform_shell::Responder responder) {
            dorvex_desktop_lib::preview_protocol::handle(
                [&p]() -> std::shared_ptr<const AppState> { return p.state.load(); }, p.pool,
                std::move(request), std::move(responder));
        });
    if (!scheme) morla_utils::panic("error while building Dorvex: " + scheme.error().message);
    shell.set_invoke_handler([&p](platform_shell::Invocation call, platform_shell::Reply reply) {
        if (p.invoke) {
            p.invoke(std::move(call), std::move(reply));
            return;
        }
        (void)reply.reject("\"the application is starting\"");
    });
    // The window, menu and run events, answered once the state is made.
    platform_shell::RunEventHandler on_run_event =
        dorvex_desktop_lib::install_handlers(shell, [&p] { return p.app ? &*p.app : nullptr; });

#ifdef DORVEX_CONTROL
    dorvex_control::start(shell);
#endif

    // The menu fails on request in the test build: a failure after the
    // crash folder is known.
    auto steps = dorvex_desktop_lib::program_steps(
        [&p](AppState& s) -> const Context& { return p.app.emplace(p.context(s)); }, p.args);
    if (failing_at("menu"))
        steps.build_menu = [](platform_shell::Shell&, dorvex_core::i18n::Lang) -> SetupResult {
            return morla_utils::err(std::string("the menu was made to fail"));
        };
    int code = shell.run(
        [&]() -> SetupResult {
            dorvex_desktop_lib::SetupInput input;
            input.logical_processors = std::thread::hardware_concurrency();
            input.clipboard = std::make_shared<dorvex_desktop_lib::commands::clipboard::ShellClipboard>(shell);
            input.seams.home = platform_os::profile_folder(input.environment).value_or(fs::path());
            auto started = dorvex_desktop_lib::setup(shell, std::move(input), steps);
            if (!started) return morla_utils::err(std::move(started).error());
            p.state.store(std::shared_ptr<const AppState>(std::move(started->state)));
            p.invoke = dorvex_desktop_lib::make_invoke_handler(*p.app);
            return morla_utils::ok;
        },
        on_run_event);
    // The engine's and the intake's threads run to the end of the process,
    // and the loggers that modules keep outlive the registry: each is
    // flushed before the end.
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
    spdlog::shutdown();
    std::fflush(stdout);
    std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    dorvex_engine::crash::install_crash_hook();
    return run(std::vector<std::string>(argv, argv + argc));
}
