// XML through the streaming reader: the tree is built here on an explicit
// stack, so nesting costs no recursion. The reader resolves namespaces and
// expands the entities of an internal document type declaration; it fetches
// nothing (external entities are refused) and keeps its limits on entity
// amplification.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loaders_internal.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_library/loading/xml_reader.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::loading {

namespace {

using detail::Array;
using detail::DictMap;
using detail::Str;
using morla_utils::err;

using xml_reader::kSep;

using xml_reader::Name;
using xml_reader::qualified;
using xml_reader::split_name;

// Elements, comments and processing instructions all pass through here and get the same four keys,
// so a consumer can read each key without testing for it. Text nodes do not: they stand in a
// children array as plain strings.
Value node_dict(Value ns, Str tag, DictMap attrs, Array children) {
    DictMap map;
    map.reserve(4);
    map.insert(Str("namespace"), std::move(ns));
    map.insert(Str("tag"), Value::from_str(std::move(tag)));
    map.insert(Str("attrs"), Value::from_dict(foundations::dict::Dict(std::move(attrs))));
    map.insert(Str("children"), Value::from_array(std::move(children)));
    return Value::from_dict(foundations::dict::Dict(std::move(map)));
}

// The reader calls the static handlers with this object as user data. An open element waits on
// stack_ until its end tag, when on_end turns it into a dictionary and hands it to its parent, or
// to top_ if no parent is open. The first failure stays in failure_, and once it is set the
// handlers add nothing to the tree.
class TreeBuilder {
public:
    // The reader keeps the address of this object, so the builder must stay in place while the
    // parser can call back. The settings are made here because they must be in force before the
    // first byte is parsed.
    TreeBuilder(XML_Parser parser, std::string_view text) : parser_(parser), text_(text) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &TreeBuilder::on_start, &TreeBuilder::on_end);
        XML_SetCharacterDataHandler(parser, &TreeBuilder::on_text);
        XML_SetCommentHandler(parser, &TreeBuilder::on_comment);
        XML_SetProcessingInstructionHandler(parser, &TreeBuilder::on_pi);
        XML_SetSkippedEntityHandler(parser, &TreeBuilder::on_skipped_entity);
        XML_SetExternalEntityRefHandler(parser, &TreeBuilder::on_external_entity);
        // A prefixed name then arrives as namespace, local name and prefix joined by kSep, the
        // form split_name takes apart. Without this the prefix would be missing and qname could
        // not repeat the name as written.
        XML_SetReturnNSTriplet(parser, 1);
        xml_reader::configure(parser);
    }

    DecodeResult run() {
        const bool ok = xml_reader::parse_all(parser_, text_);
        if (ok && !failure_) return Value::from_array(std::move(top_));
        // Stopping the reader from a handler also makes the parse fail, so the reader's own error
        // code is consulted only when no handler has recorded a cause.
        if (!failure_)
            failure_ = xml_reader::reader_failure(parser_, text_, stack_.empty() ? "" : stack_.back().qname,
                                                  seen_root_);
        return err(xml_load_error("XML", *failure_));
    }

