/*
 * Builds the text of a desktop entry and keeps it, or an icon, as a file in a folder worked out
 * from the given environment. entry_text checks its fields before composing a line, so a caller
 * gets either a whole entry or the reason there is none. write_if_changed and remove_file work on
 * a folder and a file name and answer whether the disk changed, which tells a caller if
 * refresh_database is worth running. No state is kept between calls.
 */
#include "platform_os/desktop_entry.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dorvex_engine/intake/launch.hpp"
#include "dorvex_engine/save/atomic.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_os/folders.hpp"

// POSIX leaves it to the program to declare this; refresh_database hands it on so the child gets
// the same variables.
extern char** environ;

namespace platform_os::desktop_entry {

namespace fs = std::filesystem;

namespace {

// The characters that make an Exec argument need quotes.
bool reserved(char c) { return std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr && c != '\0'; }

// Takes an unsigned char because a UTF-8 byte such as 0xC3 would be negative as a signed char and
// pass for a control character.
bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Why `text` can't stand in an entry; none when it can.
std::optional<std::string> unfit(std::string_view what, std::string_view text) {
    if (!morla_utils::utf8::is_valid(text)) return std::string(what) + " is not UTF-8";
    for (unsigned char c : text)
        if (control(c) && c != '\n' && c != '\t' && c != '\r')
            return std::string(what) + " holds a control character";
    return std::nullopt;
}

// A MIME type or category: a list item, so no separator, no key syntax.
std::optional<std::string> unfit_item(std::string_view what, std::string_view item) {
    // Items are written into the entry without escaping, so whatever would need it is refused
    // here: an unchecked "a;b" would read back as two items. Bytes from 0x80 up are refused too,
    // which leaves printable ASCII.
    if (item.empty()) return std::string(what) + " is empty";
    for (unsigned char c : item)
        if (control(c) || c == ' ' || c == ';' || c == '=' || c == '[' || c == ']' || c == '\\' || c >= 0x80)
            return std::string(what) + " \"" + std::string(item) + "\" can't be listed";
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> applications_folder(const Environment& env) {
    // An empty or relative value counts as not set. HOME matters only after that, so an absolute
    // XDG_DATA_HOME is enough without a profile folder.
    if (const auto data = env("XDG_DATA_HOME"); data && !data->empty() && (*data)[0] == '/')
        return fs::path(*data) / "applications";
    const auto home = profile_folder(env);
    if (!home) return std::nullopt;
    return *home / ".local" / "share" / "applications";
}

std::optional<fs::path> icons_folder(const Environment& env, int side) {
    auto apps = applications_folder(env);
    if (!apps) return std::nullopt;
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    // The parent of the applications folder is the data folder, so side 48 gives
    // icons/hicolor/48x48/apps under it.
    return apps->parent_path() / "icons" / "hicolor" / size / "apps";
}

std::string escape_value(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            // Readers strip blanks around the value.
            case ' ':
                // Only the outermost blanks need escaping, since stripping stops at the backslash:
                // " a b " becomes "\sa b\s", and a lone space becomes "\s".
                out += (i == 0 || i + 1 == text.size()) ? "\\s" : " ";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string exec_argument(std::string_view argument) {
    // An empty argument is written as "", or it would vanish from the command line.
    bool quote = argument.empty();
    for (char c : argument) quote = quote || reserved(c);
    std::string out;
    out.reserve(argument.size() + 8);
    if (quote) out += '"';
    for (char c : argument) {
        // A backslash is itself a reserved character, so an argument holding one is always quoted
        // and this escape applies.
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        // Doubled outside quotes as well: "50%" becomes "50%%", which a reader turns back into one
        // percent sign.
        if (c == '%') out += '%';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

morla_utils::Result<std::string, std::string> entry_text(const Entry& entry) {
    // The pairs hold references to the entry's own strings, so nothing is copied; the first text
    // that does not fit ends the call with its reason.
    for (const auto& [what, text] : {std::pair<std::string_view, const std::string&>{"the name", entry.name},
                                     {"the comment", entry.comment},
                                     {"the program's path", entry.program},
                                     {"the icon", entry.icon}})
        if (auto why = unfit(what, text)) return morla_utils::err(std::move(*why));
    if (entry.name.empty()) return morla_utils::err(std::string("the name is empty"));
    // The empty test comes first, so that the first character is looked at only when there is one.
    if (entry.program.empty() || entry.program[0] != '/')
        return morla_utils::err(std::string("the program's path is not absolute"));
    for (const std::string& type : entry.mime_types)
        if (auto why = unfit_item("the MIME type", type)) return morla_utils::err(std::move(*why));
    for (const std::string& category : entry.categories)
        if (auto why = unfit_item("the category", category)) return morla_utils::err(std::move(*why));

    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
    text += "Name=" + escape_value(entry.name) + "\n";
    if (!entry.comment.empty()) text += "Comment=" + escape_value(entry.comment) + "\n";
    // TryExec is a plain path, not a command line, so it takes the string escaping alone, without
    // quotes or doubled percent signs.
    text += "TryExec=" + escape_value(entry.program) + "\n";
    // Two layers, in this order: the argument is quoted first, then the result is escaped as a
    // string value, as readers undo them the other way round. The program /opt/a $b/x is quoted as
    // "/opt/a \$b/x" and lands in the file as "/opt/a \\$b/x". The %F stays outside both, or its
    // percent sign would be doubled and no file would be passed.
    text += "Exec=" + escape_value(exec_argument(entry.program)) + " %F\n";
    text += "Terminal=false\n";
    if (!entry.icon.empty()) text += "Icon=" + escape_value(entry.icon) + "\n";
    if (!entry.mime_types.empty()) {
        text += "MimeType=";
        // Each item ends with the separator, the last one too, which is the format's form for
        // lists.
        for (const std::string& type : entry.mime_types) text += type + ";";
        text += "\n";
    }
    if (!entry.categories.empty()) {
        text += "Categories=";
        for (const std::string& category : entry.categories) text += category + ";";
        text += "\n";
    }
    return text;
}

morla_utils::Result<bool, std::error_code> write_if_changed(const fs::path& folder, std::string_view file,
                                                            std::string_view bytes) {
    const fs::path path = folder / file;
    using dorvex_engine::intake::launch::CappedRead;
    const CappedRead now = dorvex_engine::intake::launch::read_regular_capped(path, ENTRY_LIMIT);
    // Any fault in reading, a missing file among them, counts as different and leads on to the
    // write.
    if (now.fault == CappedRead::Fault::None && now.bytes == bytes) return false;
    std::error_code ec;
    // A folder that exists already is no error here, so ec is set only when it could not be made.
    fs::create_directories(folder, ec);
    if (ec) return morla_utils::err(ec);
    auto written = dorvex_engine::save::atomic::write_atomically(path, bytes, false);
    if (written.is_err()) return morla_utils::err(written.error());
    return true;
}

morla_utils::Result<bool, std::error_code> remove_file(const fs::path& folder, std::string_view file) {
    std::error_code ec;
    // A missing file gives false with ec clear, so false alone does not mean failure; ec has to be
    // looked at before the answer is used.
    const bool removed = fs::remove(folder / file, ec);
    if (ec) return morla_utils::err(ec);
    return removed;
}

void refresh_database(const fs::path& folder) {
    // A fixed program and arguments, no shell: the folder is one argument.
    const std::string dir = folder.string();
    // Writable arrays, because argv takes pointers to non-const char. They and dir must outlive
    // the spawn call.
    char program[] = "update-desktop-database";
    char quiet[] = "-q";
    char* argv[] = {program, quiet, const_cast<char*>(dir.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Closes the child's descriptors from 3 up, so that it does not hold on to files or sockets
    // this process has open.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    // Looks the program up along PATH and returns an error number directly instead of setting
    // errno.
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return;  // not installed: file managers read the folder itself
    int status = 0;
    // Reaps the child, which would otherwise stay as a zombie. A signal can interrupt the wait, so
    // only EINTR repeats it; the exit status is not used.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace platform_os::desktop_entry
