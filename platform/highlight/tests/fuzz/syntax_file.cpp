// Syntax files are outside input: any bytes give a definition or an error,
// and a definition highlights a few lines. A document read keeps its tree
// through the stored form, and any bytes as a stored tree are read or
// refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform_highlight/syntax.hpp"
#include "yaml_tree.hpp"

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
    using platform_highlight::detail::YamlDocument;
    if (auto doc = YamlDocument::parse(text); doc.is_ok()) {
        auto back = YamlDocument::load(doc.value().serialize());
        if (back.is_err() || !platform_highlight::detail::same_tree(*back.value().root(), *doc.value().root()))
            __builtin_trap();
    }
    (void)YamlDocument::load(std::string("DVXYT1\n") + std::string(text));
    return 0;
}
