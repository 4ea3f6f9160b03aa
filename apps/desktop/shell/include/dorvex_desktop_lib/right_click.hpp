#pragma once
// What the page shows of the right-click menu item: Home's question, and
// the Settings switch or explanation.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"
#include "dorvex_engine/settings.hpp"
#include "morla_utils/result.hpp"
#include "platform_os/desktop_entry.hpp"
#include "platform_os/environment.hpp"

namespace platform_os::registry {
class Registry;
}
namespace dorvex_desktop_lib::state {
class AppState;
}
namespace dorvex_desktop_lib::error {
struct AppError;
}

namespace dorvex_desktop_lib::right_click {

// How this system gets the item: none, verbs the app writes (a switch), or
// an item the bundle declares (an explanation).
enum class Mechanism : std::uint8_t { None, Registry, Services };
// Where the item shows while it is on, on the one system that has two places.
enum class Placement : std::uint8_t { MainMenu, MoreOptions };

struct RightClickView {
    bool supported = false;
    Mechanism mechanism = Mechanism::None;
    bool ask_consent = false;
    bool enabled = false;
    std::vector<std::string> extensions;  // ".md", …
    std::optional<Placement> placement;   // null while the item is off
    friend bool operator==(const RightClickView&, const RightClickView&) = default;
};

void write_json(dorvex_core::json::Writer& w, const RightClickView& view);
DORVEX_DESCRIBED(Mechanism)
DORVEX_DESCRIBED(Placement)
DORVEX_DESCRIBED(RightClickView)

// The Explorer entries: one verb on every converted file type and on
// folders, and the program's own description under `Applications`, all
// under a base key of the current user's registry. Paths below are relative
// to the base; the store is passed in, and nothing here takes a lock (the
// callers hold the right-click lock).

inline constexpr std::string_view BASE = "Software\\Classes";
inline constexpr std::string_view VERB = "Dorvex.SaveAsPdf";
inline constexpr std::string_view APP_KEY = "Applications\\dorvex.exe";
inline constexpr std::string_view FOLDER_VERB = "Directory\\shell\\Dorvex.SaveAsPdf";

using Registry = platform_os::registry::Registry;
using Lang = dorvex_core::i18n::Lang;

// A registry failure other than missing: the full key ("HKCU\\" + base +
// "\\" + path) and the system's text; for the desktop entry, its file.
struct RegistryError {
    std::string key;
    std::string message;
    std::string display() const;  // "{key}: {message}"
    friend bool operator==(const RegistryError&, const RegistryError&) = default;
};
template <class T>
using RegResult = morla_utils::Result<T, RegistryError>;

struct KeySpec {
    std::string path;
    std::vector<std::pair<std::string, std::string>> values;  // (name, text); "" is the default value
};

struct VerbScan {
    std::vector<std::string> extensions;  // lower case, no dot, sorted, unique
    bool app_key = false;
    bool folder_verb = false;
    bool empty() const noexcept { return extensions.empty() && !app_key && !folder_verb; }
};

// The access layer. Missing keys and values are never errors.
RegResult<bool> open_key(Registry& reg, std::string_view base, std::string_view path);
RegResult<std::vector<std::string>> sub_keys(Registry& reg, std::string_view base, std::string_view path);
// String values only (REG_SZ, REG_EXPAND_SZ), as (name, text).
RegResult<std::vector<std::pair<std::string, std::string>>> key_values(Registry& reg, std::string_view base,
                                                                       std::string_view path);
// The first string value of that name, ASCII case ignored.
RegResult<std::optional<std::string>> registry_value(Registry& reg, std::string_view base,
                                                     std::string_view path, std::string_view name);
RegResult<void> delete_key_tree(Registry& reg, std::string_view base, std::string_view path);
RegResult<void> delete_value(Registry& reg, std::string_view base, std::string_view path,
                             std::string_view name);
RegResult<void> set_string_value(Registry& reg, std::string_view base, std::string_view path,
                                 std::string_view name, std::string_view value);

// Without leading dots, ASCII lower case, sorted by bytes, unique; texts that
// are then empty dropped.
std::vector<std::string> normalize_extensions(std::span<const std::string_view> extensions);
// The wanted keys for normalised extensions, in the order sync visits them.
std::vector<KeySpec> register_right_click(std::string_view executable,
                                          std::span<const std::string> extensions, Lang lang);

RegResult<VerbScan> scan_verbs(Registry& reg, std::string_view base);
RegResult<void> remove_type_verb(Registry& reg, std::string_view base, std::string_view extension);
// Deletes each path in turn while it has no sub key and no value; stops at
// the first that is missing or not empty.
RegResult<void> prune_empty_keys(Registry& reg, std::string_view base, std::span<const std::string> paths);
// Everything of the program's; answers whether anything was there.
RegResult<bool> remove_verbs(Registry& reg, std::string_view base);
// Makes the registry hold exactly the wanted keys and values; answers
// whether anything was written or deleted. Stops at the first failure.
RegResult<bool> sync_verbs(Registry& reg, std::string_view base, std::string_view executable,
                           std::span<const std::string_view> extensions, Lang lang);

// Where Windows 11 shows the item: only while it is on, on build 22000 or
// later; the main menu when the process runs with the program's package.
std::optional<Placement> placement(bool enabled);
// The same test on given facts: the package name, the build (none when the
// version could not be read).
std::optional<Placement> placement_for(bool enabled, const std::optional<std::string>& package,
                                       std::optional<std::uint32_t> build);
// The view on this system for a stored answer.
RightClickView view_for(dorvex_engine::settings::RightClick setting);

// What a check does for a stored answer: sync when enabled, else remove
// whatever is there. Answers whether the registry changed.
RegResult<bool> apply_setting(Registry& reg, dorvex_engine::settings::RightClick setting,
                              std::string_view executable, Lang lang);

// This system's form of the item: a desktop entry in the user's
// applications folder that offers the program for the MIME types of the
// kinds and for folders, so file managers show "Open With Dorvex".
inline constexpr std::string_view DESKTOP_ENTRY = "com.dorvex.app.SaveAsPdf.desktop";
// Its icon's name: the logo, written beside it in the user's icons of the
// default theme (icons/hicolor/512x512/apps).
inline constexpr std::string_view ENTRY_ICON = "com.dorvex.app.SaveAsPdf";

// The MIME types of the enabled rows' extensions, in table order, each
// once, then that of folders.
std::vector<std::string> mime_types(std::span<const dorvex_core::kinds::KindRow> table);
// The entry for the executable: the friendly name, the verb's title in
// the language as its comment, the kinds' MIME types, the logo's icon.
platform_os::desktop_entry::Entry desktop_entry(std::string_view executable, Lang lang);
// Writes the entry into the applications folder that `env` names unless it
// is there as wanted; answers whether the folder changed. A failure names
// the entry's file.
RegResult<bool> sync_desktop_entry(const platform_os::Environment& env, std::string_view executable,
                                   Lang lang);
// Takes the entry and its icon away; answers whether either was there.
RegResult<bool> remove_desktop_entry(const platform_os::Environment& env);
// What a check does for a stored answer, on the desktop entry.
RegResult<bool> apply_setting(const platform_os::Environment& env,
                              dorvex_engine::settings::RightClick setting, std::string_view executable,
                              Lang lang);

// The check: under `right_click_lock`, brings the entries in step with the
// stored answer in the current interface language; a failure is a warning
// in the log, a change is the shell's association notice. With a registry
// its verbs, else this system's desktop entry in the applications folder
// the process environment names.
void check_thread(state::AppState& state, Registry* reg);
// The check on the desktop entry in the applications folder `env` names.
void check_entry(state::AppState& state, const platform_os::Environment& env);
// Runs the check on a thread of its own, "dorvex-right-click"; returns at once.
void spawn_check(std::shared_ptr<state::AppState> state, std::shared_ptr<Registry> reg);
// The view of the stored answer; takes no lock but the settings store's.
RightClickView view(const state::AppState& state);

// A registry failure as the page sees it: kind "io", the code, and
// "{key}: {message}" as the detail and the named value `detail`.
error::AppError registry_app_error(std::string code, const RegistryError& error);

}  // namespace dorvex_desktop_lib::right_click

namespace dorvex_desktop_lib::commands::shell::right_click_set {

// The body of `right_click_set`: adds or removes the entries, then stores
// the answer (only after the change succeeded), and answers the new view.
// With a registry its verbs, else this system's desktop entry in the
// applications folder the process environment names.
morla_utils::Result<right_click::RightClickView, error::AppError> blocking(state::AppState& state,
                                                                           right_click::Registry* reg,
                                                                           bool enabled);
// The same on the desktop entry in the applications folder `env` names.
morla_utils::Result<right_click::RightClickView, error::AppError> blocking(
    state::AppState& state, const platform_os::Environment& env, bool enabled);

}  // namespace dorvex_desktop_lib::commands::shell::right_click_set

namespace dorvex_core {
DORVEX_VARIANT_NAMES(dorvex_desktop_lib::right_click::Mechanism, "None", "Registry", "Services")
DORVEX_VARIANT_NAMES(dorvex_desktop_lib::right_click::Placement, "MainMenu", "MoreOptions")
}  // namespace dorvex_core
