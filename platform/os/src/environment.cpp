/*
 * Makes the two kinds of lookup: one asks the process at each call, the other searches a map it
 * owns.
 */
#include "platform_os/environment.hpp"

#include <cstdlib>

namespace platform_os {

Environment process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise, hence the copy.
        const char* v = std::getenv(std::string(name).c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

Environment fixed_environment(std::map<std::string, std::string, std::less<>> variables) {
    return [vars = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace platform_os
