/*
 * Keeps the right-click menu item in step with the user's setting, either as Explorer verbs in the
 * registry or, where no Registry is passed, as a desktop entry file with its icon. There are two
 * ways in: spawn_check runs a background check, and the right_click_set command handles a change
 * of the switch. Both hold right_click_lock while they read the executable's path and the language
 * and bring the store to the wanted state. Syncing writes only what differs and reports whether
 * anything changed, and that answer decides whether the shell is notified. The page's view is
 * built from the stored setting, not from the entries found.
 */
#include "dorvex_desktop_lib/right_click.hpp"

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/setup.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/crash.hpp"
#include "dorvex_engine/logging.hpp"
#include "platform_os/registry.hpp"
#include "platform_os/system.hpp"

namespace dorvex_desktop_lib::right_click {

namespace describe = dorvex_core::describe;

// The keys written here are the field names that describe_type gives for RightClickView further
// down. Rename or add a field in both places, or the described type stops matching the JSON.
void write_json(dorvex_core::json::Writer& w, const RightClickView& view) {
    w.begin_object()
        .field("supported", view.supported)
        .field("mechanism", view.mechanism)
        .field("ask_consent", view.ask_consent)
        .field("enabled", view.enabled)
        .field("extensions", view.extensions)
        .field("placement", view.placement)
        .end_object();
}

describe::NamedType describe_type(describe::TypeTag<Mechanism>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "Mechanism", "dorvex_desktop_lib::right_click",
                                 "How this operating system gets the right-click menu item.")
        .units<Mechanism>({"No right-click item on this operating system.",
                           "Explorer verbs that the application writes and removes; the page shows a switch.",
                           "A Services item that the application bundle declares; the page shows an "
                           "explanation."})
        .build();
}

describe::NamedType describe_type(describe::TypeTag<Placement>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "Placement", "dorvex_desktop_lib::right_click",
                                 "Where Windows 11 shows the item.")
        .units<Placement>({"In the main context menu: the sparse package is registered for this install.",
                           "Under \"Show more options\": the classic verbs only."})
        .build();
}

describe::NamedType describe_type(describe::TypeTag<RightClickView>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "RightClickView", "dorvex_desktop_lib::right_click",
                                   "What the page shows about the right-click item: Home's question, and "
                                   "the Settings switch or text.")
        .field<bool>("supported", "This operating system has the menu item.")
        .field<Mechanism>("mechanism", "How: a switch (`Registry`) or an explanation (`Services`).")
        .field<bool>("ask_consent", "Home asks (first launch, never answered).")
        .field<bool>("enabled", "The item is on.")
        .field<std::vector<std::string>>("extensions",
                                         "The file types it covers, each written with its dot, as \".md\".")
        .field<std::optional<Placement>>("placement",
                                         "Where Windows 11 shows the item while it is on; null elsewhere "
                                         "and while the item is off.")
        .build();
}

namespace {

namespace reg = platform_os::registry;

// Puts a backslash between the parts only when both have text: "A" and "B" give "A\B", while an
// empty path gives the base alone and an empty base gives the path without a leading backslash.
std::string join(std::string_view base, std::string_view path) {
    std::string out;
    out.reserve(base.size() + path.size() + 1);
    out += base;
    if (!path.empty()) {
        if (!out.empty()) out += '\\';
        out += path;
    }
    return out;
}

// The key in the error is the full path, base included, with the hive in front, so a message
// points at the exact key that failed even when the caller only knows the relative path.
RegistryError error_at(std::string_view full, const reg::RegistryError& e) {
    std::string key = "HKCU\\";
    key += full;
    return RegistryError{std::move(key), e.message};
}

// Turns a result of the registry layer into one of this module, adding the key's path to the
// error. A void result has no value to move out, hence the compile-time branch.
template <class T>
RegResult<T> lift(std::string_view full, reg::Result<T> r) {
    if (r.is_err()) return morla_utils::err(error_at(full, r.error()));
    if constexpr (std::is_void_v<T>) {
        return morla_utils::ok;
    } else {
        return std::move(r).value();
    }
}

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_nocase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

using Values = std::vector<std::pair<std::string, std::string>>;

// Keeps the string values and strips the null characters that stored text may end with. Without
// the stripping, a stored "Player\0" would never equal the wanted "Player", and sync_verbs would
// rewrite it and report a change on each run. Values of other types are left out, so to the
// callers they look absent.
Values string_values(std::vector<reg::Value> all) {
    Values out;
    out.reserve(all.size());
    for (reg::Value& v : all) {
        if (v.type != reg::ValueType::String && v.type != reg::ValueType::ExpandString) continue;
        std::string text = std::move(v.text);
        while (!text.empty() && text.back() == '\0') text.pop_back();
        out.emplace_back(std::move(v.name), std::move(text));
    }
    return out;
}

// Matches without regard to ASCII case, as registry value names ignore case. The pointer leads
// into the given list, so it holds only while that list lives and is not modified; null means no
// such name.
const std::string* find_value(const Values& values, std::string_view name) {
    for (const auto& [n, text] : values)
        if (equals_ascii_nocase(n, name)) return &text;
    return nullptr;
}

// Expects the extension without its dot, since the dot is part of the prefix: "md" gives
// "SystemFileAssociations\.md\shell\" followed by the verb's name.
std::string type_verb_path(std::string_view ext) {
    std::string p = "SystemFileAssociations\\.";
    p += ext;
    p += "\\shell\\";
    p += VERB;
    return p;
}

std::shared_ptr<spdlog::logger> logger() {
    // Created at the first call and then reused; initialization of a function's static is
    // thread-safe, so the check's thread and a command may both arrive here first.
    static const auto log = dorvex_engine::logging::logger("dorvex_desktop_lib::right_click");
    return log;
}

}  // namespace

