#pragma once
// What the processor hands back for a citation or a reference: a display
// tree of formatted text runs, elements with a display mode and a mark,
// math snippets, links and supplement placeholders. The language side turns
// it into content; nothing here knows about content.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform_csl {

enum class FontStyle : std::uint8_t { normal, italic };  // oblique is read as italic
enum class FontVariant : std::uint8_t { normal, small_caps };
enum class FontWeight : std::uint8_t { normal, bold, light };
enum class TextDecoration : std::uint8_t { none, underline };
enum class VerticalAlign : std::uint8_t { none, baseline, superscript, subscript };

struct Formatting {
    FontStyle font_style = FontStyle::normal;
    FontVariant font_variant = FontVariant::normal;
    FontWeight font_weight = FontWeight::normal;
    TextDecoration text_decoration = TextDecoration::none;
    VerticalAlign vertical_align = VerticalAlign::none;
    friend bool operator==(const Formatting&, const Formatting&) = default;
};

enum class DisplayMode : std::uint8_t { none, block, left_margin, right_inline, indent };

// "entry i": the element renders the entry of item i of the request.
// "citation number": the element is a citation number.
struct Mark {
    enum class Kind : std::uint8_t { entry, citation_number };
    Kind kind = Kind::entry;
    std::uint32_t entry = 0;
    friend bool operator==(const Mark&, const Mark&) = default;
};

struct DisplayNode {
    enum class Kind : std::uint8_t { text, element, math, link, supplement };
    Kind kind = Kind::text;
    std::string text;                         // text run, math source, link text
    std::string url;                          // link
    Formatting formatting;                    // text, link, supplement
    DisplayMode display = DisplayMode::none;  // element
    std::optional<Mark> mark;                 // element
    std::vector<DisplayNode> children;        // element
    std::uint32_t item = 0;                   // supplement: the item index within the request

    friend bool operator==(const DisplayNode&, const DisplayNode&) = default;
};

using DisplayTree = std::vector<DisplayNode>;

// The tree's text, formatting and marks dropped (for tests and sorting).
std::string display_plain_text(const DisplayTree& tree);
// Whether any node at any depth carries the "citation number" mark.
bool display_has_citation_number(const DisplayTree& tree);

}  // namespace platform_csl
