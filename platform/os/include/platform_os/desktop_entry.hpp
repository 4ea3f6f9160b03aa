#pragma once
// The XDG desktop entry through which file managers offer the program for
// files of given MIME types ("Open With …"): its text, written with the
// format's escaping and the Exec line's quoting, and the file in the user's
// applications folder, written only when it changes, removed when unwanted.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "morla_utils/result.hpp"
#include "platform_os/environment.hpp"

namespace platform_os::desktop_entry {

// $XDG_DATA_HOME/applications when that is an absolute path, else
// ~/.local/share/applications; none without a profile folder.
std::optional<std::filesystem::path> applications_folder(const Environment& env);
// The folder of the user's own icons of a size in the default icon theme:
// icons/hicolor/SIDExSIDE/apps beside the applications folder.
std::optional<std::filesystem::path> icons_folder(const Environment& env, int side);

// A value as the format's string rules write it: backslash, newline, tab
// and carriage return escaped, and a leading space (which readers strip).
std::string escape_value(std::string_view bytes);

// One argument of an Exec line: as it stands when it holds no reserved
// character, else in double quotes with `"`, `` ` ``, `$` and `\` escaped by
// a backslash; `%` doubled either way, so no field code comes of it.
std::string exec_argument(std::string_view argument);

struct Entry {
    std::string name;     // "Dorvex"
    std::string comment;  // what it does, in the interface language
    // The program, started with the chosen files (%F); also its TryExec,
    // so the entry goes from the menus when the program is gone.
    std::string program;
    std::vector<std::string> mime_types;
    std::vector<std::string> categories;
    // An icon theme's name for the icon, or its absolute path; none when empty.
    std::string icon;
};

// The entry's text. Fails, naming what, when a text cannot be held by a
// desktop entry: not UTF-8, or a control character other than the newline,
// tab and carriage return (which are escaped); a MIME type or category
// empty or holding ';', '=', '[', ']' or blanks.
morla_utils::Result<std::string, std::string> entry_text(const Entry& entry);

// A file of at most this many bytes is read back to compare; a bigger one
// is written over.
inline constexpr std::uint64_t ENTRY_LIMIT = 16 << 20;

// Writes `bytes` as `folder`/`file` (the folder made when missing) unless
// the file holds them already, atomically; answers whether it wrote. For the
// entry and its icon.
morla_utils::Result<bool, std::error_code> write_if_changed(const std::filesystem::path& folder,
                                                            std::string_view file, std::string_view bytes);
// Removes `folder`/`file`; answers whether it was there.
morla_utils::Result<bool, std::error_code> remove_file(const std::filesystem::path& folder,
                                                       std::string_view file);

// Brings the folder's MIME cache in step (update-desktop-database -q
// FOLDER) where that program is installed, waiting for it; some file
// managers read only the cache. Nothing happens without it.
void refresh_database(const std::filesystem::path& folder);

}  // namespace platform_os::desktop_entry