std::string RegistryError::display() const {
    std::string out = key;
    out += ": ";
    out += message;
    return out;
}

// Only asks whether the key exists. It hands back no handle, so there is nothing for the caller to
// close.
RegResult<bool> open_key(Registry& r, std::string_view base, std::string_view path) {
    const std::string full = join(base, path);
    return lift(full, r.key_exists(full));
}

RegResult<std::vector<std::string>> sub_keys(Registry& r, std::string_view base, std::string_view path) {
    const std::string full = join(base, path);
    return lift(full, r.sub_keys(full));
}

RegResult<Values> key_values(Registry& r, std::string_view base, std::string_view path) {
    const std::string full = join(base, path);
    auto all = r.values(full);
    if (all.is_err()) return morla_utils::err(error_at(full, all.error()));
    return string_values(std::move(all).value());
}

// Has three outcomes: an error when the key's values can't be read, an empty optional when no
// string value has that name, and otherwise a copy of the text.
RegResult<std::optional<std::string>> registry_value(Registry& r, std::string_view base,
                                                     std::string_view path, std::string_view name) {
    MORLA_TRY_ASSIGN(Values values, key_values(r, base, path));
    if (const std::string* text = find_value(values, name)) return std::optional<std::string>(*text);
    return std::optional<std::string>();
}

RegResult<void> delete_key_tree(Registry& r, std::string_view base, std::string_view path) {
    const std::string full = join(base, path);
    return lift(full, r.delete_key_tree(full));
}

RegResult<void> delete_value(Registry& r, std::string_view base, std::string_view path,
                             std::string_view name) {
    const std::string full = join(base, path);
    return lift(full, r.delete_value(full, name));
}

RegResult<void> set_string_value(Registry& r, std::string_view base, std::string_view path,
                                 std::string_view name, std::string_view value) {
    const std::string full = join(base, path);
    return lift(full, r.set_string(full, name, value));
}

