// Any text through the Markdown emitter. Input: a byte of option flags (bit
// 0 accessible output, 1 front matter shown, 2 title from the file name, 3
// math as source), then the Markdown. Checks that the document parses
// without errors, that every mark spans a whole #dvx-math(...) call and
// that its plain range holds its TeX.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dorvex_emit/document.hpp"
#include "dorvex_emit/markdown.hpp"
#include "fuzz_support.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text =
        fuzz_support::valid_text(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    dorvex_core::options::ConvertOptions options;
    options.pdf_ua = data[0] & 1;
    if (data[0] & 2) options.md_front_matter = dorvex_core::options::FrontMatter::Show;
    options.title_from_filename = data[0] & 4;
    if (data[0] & 8) options.math = dorvex_core::options::MathMode::Source;
    dorvex_emit::EmittedBody body = dorvex_emit::markdown::emit_markdown(
        text, dorvex_emit::markdown::MarkdownSource{"fuzz", std::nullopt}, options,
        dorvex_emit::EmitContext{});
    const dorvex_emit::Document doc = dorvex_emit::assemble_document(std::move(body), options, "fuzz.md");
    check(!morla_syntax::node::node_erroneous(morla_syntax::parser::parse(doc.text)));
    std::uint64_t last_end = 0;
    for (const dorvex_emit::mrl::Mark& m : doc.marks) {
        check(m.span.start >= last_end && m.span.end <= doc.text.size() && m.span.start < m.span.end);
        check(doc.text.compare(m.span.start, 10, "#dvx-math(") == 0 && doc.text[m.span.end - 1] == ')');
        // The call's own parentheses close at the span's end.
        int depth = 0;
        bool in_str = false;
        for (std::uint64_t i = m.span.start + 9; i < m.span.end; ++i) {
            const char c = doc.text[i];
            if (in_str) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    in_str = false;
            } else if (c == '"') {
                in_str = true;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                check(--depth > 0 || i + 1 == m.span.end);
            }
        }
        check(depth == 0);
        check(m.plain.end <= doc.plain.size() &&
              doc.plain.compare(m.plain.start, m.plain.end - m.plain.start, m.tex) == 0);
        last_end = m.span.end;
    }
    return 0;
}
