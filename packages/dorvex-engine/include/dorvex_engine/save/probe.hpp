#pragma once
// Whether a folder can be written: one probe file made and removed.
#include <filesystem>
#include <system_error>

#include "dorvex_engine/save/atomic.hpp"

namespace dorvex_engine::save::probe {

// Creates ".dorvex-probe-" + 16 hexadecimal digits + ".tmp" in the folder
// and removes it; the creation's error as it is.
morla_utils::Result<void, std::error_code> probe_folder(
    const std::filesystem::path& folder, atomic::FileSystem& fs = atomic::system_file_system());

}  // namespace dorvex_engine::save::probe
