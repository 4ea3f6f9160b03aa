#pragma once
// The state of one HTML walk, shared by the block and inline walkers and the
// table conversion.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_emit/formats/html.hpp"
#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit::formats::html {

inline bool html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Left out of every walk, without and with a note.
inline bool dropped_silently(std::string_view n) {
    return n == "head" || n == "meta" || n == "link" || n == "style" || n == "title";
}
inline bool dropped_noted(std::string_view n) { return n == "script" || n == "template" || n == "noscript"; }

struct Walker {
    HtmlContext& context;
    std::string plain_text;
    std::set<std::string, std::less<>> simplified;
    std::uint64_t container_depth = 0;
    std::uint64_t nesting_depth = 0;
    bool pending_space = false;
    bool lead_taken = false;
    bool at_start = true;
    bool book_mode = false;
    std::vector<TocMark> pending_marks;
    BookHost* book = nullptr;

    // Names of what could not be shown in full, each once.
    void note(std::string_view name) {
        if (!simplified.contains(name)) simplified.emplace(name);
    }
};

// The raw text of a subtree, `br` as `line_break`; head elements left out,
// scripts, templates and noscript noted and left out.
void subtree_text(Walker& w, const HtmlNode& node, char line_break, std::string& out);
// Text with its white space collapsed across runs.
void write_text_run(Walker& w, std::string_view text, mrl::Fragment& out);
// A table element as dvx-table or dvx-csv, or nothing.
void html_table(Walker& w, const HtmlNode& table, mrl::Fragment& out);
// A pending space as a text run, unless at the start.
void flush_pending_space(Walker& w, mrl::Fragment& out);

// Book mode: an img from the book, or its placeholder; an inline drawing
// registered whole, or the picture it merely wraps.
void book_image_element(Walker& w, const HtmlNode& img, mrl::Fragment& out);
void book_svg(Walker& w, const HtmlNode& svg, mrl::Fragment& out);

}  // namespace dorvex_emit::formats::html
