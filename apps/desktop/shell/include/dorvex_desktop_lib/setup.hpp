#pragma once
// The start-up sequence, run once on the main thread when the loop has
// started: the data folder and the crash record, the settings and the
// install seed, the interface language, the engine and its workers, the
// menu, the application state, the warm-up render, the intake queue, and
// then the launch paths or Home; the windows' icon first of all.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/events.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/paste.hpp"
#include "morla_utils/result.hpp"
#include "platform_os/environment.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib {

using SetupResult = morla_utils::Result<void, std::string>;

// The steps that other modules own, called in this order. Each may fail the
// start where it says so.
struct SetupSteps {
    std::function<SetupResult(platform_shell::Shell&, dorvex_core::i18n::Lang)> build_menu;
    std::function<SetupResult(state::AppState&)> start_intake;
    // The process's arguments read as paths, relative to `cwd`.
    std::function<std::vector<std::string>(const std::filesystem::path& cwd)> launch_paths;
    std::function<void(state::AppState&, std::vector<std::string>)> queue_paths;
    std::function<SetupResult(state::AppState&)> open_home;
    std::function<void(state::AppState&)> spawn_right_click_check;
};

// The application's icon: the logo mark, a 512-pixel PNG.
std::span<const std::uint8_t> app_icon_png() noexcept;

struct SetupInput {
    platform_os::Environment environment = platform_os::process_environment();
    // The windows' default icon, set before any window opens; bytes the
    // shell refuses are a warning in the log, and windows go without.
    std::span<const std::uint8_t> icon = app_icon_png();
    std::uint64_t logical_processors = 1;
    std::shared_ptr<dorvex_engine::paste::ClipboardSource> clipboard;
    // The engine's surroundings; the sink and the data folder are set here.
    dorvex_engine::EngineSeams seams;
    bool warm_up = true;
};

struct Started {
    std::shared_ptr<events::AppEventSink> sink;
    std::unique_ptr<state::AppState> state;
};

morla_utils::Result<Started, std::string> setup(platform_shell::Shell& shell, SetupInput input,
                                                const SetupSteps& steps);

// The steps of the program (and of anything that starts the desktop like it):
// the menu, the intake queue, the command line `args` (the program first) as
// launch paths, the queue or Home, the right-click check. `bind` makes the
// context of the state the hook has just made; the intake step calls it,
// before any window opens.
using BindContext = std::function<const commands::Context&(state::AppState&)>;
SetupSteps program_steps(BindContext bind, std::vector<std::string> args);

}  // namespace dorvex_desktop_lib
