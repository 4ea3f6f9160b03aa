// dvx-core looks FILE: whether the file's start reads as text and as markup.
#include <cstdio>
#include <optional>
#include <string>

#include "commands.hpp"
#include "dorvex_core/markup.hpp"
#include "dorvex_text/sniff.hpp"
#include "tool_io.hpp"

namespace dvx_core_tool {
namespace {

constexpr const char* kUsage = "looks FILE";

int run(std::span<char* const> args) {
    if (args.size() != 1) return usage_error(kUsage);
    const std::optional<std::string> bytes = read_input_file(args[0]);
    if (!bytes) return 1;
    std::printf("text=%s markup=%s\n", dorvex_text::sniff::looks_like_text(*bytes) ? "true" : "false",
                dorvex_core::looks_like_markup(*bytes) ? "true" : "false");
    return 0;
}

const Registration reg{"looks", kUsage, run};

}  // namespace
}  // namespace dvx_core_tool
