#pragma once
// The page's bindings as one TypeScript module: every described type, the
// exported constants, one wrapper per command and one listener per event,
// in catalogue order.
#include <span>
#include <string>

#include "dorvex_core/describe.hpp"
#include "dorvex_desktop_lib/commands.hpp"
#include "morla_utils/result.hpp"

namespace dvx_bindings {

struct Input {
    const dorvex_core::describe::TypeCollection& types;
    std::span<const dorvex_desktop_lib::commands::CommandDescription> commands;
    std::span<const dorvex_core::describe::Constant> constants;
    std::span<const dorvex_desktop_lib::commands::EventDescription> events = {};
};

// Fails, naming them, when two described types or constants would share a
// TypeScript name.
morla_utils::Result<std::string, std::string> write_typescript(const Input& input);

}  // namespace dvx_bindings
