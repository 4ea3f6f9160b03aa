#pragma once
// The install seed: `install-seed.json`, left by an installer in the data
// folder to preset the interface language. Applied once, when no language
// was chosen yet, then deleted; kept for the next start only when the
// settings could not be read at this one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_core/i18n.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_engine::settings::seed {

inline constexpr std::string_view SEED_FILE = "install-seed.json";
inline constexpr std::uint64_t SEED_LIMIT = 16777216;

struct Seed {
    std::uint32_t schema = 0;
    std::string ui_language;
    std::optional<std::string> installed_version;
};

// The object by its rules: no byte-order mark, the two required keys once
// each, each value of its type, unknown keys skipped. The error is the
// reason shown in the log.
morla_utils::Result<Seed, std::string> parse_seed(std::string_view bytes);

// The language a seed presets: its schema must be 1 and its language
// exactly "en" or "es".
morla_utils::Result<dorvex_core::i18n::Lang, std::string> seed_language(std::string_view bytes);

// What the seed needs of the settings store.
struct SeedTarget {
    // Reading `settings.json` failed at this start.
    bool read_failed = false;
    // Whether a language was chosen, asked once the seed is known good.
    std::function<bool()> language_chosen;
    // Sets the language as chosen and saves it; the error's English text.
    std::function<std::optional<std::string>(dorvex_core::i18n::Lang)> set_language;
};

void apply_install_seed(const SeedTarget& target, const std::filesystem::path& dir);

}  // namespace dorvex_engine::settings::seed

namespace dorvex_engine::settings::store {
class SettingsStore;
}

namespace dorvex_engine::settings::seed {

// The seed applied to the store, in the store's folder.
void apply_install_seed(store::SettingsStore& store);

// Deletes the seed; a missing one is no error, another failure a warning.
void remove_seed(const std::filesystem::path& path);

}  // namespace dorvex_engine::settings::seed
