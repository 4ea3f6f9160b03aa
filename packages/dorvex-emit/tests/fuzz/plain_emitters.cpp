// Any text through the plain text and code listing emitters. Input: a byte
// of flags (bit 0 Monospace, bits 1-2 the tab width, bit 3 a listing, bits
// 4-5 the listing's extension, bit 6 line numbers off, bit 7 the text
// repeated past 64 KiB so that long lines are cut), then the text. Checks
// that the document parses without errors and that the plain text holds
// what it must: every line in Monospace, the header and prepared code in a
// listing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/text.hpp"
#include "fuzz_support.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

using dorvex_core::options::TextStyle;
namespace text = dorvex_emit::text;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    std::string input =
        fuzz_support::valid_text(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if ((flags & 0x80) && !input.empty()) {
        const std::string once = input;
        while (input.size() <= text::PIECE_BYTES + 4'000) input += once;
    }
    const std::uint8_t tab = static_cast<std::uint8_t>((flags >> 1) & 3) * 3;  // 0, 3, 6, 9
    dorvex_core::options::ConvertOptions options;
    options.tab_width = tab;
    if (flags & 0x40) options.line_numbers = dorvex_core::options::AutoToggle::Off;
    const bool blank = dorvex_core::unicode_text::trim_start(input).empty();
    dorvex_emit::EmittedBody body;
    if (flags & 8) {
        static constexpr std::string_view exts[] = {"py", "json", "xml", ""};
        const std::string_view ext = exts[(flags >> 4) & 3];
        body = text::emit_code(input, "fuzz", ext, options, dorvex_emit::EmitContext{});
        if (blank) {
            check(body.plain.empty() && body.body.text == "#dvx-empty()");
        } else {
            const std::string info_start = "fuzz\n";
            check(body.plain.starts_with(info_start) && body.plain.ends_with('\n'));
        }
    } else {
        const TextStyle style = (flags & 1) ? TextStyle::Monospace : TextStyle::Document;
        body = text::emit_text(input, "fuzz", tab, style, dorvex_emit::EmitContext{});
        if (blank) {
            check(body.plain.empty() && body.body.text == "#dvx-empty()");
        } else if (style == TextStyle::Monospace) {
            std::string want;
            for (const text::Page& page : text::text_pages(input))
                for (std::string_view line : page) want += text::expand_tabs(line, tab == 0 ? 1 : tab) + "\n";
            check(body.plain == want);
        }
    }
    const dorvex_emit::Document doc = dorvex_emit::assemble_document(std::move(body), options, "fuzz.txt");
    check(!morla_syntax::node::node_erroneous(morla_syntax::parser::parse(doc.text)));
    return 0;
}
