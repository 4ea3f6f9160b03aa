// dvx-core decode FILE [--encoding LABEL]: how the file's bytes become text.
#include "dorvex_text/decode.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands.hpp"
#include "tool_io.hpp"

namespace dvx_core_tool {
namespace {

constexpr const char* kUsage = "decode FILE [--encoding LABEL]";

int run(std::span<char* const> args) {
    const char* path = nullptr;
    // Stays empty without the option and is passed to decode_text that way.
    std::optional<std::string_view> label;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // As the last word, "--encoding" fails this test and then the next one for its "--", so it
        // ends in the usage line. A repeated label replaces the earlier one, while a second path
        // is refused.
        if (a == "--encoding" && i + 1 < args.size())
            label = args[++i];
        else if (!path && !a.starts_with("--"))
            path = args[i];
        else
            return usage_error(kUsage);
    }
    if (!path) return usage_error(kUsage);
    std::optional<std::string> bytes = read_input_file(path);
    if (!bytes) return 1;
    // The bytes are moved into the call, so `bytes` must not be read after this.
    const dorvex_text::DecodedText d = dorvex_text::decode_text(std::move(*bytes), label);
    // The two names are printed by length, which "%.*s" wants as an int, so they need no closing
    // zero byte. The counts are cast to the type "%llu" expects.
    std::printf("encoding=%.*s method=%.*s replaced=%llu removed=%llu escapes=%llu\n",
                static_cast<int>(d.encoding.size()), d.encoding.data(),
                static_cast<int>(dorvex_text::method_name(d.method).size()),
                dorvex_text::method_name(d.method).data(), static_cast<unsigned long long>(d.replaced),
                static_cast<unsigned long long>(d.removed), static_cast<unsigned long long>(d.escapes));
    return 0;
}

// Its constructor puts the command in the table main() searches; nothing else refers to run().
const Registration reg{"decode", kUsage, run};

}  // namespace
}  // namespace dvx_core_tool
