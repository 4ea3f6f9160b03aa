#pragma once
// The structure tree of a tagged document: structure elements of the
// standard types with their attributes, holding marked content of pages
// and link annotations. The caller builds the whole tree and hands it to
// the document once; the writer numbers the content of each page, writes
// the parent tree, the role map, the identifier tree and the pages' and
// annotations' back references.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform_pdf/geometry.hpp"

namespace platform_pdf {

// Structure kinds, in the order the export numbers them.
// clang-format off
enum class TagKind : uint8_t {
    Part, Art, Section, Div, BlockQuote, Caption, TOC, TOCI, Index, P,
    Hn, L, LI, Lbl, LBody, Table, TR, TH, TD, THead,
    TBody, TFoot, Span, Quote, Note, Reference, BibEntry, Code, Link, Annot,
    Figure, Formula, Form, NonStruct, Datetime, Terms, Title, Strong, Em,
};
// clang-format on
inline constexpr std::size_t kTagKindCount = 39;

enum class TagCategory : uint8_t { Grouping, Block, TablePart, Inline };

// "list item (LI)", as messages name a kind.
std::string_view tag_kind_name(TagKind kind);
TagCategory tag_kind_category(TagKind kind);

enum class ListNumbering : uint8_t {
    None,
    Disc,
    Circle,
    Square,
    Decimal,
    LowerRoman,
    UpperRoman,
    LowerAlpha,
    UpperAlpha,
};
enum class Placement : uint8_t { Block, Inline };
enum class TableHeaderScope : uint8_t { Both, Column, Row };
enum class BorderStyle : uint8_t { None, Solid, Dashed };
enum class TextDecoration : uint8_t { Underline = 1, Overline = 2, LineThrough = 3 };

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// Four values in the order top, bottom, left, right.
template <class T>
using Sides4 = std::array<T, 4>;

// A region of a page in the page's points, y down.
struct TagBBox {
    uint32_t page = 0;
    Rect rect;
};

// An optional text kept out of line: most elements carry none of their
// texts, and a tree of big tables holds an element for every cell.
class OptText {
public:
    OptText() = default;
    OptText(std::nullopt_t) {}
    OptText(std::string s) : text_(std::make_unique<std::string>(std::move(s))) {}
    OptText(const char* s) : OptText(std::string(s)) {}
    OptText(std::optional<std::string> s) {
        if (s) text_ = std::make_unique<std::string>(std::move(*s));
    }
    OptText(const OptText& o) : text_(o.text_ ? std::make_unique<std::string>(*o.text_) : nullptr) {}
    OptText& operator=(const OptText& o) {
        if (this != &o) text_ = o.text_ ? std::make_unique<std::string>(*o.text_) : nullptr;
        return *this;
    }
    OptText(OptText&&) noexcept = default;
    OptText& operator=(OptText&&) noexcept = default;

    bool has_value() const noexcept { return text_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const std::string& operator*() const noexcept { return *text_; }
    std::string& operator*() noexcept { return *text_; }
    const std::string* operator->() const noexcept { return text_.get(); }
    std::string* operator->() noexcept { return text_.get(); }
    void reset() noexcept { text_.reset(); }

private:
    std::unique_ptr<std::string> text_;
};

// One value per attribute; an unset field is no attribute.
struct TagAttributes {
    OptText alt;
    OptText actual_text;
    OptText expansion;
    OptText lang;
    // Layout
    std::optional<Placement> placement;
    std::optional<TagBBox> bbox;
    std::optional<Sides4<BorderStyle>> border_style;
    std::optional<Sides4<float>> border_thickness;
    std::optional<Sides4<Rgb8>> border_color;
    std::optional<Rgb8> background_color;
    std::optional<float> baseline_shift;
    std::optional<float> line_height;
    std::optional<TextDecoration> decoration_type;
    std::optional<Rgb8> decoration_color;
    std::optional<float> decoration_thickness;
    // List
    std::optional<ListNumbering> list_numbering;
    // Table
    std::optional<TableHeaderScope> scope;
    std::vector<std::string> headers;  // identifiers of header cells
    std::optional<uint32_t> row_span;
    std::optional<uint32_t> col_span;
    OptText summary;
};

struct Tag {
    TagKind kind = TagKind::P;
    uint16_t level = 1;  // headings
    OptText title;       // headings
    OptText id;          // bytes; header cells are named by it
    TagAttributes attrs;
    // The caller's source location, attached to problems found in the tag.
    std::optional<uint64_t> location;
};

// A link annotation, as `Document::add_link` returns it.
struct AnnotationId {
    uint32_t page = 0;
    uint32_t index = 0;
    friend bool operator==(const AnnotationId&, const AnnotationId&) = default;
};

// A marked-content sequence of a page, as `Surface::begin_span` returns it;
// the identifier is -1 without tagging and in content streams.
struct ContentId {
    uint32_t surface = 0;
    int32_t mcid = -1;
    friend bool operator==(const ContentId&, const ContentId&) = default;
};

struct TagElement;

// A node of the tree: an element with its children, or a leaf. Elements
// are held apart so that the many leaves stay small.
class TagNode {
public:
    TagNode(TagElement e);
    // Takes over an element made on the heap; a null pointer is an error.
    explicit TagNode(std::unique_ptr<TagElement> e);
    TagNode(ContentId id) : leaf_(id) {}
    TagNode(AnnotationId id) : leaf_(id) {}
    TagNode(TagNode&&) noexcept = default;
    TagNode& operator=(TagNode&&) noexcept = default;
    TagNode(const TagNode& o);
    TagNode& operator=(const TagNode& o);
    ~TagNode();

    const TagElement* element() const { return element_.get(); }
    TagElement* element() { return element_.get(); }
    const ContentId* content() const { return std::get_if<ContentId>(&leaf_); }
    const AnnotationId* annotation() const { return std::get_if<AnnotationId>(&leaf_); }

private:
    std::unique_ptr<TagElement> element_;
    std::variant<std::monostate, ContentId, AnnotationId> leaf_;
};

struct TagElement {
    Tag tag;
    std::vector<TagNode> children;
};

inline TagNode::TagNode(TagElement e) : element_(std::make_unique<TagElement>(std::move(e))) {}
inline TagNode::TagNode(std::unique_ptr<TagElement> e) : element_(std::move(e)) {}
inline TagNode::TagNode(const TagNode& o)
    : element_(o.element_ ? std::make_unique<TagElement>(*o.element_) : nullptr), leaf_(o.leaf_) {}
inline TagNode& TagNode::operator=(const TagNode& o) {
    if (this != &o) *this = TagNode(o);
    return *this;
}
inline TagNode::~TagNode() = default;

struct TagTree {
    std::vector<TagNode> children;  // under the document's root
};

inline TagNode tag_node(Tag tag, std::vector<TagNode> children = {}) {
    return TagNode(TagElement{std::move(tag), std::move(children)});
}
inline TagNode tag_node(ContentId id) { return TagNode(id); }
inline TagNode tag_node(AnnotationId id) { return TagNode(id); }

// A structure that PDF/UA-1 forbids, worded for the user.
struct StructureProblem {
    std::string message;
    std::vector<std::string> hints;
    std::optional<uint64_t> location;
};

// The PDF/UA-1 rules on a finished tree: heading levels that follow each
// other, and the children that lists, tables and outlines may hold.
// `standards` names the standards in force ("PDF/A-2b, PDF/UA-1").
std::vector<StructureProblem> check_structure(const TagTree& tree, std::string_view standards);

}  // namespace platform_pdf
