#pragma once
// Failures of the window shell, as values.
#include <string>

#include "morla_utils/result.hpp"

namespace platform_shell {

enum class ShellErrorKind {
    NoWindow,         // no open window has the label
    LabelTaken,       // an open window already has the label
    InvalidArgument,  // a description, name or value the shell refuses
    LoopEnded,        // the event loop has ended; nothing runs on it any more
    AlreadyAnswered,  // a one-shot answer was given before
    Timeout,          // a wait of the fake gave up
    Failed,           // the platform refused (clipboard, opener, …)
};

struct ShellError {
    ShellErrorKind kind = ShellErrorKind::Failed;
    std::string message;
};

template <class T>
using ShellResult = morla_utils::Result<T, ShellError>;

inline morla_utils::Err<ShellError> shell_error(ShellErrorKind kind, std::string message) {
    return morla_utils::err(ShellError{kind, std::move(message)});
}

// "no window labelled `job-3`"
morla_utils::Err<ShellError> no_window(std::string_view label);
morla_utils::Err<ShellError> loop_ended();

}  // namespace platform_shell
