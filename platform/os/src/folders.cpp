/*
 * Works out the user's folders from an environment lookup, taking the first source that gives an
 * absolute path and falling back to a place under HOME. Only documents_folder touches the disk: it
 * reads user-dirs.dirs and hands the text to parse_user_dirs, which tries each line with
 * user_dirs_line.
 */
#include "platform_os/folders.hpp"

#include "dorvex_engine/intake/launch.hpp"

namespace platform_os {

namespace {

std::optional<std::filesystem::path> absolute_var(const Environment& env, std::string_view name) {
    const auto v = env(name);
    if (!v || v->empty() || (*v)[0] != '/') return std::nullopt;
    return std::filesystem::path(*v);
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// One line's value for the name, read as the desktop's own readers do.
std::optional<std::filesystem::path> user_dirs_line(std::string_view line, std::string_view name,
                                                    const std::filesystem::path& home) {
    std::size_t i = 0;
    while (i < line.size() && blank(line[i])) ++i;
    // A longer name that starts with this one passes here but fails at the test for '=' below.
    if (line.substr(i, name.size()) != name) return std::nullopt;
    i += name.size();
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size() || line[i] != '=') return std::nullopt;
    ++i;
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size() || line[i] != '"') return std::nullopt;
    ++i;
    std::string value;
    bool relative = false;
    // Accepts "$HOME/..." and "$HOME" alone; "$HOMEX/..." is refused, since neither a slash nor
    // the closing quote follows.
    if (line.substr(i, 5) == "$HOME") {
        i += 5;
        if (i < line.size() && line[i] == '/') {
            ++i;
        } else if (i >= line.size() || line[i] != '"') {
            return std::nullopt;
        }
        relative = true;
    } else if (i >= line.size() || line[i] != '/') {
        return std::nullopt;
    }
    for (; i < line.size() && line[i] != '"'; ++i) {
        // Skips the backslash and takes the next character as it is, so an escaped quote does not
        // end the value: "$HOME/My\"Docs/" gives My"Docs once the trailing slash is trimmed.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
    }
    if (i >= line.size()) return std::nullopt;  // no closing quote
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    if (!relative) return std::filesystem::path(value);
    // An empty value comes from "$HOME" or "$HOME/" and means the profile folder itself.
    return value.empty() ? home : home / value;
}

}  // namespace

std::optional<std::filesystem::path> parse_user_dirs(std::string_view text, std::string_view name,
                                                     const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    for (std::size_t at = 0; at < text.size();) {
        // Without a final newline, find gives npos; the cap at the text's size still yields the
        // last line, and the next start lies past the end, which stops the loop.
        const std::size_t nl = std::min(text.find('\n', at), text.size());
        // Lines that do not fit leave an earlier find in place.
        if (auto p = user_dirs_line(text.substr(at, nl - at), name, home)) found = std::move(p);
        at = nl + 1;
    }
    return found;
}

std::optional<std::filesystem::path> profile_folder(const Environment& env) {
    return absolute_var(env, "HOME");
}

std::optional<std::filesystem::path> documents_folder(const Environment& env) {
    // Comes before the HOME test, so a set variable works without a profile folder.
    if (auto dir = absolute_var(env, "XDG_DOCUMENTS_DIR")) return dir;
    const auto home = profile_folder(env);
    if (!home) return std::nullopt;
    const std::filesystem::path config = absolute_var(env, "XDG_CONFIG_HOME").value_or(*home / ".config");
    using dorvex_engine::intake::launch::CappedRead;
    const CappedRead read =
        dorvex_engine::intake::launch::read_regular_capped(config / "user-dirs.dirs", USER_DIRS_LIMIT);
    // An unreadable or oversized file is treated like one without the entry: both end at
    // ~/Documents.
    if (read.fault == CappedRead::Fault::None)
        if (auto dir = parse_user_dirs(read.bytes, "XDG_DOCUMENTS_DIR", *home)) return dir;
    return *home / "Documents";
}

std::optional<std::filesystem::path> app_data_folder(const Environment& env) {
    if (auto data = absolute_var(env, "XDG_DATA_HOME")) return *data / "dorvex";
    const auto home = profile_folder(env);
    if (!home) return std::nullopt;
    return *home / ".local" / "share" / "dorvex";
}

}  // namespace platform_os
