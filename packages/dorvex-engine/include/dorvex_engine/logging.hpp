#pragma once
// Loggers, one per target (the module path); the desktop names its own.
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

namespace dorvex_engine::logging {

// The logger named after the target, made from the default one on first use.
std::shared_ptr<spdlog::logger> logger(const std::string& target);

}  // namespace dorvex_engine::logging
