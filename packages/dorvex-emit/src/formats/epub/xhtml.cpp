// XHTML chapters as the walkers' nodes: the guarded XML reader's tree with
// names as written, else, for a chapter that isn't well-formed XML, the
// HTML5 parser reading it as a document.
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/epub.hpp"
#include "dorvex_emit/formats/xml.hpp"

namespace dorvex_emit::formats::epub {

using html::HtmlNode;
using xml::parse::XmlTree;

namespace {

// Reads a chapter's text into HtmlNode trees and measures it. read_chapter tries the XML reader
// first and converts its tree, or takes the HTML parser's body when there is no tree. In both
// cases the ids on the html and body elements are kept apart in outer_ids, because those elements
// aren't in the node list. chapter_ids and chapter_text_size then work on that list alone,
// whichever parser made it.
constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";

// The source must be the very text the tree was parsed from, because the nodes' offsets index into
// it.
struct Converter {
    const XmlTree& tree;
    std::string_view source;

    std::string element_name(const XmlTree::Node& n) const {
        // The range check keeps substr within the text. A node without a written tag falls back to
        // its local name, which has no prefix.
        if (n.in_source && n.start + n.tag_length <= source.size()) {
            const std::string_view written = xml::lexer::tag_name(source.substr(n.start, n.tag_length));
            if (!written.empty()) return std::string(written);
        }
        return std::string(tree.local(n));
    }

    std::string attr_name(const XmlTree::Attr& a) const {
        // The written name keeps its prefix, which lookups such as the one for "epub:type" depend
        // on.
        if (a.name_end > a.name_start && a.name_end <= source.size())
            return std::string(source.substr(a.name_start, a.name_end - a.name_start));
        // Without a written name, only the xml and xlink namespaces get a prefix back, and always
        // the usual one whatever the document declared.
        if (a.ns == xml::parse::kXmlNamespace) return "xml:" + std::string(a.local);
        if (a.ns == kXlinkNamespace) return "xlink:" + std::string(a.local);
        return std::string(a.local);
    }

    // The tree is at most 512 levels deep: the guarded reader sees to it.
    void children(std::uint32_t parent, std::vector<HtmlNode>& out) const {
        for (std::uint32_t c = tree.node(parent).first_child; c != XmlTree::kNone;
             c = tree.node(c).next_sibling) {
            const XmlTree::Node& n = tree.node(c);
            if (n.kind == XmlTree::Kind::Text) {
                // Neighbouring text nodes are joined, so two text nodes never stand side by side
                // in one list.
                if (!out.empty() && out.back().is_text) {
                    out.back().text += n.text;
                } else {
                    out.push_back(HtmlNode::text_node(std::string(n.text)));
                }
            } else if (n.kind == XmlTree::Kind::Element) {
                HtmlNode el = HtmlNode::element(element_name(n));
                const auto attrs = tree.attributes(n);
                el.attrs.reserve(attrs.size());
                for (const XmlTree::Attr& a : attrs) el.attrs.push_back({attr_name(a), std::string(a.value)});
                this->children(c, el.children);
                out.push_back(std::move(el));
            }
        }
    }
};

std::optional<std::uint32_t> child_named(const XmlTree& tree, std::uint32_t parent, std::string_view local) {
    for (std::uint32_t c = tree.node(parent).first_child; c != XmlTree::kNone;
         c = tree.node(c).next_sibling) {
        const XmlTree::Node& n = tree.node(c);
        if (n.kind == XmlTree::Kind::Element && tree.local(n) == local) return c;
    }
    return std::nullopt;
}

// Only an id without a namespace counts, so xml:id is passed over. The search ends at the first
// such attribute, even a blank one.
void outer_id(const XmlTree& tree, std::uint32_t el, std::vector<std::string>& out) {
    for (const XmlTree::Attr& a : tree.attributes(tree.node(el)))
        if (a.ns.empty() && a.local == "id") {
            const std::string_view v = dorvex_core::unicode_text::trim(a.value);
            if (!v.empty()) out.emplace_back(v);
            return;
        }
}

// Parents come before their children, so the ids are in document order. Repeated ids stay in the
// list; build_labels skips them.
void collect_ids(const HtmlNode& node, std::vector<std::string>& out) {
    if (node.is_text) return;
    if (std::optional<std::string_view> id = node.attr("id"); id && !id->empty()) out.emplace_back(*id);
    for (const HtmlNode& c : node.children) collect_ids(c, out);
}

// Counts bytes, not characters: "é" in UTF-8 adds 2. Tags and attributes add nothing.
std::uint64_t text_size(const HtmlNode& node) {
    if (node.is_text) return node.text.size();
    std::uint64_t n = 0;
    for (const HtmlNode& c : node.children) n += text_size(c);
    return n;
}

}  // namespace

ChapterTree read_chapter(std::string_view text) {
    ChapterTree out;
    xml::parse::Guarded guarded = xml::parse::parse_guarded(text);
    if (!guarded.tree) {
        html::HtmlDocument doc = html::html_document_body(text);
        out.body = std::move(doc.body);
        out.outer_ids = std::move(doc.outer_ids);
        // Tells the caller that the nodes came from the HTML parser.
        out.xml = false;
        return out;
    }
    const XmlTree& tree = *guarded.tree;
    const Converter conv{tree, text};
    const std::uint32_t root = tree.root();
    // Without a root element the chapter is empty, which isn't an error.
    if (root == XmlTree::kNone) return out;
    // For another root, conversion starts at node 0 and not at the root, so the root element
    // itself stays in the body.
    if (tree.local(tree.node(root)) != "html") {
        conv.children(0, out.body);
        return out;
    }
    outer_id(tree, root, out.outer_ids);
    const std::optional<std::uint32_t> body = child_named(tree, root, "body");
    // The html element's id goes in before the body's.
    if (body) outer_id(tree, *body, out.outer_ids);
    // Without a body element, everything directly under html is taken, a head included.
    conv.children(body ? *body : root, out.body);
    return out;
}

std::vector<std::string> chapter_ids(const std::vector<HtmlNode>& body) {
    std::vector<std::string> out;
    for (const HtmlNode& n : body) collect_ids(n, out);
    return out;
}

std::uint64_t chapter_text_size(const std::vector<HtmlNode>& body) {
    std::uint64_t n = 0;
    for (const HtmlNode& c : body) n += text_size(c);
    return n;
}

}  // namespace dorvex_emit::formats::epub
