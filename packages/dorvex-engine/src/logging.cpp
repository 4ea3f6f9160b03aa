/*
 * Hands out one spdlog logger per target name, cloned from the default logger on first use and
 * found in the registry afterwards.
 */
#include "dorvex_engine/logging.hpp"

#include <mutex>

namespace dorvex_engine::logging {

std::shared_ptr<spdlog::logger> logger(const std::string& target) {
    static std::mutex mutex;
    // Lookup and registration share one lock, because spdlog throws when a name is registered
    // twice.
    const std::lock_guard<std::mutex> lock(mutex);
    if (auto existing = spdlog::get(target)) return existing;
    auto made = spdlog::default_logger()->clone(target);
    spdlog::register_logger(made);
    return made;
}

}  // namespace dorvex_engine::logging
