#pragma once
// The system's facts for the engine's seam, gathered from the operating
// system's services: what the tools hand the engine where the desktop will.
#include "dorvex_engine/system_facts.hpp"
#include "platform_os/environment.hpp"

namespace dvx_tools {

dorvex_engine::SystemFacts system_facts(const platform_os::Environment& env);

}  // namespace dvx_tools
