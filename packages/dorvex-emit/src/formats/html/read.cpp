// HTML outputs read by the HTML5 parser as a fragment in a body, then turned
// into our own nodes: comments gone, text cleaned of terminal codes and
// control characters, subtrees past the depth limit cut.
#include <memory>

#include <gumbo.h>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/ansi.hpp"
#include "dorvex_emit/formats/html.hpp"
#include "dorvex_emit/markdown/html/entities.hpp"
#include "dorvex_text/decode.hpp"
#include "morla_utils/ascii.hpp"

namespace dorvex_emit::formats::html {
namespace {

// Passed by reference through clean and the recursive conversion, so that one instance gathers the
// totals for a whole input.
struct Accumulator {
    std::uint64_t control_chars = 0;
    bool simplified = false;
};

// Used twice on the same content: on the raw input, and again on each text node. The second pass
// is needed because a numeric character reference is ordinary text until the parser decodes it,
// and may then turn into a control character.
std::string clean(std::string_view text, Accumulator& acc) {
    std::optional<ansi::Stripped> stripped = ansi::strip_ansi(text);
    auto [cleaned, removed] =
        dorvex_text::clean_text(stripped ? std::move(stripped->text) : std::string(text));
    acc.control_chars += removed;
    // cleaned is a structured binding, which a return statement would copy; the explicit move
    // avoids that.
    return std::move(cleaned);
}

// The parser has a fixed name for each tag it knows. For others the name is cut out of the source
// text and lowercased, so the parsed buffer must still be alive here. An element without source
// text gets an empty name.
std::string element_name(const GumboElement& e) {
    if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    std::string out(piece.data ? piece.data : "", piece.length);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// One of our nodes for the parser's node, or none.
std::optional<HtmlNode> convert_html_node(const GumboNode* node, std::uint64_t depth, Accumulator& acc) {
    switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            return HtmlNode::text_node(clean(node->v.text.text, acc));
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            break;
        // Comments, among others, end here and leave no node behind.
        default:
            return std::nullopt;
    }
    // Callers start at depth 1, so this bounds the recursion as well as the tree. With a limit of
    // 3, elements at depths 1 and 2 are kept and one at depth 3 is dropped with its subtree, while
    // text directly inside a depth 2 element survives.
    if (depth >= HTML_MAX_OPEN) {
        acc.simplified = true;
        return std::nullopt;
    }
    const GumboElement& e = node->v.element;
    HtmlNode out = HtmlNode::element(element_name(e));
    out.attrs.reserve(e.attributes.length);
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        // Foreign attributes keep the prefix they are written with.
        std::string name = a->name;
        // The parser splits the prefix off into a namespace. Putting it back gives "xlink:href",
        // the name that book_svg looks up and serialize_svg writes.
        if (a->attr_namespace == GUMBO_ATTR_NAMESPACE_XLINK) name = "xlink:" + name;
        if (a->attr_namespace == GUMBO_ATTR_NAMESPACE_XML) name = "xml:" + name;
        out.attrs.push_back({std::move(name), a->value});
    }
    out.children.reserve(e.children.length);
    for (unsigned i = 0; i < e.children.length; ++i)
        if (std::optional<HtmlNode> c =
                convert_html_node(static_cast<const GumboNode*>(e.children.data[i]), depth + 1, acc))
            out.children.push_back(std::move(*c));
    return out;
}

// The parser's tree, freed with the options it was made with. A fragment is
// read as the body's content; otherwise as a whole document.
struct GumboFree {
    // A copy, because destroying the tree needs the allocator settings it was made with and
    // parse_gumbo's local options are gone by then.
    GumboOptions options;
    void operator()(GumboOutput* o) const { gumbo_destroy_output(&options, o); }
};
using GumboTree = std::unique_ptr<GumboOutput, GumboFree>;

GumboTree parse_gumbo(std::string_view html, bool fragment) {
    GumboOptions options = kGumboDefaultOptions;
    if (fragment) {
        options.fragment_context = GUMBO_TAG_BODY;
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    }
    // Nothing here reads the parser's error list, so none is collected; by default its length has
    // no limit.
    options.max_errors = 0;
    return GumboTree(gumbo_parse_with_options(&options, html.data(), html.size()), GumboFree{options});
}

}  // namespace

