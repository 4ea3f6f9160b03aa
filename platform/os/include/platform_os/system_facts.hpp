#pragma once
// The system's facts for the engine's seam, gathered from the operating
// system's services: what the desktop and the tools hand the engine.
#include "dorvex_engine/system_facts.hpp"
#include "platform_os/environment.hpp"

namespace platform_os {

dorvex_engine::SystemFacts system_facts(const Environment& env);

}  // namespace platform_os
