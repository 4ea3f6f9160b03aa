#pragma once
// The process environment as the readers of this library see it: a lookup
// by name, so that tests hand in variables of their own.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform_os {

// The variable's value; none when it is not set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The real environment of the process.
Environment process_environment();
// A fixed set of variables.
Environment fixed_environment(std::map<std::string, std::string, std::less<>> variables);

}  // namespace platform_os