// The first match wins. A present but blank attribute gives an empty view rather than nullopt, a
// difference book_svg relies on. The result is a view, so use it while the node is alive.
std::optional<std::string_view> HtmlNode::attr(std::string_view lower_name) const {
    for (const HtmlAttr& a : attrs)
        if (morla_utils::ascii_iequals(a.name, lower_name)) return dorvex_core::unicode_text::trim(a.value);
    return std::nullopt;
}

HtmlOutput html_output_blocks(std::string_view input) {
    HtmlOutput out;
    // The parser turns control characters into U+FFFD, so terminal codes and
    // control characters are taken out of the text before it reads it.
    Accumulator acc;
    // Must outlive the parsed tree, whose unknown tag names are read back from this text during
    // conversion.
    const std::string cleaned = clean(input, acc);
    const std::string_view html = cleaned;
    // Past the bounds the parser is not run: the output is shown another way.
    if (!prescan_html(html).within()) {
        out.control_chars = acc.control_chars;
        // Blocks stay empty on this path, so simplified is what tells the caller that content was
        // left out.
        out.simplified = true;
        return out;
    }
    const GumboTree parsed = parse_gumbo(html, true);
    if (!parsed) {
        out.simplified = true;
        return out;
    }
    const GumboNode* root = parsed->root;
    auto visit = [&](const GumboNode* node) {
        if (std::optional<HtmlNode> c = convert_html_node(node, 1, acc)) out.blocks.push_back(std::move(*c));
    };
    // A fragment parse wraps its result in an html element that the input didn't ask for, so the
    // children are taken as the blocks and the wrapper is skipped.
    if (root->type == GUMBO_NODE_ELEMENT && root->v.element.tag == GUMBO_TAG_HTML) {
        for (unsigned i = 0; i < root->v.element.children.length; ++i)
            visit(static_cast<const GumboNode*>(root->v.element.children.data[i]));
    } else {
        visit(root);
    }
    out.control_chars = acc.control_chars;
    out.simplified = acc.simplified;
    return out;
}

namespace {

// The text between the tags, references decoded; comments, scripts and
// styles left out.
std::string text_alone(std::string_view html) {
    std::string out;
    std::size_t i = 0;
    while (i < html.size()) {
        const std::size_t lt = html.find('<', i);
        // With no further tag the length is npos, which takes all the remaining text.
        markdown::html::decode_entities_into(html.substr(i, lt == std::string_view::npos ? lt : lt - i), out);
        if (lt == std::string_view::npos) break;
        std::size_t end;
        if (html.compare(lt, 4, "<!--") == 0) {
            end = html.find("-->", lt + 4);
            end = end == std::string_view::npos ? html.size() : end + 3;
        } else {
            end = html.find('>', lt);
            end = end == std::string_view::npos ? html.size() : end + 1;
            for (std::string_view raw : {"script", "style"}) {
                if (lt + 1 + raw.size() <= html.size() &&
                    morla_utils::ascii_iequals(html.substr(lt + 1, raw.size()), raw)) {
                    // Moves end up to the matching end tag, so the script or style body is never
                    // decoded as text. The end tag itself is left for the next round, which drops
                    // it like any other tag. If there is none, the rest of the input is skipped.
                    const std::string close = "</" + std::string(raw);
                    std::size_t k = end;
                    while (k < html.size()) {
                        k = html.find("</", k);
                        if (k == std::string_view::npos ||
                            (k + close.size() <= html.size() &&
                             morla_utils::ascii_iequals(html.substr(k, close.size()), close)))
                            break;
                        // Steps past an end tag of another kind; without this the search would
                        // find the same place forever.
                        k += 2;
                    }
                    end = k == std::string_view::npos ? html.size() : k;
                }
            }
        }
        // Each tag or comment leaves a space, so words separated only by a line break tag don't
        // run together.
        out += ' ';
        i = end;
    }
    return out;
}

// Looks at direct children and returns the first match. A null parent gives null, so
// html_document_body needs no check of its own before the call.
const GumboNode* child_element(const GumboNode* parent, GumboTag tag) {
    if (!parent || parent->type != GUMBO_NODE_ELEMENT) return nullptr;
    const GumboVector& kids = parent->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(kids.data[i]);
        if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == tag) return c;
    }
    return nullptr;
}

