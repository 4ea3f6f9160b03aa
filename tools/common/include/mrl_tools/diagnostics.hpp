#pragma once
// Diagnostics as the developer tools print them: "file:line:col: error: …"
// with hints and the trace, on the error stream.
#include "morla_library/foundations/runtime/diag.hpp"
#include "mrl_tools/file_world.hpp"

namespace mrl_tools {

void print_diagnostic(const FileWorld& world, const morla_library::diag::Diagnostic& d);

}  // namespace mrl_tools
