// The settings store: the one record of the process, read once at start and
// written whole, under its lock, before memory changes.
#include "dorvex_engine/settings/store.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_engine/logging.hpp"
#include "dorvex_core/locale.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_engine/intake/launch.hpp"

namespace dorvex_engine::settings::store {
namespace {

namespace fs = std::filesystem;
using morla_utils::Result;

constexpr const char* FILE_NAME = "settings.json";
constexpr const char* BACKUP_NAME = "settings.json.bak";

auto& log() {
    static const auto logger = logging::logger("dorvex_engine::settings::store");
    return *logger;
}

// `bytes` holds the file only when `error` is 0 and `too_big` is false.
struct ReadOutcome {
    std::string bytes;
    int error = 0;  // errno of a failed read
    bool too_big = false;
};

// Regular files only (a FIFO would block the start), at most the cap + 1
// bytes so a bigger file shows as one.
ReadOutcome read_file(const fs::path& path) {
    using Fault = intake::launch::CappedRead::Fault;
    intake::launch::CappedRead read = intake::launch::read_regular_capped(path, FILE_CAP);
    ReadOutcome out;
    if (read.fault == Fault::Unreadable) {
        // Anything but a folder that is not a regular file reads as one error.
        out.error = read.error.value() == ENOTSUP ? EINVAL : read.error.value();
    } else if (read.fault == Fault::TooLarge) {
        out.too_big = true;
    } else {
        out.bytes = std::move(read.bytes);
    }
    return out;
}

std::string error_text(int error) {
    // read_file() uses EINVAL as its mark for something that isn't a regular file; the system's
    // text for that number would mislead.
    if (error == EINVAL) return "not a regular file";
    return std::generic_category().message(error);
}

// Components compared one by one: doubled and trailing separators make
// no difference.
bool same_folder(const fs::path& a, const fs::path& b) {
    auto ia = a.begin(), ib = b.begin();
    while (true) {
        while (ia != a.end() && ia->empty()) ++ia;
        while (ib != b.end() && ib->empty()) ++ib;
        // Equal only if both ran out together: /a/b and /a/b/ match, /a and /a/b don't. The
        // comparison is of names alone, so links aren't resolved and /a/./b differs from /a/b.
        if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
        if (*ia != *ib) return false;
        ++ia;
        ++ib;
    }
}

}  // namespace

// The file system is held by reference and must outlive the store.
SettingsStore::SettingsStore(fs::path dir, Settings settings, std::optional<SettingsNotice> notice,
                             bool read_failed, save::atomic::FileSystem& fs)
    : dir_(std::move(dir)),
      fs_(fs),
      settings_(std::move(settings)),
      notice_(notice),
      read_failed_(read_failed) {}

Settings SettingsStore::snapshot() const {
    // The copy is made under the lock, so a caller never sees a half-made change and isn't
    // affected by later ones.
    std::lock_guard lock(mutex_);
    return settings_;
}

SettingsView SettingsStore::view(std::optional<std::string_view> locale) const {
    // One lock covers settings and notice, so the two belong to the same moment.
    std::lock_guard lock(mutex_);
    return {settings_, notice_, dorvex_core::page::PageSize(dorvex_core::region_page_size(locale))};
}

bool SettingsStore::read_failed() const {
    std::lock_guard lock(mutex_);
    return read_failed_;
}

// The way the setters reach disk and memory. `build` gets the current settings and returns the new
// ones, or nothing when there is no change to write.
template <class Change>
Result<Settings, EngineError> SettingsStore::change(Change&& build) {
    // Held across the disk write too; otherwise two changes could start from the same settings and
    // the later write would lose the earlier one.
    std::lock_guard lock(mutex_);
    std::optional<Settings> candidate = build(settings_);
    if (!candidate) return settings_;
    auto written = store_settings(*this, *candidate);
    // Leaving here keeps memory as it was, so it doesn't show a change that the file lacks.
    if (written.is_err()) return morla_utils::err(std::move(written).error());
    settings_ = std::move(*candidate);
    return settings_;
}

// Replaces what a settings form edits. Invalid options are refused before the lock is taken or
// anything is written.
Result<Settings, EngineError> SettingsStore::set(Settings settings) {
    if (auto checked = dorvex_core::options_check::validate_options(settings.defaults); checked.is_err())
        return morla_utils::err(EngineError::options(std::move(checked).error()));
    // Set here whatever the caller passed, as this is the version written.
    settings.schema_version = 1;
    settings.defaults = settings.defaults.as_defaults();
    return change([&](const Settings& current) -> std::optional<Settings> {
        // These four have their own methods and are taken from the current record. A caller that
        // read the settings, waited and then saved can't undo a language or folder stored
        // meanwhile.
        settings.last_paste_folder = current.last_paste_folder;
        settings.right_click = current.right_click;
        settings.ui_language = current.ui_language;
        settings.language_chosen = current.language_chosen;
        return std::move(settings);
    });
}

Result<Settings, EngineError> SettingsStore::save_defaults(
    const dorvex_core::options::ConvertOptions& options) {
    if (auto checked = dorvex_core::options_check::validate_options(options); checked.is_err())
        return morla_utils::err(EngineError::options(std::move(checked).error()));
    auto defaults = options.as_defaults();
    return change([&](const Settings& current) -> std::optional<Settings> {
        Settings next = current;
        // Only the defaults are replaced; the rest comes from the settings current under the lock,
        // not from the caller.
        next.defaults = std::move(defaults);
        return next;
    });
}

Result<Settings, EngineError> SettingsStore::set_right_click(RightClick value) {
    return change([&](const Settings& current) -> std::optional<Settings> {
        // The same value again costs no disk write.
        if (current.right_click == value) return std::nullopt;
        Settings next = current;
        next.right_click = value;
        return next;
    });
}

Result<Settings, EngineError> SettingsStore::set_language(UiLanguage language) {
    return change([&](const Settings& current) -> std::optional<Settings> {
        // Both must hold to skip the write. Picking the language already in effect still has to be
        // stored the first time, because it turns language_chosen on, and that keeps an install
        // seed from changing it.
        if (current.ui_language == language && current.language_chosen) return std::nullopt;
        Settings next = current;
        next.ui_language = language;
        next.language_chosen = true;
        return next;
    });
}

Result<Settings, EngineError> SettingsStore::remember_paste_folder(fs::path folder) {
    return change([&](const Settings& current) -> std::optional<Settings> {
        // Another spelling of the same folder, such as one with a trailing slash, doesn't cause a
        // write.
        if (current.last_paste_folder && same_folder(*current.last_paste_folder, folder)) return std::nullopt;
        Settings next = current;
        next.last_paste_folder = std::move(folder);
        return next;
    });
}

void SettingsStore::dismiss_notice() {
    std::lock_guard lock(mutex_);
    // The notice lives in memory only, so nothing is written.
    notice_.reset();
}

// Takes no lock itself: change() calls it with the lock held and passes the candidate, not the
// store's own settings.
Result<void, EngineError> store_settings(SettingsStore& store, const Settings& settings) {
    const fs::path path = store.dir_ / FILE_NAME;
    std::error_code ec;
    // A folder that already exists isn't an error, so this also serves the first save ever made.
    fs::create_directories(store.dir_, ec);
    if (ec) return morla_utils::err(EngineError::settings_write(path, ec));
    auto bytes = format_settings(settings);
    if (bytes.is_err())
        return morla_utils::err(
            EngineError::settings_write(path, std::make_error_code(std::errc::illegal_byte_sequence)));
    auto written = save::atomic::write_atomically(path, *bytes, false, store.fs_);
    if (written.is_err()) return morla_utils::err(EngineError::settings_write(path, written.error()));
    return morla_utils::ok;
}

// Always yields a store. A missing, unreadable or refused file each means the defaults, and they
// differ in what is logged, flagged or moved.
std::unique_ptr<SettingsStore> load_settings(fs::path dir, save::atomic::FileSystem& fs) {
    const fs::path path = dir / FILE_NAME;
    ReadOutcome read = read_file(path);
    // A first start: no warning, no notice, and read_failed stays false so that an install seed
    // can be applied.
    if (read.error == ENOENT)
        return std::make_unique<SettingsStore>(std::move(dir), Settings{}, std::nullopt, false, fs);
    // The file may be sound but out of reach for now, so it is left where it is and read_failed is
    // set, which makes an install seed wait.
    if (read.error != 0) {
        log().warn("couldn't read the settings, using the defaults: {}", error_text(read.error));
        return std::make_unique<SettingsStore>(std::move(dir), Settings{}, std::nullopt, true, fs);
    }
    // Starts out as the refusal for an oversized file and is replaced only if there are bytes to
    // parse.
    morla_utils::Result<Settings, SettingsRefusal> parsed =
        morla_utils::err(SettingsRefusal(Unreadable{"the file is larger than 16 MiB"}));
    if (!read.too_big) parsed = parse_settings(read.bytes);
    if (parsed.is_ok())
        return std::make_unique<SettingsStore>(std::move(dir), std::move(parsed).value(), std::nullopt, false,
                                               fs);
    if (const auto* unreadable = std::get_if<Unreadable>(&parsed.error()))
        log().warn("the settings file can't be read as settings: {}", unreadable->detail);
    else
        log().warn("the saved defaults aren't valid; starting from the built-in ones");
    // The refused file is moved aside because the next change would write over it. If the move
    // fails, that is logged and the start goes on.
    const fs::path backup = dir / BACKUP_NAME;
    if (const int rc = fs.rename(path.c_str(), backup.c_str()); rc != 0)
        log().warn("couldn't keep the unreadable settings as {}: {}", BACKUP_NAME, error_text(rc));
    // The notice tells the user through view() until it is dismissed. read_failed is false, since
    // the file was read and only its content refused.
    return std::make_unique<SettingsStore>(std::move(dir), Settings{}, SettingsNotice::Recovered, false, fs);
}

}  // namespace dorvex_engine::settings::store
