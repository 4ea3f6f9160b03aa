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
#include <memory>
#include <optional>
#include <span>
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

// A parsed document: nodes in document order, the document node first, in
// one vector; texts and names in the tree's own arena. Entity references are
// expanded, CDATA sections merged into the text around them, and namespace
// declarations are not attributes.
class XmlTree {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    enum class Kind : std::uint8_t { Document, Element, Pi, Comment, Text };

    struct Attr {
        std::string_view ns;  // empty for none
        std::string_view local;
        std::string_view value;  // as parsed: references replaced
        // The name as written in the start tag, a range of the source; empty
        // when the source doesn't show it (an element from an entity).
        std::uint64_t name_start = 0, name_end = 0;
    };

    struct Node {
        Kind kind = Kind::Document;
        // Whether the source at `start` is this element's own start tag
        // (false for an element that comes from an entity's text).
        bool in_source = false;
        std::uint32_t parent = kNone, first_child = kNone, next_sibling = kNone;
        std::uint32_t tag_length = 0;  // of an element's start tag
        std::uint32_t name = 0;        // an element's expanded name, in `names`
        std::uint32_t first_attr = 0, attr_count = 0;
        // The source range: an element's from its start tag's '<' through
        // its end tag (or its empty-element tag).
        std::uint64_t start = 0, end = 0;
        std::string_view text;  // of a text, comment or processing instruction
    };

    // The distinct expanded names, each once.
    struct Name {
        std::string_view ns;  // empty for none
        std::string_view local;
    };

    std::vector<Node> nodes;
    std::vector<Attr> attrs;
    std::vector<Name> names;

    const Node& node(std::uint32_t i) const { return nodes[i]; }
    std::string_view ns(const Node& n) const { return names[n.name].ns; }
    std::string_view local(const Node& n) const { return names[n.name].local; }
    std::uint64_t tag_end(const Node& n) const { return n.start + n.tag_length; }
    std::uint32_t root() const;  // the document element
    std::span<const Attr> attributes(const Node& n) const {
        return std::span<const Attr>(attrs).subspan(n.first_attr, n.attr_count);
    }
    // The text of the element's first child when it is a text node, else "".
    std::string_view first_text(const Node& n) const;
    std::string_view store(std::string_view text);

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t left_ = 0;
    char* next_ = nullptr;
};

// The namespace the prefix xml stands for.
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The document's tree when every check passes (the pre-scan, the entity
// limits, the XML parser, 512 levels), else the problem. The tree refers to
// nothing of the text: it may outlive it.
struct Guarded {
    XmlProblem problem;
    std::optional<XmlTree> tree;
};
Guarded parse_guarded(std::string_view text);

// Whether the text is well-formed XML that is safe to read: the pre-scan,
// the entity limits, then the XML parser with a depth count (512 levels).
// Never fails otherwise.
XmlProblem xml_problem(std::string_view text);

// `xml_problem` with one entry per thread: asking again about the last text
// this thread checked (same length and hash) parses nothing.
XmlProblem xml_problem_cached(std::string_view text);
// Fills this thread's entry with the outcome of a parse made elsewhere, so
// that asking about the same text next parses nothing.
void remember_xml_check(std::string_view text, XmlProblem outcome);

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
