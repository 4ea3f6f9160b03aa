#pragma once
// What the json and sniff commands share: their file and their usage line.
#include <optional>
#include <string>
#include <string_view>

namespace dvx_core_tool {

// The file's bytes, or nothing once "error: cannot read PATH" is printed.
std::optional<std::string> read_input(const char* path);

// Prints "usage: dvx-core USAGE" and answers the usage exit code, 2.
int usage_error(const char* usage);

// The file name's text after its last point (empty without one).
std::string_view extension_of(std::string_view path);

}  // namespace dvx_core_tool
