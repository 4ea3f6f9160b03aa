/*
 * Turns XML text into a flat element tree in two passes. While expat parses, the callbacks append
 * elements, attributes and characters to growing arrays that refer to each other by index or
 * offset. Once the parse has succeeded, the second pass copies the characters into their final
 * buffer and lays the nodes out breadth first, so that views and spans can point straight at them.
 * The first failure wins and becomes the error text, and the second pass then doesn't run.
 */
#include "xml_tree.hpp"

#include <algorithm>
#include <cstring>

// The packaged library is built with document type support; this makes the
// setters of its amplification limits visible.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

namespace platform_csl::detail {

namespace {

using morla_utils::err;

// Expat applies the factor only after the amount processed passes the threshold of 8 MiB, so a
// small file that uses entities heavily still parses.
constexpr float kMaxAmplification = 100.0f;
constexpr unsigned long long kAmplificationThreshold = 8ull << 20;
constexpr std::string_view kCslNamespace = "http://purl.org/net/xbiblio/csl";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// XML 1.0 forbids this character, so it can't occur inside a namespace or a local name and the
// first one found is the boundary.
constexpr char kSeparator = '\x01';
// Marks a missing link. Node indices stay below kMaxXmlElements, so none can equal it.
constexpr std::uint32_t kNone = ~std::uint32_t(0);

// Splits an expat name ("namespace\x01local" or "local") into its two parts.
std::pair<std::string_view, std::string_view> split_name(const char* raw) noexcept {
    const std::string_view name(raw);
    const std::size_t at = name.find(kSeparator);
    if (at == std::string_view::npos) return {{}, name};
    return {name.substr(0, at), name.substr(at + 1)};
}

// A slice of the string buffer, by offset while the buffer still grows.
struct Slice {
    std::uint32_t at = 0, size = 0;
};

// A node as read, in document order, linked to its first child and next sibling.
struct Raw {
    Slice name, text;
    // A node's attributes are all appended during its own start call, so a first index and a count
    // describe them.
    std::uint32_t first_attribute = 0, attribute_count = 0;
    std::uint32_t first_child = kNone, last_child = kNone, next_sibling = kNone, child_count = 0;
    std::size_t offset = 0;
};

struct RawAttribute {
    Slice key, value;
};

class Builder {
public:
    // Registers `this` with the parser, so the builder must stay at one address while parsing. The
    // parser is borrowed and must outlive the builder's use of it.
    explicit Builder(XML_Parser parser) : parser_(parser) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Builder::on_start, &Builder::on_end);
        XML_SetCharacterDataHandler(parser, &Builder::on_text);
        XML_SetExternalEntityRefHandler(parser, &Builder::on_external_entity);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMaxAmplification);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kAmplificationThreshold);
    }

    std::optional<std::string> run(std::string_view xml) {
        // Checked first, since it also keeps the size within the int that XML_Parse takes.
        if (xml.size() > kMaxXmlBytes) return std::string("the file is larger than 8 MiB");
        strings_.reserve(xml.size() / 2);
        const bool ok = XML_Parse(parser_, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
        // Stopping from a callback makes XML_Parse fail too, with a generic "aborted" error; a
        // reason already recorded by stop() must not be replaced by it.
        if (!failure_ && !ok) failure_ = here(XML_ErrorString(XML_GetErrorCode(parser_)));
        // A well-formed file gets here when its root belongs to a foreign namespace, because the
        // whole document is then skipped.
        if (!failure_ && nodes_.empty()) failure_ = "the file holds no element";
        return failure_;
    }

    // Lays the nodes out so that each node's children are side by side, breadth first.
    void finish(std::vector<XmlNode>& nodes, std::vector<XmlAttribute>& attributes,
                std::unique_ptr<char[]>& strings) const {
        // A heap array keeps its address when the tree is moved. A short std::string may hold its
        // characters inside the object, which would leave the views dangling.
        strings = std::make_unique<char[]>(strings_.size() + 1);
        std::memcpy(strings.get(), strings_.data(), strings_.size());
        const char* base = strings.get();
        auto view = [base](Slice p) { return std::string_view(base + p.at, p.size); };
        attributes.reserve(attributes_.size());
        for (const RawAttribute& a : attributes_) attributes.push_back({view(a.key), view(a.value)});
        // Sized before any span is taken, since a later reallocation would invalidate the children
        // spans.
        nodes.resize(nodes_.size());
        std::vector<std::uint32_t> order;  // the raw index of each laid-out node
        order.reserve(nodes_.size());
        order.push_back(0);
        // `order` is both the queue and the final layout. For a root with children A and B, where
        // A has child C, the raw order is root, A, C, B. The root takes slots 1 and 2 for A and B,
        // then A takes slot 3 for C, giving root, A, B, C.
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Raw& r = nodes_[order[i]];
            XmlNode& n = nodes[i];
            n.name = view(r.name);
            n.text = view(r.text);
            n.offset = r.offset;
            n.attributes =
                std::span<const XmlAttribute>(attributes.data() + r.first_attribute, r.attribute_count);
            // The children will land at the current end of `order`, so this must be read before
            // the loop below appends them.
            n.children = std::span<const XmlNode>(nodes.data() + order.size(), r.child_count);
            for (std::uint32_t c = r.first_child; c != kNone; c = nodes_[c].next_sibling) order.push_back(c);
        }
    }

