#pragma once
// settings.json: reading it (the options by the core's reader, which the
// wire shares), writing it, and the store that keeps the one record of the
// process and rewrites the file on every change.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "dorvex_core/options.hpp"
#include "dorvex_engine/errors.hpp"
#include "dorvex_engine/save/atomic.hpp"
#include "dorvex_engine/settings.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_engine::settings::store {

// The bytes read at most from settings.json; a bigger file is not settings.
inline constexpr std::uint64_t FILE_CAP = 16u * 1024 * 1024;
// Arrays and objects nested deeper than this refuse the document.
inline constexpr int MAX_DEPTH = 127;

// Parses the file's text with the core's JSON parser: no byte-order mark,
// nothing but white space after the value, at most MAX_DEPTH levels and
// FILE_CAP bytes; a repeated key keeps its last value.
morla_utils::Result<nlohmann::json, std::string> parse_json(std::string_view bytes);

struct Unreadable {
    std::string detail;
};
struct DefaultsRefused {};
using SettingsRefusal = std::variant<Unreadable, DefaultsRefused>;

morla_utils::Result<Settings, SettingsRefusal> parse_settings(std::string_view bytes);
// The whole file; fails only for a paste folder that isn't valid UTF-8.
morla_utils::Result<std::string, std::string> format_settings(const Settings& settings);

struct SettingsView {
    Settings settings;
    std::optional<SettingsNotice> notice;
    dorvex_core::page::PageSize region_page_size;
};

class SettingsStore {
public:
    SettingsStore(std::filesystem::path dir, Settings settings, std::optional<SettingsNotice> notice,
                  bool read_failed, save::atomic::FileSystem& fs);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::filesystem::path& dir() const noexcept { return dir_; }
    Settings snapshot() const;
    SettingsView view(std::optional<std::string_view> locale) const;
    bool read_failed() const;

    morla_utils::Result<Settings, EngineError> set(Settings settings);
    morla_utils::Result<Settings, EngineError> save_defaults(
        const dorvex_core::options::ConvertOptions& options);
    morla_utils::Result<Settings, EngineError> set_right_click(RightClick value);
    morla_utils::Result<Settings, EngineError> set_language(UiLanguage language);
    morla_utils::Result<Settings, EngineError> remember_paste_folder(std::filesystem::path folder);
    void dismiss_notice();

private:
    friend morla_utils::Result<void, EngineError> store_settings(SettingsStore& store,
                                                                 const Settings& settings);
    // Under the lock: writes the candidate unless unchanged, then keeps it.
    template <class Change>
    morla_utils::Result<Settings, EngineError> change(Change&& build);

    const std::filesystem::path dir_;
    save::atomic::FileSystem& fs_;
    mutable std::mutex mutex_;
    Settings settings_;
    std::optional<SettingsNotice> notice_;
    bool read_failed_;
};

// Reads the store's folder once at start, setting an unusable file aside
// as settings.json.bak.
std::unique_ptr<SettingsStore> load_settings(
    std::filesystem::path dir, save::atomic::FileSystem& fs = save::atomic::system_file_system());

// Writes the record as the store's settings.json; the caller holds the lock.
morla_utils::Result<void, EngineError> store_settings(SettingsStore& store, const Settings& settings);

}  // namespace dorvex_engine::settings::store
