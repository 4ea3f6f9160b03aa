#pragma once
// The commands of dvx-core. A command's source file registers it with a
// namespace-scope `Registration`; main() dispatches on the first argument.
#include <span>
#include <string_view>

namespace dvx_core_tool {

// A command gets the arguments after its name; it prints its facts and
// answers the process exit code (0 done, 1 the input failed, 2 usage).
using Run = int (*)(std::span<char* const> args);

struct Registration {
    Registration(std::string_view name, std::string_view usage, Run run);
};

}  // namespace dvx_core_tool
