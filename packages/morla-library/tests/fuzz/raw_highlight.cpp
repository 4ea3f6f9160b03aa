// Raw text is highlighted from whatever the document holds: any text, in the
// language's own modes or as plain lines, with any tab size, gives lines
// that cover the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_memo/memo.hpp"

namespace text = morla_library::text;
namespace fnd = morla_library::foundations;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input is new: keep the caches from growing over the run.
    platform_memo::set_enabled(false);
    if (size == 0) return 0;
    static constexpr std::string_view kLangs[] = {"mrl", "mrlc", "mrlm", "txt"};
    const std::uint8_t head = data[0];
    std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    // Strings of the language are valid UTF-8.
    body = body.substr(0, morla_utils::utf8::valid_up_to(body));
    text::RawElem e;
    e.text = text::RawTextValue(fnd::Str(body));
    e.lang = std::optional<fnd::Str>(fnd::Str(kLangs[head & 3]));
    e.tab_size = std::optional<std::uint64_t>(head >> 2);
    const auto lines = text::raw::highlight_raw(nullptr, fnd::styles::StyleChain(), e, morla_syntax::Span());
    for (const auto& line : lines) {
        const auto& l = line.as<text::RawLine>();
        if (static_cast<std::size_t>(l.count) != lines.size())
            morla_utils::panic("raw lines disagree on their count");
    }
    return 0;
}
