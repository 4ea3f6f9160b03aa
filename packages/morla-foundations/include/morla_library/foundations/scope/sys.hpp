#pragma once
// The `sys` module: facts about the running system (`version`, `inputs`).
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/scope/module.hpp"

namespace morla_library::foundations::sys {

// The module with the engine's version and the given inputs, unchanged.
module::Module define_sys_module(dict::Dict inputs);

}  // namespace morla_library::foundations::sys
