// Any bytes as a notebook file: read or refused, and what is read emits
// source that parses.
#include "dorvex_emit/formats/notebook.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

// Runs the input through parse_notebook and emit_notebook; a parse error returns 0, while empty or
// erroneous source aborts. The result of estimate_size is dropped, so that call is only exercised.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvex_emit::formats::notebook;
    // Borrows the fuzzer's buffer without copying, so nothing may keep this view after the call
    // returns.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_notebook(bytes);
    if (parsed.is_err()) return 0;
    const dorvex_emit::EmittedBody body =
        emit_notebook(parsed.value(), dorvex_emit::markdown::MarkdownSource{"fuzz", std::nullopt}, {}, {});
    if (body.body.text.empty()) std::abort();
    const morla_syntax::SyntaxNode root = morla_syntax::parser::parse(body.body.text);
    if (morla_syntax::node::node_erroneous(root)) std::abort();
    (void)estimate_size(parsed.value(), {});
    return 0;
}
