#pragma once
// The catalogue of the 52 commands the page invokes: name, where the work
// runs, arguments, result and description. The typed builder calls
// `collect_commands` once at start-up with its type collection; every type
// an entry mentions is registered there (once), and the page's bindings are
// generated from the collection and the list (dvx-bindings).
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "dorvex_core/describe.hpp"
#include "dorvex_desktop_lib/error.hpp"

namespace dorvex_desktop_lib::commands {

using dorvex_core::describe::Type;
using dorvex_core::describe::TypeCollection;

struct Argument {
    std::string name;  // snake_case, as declared
    Type type;
    // The key the page sends it under: lowerCamelCase ("replaceEdits").
    std::string wire_key() const {
        return dorvex_core::describe::rename(name, dorvex_core::describe::RenameAll::CamelCase);
    }
};

// What a command answers: a value (null when `value` is none), or, when
// `error` is set, that or the error (an `AppError`).
struct CommandResult {
    std::optional<Type> value;
    std::optional<Type> error;
    bool fallible() const noexcept { return error.has_value(); }
};

// Always a T; T = void for nothing (null).
template <class T>
CommandResult plain(TypeCollection& c) {
    CommandResult r;
    if constexpr (!std::is_void_v<T>) r.value = c.reference<T>();
    return r;
}
// T or an `AppError`; T = void for nothing. Registers T, then `AppError`.
template <class T>
CommandResult fallible(TypeCollection& c) {
    CommandResult r = plain<T>(c);
    r.error = c.reference<error::AppError>();
    return r;
}

struct CommandDescription {
    std::string name;  // snake_case, as the page invokes it
    // On the blocking pool, answering when done; otherwise inside the
    // invoke handler, before it returns.
    bool async = false;
    std::vector<Argument> arguments;
    CommandResult result;
    std::string description;  // empty for eight commands
    bool deprecated = false;
};

std::vector<CommandDescription> collect_commands(TypeCollection& c);

// One of the events the back end sends: its wire name, what it carries
// (none: null) and what it means.
struct EventDescription {
    std::string name;       // "job://rendered"
    std::string type_name;  // "JobRendered": the listener is named after it
    std::optional<Type> payload;
    std::string description;
};

// The nine events in the order they are registered; called after
// `collect_commands` with the same collection.
std::vector<EventDescription> collect_events(TypeCollection& c);

}  // namespace dorvex_desktop_lib::commands
