#pragma once
// The application handle: how handlers, command bodies and background
// threads reach the window shell, the application state and the blocking
// pool. Copies share all three; the shell and the state outlive every copy.
#include <functional>
#include <memory>

#include "platform_shell/shell.hpp"
#include "platform_shell/task.hpp"

namespace dorvex_desktop_lib {

namespace state {
class AppState;
}

class App {
public:
    // Hands a task to the blocking pool without waiting for it.
    using Spawn = std::function<void(platform_shell::Task)>;

    App(platform_shell::Shell& shell, std::shared_ptr<state::AppState> state, Spawn spawn)
        : shell_(&shell), state_(std::move(state)), spawn_(std::make_shared<Spawn>(std::move(spawn))) {}

    platform_shell::Shell& shell() const noexcept { return *shell_; }
    state::AppState& state() const noexcept { return *state_; }
    void spawn_blocking(platform_shell::Task task) const { (*spawn_)(std::move(task)); }

private:
    platform_shell::Shell* shell_;
    std::shared_ptr<state::AppState> state_;
    std::shared_ptr<const Spawn> spawn_;
};

}  // namespace dorvex_desktop_lib
