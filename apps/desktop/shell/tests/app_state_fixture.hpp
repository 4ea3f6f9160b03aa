#pragma once
// An application state for tests: an engine without workers, the settings
// store of a temporary folder and a clipboard in memory.
#include <filesystem>
#include <memory>

#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "job_files.hpp"

namespace dorvex_desktop_lib::testing {

inline std::unique_ptr<state::AppState> make_state(const std::filesystem::path& dir) {
    return std::make_unique<state::AppState>(
        dorvex_engine::job_files::idle_engine(),
        std::shared_ptr(dorvex_engine::settings::store::load_settings(dir)),
        std::make_shared<dorvex_engine::paste::MemoryClipboard>());
}

}  // namespace dorvex_desktop_lib::testing