private:
    struct Element {
        Value ns;
        Str tag;
        DictMap attrs;
        Array children;
        std::string qname;  // as written, for mismatch messages
    };

    static TreeBuilder& self(void* data) { return *static_cast<TreeBuilder*>(data); }

    XmlParseError here(XmlParseError::Kind kind) const { return xml_reader::error_here(parser_, kind); }

    // Stops the reader with our own failure.
    void stop(XmlParseError e) {
        // Expat may still make some calls after a stop, so a later failure must not replace the
        // first.
        if (!failure_) failure_ = std::move(e);
        XML_StopParser(parser_, XML_FALSE);
    }
    void stop(std::string_view reason) {
        XmlParseError e = here(XmlParseError::Kind::Other);
        e.reason = Str(reason);
        stop(std::move(e));
    }

    bool count(std::uint64_t n) {
        // items_ never passes kMaxDataItems, so this subtraction cannot wrap, whereas a sum of
        // items_ and n could.
        if (n > kMaxDataItems - items_) {
            stop(detail::kTooMany);
            return false;
        }
        items_ += n;
        return true;
    }

    // The list that takes the next finished node. on_end must ask for it after the pop, or an
    // element would land among its own children.
    Array& children() { return stack_.empty() ? top_ : stack_.back().children; }

    // Adjacent text (character data, CDATA, expanded entities) is one node.
    void flush_text() {
        if (text_buf_.empty()) return;
        // Outside the root element only white space can stand; it is no node.
        if (!stack_.empty() && count(1))
            stack_.back().children.push_back(Value::from_str(std::string_view(text_buf_)));
        // Cleared even when no node was made, so that white space before the root does not run
        // into the root's first text.
        text_buf_.clear();
    }

    static void on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
        TreeBuilder& b = self(data);
        if (b.failure_) return;
        // Pending text precedes this element in the parent, so it is added while the parent is
        // still on top. If that meets the item limit, the count below fails as well.
        b.flush_text();
        if (b.stack_.size() >= kMaxDataDepth) return b.stop(detail::kTooDeep);
        // Names and values alternate and a null name ends the list. With two attributes attrs[4]
        // is null, n_attrs is 2 and the element counts as 3 items.
        std::size_t n_attrs = 0;
        while (attrs[2 * n_attrs]) ++n_attrs;
        if (!b.count(1 + n_attrs)) return;

        const Name n = split_name(name);
        Element& e = b.stack_.emplace_back();
        e.ns = n.ns ? Value::from_str(*n.ns) : Value();
        e.tag = Str(n.local);
        e.qname = qualified(n);
        e.attrs.reserve(n_attrs);
        for (std::size_t i = 0; i < n_attrs; ++i) {
            // The key is the local name alone: an attribute written xlink:href is stored under
            // href.
            e.attrs.insert(Str(split_name(attrs[2 * i]).local),
                           Value::from_str(std::string_view(attrs[2 * i + 1])));
        }
        b.seen_root_ = true;
    }

    static void on_end(void* data, const XML_Char*) {
        TreeBuilder& b = self(data);
        if (b.failure_ || b.stack_.empty()) return;
        // The closing stretch of text belongs to this element, so it must go in before the element
        // leaves the stack.
        b.flush_text();
        Element e = std::move(b.stack_.back());
        b.stack_.pop_back();
        b.children().push_back(
            node_dict(std::move(e.ns), std::move(e.tag), std::move(e.attrs), std::move(e.children)));
    }

    static void on_text(void* data, const XML_Char* s, int len) {
        TreeBuilder& b = self(data);
        if (b.failure_) return;
        // One run of text may come in several calls, for instance around a line break or an
        // expanded entity, so it only gathers here until flush_text makes the node.
        b.text_buf_.append(s, static_cast<std::size_t>(len));
    }

    // Comments and processing instructions are nodes with an empty tag.
    void add_empty_node() {
        if (failure_) return;
        // A comment between two words therefore yields three children: a string, the empty node
        // and another string.
        flush_text();
        if (!count(1)) return;
        children().push_back(node_dict(Value(), Str(), DictMap(), Array()));
    }
    static void on_comment(void* data, const XML_Char*) { self(data).add_empty_node(); }
    static void on_pi(void* data, const XML_Char*, const XML_Char*) { self(data).add_empty_node(); }

    // A general entity the reader could not expand (one that an external
    // subset might declare).
    static void on_skipped_entity(void* data, const XML_Char* name, int is_parameter_entity) {
        TreeBuilder& b = self(data);
        // Parameter entities occur only in the document type declaration, so skipping one leaves
        // no gap in the content.
        if (is_parameter_entity || b.failure_) return;
        XmlParseError e = b.here(XmlParseError::Kind::UnknownEntity);
        e.name = Str(std::string_view(name));
        b.stop(std::move(e));
    }

    // Nothing is ever fetched.
    static int on_external_entity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                  const XML_Char*) {
        TreeBuilder& b = self(XML_GetUserData(parser));
        if (!b.failure_) {
            XmlParseError e = b.here(XmlParseError::Kind::Other);
            e.reason = Str("external entities are not supported");
            b.failure_ = std::move(e);
        }
        // This status alone makes the reader end the parse with an error, so stop is not called;
        // run then reports failure_.
        return XML_STATUS_ERROR;
    }

    XML_Parser parser_;
    std::string_view text_;
    std::vector<Element> stack_;
    Array top_;
    std::string text_buf_;
    std::uint64_t items_ = 0;
    bool seen_root_ = false;
    std::optional<XmlParseError> failure_;
};

}  // namespace

DecodeResult decode_xml(std::string_view text) {
    // An encoding given here overrides the one a document declares. The parser is declared before
    // the builder, so it outlives the builder that points to it.
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS("UTF-8", kSep),
                                                                         &XML_ParserFree);
    if (!parser) morla_utils::panic("the XML reader could not be created");
    TreeBuilder builder(parser.get(), text);
    return builder.run();
}

diag::SourceResult<Value> load_xml(const LoadedData& loaded) {
    const auto data = loaded.data.as_slice();
    // Checked before parsing, so malformed bytes are reported through the UTF-8 error and not as a
    // syntax error of the reader.
    if (auto bad = utf8_check(data))
        return err(diag::diagnostic_list_of(utf8_error_to_load_error(*bad, loaded)));
    DecodeResult r = decode_xml(detail::as_text(data));
    if (r.is_ok()) return std::move(r).value();
    return err(diag::diagnostic_list_of(
        load_error_at_position(loaded, r.error().position, std::move(r.error().message))));
}

}  // namespace morla_library::loading
