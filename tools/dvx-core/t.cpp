// dvx-core t [--es] KEY [COUNT] [NAME=VALUE]...: the catalogue text of KEY in
// English (or Spanish), counted when COUNT is given, with the named values
// filled in.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "dorvex_core/i18n.hpp"

namespace dvx_core_tool {
namespace {

using dorvex_core::i18n::Lang;
using dorvex_core::i18n::Var;

// Takes the message to show, not a usage line, and puts the command's name before it.
int usage_error(const char* message) {
    std::fprintf(stderr, "dvx-core t: %s\n", message);
    return 2;
}

int run(std::span<char* const> args) {
    Lang lang = Lang::En;
    std::size_t i = 0;
    // Seen only as the first word; further on, "--es" is read as the KEY or as a value.
    if (i < args.size() && std::string_view(args[i]) == "--es") {
        lang = Lang::Es;
        ++i;
    }
    if (i >= args.size()) return usage_error("a KEY is needed");
    const std::string_view key = args[i++];
    std::optional<std::uint64_t> count;
    if (i < args.size()) {
        const std::string_view arg = args[i];
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
        // The word is COUNT only if the number fills it to its end: "3" does, while "3x" and "n=3"
        // stop earlier and are left for the values below. The empty word needs its own test, since
        // its start is also its end.
        if (!arg.empty() && end == arg.data() + arg.size()) {
            // On overflow from_chars still moves `end` past all the digits, so a number too large
            // is told apart from a word that isn't a number.
            if (ec != std::errc()) return usage_error("COUNT is larger than 18446744073709551615");
            count = n;
            ++i;
        }
    }
    std::vector<Var> vars;
    for (; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The first "=" splits the word: "a=b=c" names a with the value "b=c". An empty name or
        // value is let through.
        const std::size_t eq = arg.find('=');
        if (eq == std::string_view::npos) return usage_error("values are written NAME=VALUE");
        vars.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
    }
    // Tests whether COUNT was given, not its value, so a COUNT of 0 still takes the counted text.
    const std::string text =
        count ? dorvex_core::i18n::t_count(lang, key, *count, vars) : dorvex_core::i18n::t(lang, key, vars);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

const Registration reg{"t", "t [--es] KEY [COUNT] [NAME=VALUE]...", run};

}  // namespace
}  // namespace dvx_core_tool
