#pragma once
// XML as the conversion reads it: a lexer that never fails and the tag
// functions built on it; the well-formedness check, whose pre-scans bound
// tags, namespaces, nesting and entity expansion before the XML parser
// sees the text; and the re-indenting of the Code view, which changes only
// the white space between tags.
//
// All offsets are bytes into the UTF-8 text; slices are views into it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvex_emit::formats::xml {

namespace lexer {

// The values are fixed: 0 to 7 in this order.
enum class TokenKind : std::uint8_t { StartTag, EmptyTag, EndTag, Comment, CData, Pi, Declaration, Text };

struct XmlToken {
    std::size_t start = 0;
    std::size_t end = 0;  // exclusive
    TokenKind kind = TokenKind::Text;
    friend bool operator==(const XmlToken&, const XmlToken&) = default;
};

struct XmlLexer {
    std::string_view text;
    std::size_t pos = 0;  // where the next token starts
};

// The token at `pos`, moving `pos` to its end; none at the end of the text
// (or when `pos` is past it or inside a character). Tokens cover the text
// without gaps, whatever it holds.
std::optional<XmlToken> next_token(XmlLexer& lexer);
std::vector<XmlToken> tokenize(std::string_view text);

// The length of the tag at the start of `tag` through its closing '>'
// outside quotes; the whole length when there is none.
std::size_t tag_end(std::string_view tag);
// The attribute pieces of a start tag, each from its name through its
// closing quote, as written.
std::vector<std::string_view> tag_attributes(std::string_view tag);
// The element name of a start or end tag (possibly empty).
std::string_view tag_name(std::string_view tag);
// Whether the start tag carries xml:space="preserve" (quotes and the
// spaces around '=' as the writer pleased).
bool tag_preserves_space(std::string_view tag);

}  // namespace lexer

// Where a scan found a limit exceeded: the offset it reports the line of,
// and the problem code; code 255 when nothing was exceeded.
struct ScanOutcome {
    std::uint64_t offset = 0;
    std::uint8_t code = 255;
    friend bool operator==(const ScanOutcome&, const ScanOutcome&) = default;
};

namespace prescan {

// At most 1,024 attribute pieces in a tag, 256 namespace declarations in
// the text and 512 open elements: code 8 or 6 at the start of the tag that
// goes past one. Markup inside comments, CDATA and declarations is not
// counted.
ScanOutcome xml_prescan(std::string_view text);

}  // namespace prescan

namespace entities {

struct EntityDecl {
    std::string name;
    std::string value;  // the literal, references not expanded
    friend bool operator==(const EntityDecl&, const EntityDecl&) = default;
};

struct DtdScan {
    std::vector<EntityDecl> entities;  // in declaration order
    std::size_t start = 0;             // at the '<' of "<!DOCTYPE"
    std::size_t end = 0;               // just after its final '>'
};

// The document type declaration of the prolog with its internal entity
// declarations; none when there is none or it can't be read to its end.
std::optional<DtdScan> scan_dtd(std::string_view text);

// Bounds the internal entities and what the document asks of them: code
// 5, 6 or 8 at the start of the document type declaration, or 255.
ScanOutcome xml_entities(std::string_view text);

// The names of the entity references in a text, left to right: what stands
// between a '&' and the next ';' with no '&' or '<' between, not empty and
// not a character reference. Allocates nothing.
class EntityRefs {
public:
    explicit EntityRefs(std::string_view text) : text_(text) {}
    std::optional<std::string_view> next();

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};
inline EntityRefs entity_refs(std::string_view text) { return EntityRefs(text); }

}  // namespace entities

namespace parse {

inline constexpr std::uint8_t kWellFormed = 255;

// The outcome of checking an XML text. `code` is a `dorvex_core::XmlProblem`
// value (0 to 9), or kWellFormed, and then `line` means nothing. Lines count
// from 1.
struct XmlProblem {
    std::uint64_t line = 0;
    std::uint8_t code = kWellFormed;
    bool well_formed() const { return code == kWellFormed; }
    friend bool operator==(const XmlProblem&, const XmlProblem&) = default;
};

// Whether the text is well-formed XML that is safe to read: the pre-scan,
// the entity limits, then the XML parser with a depth count (512 levels).
// Never fails otherwise.
XmlProblem xml_problem(std::string_view text);

// `xml_problem` with one entry per thread: asking again about the last text
// this thread checked (same length and hash) parses nothing.
XmlProblem xml_problem_cached(std::string_view text);

}  // namespace parse

namespace pretty {

// The text re-indented, two spaces per level, for text the check found well
// formed: every tag, text, comment and declaration stays as written; only
// white space between elements changes. Elements with text, CDATA or
// xml:space="preserve" are copied whole. No line feed at the end. Takes any
// text without failing.
std::string xml_pretty_text(std::string_view text);

}  // namespace pretty

}  // namespace dorvex_emit::formats::xml