// The node must be null or an element, since its attributes are read without a look at its type. A
// missing or blank id adds nothing.
void outer_id(const GumboNode* node, std::vector<std::string>& out) {
    if (!node) return;
    const GumboAttribute* id = gumbo_get_attribute(&node->v.element.attributes, "id");
    if (!id) return;
    const std::string_view v = dorvex_core::unicode_text::trim(id->value);
    if (!v.empty()) out.emplace_back(v);
}

}  // namespace

HtmlDocument html_document_body(std::string_view input) {
    HtmlDocument out;
    Accumulator acc;
    const std::string cleaned = clean(input, acc);
    const std::string_view html = cleaned;
    if (!prescan_html(html).within()) {
        // The fallback is a single text node, so the caller still gets the words when the markup
        // is beyond the bounds or the parse yields no tree.
        out.body.push_back(HtmlNode::text_node(text_alone(html)));
        return out;
    }
    const GumboTree parsed = parse_gumbo(html, false);
    if (!parsed) {
        out.body.push_back(HtmlNode::text_node(text_alone(html)));
        return out;
    }
    const GumboNode* root = parsed->root;
    const GumboNode* body = child_element(root, GUMBO_TAG_BODY);
    // Only the body's children are converted below, so the ids on html and body would be lost if
    // they weren't collected here, the outer one first.
    outer_id(root, out.outer_ids);
    outer_id(body, out.outer_ids);
    const GumboNode* from = body ? body : root;
    const GumboVector& kids = from->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i)
        if (std::optional<HtmlNode> c =
                convert_html_node(static_cast<const GumboNode*>(kids.data[i]), 1, acc))
            out.body.push_back(std::move(*c));
    return out;
}

// Empty text counts as ignorable too. A no-break space is not among the characters tested, so text
// holding one is kept as content.
bool is_ignorable(const HtmlNode& node) {
    if (node.is_text) {
        for (char c : node.text)
            if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') return false;
        return true;
    }
    const std::string_view n = node.name();
    return n == "head" || n == "meta" || n == "link" || n == "style" || n == "title";
}

// The element itself counts, not just what is below it. The recursion goes as deep as the tree,
// which convert_html_node has bounded for nodes built here.
bool contains_image(const HtmlNode& element) {
    if (element.is_text) return false;
    const std::string_view n = element.name();
    if (n == "image" || n == "img" || n == "svg") return true;
    for (const HtmlNode& c : element.children)
        if (contains_image(c)) return true;
    return false;
}

std::string collapse_ascii_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            // A run of whitespace is only remembered, and written when a further character
            // follows. Leading and trailing whitespace therefore vanish: "  a   b " becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Accepts http and https in either letter case, up to 8000 bytes, and rejects text with a control
// character or a Unicode space anywhere in it. That is why the bytes are decoded to code points
// first.
bool is_web_url(std::string_view text) {
    if (text.size() > 8000) return false;
    const bool scheme = (text.size() >= 7 && morla_utils::ascii_iequals(text.substr(0, 7), "http://")) ||
                        (text.size() >= 8 && morla_utils::ascii_iequals(text.substr(0, 8), "https://"));
    if (!scheme) return false;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        std::size_t len = 1;
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        if (len > 1) {
            // A character cut off by the end of the text is rejected, which also keeps the loop
            // below from reading past it.
            if (i + len > text.size()) return false;
            // Masks off the length bits of the lead byte: 0x1F stays for two bytes, 0x0F for
            // three, 0x07 for four. For C2 A0 that leaves 2, and 2 shifted by 6 plus 0x20 is 0xA0,
            // the no-break space, which is refused below.
            cp = c & (0xFF >> (len + 1));
            for (std::size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += len;
        const bool control = cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
        const bool space = cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
                           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
                           cp == 0x205F || cp == 0x3000;
        if (control || space) return false;
    }
    return true;
}

}  // namespace dorvex_emit::formats::html
