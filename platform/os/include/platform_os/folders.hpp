#pragma once
// The user's known folders, as the XDG rules name them: the profile, the
// Documents folder and the application's data folder.
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform_os/environment.hpp"

namespace platform_os {

// The file of the user's folder names is read up to this size; a bigger one
// is ignored.
inline constexpr std::uint64_t USER_DIRS_LIMIT = 64 * 1024;

// HOME when it is an absolute path.
std::optional<std::filesystem::path> profile_folder(const Environment& env);

// XDG_DOCUMENTS_DIR when set to an absolute path, else the entry of
// `user-dirs.dirs` in XDG_CONFIG_HOME (~/.config when that is not an
// absolute path), else ~/Documents; none without a profile folder.
std::optional<std::filesystem::path> documents_folder(const Environment& env);

// The application's own data folder: $XDG_DATA_HOME/dorvex when that is an
// absolute path, else ~/.local/share/dorvex; none without a profile folder.
std::optional<std::filesystem::path> app_data_folder(const Environment& env);

// The folder that `user-dirs.dirs` gives for a name such as
// "XDG_DOCUMENTS_DIR": the last line naming it whose value is
// "$HOME/..." or "/...", quoted, with backslash escapes; none when no line
// does.
std::optional<std::filesystem::path> parse_user_dirs(std::string_view text, std::string_view name,
                                                     const std::filesystem::path& home);

}  // namespace platform_os
