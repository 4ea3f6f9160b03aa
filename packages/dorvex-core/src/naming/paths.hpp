#pragma once
// Windows paths held as UTF-8 text: the prefix (drive, share, verbatim or
// device form), the root and the components between "\" or "/" separators.
// "." components read as nothing, as the system's path functions read them.
#include <optional>
#include <string>
#include <string_view>

namespace dorvex_core::naming::paths {

// The last component, unless the path has none or ends in "..".
std::optional<std::string_view> last_component(std::string_view path);
// The path without its last component: "" for a single relative component,
// nothing for a bare root or prefix.
std::optional<std::string_view> parent(std::string_view path);
struct Split {
    std::optional<std::string_view> parent;
    std::optional<std::string_view> name;
};
// Both of the above from one reading of the path.
Split split(std::string_view path);
// `name` under `folder`, with one separator between them.
std::string join(std::string_view folder, std::string_view name);
// A form in which two paths that name the same components are equal
// ("C:/a/" and "C:\a" alike).
std::string canonical(std::string_view path);

}  // namespace dorvex_core::naming::paths
