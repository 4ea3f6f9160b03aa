#pragma once
// Paths held as UTF-8 text, read by the rules of one system. On Windows a
// path has a prefix (drive, share, verbatim or device form), a root and the
// components between "\" or "/" separators; elsewhere only "/" separates
// and "\" is an ordinary character of a name. "." components read as
// nothing, as the system's path functions read them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvex_core::naming::paths {

enum class Style : std::uint8_t { Windows, Posix };

// The rules of the system the program runs on.
#ifdef _WIN32
inline constexpr Style NATIVE = Style::Windows;
#else
inline constexpr Style NATIVE = Style::Posix;
#endif

constexpr bool is_separator(char c, Style style = NATIVE) {
    return c == '/' || (style == Style::Windows && c == '\\');
}

// The last component, unless the path has none or ends in "..".
std::optional<std::string_view> last_component(std::string_view path, Style style = NATIVE);
// The path without its last component: "" for a single relative component,
// nothing for a bare root or prefix.
std::optional<std::string_view> parent(std::string_view path, Style style = NATIVE);
struct Split {
    std::optional<std::string_view> parent;
    std::optional<std::string_view> name;
};
// Both of the above from one reading of the path.
Split split(std::string_view path, Style style = NATIVE);
// `name` under `folder`, with one separator between them.
std::string join(std::string_view folder, std::string_view name, Style style = NATIVE);
// A form in which two paths that name the same components are equal
// ("C:/a/" and "C:\a" alike on Windows, "/a//b/" and "/a/b" anywhere).
std::string canonical(std::string_view path, Style style = NATIVE);

// The path to hand to file-system calls. Windows refuses classic paths past
// 258 UTF-16 units, so those get the verbatim form ("\\?\C:\..." or
// "\\?\UNC\server\..."); other systems take any path as it is.
std::string long_form(std::string_view path, Style style = NATIVE);
// The path without the verbatim prefix `long_form` adds on Windows; as it is
// elsewhere, where "\\?\" is only the start of a name.
std::string without_verbatim(std::string_view path, Style style = NATIVE);

}  // namespace dorvex_core::naming::paths
