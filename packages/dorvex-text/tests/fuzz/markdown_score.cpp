// Any text scored for Markdown and tested for minified data. Checks that no
// count exceeds what the lines allow and that text past 64 KiB is not read.
#include "dorvex_text/markdown_score.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dorvex_text/minified.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace md = dorvex_text::markdown_score;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const md::MarkdownScore s = md::markdown_score(text);
    std::uint64_t lines = 0;
    for (char c : text) lines += c == '\n';
    lines += !text.empty() && text.back() != '\n';
    check(s.headings + s.list_items + s.table_delimiters + s.fences <= lines);
    check(s.strong <= size / 4);  // "**x**" per pair at least, sharing nothing
    check(s.links <= size / 4);   // "[x](y)" less its shared characters
    (void)md::looks_like_markdown(text);
    (void)dorvex_text::looks_minified(text);
    // What lies past the first 64 KiB changes nothing.
    if (size > 0 && size < 4096) {
        // One long plain line up to the cut keeps this check cheap.
        std::string padded(text);
        padded += '\n';
        padded.resize(65536, 'x');
        const md::MarkdownScore before = md::markdown_score(padded);
        padded += "# heading\n- item\n[a](b)\n**c**\n";
        check(md::markdown_score(padded) == before);
    }
    return 0;
}
