#pragma once
// Whether plain text is really Markdown, judged from counts of its features
// line by line (no Markdown parser). Reads at most the first 64 KiB.
#include <cstdint>
#include <string_view>

namespace dorvex_text::markdown_score {

struct MarkdownScore {
    std::uint32_t headings = 0;
    std::uint32_t list_items = 0;
    std::uint32_t fences = 0;  // an opening and a closing fence count one each
    std::uint32_t table_delimiters = 0;
    std::uint32_t strong = 0;  // strong-emphasis pairs
    std::uint32_t links = 0;   // inline links

    bool operator==(const MarkdownScore&) const = default;
};

MarkdownScore markdown_score(std::string_view text);

bool looks_like_markdown(std::string_view text);

}  // namespace dorvex_text::markdown_score
