// Any definition with any text ends within its limits. The input is a
// definition, a line "====", then the text; or "@token" on the first line
// to take a built-in definition for the text that follows.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "highlight_scopes.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_highlight/syntax.hpp"

namespace {

void highlight(const platform_highlight::SyntaxDefinition& def, std::string_view text) {
    const platform_highlight::Theme theme;
    platform_highlight::LineHighlighter h(def, theme);
    // Lines must be UTF-8: cut the text where it stops being so.
    text = text.substr(0, morla_utils::utf8::valid_up_to(text));
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        auto pieces = h.highlight_line(line);
        if (pieces.is_ok()) {
            std::size_t covered = 0;
            for (const auto& p : pieces.value()) covered += p.text.size();
            if (covered != line.size()) __builtin_trap();
        }
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    }
}

// Lines met again in the same state give what they gave before: the text
// twice over, remembered or worked out anew.
void check_remembered(const platform_highlight::SyntaxDefinition& def, std::string_view text) {
    text = text.substr(0, morla_utils::utf8::valid_up_to(text));
    std::vector<std::string_view> lines;
    for (int round = 0; round < 2; ++round) {
        for (std::string_view rest = text; !rest.empty();) {
            const std::size_t nl = rest.find('\n');
            lines.push_back(rest.substr(0, nl));
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        }
    }
    const auto fresh = platform_highlight::detail::highlight_scopes(def, lines, false);
    const auto remembered = platform_highlight::detail::highlight_scopes(def, lines, true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (fresh[i].pieces != remembered[i].pieces || fresh[i].error != remembered[i].error)
            __builtin_trap();
    }
}

void run(const platform_highlight::SyntaxDefinition& def, std::string_view text) {
    highlight(def, text);
    check_remembered(def, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("@")) {
        const std::size_t nl = input.find('\n');
        const std::string_view token = input.substr(1, nl == std::string_view::npos ? 0 : nl - 1);
        if (const auto* def = platform_highlight::builtin_syntax_set().find_by_token(token)) {
            run(*def, input.substr(nl + 1));
        }
        return 0;
    }
    const std::size_t split = input.find("\n====\n");
    if (split == std::string_view::npos) return 0;
    auto def = platform_highlight::syntax_from_yaml(input.substr(0, split));
    if (def.is_ok()) run(def.value(), input.substr(split + 6));
    return 0;
}
