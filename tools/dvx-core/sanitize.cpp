// dvx-core sanitize TEXT: the file name the sanitiser makes of TEXT.
#include "dorvex_core/naming/sanitize.hpp"

#include <cstdio>
#include <string>

#include "commands.hpp"
#include "morla_utils/utf8.hpp"

namespace dvx_core_tool {
namespace {

int run(std::span<char* const> args) {
    // TEXT has to be one argument: a name with spaces that the shell has split, such as my file,
    // arrives as 2 words and gets the usage line.
    if (args.size() != 1) {
        std::fputs("usage: dvx-core sanitize TEXT\n", stderr);
        return 2;
    }
    // Comes first, so that sanitize_name is given valid UTF-8; bad bytes count as failed input, 1,
    // not as a usage mistake.
    if (!morla_utils::utf8::is_valid(args[0])) {
        std::fputs("dvx-core sanitize: TEXT is not valid UTF-8\n", stderr);
        return 1;
    }
    const std::string name = dorvex_core::naming::sanitize::sanitize_name(args[0]);
    std::printf("name=%s\n", name.c_str());
    return 0;
}

const Registration reg{"sanitize", "sanitize TEXT", run};

}  // namespace
}  // namespace dvx_core_tool