private:
    static Builder& self(void* data) { return *static_cast<Builder*>(data); }

    std::string here(std::string_view message) const {
        return "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " + std::string(message);
    }

    // Keeps the first message and ends the parse for good: XML_FALSE means it can't be resumed.
    void stop(std::string_view message) {
        if (!failure_) failure_ = here(message);
        XML_StopParser(parser_, XML_FALSE);
    }

    Slice keep(std::string_view s) {
        const Slice p{static_cast<std::uint32_t>(strings_.size()), static_cast<std::uint32_t>(s.size())};
        strings_ += s;
        return p;
    }

    void start(const char* raw, const char** attrs) {
        // Everything below a foreign element is dropped, even elements of the CSL namespace; the
        // counter finds the matching end tag.
        if (skipped_ > 0) {
            ++skipped_;
            return;
        }
        const auto [ns, local] = split_name(raw);
        // Elements without a namespace are accepted as well as those of CSL.
        if (!ns.empty() && ns != kCslNamespace) {
            skipped_ = 1;
            return;
        }
        if (open_.size() >= kMaxXmlDepth) return stop("elements nest more than 128 deep");
        if (nodes_.size() >= kMaxXmlElements) return stop("the file holds more than 200,000 elements");
        if (!open_.empty()) {
            Raw& parent = nodes_[open_.back()];
            // Text between children is never read: drop what came before the first.
            if (parent.child_count == 0 && parent.text.at + parent.text.size == strings_.size()) {
                strings_.resize(parent.text.at);
            }
            // An element with kept children therefore ends with empty text; only leaves keep
            // theirs.
            parent.text.size = 0;
        }
        const auto index = static_cast<std::uint32_t>(nodes_.size());
        Raw& node = nodes_.emplace_back();
        node.name = keep(local);
        // Expat returns -1 when it has no position, which becomes 0 here.
        node.offset = static_cast<std::size_t>(std::max<XML_Index>(0, XML_GetCurrentByteIndex(parser_)));
        node.first_attribute = static_cast<std::uint32_t>(attributes_.size());
        for (const char** a = attrs; *a; a += 2) {
            const auto [ans, alocal] = split_name(a[0]);
            RawAttribute attr;
            if (ans.empty()) {
                attr.key = keep(alocal);
            } else if (ans == kXmlNamespace) {
                attr.key = keep("xml:");
                // The two pieces are appended back to back, so widening the first slice covers
                // both: "xml:" and "lang" make one key of 8 bytes.
                attr.key.size += keep(alocal).size;
            } else {
                continue;
            }
            attr.value = keep(a[1]);
            attributes_.push_back(attr);
        }
        node.attribute_count = static_cast<std::uint32_t>(attributes_.size()) - node.first_attribute;
        // Set after the name and attributes are stored, so that the text starts at the end of the
        // buffer, where text() expects to append.
        node.text.at = static_cast<std::uint32_t>(strings_.size());
        if (!open_.empty()) {
            // Looked up again because emplace_back above may have moved the nodes, which would
            // invalidate the earlier reference.
            Raw& parent = nodes_[open_.back()];
            if (parent.last_child == kNone) {
                parent.first_child = index;
            } else {
                nodes_[parent.last_child].next_sibling = index;
            }
            parent.last_child = index;
            ++parent.child_count;
        }
        open_.push_back(index);
    }

    void end() {
        if (skipped_ > 0) {
            --skipped_;
            return;
        }
        open_.pop_back();
    }

    void text(std::string_view s) {
        if (skipped_ > 0 || open_.empty()) return;
        // A skipped foreign element adds nothing to the buffer, so the text on both sides of it
        // joins: "a", then the element, then "b" gives "ab".
        Raw& node = nodes_[open_.back()];
        // A leaf's text arrives in chunks with nothing in between.
        if (node.child_count > 0 || node.text.at + node.text.size != strings_.size()) return;
        strings_ += s;
        node.text.size += static_cast<std::uint32_t>(s.size());
    }

    static void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
        self(data).start(name, attrs);
    }
    static void XMLCALL on_end(void* data, const XML_Char*) { self(data).end(); }
    static void XMLCALL on_text(void* data, const XML_Char* s, int len) {
        self(data).text(std::string_view(s, static_cast<std::size_t>(len)));
    }
    // Refusing makes expat stop with "error in processing external entity reference".
    static int XMLCALL on_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                          const XML_Char*) {
        return XML_STATUS_ERROR;
    }

    XML_Parser parser_;
    std::vector<Raw> nodes_;
    std::vector<RawAttribute> attributes_;
    std::string strings_;
    std::vector<std::uint32_t> open_;
    std::optional<std::string> failure_;
    std::size_t skipped_ = 0;  // depth inside an element of a foreign namespace
};

struct ParserDeleter {
    void operator()(XML_Parser p) const noexcept { XML_ParserFree(p); }
};

}  // namespace

morla_utils::Result<XmlTree, std::string> read_xml(std::string_view text) {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS("UTF-8", kSeparator));
    if (!parser) morla_utils::panic("cannot create an XML parser");
    Builder builder(parser.get());
    if (auto failure = builder.run(text)) return err(std::move(*failure));
    XmlTree tree;
    tree.source_ = text;
    // Needs a successful run, which guarantees that node 0 exists. The spans survive moving the
    // tree, as a moved vector hands over its storage.
    builder.finish(tree.nodes_, tree.attributes_, tree.strings_);
    return tree;
}

std::string XmlTree::at(const XmlNode& node, std::string_view message) const {
    const std::string_view before = source_.substr(0, std::min(node.offset, source_.size()));
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    return "line " + std::to_string(line) + ": " + std::string(message);
}

}  // namespace platform_csl::detail
