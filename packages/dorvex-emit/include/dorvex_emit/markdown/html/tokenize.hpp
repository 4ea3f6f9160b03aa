#pragma once
// A small lenient tokenizer for HTML inside Markdown: whatever does not
// form a tag stays text. Linear in the input.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvex_emit::markdown::html {

struct HtmlAttribute {
    std::string name;   // lower case
    std::string value;  // references decoded
    friend bool operator==(const HtmlAttribute&, const HtmlAttribute&) = default;
};

struct HtmlToken {
    // Other: a comment, a declaration or a processing instruction.
    enum Kind : std::uint8_t { StartTag, EndTag, Text, Other };
    Kind kind = Text;
    std::string name;                       // StartTag, EndTag: lower case
    std::string text;                       // Text
    std::vector<HtmlAttribute> attributes;  // StartTag: in source order, duplicates kept
    bool self_closing = false;

    friend bool operator==(const HtmlToken&, const HtmlToken&) = default;
};

std::vector<HtmlToken> html_tokenize(std::string_view text);

}  // namespace dorvex_emit::markdown::html
