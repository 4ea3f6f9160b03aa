#pragma once
// The command handler: every call of the page reaches `invoke_handler`,
// which matches the name against the 52 commands and either runs the
// command on the calling (main) thread or starts it on the blocking pool.
// Every call is answered exactly once: the value's JSON, an `AppError`
// object, or, for arguments that can't be read, a JSON string.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_core/json/reader.hpp"
#include "dorvex_desktop_lib/commands/pool.hpp"
#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "morla_utils/result.hpp"
#include "platform_shell/invoke.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib::commands {

// What a body answers: the JSON text of its value, or its error.
using Outcome = morla_utils::Result<std::string, error::AppError>;

struct Context {
    state::AppState& state;
    platform_shell::Shell& shell;
    BlockingPool& pool;
    // Called with the command's name where its body is about to run (on the
    // main thread or a pool thread), before its arguments are read; what it
    // throws counts as the body's. Tests watch the dispatch through it.
    std::function<void(std::string_view)> probe;
};

// One invocation's arguments, read by key in the order of the command's row.
class Call {
public:
    Call(const Context& context, std::string_view command, std::string_view args_json, std::string window);

    const Context& context;
    state::AppState& state() const { return context.state; }
    const std::string& window() const noexcept { return window_; }

    // The member under `key` as T; a failure ends the command with the
    // "invalid args" text (nothing of the body runs).
    template <class T>
    T arg(std::string_view key) const {
        const dorvex_core::json::Value* v = member(key);
        auto read = dorvex_core::json::read<T>(*v);
        if (!read) refuse(key, std::move(read).error());
        return std::move(read).value();
    }

private:
    const dorvex_core::json::Value* member(std::string_view key) const;
    [[noreturn]] void refuse(std::string_view key, std::string reason) const;

    std::string_view command_;
    std::string window_;
    dorvex_core::json::Value args_;
    std::optional<std::string> unreadable_;
};

// The text of an argument failure (not JSON-quoted).
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// Runs an asynchronous command's body on its pool task: anything that
// leaves the body answers `core.internal` naming the task's number.
Outcome run_blocking(std::uint64_t task, const std::function<Outcome()>& body);

// How many commands there are and how many of them run on the main thread.
struct CommandCounts {
    std::size_t all;
    std::size_t main_thread;
};
CommandCounts command_counts();

}  // namespace dorvex_desktop_lib::commands

namespace dorvex_desktop_lib {

// True when the name is a command: it has been answered (synchronous) or
// its task started (asynchronous). False for any other name; the caller
// rejects with "Command {name} not found".
bool invoke_handler(const commands::Context& context, platform_shell::Invocation call,
                    platform_shell::Reply& reply);

// The handler for the window shell: a name that is no command is rejected
// with "Command {name} not found" as a JSON string.
platform_shell::InvokeHandler make_invoke_handler(commands::Context context);

}  // namespace dorvex_desktop_lib
