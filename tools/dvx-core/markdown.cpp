// dvx-core markdown FILE: the Markdown feature counts of a text file (as
// decoded) and the judgements made from them.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "commands.hpp"
#include "dorvex_text/decode.hpp"
#include "dorvex_text/markdown_score.hpp"
#include "dorvex_text/minified.hpp"
#include "tool_io.hpp"

namespace dvx_core_tool {
namespace {

constexpr const char* kUsage = "markdown FILE";

int run(std::span<char* const> args) {
    // There are no options here: a single word starting with "--" is taken as the file's path.
    if (args.size() != 1) return usage_error(kUsage);
    std::optional<std::string> bytes = read_input_file(args[0]);
    if (!bytes) return 1;
    namespace md = dorvex_text::markdown_score;
    // Just the text is kept from the decoding, and no encoding label is given. The counts and both
    // judgements below use this decoded text, not the file's bytes.
    const std::string text = dorvex_text::decode_text(std::move(*bytes), std::nullopt).text;
    const md::MarkdownScore s = md::markdown_score(text);
    // The two judgements are made from the text itself and not from `s`, so they are calls of
    // their own beside the printed counts.
    std::printf(
        "headings=%u list_items=%u fences=%u table_delimiters=%u strong=%u links=%u markdown=%s "
        "minified=%s\n",
        s.headings, s.list_items, s.fences, s.table_delimiters, s.strong, s.links,
        md::looks_like_markdown(text) ? "true" : "false",
        dorvex_text::looks_minified(text) ? "true" : "false");
    return 0;
}

const Registration reg{"markdown", kUsage, run};

}  // namespace
}  // namespace dvx_core_tool
