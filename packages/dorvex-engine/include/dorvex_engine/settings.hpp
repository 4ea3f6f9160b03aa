#pragma once
// The user's settings kept between runs: the defaults of new jobs and the
// application's own switches, and what the rest of the program derives
// from them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/variants.hpp"

namespace dorvex_engine::settings {

enum class AfterSave : std::uint8_t { ShowConfirmation, OpenPdfAndClose, CloseWindow };
enum class RightClick : std::uint8_t { NotAsked, Enabled, Disabled };
enum class UiLanguage : std::uint8_t { System, En, Es };

// What a new job starts from.
struct JobDefaults {
    dorvex_core::options::ConvertOptions options;
    bool keep_original_extension = false;
};

// The record of settings.json; default construction gives the built-in one.
struct Settings {
    std::uint32_t schema_version = 1;
    dorvex_core::options::ConvertOptions defaults;
    bool use_region_paper_size = false;
    AfterSave after_save = AfterSave::ShowConfirmation;
    bool keep_original_extension = false;
    bool keep_running = false;
    std::optional<std::filesystem::path> last_paste_folder;
    RightClick right_click = RightClick::NotAsked;
    UiLanguage ui_language = UiLanguage::System;
    bool language_chosen = false;

    // The interface language in force on a system with this locale name.
    dorvex_core::i18n::Lang lang(std::optional<std::string_view> locale) const;
    // The options of a new job: the defaults, with the region's paper size
    // when the user asked for it.
    JobDefaults job_defaults(std::optional<std::string_view> locale) const;
    // The remembered paste folder while it still exists, else the fallback.
    std::filesystem::path paste_folder(const std::filesystem::path& fallback) const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

enum class SettingsNotice : std::uint8_t { Recovered };

}  // namespace dorvex_engine::settings

namespace dorvex_core {
DORVEX_VARIANT_NAMES(dorvex_engine::settings::AfterSave, "ShowConfirmation", "OpenPdfAndClose", "CloseWindow")
DORVEX_VARIANT_NAMES(dorvex_engine::settings::RightClick, "NotAsked", "Enabled", "Disabled")
DORVEX_VARIANT_NAMES(dorvex_engine::settings::UiLanguage, "System", "En", "Es")
DORVEX_VARIANT_NAMES(dorvex_engine::settings::SettingsNotice, "Recovered")
}  // namespace dorvex_core
