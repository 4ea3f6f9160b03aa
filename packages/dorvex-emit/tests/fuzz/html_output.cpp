// Any text as a notebook's HTML output: bounded before the parser, walked
// into source that parses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dorvex_emit/formats/html.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvex_emit::formats::html;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const HtmlOutput parsed = html_output_blocks(text);
    HtmlContext context;
    const HtmlWalk walk = walk_html(parsed.blocks, context, parsed.simplified);
    const morla_syntax::SyntaxNode root = morla_syntax::parser::parse(walk.fragment.text);
    if (morla_syntax::node::node_erroneous(root)) std::abort();
    return 0;
}
