#pragma once
// Facts of the running system and process, as the desktop asks the system
// for them: the executable, package identity, the system's build and
// version, the processor, the temporary folder, and the shell's change
// notice after the right-click entries changed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "morla_utils/result.hpp"
#include "platform_os/environment.hpp"

namespace platform_os {

// The system's name as the diagnostics write it.
inline constexpr std::string_view OS_NAME = "linux";

// The running executable's full path (/proc/self/exe).
morla_utils::Result<std::filesystem::path, std::error_code> executable_path();
// The package identity the program runs under: never one here.
std::optional<std::string> package_identity();
// The system's build number: 0 here, where there is none.
std::uint32_t os_build_number();
// The system's version text: the kernel release (uname), "6.1.0-18-amd64".
std::string os_version();
// The processor architecture (uname's machine), "x86_64".
std::string architecture();
// The logical processors the system reports, at least 1.
unsigned logical_processors();
// The temporary folder: TMPDIR when it is an absolute path, else /tmp.
std::filesystem::path temp_folder(const Environment& env);

// The shell's notice that file associations changed: counted, for tests.
void notify_associations_changed();
std::uint64_t association_change_count();

}  // namespace platform_os