// Brings extensions to one form: no leading dots, ASCII lower case, sorted, no duplicates, no
// empty names. {".MD", "txt", "md", "."} becomes {"md", "txt"}. The sorting and lower-casing are
// also what the binary search in verb_types relies on, so keep both.
std::vector<std::string> normalize_extensions(std::span<const std::string_view> extensions) {
    std::vector<std::string> out;
    out.reserve(extensions.size());
    for (std::string_view e : extensions) {
        while (e.starts_with('.')) e.remove_prefix(1);
        if (e.empty()) continue;
        std::string lower(e);
        for (char& c : lower) c = ascii_lower(c);
        out.push_back(std::move(lower));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Builds the complete wanted state as data and touches no registry; sync_verbs compares it with
// what is there. The extensions must come without dots, as normalize_extensions returns them. A
// value with an empty name is the key's default value.
std::vector<KeySpec> register_right_click(std::string_view executable,
                                          std::span<const std::string> extensions, Lang lang) {
    const std::string title = dorvex_core::i18n::t(lang, "shell.save_as_pdf");
    const std::string friendly = dorvex_core::i18n::t(lang, "shell.friendly_name");
    // The path is quoted because it may contain spaces. The icon reference puts its index after
    // the closing quote, and the command quotes %1 as well, so a chosen file with spaces in its
    // path arrives as one argument.
    std::string quoted = "\"";
    quoted += executable;
    quoted += '"';
    const std::string icon = quoted + ",0";
    const std::string command = quoted + " \"%1\"";

    std::vector<KeySpec> keys;
    // Each extension needs two keys, the verb and its command. The other five are the folder
    // verb's two, the application key, its SupportedTypes and its open command. Three extensions
    // therefore make 2 * 3 + 5 = 11 keys.
    keys.reserve(2 * extensions.size() + 5);
    const auto verb = [&](std::string path) {
        // The Player model tells Explorer that the verb accepts a selection of any size.
        keys.push_back({path, {{"", title}, {"Icon", icon}, {"MultiSelectModel", "Player"}}});
        keys.push_back({path + "\\command", {{"", command}}});
    };
    for (const std::string& ext : extensions) verb(type_verb_path(ext));
    verb(std::string(FOLDER_VERB));
    keys.push_back({std::string(APP_KEY), {{"FriendlyAppName", friendly}}});
    // Here the value names carry the information, one per extension with its dot, and their texts
    // stay empty.
    KeySpec types{std::string(APP_KEY) + "\\SupportedTypes", {}};
    types.values.reserve(extensions.size());
    for (const std::string& ext : extensions) types.values.emplace_back("." + ext, "");
    keys.push_back(std::move(types));
    keys.push_back({std::string(APP_KEY) + "\\shell\\open\\command", {{"", command}}});
    return keys;
}

namespace {

// The types under SystemFileAssociations that hold the verb, lower-cased,
// leaving out those in `skip` (sorted).
RegResult<std::vector<std::string>> verb_types(Registry& r, std::string_view base,
                                               std::span<const std::string> skip) {
    std::vector<std::string> found;
    MORLA_TRY_ASSIGN(std::vector<std::string> names, sub_keys(r, base, "SystemFileAssociations"));
    for (const std::string& name : names) {
        // Names without a leading dot are not file extensions, so the verb is not looked for under
        // them.
        if (!name.starts_with('.')) continue;
        std::string ext = name.substr(1);
        for (char& c : ext) c = ascii_lower(c);
        // A binary search needs `skip` sorted and in lower case, like `ext` at this point. With an
        // empty `skip` nothing is left out, which is how scan_verbs gets to look into each type.
        if (std::binary_search(skip.begin(), skip.end(), ext)) continue;
        MORLA_TRY_ASSIGN(bool present, open_key(r, base, type_verb_path(ext)));
        if (present) found.push_back(std::move(ext));
    }
    return found;
}

}  // namespace

// Reads only. It finds the verb under any extension, also one the program no longer covers, so
// remove_verbs can clean up entries that the current list of extensions would miss.
RegResult<VerbScan> scan_verbs(Registry& r, std::string_view base) {
    VerbScan scan;
    MORLA_TRY_ASSIGN(scan.extensions, verb_types(r, base, {}));
    std::sort(scan.extensions.begin(), scan.extensions.end());
    scan.extensions.erase(std::unique(scan.extensions.begin(), scan.extensions.end()), scan.extensions.end());
    MORLA_TRY_ASSIGN(bool app, open_key(r, base, APP_KEY));
    MORLA_TRY_ASSIGN(bool folder, open_key(r, base, FOLDER_VERB));
    scan.app_key = app;
    scan.folder_verb = folder;
    return scan;
}

// Walks the paths in the given order and stops at the first key that is absent or still holds
// something. They must therefore run from the innermost key outwards: a parent can only be empty
// once its child is gone. Stopping early is a success, not an error.
RegResult<void> prune_empty_keys(Registry& r, std::string_view base, std::span<const std::string> paths) {
    for (const std::string& path : paths) {
        const std::string full = join(base, path);
        auto exists = r.key_exists(full);
        if (exists.is_err()) return morla_utils::err(error_at(full, exists.error()));
        if (!*exists) return morla_utils::ok;
        auto subs = r.sub_keys(full);
        if (subs.is_err()) return morla_utils::err(error_at(full, subs.error()));
        if (!subs->empty()) return morla_utils::ok;
        // Asks the registry directly instead of through key_values, which drops values that aren't
        // strings. A key holding just a number would otherwise look empty and be deleted with its
        // content.
        auto values = r.values(full);
        if (values.is_err()) return morla_utils::err(error_at(full, values.error()));
        if (!values->empty()) return morla_utils::ok;
        MORLA_TRY(lift(full, r.delete_key_tree(full)));
    }
    return morla_utils::ok;
}

// Deletes the verb and then the parents it leaves empty. For "md" these are
// "SystemFileAssociations\.md\shell", "SystemFileAssociations\.md" and "SystemFileAssociations".
// If another program has a verb under the same shell key, pruning stops there and that verb stays.
RegResult<void> remove_type_verb(Registry& r, std::string_view base, std::string_view extension) {
    MORLA_TRY(delete_key_tree(r, base, type_verb_path(extension)));
    std::string type = "SystemFileAssociations\\.";
    type += extension;
    const std::string parents[] = {type + "\\shell", type, "SystemFileAssociations"};
    return prune_empty_keys(r, base, parents);
}

// Works from a fresh scan and returns true when that scan found anything. The first failure ends
// it, and what was deleted before stays deleted; a later call scans again and takes up what is
// left.
RegResult<bool> remove_verbs(Registry& r, std::string_view base) {
    MORLA_TRY_ASSIGN(VerbScan scan, scan_verbs(r, base));
    for (const std::string& ext : scan.extensions) MORLA_TRY(remove_type_verb(r, base, ext));
    if (scan.app_key) {
        MORLA_TRY(delete_key_tree(r, base, APP_KEY));
        const std::string parents[] = {"Applications"};
        MORLA_TRY(prune_empty_keys(r, base, parents));
    }
    if (scan.folder_verb) {
        MORLA_TRY(delete_key_tree(r, base, FOLDER_VERB));
        // These parents are shared with other programs' folder entries, so they go only when
        // nothing else is in them.
        const std::string parents[] = {"Directory\\shell", "Directory"};
        MORLA_TRY(prune_empty_keys(r, base, parents));
    }
    return !scan.empty();
}

// Makes the registry match the wanted verbs and returns true if it wrote or deleted anything. When
// everything matches already it only reads, so the caller has no reason to notify the shell.
RegResult<bool> sync_verbs(Registry& r, std::string_view base, std::string_view executable,
                           std::span<const std::string_view> extensions, Lang lang) {
    const std::vector<std::string> wanted = normalize_extensions(extensions);
    // Without this exit an empty list would still register the folder verb and the application
    // key, because register_right_click adds those whatever the extensions are.
    if (wanted.empty()) return remove_verbs(r, base);

    // The scan, but only types that are not wanted are looked into: a wanted
    // type's verb is rewritten below whether it is there or not.
    bool changed = false;
    MORLA_TRY_ASSIGN(std::vector<std::string> unwanted, verb_types(r, base, wanted));
    for (const std::string& ext : unwanted) {
        MORLA_TRY(remove_type_verb(r, base, ext));
        changed = true;
    }

    for (const KeySpec& wanted_key : register_right_click(executable, wanted, lang)) {
        // This list is read once per key and not refreshed by the deletions below. That is sound
        // because only names outside the wanted set are deleted, so find_value never returns a
        // value that is already gone.
        MORLA_TRY_ASSIGN(Values current, key_values(r, base, wanted_key.path));
        // Values nobody wants go first, so only the wanted ones are looked up.
        for (const auto& value : current) {
            const std::string& name = value.first;
            // Compares names without case, so an existing "icon" counts as the wanted "Icon" and
            // is updated in place rather than deleted and written anew.
            const bool kept = std::any_of(wanted_key.values.begin(), wanted_key.values.end(),
                                          [&](const auto& w) { return equals_ascii_nocase(w.first, name); });
            if (kept) continue;
            MORLA_TRY(delete_value(r, base, wanted_key.path, name));
            changed = true;
        }
        for (const auto& [name, text] : wanted_key.values) {
            const std::string* now = find_value(current, name);
            // The text itself is compared exactly, case included. A moved executable or another
            // language changes the text and so leads to a write.
            if (now != nullptr && *now == text) continue;
            MORLA_TRY(set_string_value(r, base, wanted_key.path, name, text));
            changed = true;
        }
    }
    return changed;
}

// Takes the facts as arguments, so the decision depends on nothing but its input; placement passes
// in the real ones. A package counts only if its identity begins with the prefix tested here, and
// no package or a different one counts as the classic verbs alone.
std::optional<Placement> placement_for(bool enabled, const std::optional<std::string>& package,
                                       std::optional<std::uint32_t> build) {
    const bool packaged = package && package->starts_with("Dorvex.App_");
    // Windows 11 starts at build 22000. Build 19045 gives no placement; build 22000 with the item
    // on gives MainMenu when packaged and MoreOptions when not. An unknown build number is treated
    // like an older system.
    if (!enabled || !build || *build <= 21999) return std::nullopt;
    return packaged ? Placement::MainMenu : Placement::MoreOptions;
}

std::optional<Placement> placement(bool enabled) {
    return placement_for(enabled, platform_os::package_identity(), platform_os::os_build_number());
}

RightClickView view_for(dorvex_engine::settings::RightClick setting) {
    using dorvex_engine::settings::RightClick;
    RightClickView v;
    // The program writes and removes the entries itself: the page asks once,
    // then shows a switch.
    v.supported = true;
    v.mechanism = Mechanism::Registry;
    // NotAsked sets ask_consent and leaves enabled false, so the question and a switched-on item
    // never appear together.
    v.ask_consent = setting == RightClick::NotAsked;
    v.enabled = setting == RightClick::Enabled;
    const auto extensions = dorvex_core::kinds::all_extensions();
    v.extensions.reserve(extensions.size());
    for (std::string_view e : extensions) {
        std::string dotted = ".";
        dotted += e;
        v.extensions.push_back(std::move(dotted));
    }
    // Must come after v.enabled is set, because an item that is off has no placement.
    v.placement = placement(v.enabled);
    return v;
}

// Any setting but Enabled, NotAsked included, means that no verbs should exist. The result says
// whether the registry was changed.
RegResult<bool> apply_setting(Registry& r, dorvex_engine::settings::RightClick setting,
                              std::string_view executable, Lang lang) {
    using dorvex_engine::settings::RightClick;
    if (setting == RightClick::Enabled) {
        const auto extensions = dorvex_core::kinds::all_extensions();
        return sync_verbs(r, BASE, executable, extensions, lang);
    }
    MORLA_TRY_ASSIGN(VerbScan scan, scan_verbs(r, BASE));
    // The usual case when the item is off: nothing is registered, so nothing is deleted and no
    // notice follows.
    if (scan.empty()) return false;
    return remove_verbs(r, BASE);
}

namespace {

// The MIME types file managers give files of each extension (the shared MIME
// database's names); an extension it names no type for is typed from the
// content, as plain text for every text kind here.
struct ExtensionTypes {
    std::string_view extension;
    std::initializer_list<std::string_view> types;
};
// Looked up by exact match, so the extensions here stay in lower case and without a dot. The first
// row with a given extension wins, which makes a second row for it pointless.
const ExtensionTypes EXTENSION_TYPES[] = {
    {"md", {"text/markdown", "text/x-markdown"}},
    {"markdown", {"text/markdown", "text/x-markdown"}},
    {"mdown", {"text/markdown"}},
    {"mkd", {"text/markdown"}},
    {"mkdn", {"text/markdown"}},
    {"txt", {"text/plain"}},
    {"text", {"text/plain"}},
    {"log", {"text/x-log"}},
    {"py", {"text/x-python", "text/x-python3"}},
    {"js", {"application/javascript", "text/javascript"}},
    {"mjs", {"application/javascript", "text/javascript"}},
    {"cjs", {"application/javascript"}},
    // The database calls .ts files Qt translations (or MPEG streams).
    {"ts", {"text/vnd.trolltech.linguist", "application/typescript"}},
    {"json", {"application/json"}},
    {"jsonc", {"application/json"}},
    {"yaml", {"application/x-yaml", "application/yaml"}},
    {"yml", {"application/x-yaml", "application/yaml"}},
    {"xml", {"application/xml", "text/xml"}},
    {"sql", {"application/sql"}},
    {"cs", {"text/x-csharp"}},
    {"java", {"text/x-java"}},
    {"c", {"text/x-csrc"}},
    {"h", {"text/x-chdr"}},
    {"cpp", {"text/x-c++src"}},
    {"hpp", {"text/x-c++hdr"}},
    {"go", {"text/x-go"}},
    {"rs", {"text/rust"}},
    {"rb", {"application/x-ruby"}},
    {"php", {"application/x-php"}},
    {"sh", {"application/x-shellscript"}},
    {"bash", {"application/x-shellscript"}},
    {"zsh", {"application/x-shellscript"}},
    {"toml", {"application/toml"}},
    {"css", {"text/css"}},
    {"scss", {"text/x-scss"}},
    {"kt", {"text/x-kotlin"}},
    {"lua", {"text/x-lua"}},
    {"pl", {"application/x-perl"}},
    {"xsd", {"application/xml"}},
    {"xsl", {"application/xslt+xml"}},
    {"xslt", {"application/xslt+xml"}},
    {"rss", {"application/rss+xml"}},
    {"atom", {"application/atom+xml"}},
    {"csv", {"text/csv"}},
    {"tsv", {"text/tab-separated-values"}},
    {"tab", {"text/tab-separated-values"}},
    {"png", {"image/png"}},
    {"jpg", {"image/jpeg"}},
    {"jpeg", {"image/jpeg"}},
    {"gif", {"image/gif"}},
    {"webp", {"image/webp"}},
    {"bmp", {"image/bmp"}},
    {"tif", {"image/tiff"}},
    {"tiff", {"image/tiff"}},
    {"svg", {"image/svg+xml"}},
    {"pdf", {"application/pdf"}},
    {"ipynb", {"application/x-ipynb+json"}},
    {"epub", {"application/epub+zip"}},
};

constexpr std::string_view FOLDER_TYPE = "inode/directory";

std::initializer_list<std::string_view> types_of(std::string_view extension) {
    for (const ExtensionTypes& e : EXTENSION_TYPES)
        if (e.extension == extension) return e.types;
    // An initializer_list doesn't own its elements. The static keeps the array behind it alive
    // after the return; a local list would leave the caller reading destroyed elements.
    static const std::initializer_list<std::string_view> text = {"text/plain"};
    return text;
}

// The entry's icon: the logo in the user's own icons of the default theme.
constexpr int ENTRY_ICON_SIDE = 512;
std::string icon_file() { return std::string(ENTRY_ICON) + ".png"; }

std::optional<std::filesystem::path> entry_folder(const platform_os::Environment& env) {
    return platform_os::desktop_entry::applications_folder(env);
}

// Reuses RegistryError for files, with the file's path in place of a registry key. Without a
// folder the bare file name stands in, so the message still says what it is about.
RegistryError entry_error(const std::optional<std::filesystem::path>& folder, std::string message) {
    std::string file = folder ? (*folder / DESKTOP_ENTRY).string() : std::string(DESKTOP_ENTRY);
    return RegistryError{std::move(file), std::move(message)};
}

// The shell's notice: counted, and the folder's MIME cache brought in step.
void entries_changed(const platform_os::Environment& env) {
    platform_os::notify_associations_changed();
    if (auto folder = entry_folder(env)) platform_os::desktop_entry::refresh_database(*folder);
}

void warn_check_failed(const RegistryError& e) {
    auto log = logger();
    // Tests the level first, so the message text is not put together when warnings are turned off.
    if (log->should_log(spdlog::level::warn))
        log->warn("couldn't update the right-click menu: {}", e.display());
}

}  // namespace

// Collects the types of the enabled rows in table order, each once. A row with "md", "mdown" and
// "txt" gives text/markdown, text/x-markdown and text/plain, followed by the folder type. The
// stable order matters: the list goes into the entry's text, and a reshuffled one would count as a
// changed file.
std::vector<std::string> mime_types(std::span<const dorvex_core::kinds::KindRow> table) {
    std::vector<std::string> out;
    const auto add = [&](std::string_view type) {
        if (std::find(out.begin(), out.end(), type) == out.end()) out.emplace_back(type);
    };
    for (const auto& row : table)
        if (row.enabled)
            for (std::string_view extension : row.extensions)
                for (std::string_view type : types_of(extension)) add(type);
    // Added whatever the table holds, so the item is offered on folders even if every row is
    // disabled.
    add(FOLDER_TYPE);
    return out;
}

platform_os::desktop_entry::Entry desktop_entry(std::string_view executable, Lang lang) {
    platform_os::desktop_entry::Entry entry;
    entry.name = dorvex_core::i18n::t(lang, "shell.friendly_name");
    entry.comment = dorvex_core::i18n::t(lang, "shell.save_as_pdf");
    entry.program = std::string(executable);
    entry.mime_types = mime_types(dorvex_core::kinds::kind_table());
    entry.categories = {"Office"};
    // The bare icon name, without the ".png" that icon_file adds, since icon themes are searched
    // by name.
    entry.icon = std::string(ENTRY_ICON);
    return entry;
}

// Writes the icon and the entry where their content differs and returns true if either was
// written. A missing applications folder is an error here, because the user wants an item that has
// nowhere to go.
RegResult<bool> sync_desktop_entry(const platform_os::Environment& env, std::string_view executable,
                                   Lang lang) {
    namespace de = platform_os::desktop_entry;
    const auto folder = entry_folder(env);
    if (!folder)
        return morla_utils::err(
            entry_error(folder, "no applications folder: neither XDG_DATA_HOME nor HOME names one"));
    // The text is made before any file is written, so a failure here leaves the disk untouched.
    auto text = de::entry_text(desktop_entry(executable, lang));
    if (text.is_err()) return morla_utils::err(entry_error(folder, std::move(text).error()));
    // The icon first, so the entry never names one that isn't there.
    const auto icons = de::icons_folder(env, ENTRY_ICON_SIDE);
    const std::span<const std::uint8_t> png = app_icon_png();
    auto drawn = de::write_if_changed(
        *icons, icon_file(), std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    if (drawn.is_err())
        return morla_utils::err(RegistryError{(*icons / icon_file()).string(), drawn.error().message()});
    auto written = de::write_if_changed(*folder, DESKTOP_ENTRY, *text);
    if (written.is_err()) return morla_utils::err(entry_error(folder, written.error().message()));
    // Both writes have already run by now; the `||` only combines their answers and skips no work.
    return *drawn || *written;
}

RegResult<bool> remove_desktop_entry(const platform_os::Environment& env) {
    const auto folder = entry_folder(env);
    if (!folder) return false;  // nothing can be there
    // The entry goes before its icon, the reverse of the order in sync_desktop_entry. If removing
    // the icon then fails, no entry is left that points at it.
    auto removed = platform_os::desktop_entry::remove_file(*folder, DESKTOP_ENTRY);
    if (removed.is_err()) return morla_utils::err(entry_error(folder, removed.error().message()));
    const auto icons = platform_os::desktop_entry::icons_folder(env, ENTRY_ICON_SIDE);
    auto icon = platform_os::desktop_entry::remove_file(*icons, icon_file());
    if (icon.is_err())
        return morla_utils::err(RegistryError{(*icons / icon_file()).string(), icon.error().message()});
    return *removed || *icon;
}

// The file counterpart of the registry overload, with the same rule: any setting other than
// Enabled removes the entry.
RegResult<bool> apply_setting(const platform_os::Environment& env,
                              dorvex_engine::settings::RightClick setting, std::string_view executable,
                              Lang lang) {
    if (setting == dorvex_engine::settings::RightClick::Enabled)
        return sync_desktop_entry(env, executable, lang);
    return remove_desktop_entry(env);
}

// Brings the entries in line with the stored setting once. Failures are logged and not returned,
// since nobody waits for the answer.
void check_thread(state::AppState& state, Registry* reg) {
    // Hands over before taking the lock, because check_entry takes right_click_lock itself.
    if (reg == nullptr) return check_entry(state, platform_os::process_environment());
    std::lock_guard hold(state.right_click_lock);
    const auto executable = platform_os::executable_path();
    // Without the executable's path there is no command to compare with or write, so the entries
    // stay as they are.
    if (executable.is_err()) return;
    const Lang lang = language::current();
    // Read while the lock is held. set_entries changes the entries and stores the setting under
    // the same lock, so the check can't pick up the old setting and undo a switch that is halfway
    // through.
    const dorvex_engine::settings::RightClick setting = state.settings->snapshot().right_click;
    const RegResult<bool> outcome = apply_setting(*reg, setting, executable->string(), lang);
    if (outcome.is_err()) {
        warn_check_failed(outcome.error());
    } else if (*outcome) {
        platform_os::notify_associations_changed();
    }
}

// The same check for the desktop entry. The environment is a parameter, so a caller can choose the
// folders it works on.
void check_entry(state::AppState& state, const platform_os::Environment& env) {
    std::lock_guard hold(state.right_click_lock);
    const auto executable = platform_os::executable_path();
    if (executable.is_err()) return;
    const Lang lang = language::current();
    const dorvex_engine::settings::RightClick setting = state.settings->snapshot().right_click;
    const RegResult<bool> outcome = apply_setting(env, setting, executable->string(), lang);
    if (outcome.is_err()) {
        warn_check_failed(outcome.error());
    } else if (*outcome) {
        entries_changed(env);
    }
}

// Starts the check and returns at once. The thread is detached, so it takes shared ownership of
// the state and the registry with it; with plain references it could outlive what it uses. A null
// registry is allowed and selects the desktop entry.
void spawn_check(std::shared_ptr<state::AppState> state, std::shared_ptr<Registry> reg) {
    try {
        std::thread([state = std::move(state), reg = std::move(reg)] {
            dorvex_engine::crash::set_thread_name("dorvex-right-click");
            // An exception that leaves a thread's function terminates the process, so it has to be
            // caught inside the thread. The outer catch can't see it and covers only a thread that
            // fails to start.
            try {
                check_thread(*state, reg.get());
            } catch (const std::exception& e) {
                // A fault ends this check, never the process.
                auto log = logger();
                if (log->should_log(spdlog::level::warn))
                    log->warn("couldn't update the right-click menu: {}", e.what());
            }
        }).detach();
    } catch (const std::system_error& e) {
        auto log = logger();
        if (log->should_log(spdlog::level::warn))
            log->warn("couldn't start the right-click check: {}", e.what());
    }
}

RightClickView view(const state::AppState& state) { return view_for(state.settings->snapshot().right_click); }

// The detail combines the key or file path with the system's message, while the code tells the
// page which operation failed.
error::AppError registry_app_error(std::string code, const RegistryError& e) {
    return error::AppError::with_detail("io", std::move(code), e.display());
}

}  // namespace dorvex_desktop_lib::right_click

namespace dorvex_desktop_lib::commands::shell::right_click_set {

namespace {

// The body on either store: `add` and `remove` change it, `changed` is the
// shell's notice.
template <class Add, class Remove, class Changed>
morla_utils::Result<right_click::RightClickView, error::AppError> set_entries(state::AppState& state,
                                                                              bool enabled, Add add,
                                                                              Remove remove,
                                                                              Changed changed) {
    namespace rc = right_click;
    using dorvex_engine::settings::RightClick;
    // Held to the end, so a background check or a second switch can't come between the change of
    // the entries and the storing of the setting.
    std::lock_guard hold(state.right_click_lock);
    const auto executable = platform_os::executable_path();
    if (executable.is_err()) {
        return morla_utils::err(error::AppError::with_detail(
            "internal", "core.internal", "internal error: " + executable.error().message()));
    }
    const rc::Lang lang = language::current();
    bool did_change = false;
    if (enabled) {
        // The entries are changed first and the setting stored after. If this fails, the stored
        // setting keeps its old value and the page doesn't show an item as on that couldn't be
        // registered.
        auto synced = add(executable->string(), lang);
        if (synced.is_err())
            return morla_utils::err(rc::registry_app_error("shell.register", synced.error()));
        did_change = *synced;
    } else {
        auto removed = remove();
        if (removed.is_err())
            return morla_utils::err(rc::registry_app_error("shell.unregister", removed.error()));
        did_change = *removed;
    }
    auto stored = state.settings->set_right_click(enabled ? RightClick::Enabled : RightClick::Disabled);
    if (stored.is_err()) return morla_utils::err(error::AppError::from_engine(stored.error()));
    // Sent only for a real change: turning on an item whose entries are already right stores the
    // setting without disturbing the shell.
    if (did_change) changed();
    // Reads the setting again after the store, so the page receives the new state. The view takes
    // no lock and can be built while this one is held.
    return rc::view(state);
}

}  // namespace

// Does its registry work on the calling thread and returns when it is done. A null registry passes
// the call on to the desktop entry overload below.
morla_utils::Result<right_click::RightClickView, error::AppError> blocking(state::AppState& state,
                                                                           right_click::Registry* reg,
                                                                           bool enabled) {
    namespace rc = right_click;
    if (reg == nullptr) return blocking(state, platform_os::process_environment(), enabled);
    // The lambdas capture a pointer to the caller's registry. That holds because set_entries calls
    // them before it returns and keeps none of them.
    return set_entries(
        state, enabled,
        [reg](const std::string& executable, rc::Lang lang) {
            const auto extensions = dorvex_core::kinds::all_extensions();
            return rc::sync_verbs(*reg, rc::BASE, executable, extensions, lang);
        },
        [reg] { return rc::remove_verbs(*reg, rc::BASE); },
        [] { platform_os::notify_associations_changed(); });
}

morla_utils::Result<right_click::RightClickView, error::AppError> blocking(
    state::AppState& state, const platform_os::Environment& env, bool enabled) {
    namespace rc = right_click;
    return set_entries(
        state, enabled,
        [&env](const std::string& executable, rc::Lang lang) {
            return rc::sync_desktop_entry(env, executable, lang);
        },
        [&env] { return rc::remove_desktop_entry(env); }, [&env] { rc::entries_changed(env); });
}

}  // namespace dorvex_desktop_lib::commands::shell::right_click_set
