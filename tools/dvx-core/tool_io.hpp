#pragma once
// What the commands share: reading the input file and the usage message.
#include <optional>
#include <string>
#include <string_view>

namespace dvx_core_tool {

// The bytes of a regular file of at most 1 GiB (mrl_tools::read_regular_file:
// a named pipe or a device is refused at once). On failure prints
// "PROGRAM: PATH: reason" and gives none (dvx-md2mrl and dvx-render read
// their files through this too).
std::optional<std::string> read_input_file(const char* path);

// Writes the bytes beside the path and renames them into place, so that a
// failure leaves no file; on failure prints "PROGRAM: PATH: cannot write".
bool write_output_file(const std::string& path, std::string_view bytes);

// Prints "usage: dvx-core USAGE" and gives the usage exit code.
int usage_error(const char* usage);

// The file name's text after its last point (empty without one).
std::string_view extension_of(std::string_view path);

}  // namespace dvx_core_tool
