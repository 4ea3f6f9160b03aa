/*
 * Brings the application up in a fixed order: icon, data folder, settings, language, engine, menu,
 * state, then the intake and the first windows. The later work comes in as callables in
 * SetupSteps, and an empty one is skipped, so setup also runs with just some of them.
 * program_steps fills them with the real calls. Its intake step stores the command context in a
 * shared slot that the queueing and Home steps read, so it has to run before those two.
 */
#include "dorvex_desktop_lib/setup.hpp"

#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <pthread.h>

#include "dorvex_desktop_lib/intake/launch.hpp"
#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/menu.hpp"
#include "dorvex_desktop_lib/right_click.hpp"
#include "dorvex_desktop_lib/windows.hpp"
#include "dorvex_engine/crash.hpp"
#include "dorvex_engine/logging.hpp"
#include "dorvex_engine/settings/seed.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "platform_os/languages.hpp"

namespace dorvex_desktop_lib {

namespace {

// Reduces the shell's error to its message, since setup answers with plain strings.
morla_utils::Result<std::filesystem::path, std::string> data_folder(const platform_shell::Shell& shell) {
    auto dir = shell.app_data_dir();
    if (!dir) return morla_utils::err(std::move(dir).error().message);
    return std::move(dir).value();
}

}  // namespace

morla_utils::Result<Started, std::string> setup(platform_shell::Shell& shell, SetupInput input,
                                                const SetupSteps& steps) {
    // A failed icon costs a warning and nothing more; start-up goes on without it.
    if (auto icon = shell.set_default_icon(input.icon); !icon) {
        static const auto log = dorvex_engine::logging::logger("dorvex_desktop_lib::setup");
        log->warn("failed to load the default window icon from the application icon resource: {}",
                  icon.error().message);
    }
    // Events go out by name (events.hpp); there is no table to mount.
    auto dir = data_folder(shell);
    if (!dir) return morla_utils::err(std::move(dir).error());
    // The error code overload reports a folder that can't be made instead of throwing, and setup
    // carries on either way.
    std::error_code ignored;
    std::filesystem::create_directories(*dir, ignored);
    dorvex_engine::crash::promote_crash_record(*dir);

    auto again = data_folder(shell);
    if (!again) return morla_utils::err(std::move(again).error());
    std::shared_ptr<dorvex_engine::settings::store::SettingsStore> settings =
        dorvex_engine::settings::store::load_settings(*again);
    // The seed goes in before the snapshot below, so the language is chosen from the settings as
    // the seed leaves them.
    dorvex_engine::settings::seed::apply_install_seed(*settings);

    const auto preferred = platform_os::preferred_ui_languages(input.environment);
    // A view, not a copy: preferred has to stay alive until lang has been worked out. With no
    // preferred language the settings are asked with nullopt.
    std::optional<std::string_view> locale;
    if (!preferred.empty()) locale = preferred.front();
    const dorvex_core::i18n::Lang lang = settings->snapshot().lang(locale);
    language::set_current(lang);

    Started started;
    // The engine needs the sink before the state exists, and the state needs the engine. So the
    // sink is made first and learns of the state through set_state further down.
    started.sink = std::make_shared<events::AppEventSink>(shell);
    dorvex_engine::EngineConfig config;
    config.workers = dorvex_engine::worker_count(input.logical_processors);
    config.lang = lang;
    dorvex_engine::EngineSeams seams = std::move(input.seams);
    seams.sink = started.sink;
    seams.data = *again;
    // Copied out now because seams is moved into the engine on the next line, while the warm-up
    // thread still needs these settings.
    const dorvex_engine::TypesetSettings typeset = seams.typeset;
    auto engine = dorvex_engine::worker::render_worker_start(config, std::move(seams));
    if (!engine) return morla_utils::err(engine.error().message());

    if (steps.build_menu) {
        if (auto menu = steps.build_menu(shell, lang); !menu) {
            // The engine is already running here and no state owns it yet, so its workers are
            // stopped before the error goes back.
            engine->stop_workers();
            return morla_utils::err(std::move(menu).error());
        }
    }

    started.state =
        std::make_unique<state::AppState>(*engine, std::move(settings), std::move(input.clipboard));
    started.sink->set_state(*started.state);

    if (input.warm_up) {
        try {
            // The thread is detached and may outlast setup, so it captures its own copy of the
            // settings and no reference to this frame. If the system can't start it, the
            // system_error ends setup with its text.
            std::thread([typeset] {
                // Linux allows 16 bytes for a thread name with its closing zero; this one takes
                // 15.
                pthread_setname_np(pthread_self(), "dorvex-warm-up");
                dorvex_engine::worker::warm_up(typeset);
            }).detach();
        } catch (const std::system_error& e) {
            return morla_utils::err(std::string(e.what()));
        }
    }

    state::AppState& state = *started.state;
    if (steps.start_intake) {
        if (auto intake = steps.start_intake(state); !intake)
            return morla_utils::err(std::move(intake).error());
    }
    std::error_code no_cwd;
    std::filesystem::path cwd = std::filesystem::current_path(no_cwd);
    // Without a readable working directory the launch paths are worked out against an empty path.
    if (no_cwd) cwd.clear();
    std::vector<std::string> paths;
    if (steps.launch_paths) paths = steps.launch_paths(cwd);
    // Paths take the place of Home: one path from the launch is enough for open_home not to be
    // called, even if no queue_paths step is set.
    if (!paths.empty()) {
        if (steps.queue_paths) steps.queue_paths(state, std::move(paths));
    } else if (steps.open_home) {
        if (auto home = steps.open_home(state); !home) return morla_utils::err(std::move(home).error());
    }
    if (steps.spawn_right_click_check) steps.spawn_right_click_check(state);
    return started;
}

// The slot is a shared pointer because the lambdas outlive this call and must all see the same
// value. It holds null until start_intake runs, and queue_paths and open_home dereference it
// unchecked. Just the address of what bind returns is kept, so that context must live as long as
// the steps are used.
SetupSteps program_steps(BindContext bind, std::vector<std::string> args) {
    // Filled by the intake step, the first that has the state.
    auto app = std::make_shared<const commands::Context*>(nullptr);
    SetupSteps steps;
    steps.build_menu = [](platform_shell::Shell& shell, dorvex_core::i18n::Lang lang) -> SetupResult {
        if (auto built = menu::build(shell, lang); !built)
            return morla_utils::err(std::move(built).error().message);
        return morla_utils::ok;
    };
    steps.start_intake = [app, bind = std::move(bind)](state::AppState& state) -> SetupResult {
        *app = &bind(state);
        if (auto started = intake::start(**app); !started) return morla_utils::err(started.error().message());
        return morla_utils::ok;
    };
    steps.launch_paths = [args = std::move(args)](const std::filesystem::path& cwd) {
        return intake::launch_paths(args, cwd, intake::paths_file_folder());
    };
    steps.queue_paths = [app](state::AppState&, std::vector<std::string> paths) {
        intake::queue_paths(**app, std::move(paths));
    };
    steps.open_home = [app](state::AppState&) -> SetupResult {
        if (auto home = windows::open_home(**app); !home)
            return morla_utils::err(std::move(home).error().message);
        return morla_utils::ok;
    };
    steps.spawn_right_click_check = [](state::AppState& state) {
        // The state lives to the process's end: a handle that owns nothing.
        // No registry: this system has no Explorer entries.
        right_click::spawn_check(std::shared_ptr<state::AppState>(std::shared_ptr<void>(), &state), nullptr);
    };
    return steps;
}

}  // namespace dorvex_desktop_lib
