// Syntax files are outside input: any bytes give a definition or an error,
// and a definition highlights a few lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform_highlight/syntax.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto def = platform_highlight::syntax_from_yaml(text);
    if (def.is_ok()) {
        const platform_highlight::Theme theme;
        platform_highlight::LineHighlighter h(def.value(), theme);
        for (std::string_view line : {"a = \"b\" // c", "", "(x[1] + y) {{z}} <# #> @\"", "\t\xc3\xa9"}) {
            (void)h.highlight_line(line);
        }
    }
    return 0;
}
