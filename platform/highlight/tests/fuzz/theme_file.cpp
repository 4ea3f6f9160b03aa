// Theme files are outside input: any bytes either give a theme or an error,
// and a theme styles any scope stack.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform_highlight/theme.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto theme = platform_highlight::theme_from_plist(text);
    if (theme.is_ok()) {
        const std::vector<std::string_view> stack{"source.morla", "comment.line", "keyword.operator.math"};
        (void)platform_highlight::style_for_stack(theme.value(), stack,
                                                  platform_highlight::theme_default_style(theme.value()));
    }
    return 0;
}
