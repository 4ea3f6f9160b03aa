#pragma once
// A small lenient tokenizer for HTML inside Markdown: whatever does not
// form a tag stays text. Linear in the input.
//
// Tokens are small and hold views: into the input where a name or text is
// as written, into their arena where it is not (references decoded, names
// lower-cased). The input and the arena must outlive the tokens.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace dorvex_emit::markdown::html {

struct HtmlAttribute {
    std::string_view name;   // lower case
    std::string_view value;  // references decoded
    friend bool operator==(const HtmlAttribute&, const HtmlAttribute&) = default;
};

struct HtmlToken {
    // Other: a comment, a declaration or a processing instruction.
    enum Kind : std::uint8_t { StartTag, EndTag, Text, Other };
    // StartTag, EndTag: the name, lower case; Text: the text.
    const char* data = nullptr;
    std::uint32_t size = 0;
    Kind kind = Text;
    bool self_closing = false;
    // A start tag with attributes has its name in the arena, the list
    // right behind it (see HtmlArena::keep_tag).
    bool has_attributes = false;

    std::string_view chars() const { return {data, size}; }
    std::string_view name() const { return chars(); }
    std::string_view text() const { return chars(); }
    // StartTag: in source order, duplicates kept.
    std::span<const HtmlAttribute> attributes() const;

    friend bool operator==(const HtmlToken& a, const HtmlToken& b);
};

// Holds what tokens view outside their input. Its blocks never move, so
// views stay valid as it grows and when it is moved.
class HtmlArena {
public:
    std::string_view keep(std::string_view s);
    // The name, then (8-aligned) the count and the attributes.
    const char* keep_tag(std::string_view name, std::span<const HtmlAttribute> list);

private:
    void* take(std::size_t size, std::size_t align);

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t last_block_ = 0;
};

struct HtmlTokens {
    std::vector<HtmlToken> tokens;
    HtmlArena arena;
};

// The text must be shorter than 4 GiB.
HtmlTokens html_tokenize(std::string_view text);
// Appends the tokens of `text` to `out`, their strings to its arena.
void html_tokenize(std::string_view text, HtmlTokens& out);

}  // namespace dorvex_emit::markdown::html
