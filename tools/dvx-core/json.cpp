// dvx-core json validate|pretty FILE: whether a JSON file is valid (at the
// data views' depth of 512), or the file re-indented.
#include "dorvex_text/json.hpp"

#include <cstdio>
#include <string_view>

#include "tool_io.hpp"
#include "commands.hpp"

namespace dvx_core_tool {
namespace {

// Goes to validate alone; the pretty_print call is given no depth.
constexpr unsigned kMaxDepth = 512;

// Prints to standard output, since the error is the command's answer. A code other than Syntax is
// shown as TooDeep.
void print_error(const dorvex_text::json::JsonError& e) {
    const char* code = e.code == dorvex_text::json::JsonErrorCode::Syntax ? "Syntax" : "TooDeep";
    std::printf("error code=%s line=%llu\n", code, static_cast<unsigned long long>(e.line));
}

constexpr const char* kUsage = "json validate|pretty FILE";

int usage() { return usage_error(kUsage); }

int run(std::span<char* const> args) {
    if (args.size() != 2) return usage();
    const std::string_view mode = args[0];
    // Checked before the file is opened, so a wrong mode gives 2 even when the file can't be read.
    if (mode != "validate" && mode != "pretty") return usage();
    const auto text = read_input_file(args[1]);
    // read_input_file has already printed the reason, so only the exit code is left to give.
    if (!text) return 1;
    if (mode == "validate") {
        const auto r = dorvex_text::json::validate(*text, kMaxDepth);
        if (r.is_err()) {
            print_error(r.error());
            return 1;
        }
        std::puts("ok");
        return 0;
    }
    const auto r = dorvex_text::json::pretty_print(*text);
    if (r.is_err()) {
        print_error(r.error());
        return 1;
    }
    // Written by its length, not as a C string; the closing newline is added separately. On an
    // error nothing of the text has been printed.
    std::fwrite(r.value().data(), 1, r.value().size(), stdout);
    std::putchar('\n');
    return 0;
}

const Registration reg{"json", kUsage, run};

}  // namespace
}  // namespace dvx_core_tool
