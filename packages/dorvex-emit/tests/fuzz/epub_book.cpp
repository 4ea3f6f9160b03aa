// Any bytes as an EPUB file: refused, or opened under small limits and
// emitted as source that parses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dorvex_emit/formats/epub.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

// Copies the input into an owned buffer, then chains open_archive, open_epub and emit_epub; an
// error from either of the first two is a normal end and returns 0, while empty source or a tree
// with error nodes aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvex_emit::formats;
    dorvex_emit::ArchiveLimits limits;
    limits.max_entries = 200;
    // 8u << 20 is 8388608, twice the 4194304 of max_entry, so one entry cannot use up the total.
    limits.max_total = 8u << 20;
    limits.max_entry = 4u << 20;
    limits.ratio_from = 64u << 10;
    auto files = zipread::open_archive(
        morla_library::foundations::bytes::Bytes(std::vector<std::uint8_t>(data, data + size)), limits);
    if (files.is_err()) return 0;
    auto book = epub::open_epub(std::move(files).value());
    if (book.is_err()) return 0;
    const dorvex_emit::EmittedBody body = epub::emit_epub(*book.value(), "fuzz", {}, {});
    if (body.body.text.empty()) std::abort();
    const morla_syntax::SyntaxNode root = morla_syntax::parser::parse(body.body.text);
    if (morla_syntax::node::node_erroneous(root)) std::abort();
    return 0;
}
