// The XML data view's entry: one guarded parse, then the property-list view
// or the element view.
#include <string>
#include <string_view>

#include "dorvex_core/i18n/number.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/xml_view.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::formats::xml::readable {

namespace {

using Kind = XmlTree::Kind;
// Parses the XML text once and writes it as a property list if the tree has exactly that shape,
// otherwise element by element through xml_readable. plist_root turns the tree into a DataValue,
// with its strings kept in a TextStore. A mismatch at any level passes an empty result all the way
// up, and since nothing has been written by then, emit_xml_data can go on to the element view.
// Whichever way it goes, the caller gets back the problem the parse reported.
constexpr std::uint32_t kNone = XmlTree::kNone;

// The concatenated direct text children.
std::string element_text(const XmlTree& tree, const XmlTree::Node& n) {
    // Joining the pieces keeps text whole that a comment splits: a, a comment and b give "ab".
    std::string out;
    for (std::uint32_t c = n.first_child; c != kNone; c = tree.node(c).next_sibling)
        if (tree.node(c).kind == Kind::Text) out += tree.node(c).text;
    return out;
}

// Goes character by character and not byte by byte, because Unicode white space can take several
// bytes in UTF-8.
std::string without_white_space(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(s, i, len);
        if (!dorvex_core::unicode_text::is_white_space(c)) out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

bool has_element_child(const XmlTree& tree, const XmlTree::Node& n) {
    for (std::uint32_t c = n.first_child; c != kNone; c = tree.node(c).next_sibling)
        if (tree.node(c).kind == Kind::Element) return true;
    return false;
}

// Recursion is bounded by the parse's 512 levels.
std::optional<data::DataValue> plist_value(const XmlTree& tree, std::uint32_t i, data::TextStore& store) {
    const XmlTree::Node& n = tree.node(i);
    const std::string_view name = tree.local(n);
    data::DataValue v;
    // A scalar must not contain elements. array and dict are let through, as they check their
    // children themselves below.
    if (name != "array" && name != "dict" && has_element_child(tree, n)) return std::nullopt;
    // v.text is read back from the store after the move. For quoted kinds raw is the JSON form, so
    // a"b gets the raw text "a\"b"; numbers and booleans have the same text in both.
    auto scalar = [&](data::ScalarKind kind, std::string text, bool quoted) {
        v.kind = data::DataValue::Kind::Scalar;
        v.scalar = kind;
        store.push_back(std::move(text));
        v.text = store.back();
        if (quoted) {
            store.push_back(dorvex_core::json::json_string(v.text));
            v.raw = store.back();
        } else {
            v.raw = v.text;
        }
    };
    if (name == "string") {
        scalar(data::ScalarKind::String, element_text(tree, n), true);
    } else if (name == "integer" || name == "real") {
        scalar(data::ScalarKind::Number, std::string(dorvex_core::unicode_text::trim(element_text(tree, n))),
               false);
    } else if (name == "true" || name == "false") {
        // The value is the element's name; text inside it is ignored.
        scalar(data::ScalarKind::Bool, std::string(name), false);
    } else if (name == "date") {
        scalar(data::ScalarKind::Date, std::string(dorvex_core::unicode_text::trim(element_text(tree, n))),
               true);
    } else if (name == "data") {
        // Encoded data is often wrapped and indented over many lines, so white space goes
        // everywhere, not just at the ends.
        scalar(data::ScalarKind::Data, without_white_space(element_text(tree, n)), true);
    } else if (name == "array") {
        v.kind = data::DataValue::Kind::List;
        for (std::uint32_t c = n.first_child; c != kNone; c = tree.node(c).next_sibling) {
            if (tree.node(c).kind != Kind::Element) continue;
            std::optional<data::DataValue> item = plist_value(tree, c, store);
            // One child that is no property-list value fails the whole list, and through the
            // callers the whole document, which then gets the element view.
            if (!item) return std::nullopt;
            v.children.push_back(data::Member{{}, {}, std::move(*item)});
        }
    } else if (name == "dict") {
        v.kind = data::DataValue::Kind::Object;
        // The key still waiting for its value; kNone means that the next element has to be a key.
        // Two keys in a row fail too, since the second is taken as a value and plist_value knows
        // no value named key.
        std::uint32_t key = kNone;
        for (std::uint32_t c = n.first_child; c != kNone; c = tree.node(c).next_sibling) {
            const XmlTree::Node& child = tree.node(c);
            if (child.kind != Kind::Element) continue;
            if (key == kNone) {
                if (tree.local(child) != "key" || has_element_child(tree, child)) return std::nullopt;
                key = c;
                continue;
            }
            std::optional<data::DataValue> value = plist_value(tree, c, store);
            if (!value) return std::nullopt;
            data::Member m;
            // Members are appended without a look at earlier ones, so a repeated key gives two
            // members, in document order.
            store.push_back(std::string(tree.first_text(tree.node(key))));
            m.key = store.back();
            store.push_back(dorvex_core::json::json_string(m.key));
            m.key_raw = store.back();
            m.value = std::move(*value);
            v.children.push_back(std::move(m));
            key = kNone;
        }
        // The last key had no value after it.
        if (key != kNone) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return v;
}

}  // namespace

// Requires a root named plist with exactly one child element. An empty plist or one with two
// values gives no result, and the document is shown as ordinary XML.
std::optional<data::DataValue> plist_root(const XmlTree& tree, data::TextStore& store) {
    const std::uint32_t root = tree.root();
    if (root == kNone || tree.local(tree.node(root)) != "plist") return std::nullopt;
    std::uint32_t only = kNone;
    for (std::uint32_t c = tree.node(root).first_child; c != kNone; c = tree.node(c).next_sibling) {
        if (tree.node(c).kind != Kind::Element) continue;
        if (only != kNone) return std::nullopt;
        only = c;
    }
    if (only == kNone) return std::nullopt;
    return plist_value(tree, only, store);
}

parse::XmlProblem emit_xml_data(mrl::Fragment& out, data::ViewCtx& view, const data::DataSource& source,
                                std::string_view text) {
    parse::Guarded parsed = parse::parse_guarded(text);
    // The Code view's check of the same text, if it comes, parses nothing.
    parse::remember_xml_check(text, parsed.problem);
    // The check was remembered before this return, so that a failed parse counts as well. Neither
    // out nor view has been touched yet.
    if (!parsed.tree) return parsed.problem;
    const XmlTree& tree = *parsed.tree;
    namespace i18n = dorvex_core::i18n;

    // Declared outside the if, so it outlives the value built on it until json_readable is done.
    data::TextStore store;
    if (std::optional<data::DataValue> value = plist_root(tree, store)) {
        const std::string format = i18n::t(view.lang, "pdf.code.lang.plist");
        const i18n::Var vars[] = {{"format", format}};
        std::string summary;
        if (value->is_object()) {
            summary = i18n::t_count(view.lang, "pdf.data.fields", value->children.size(), vars);
        } else if (value->is_list()) {
            // An empty list has to be ruled out here: the loop would leave records true, and the
            // list would be counted as records instead of items.
            bool records = !value->children.empty();
            for (const data::Member& m : value->children) records &= m.value.is_object();
            summary = i18n::t_count(view.lang, records ? "pdf.data.records" : "pdf.data.items",
                                    value->children.size(), vars);
        } else {
            summary = i18n::t(view.lang, "pdf.data.value", vars);
        }
        // The header isn't written here but handed on to json_readable, unlike in the element
        // view, which writes its own before the content.
        data::Lead lead = data::make_header(view, source.display_name, std::move(summary));
        data::json_readable(view, out, *value, 0, true, 1, std::move(lead));
        return parsed.problem;
    }

    const XmlViewContext ctx{text, tree, source.options.xml_prefixes};
    const std::uint32_t root = tree.root();
    const std::string format = data::format_name(source.extension, view.lang);
    const std::string root_name = xml_display_name(ctx, root);
    std::uint64_t elements = 0;
    bool has_pi = false;
    for (const XmlTree::Node& n : tree.nodes) {
        // Counts the elements of the whole tree, the root included.
        elements += n.kind == Kind::Element;
        has_pi |= n.kind == Kind::Pi;
    }
    const std::string summary =
        i18n::t_count(view.lang, "pdf.data.xml_info", elements, {{"format", format}, {"root", root_name}});
    data::write_data_header(data::make_header(view, source.display_name, summary), out);
    // xml_readable leaves processing instructions out, so a note tells the reader that something
    // is not in this view. The text is scanned for a DTD only when the tree has no processing
    // instruction, as one reason is enough for the note.
    if (has_pi || entities::scan_dtd(text)) {
        out.text += "#dvx-xml-note(";
        mrl::append_str_literal(out.text, i18n::t(view.lang, "pdf.data.xml_code_only"));
        out.text += ')';
        mrl::end_block(out);
    }
    // Goes through the children of node 0, above the root element, so comments before and after
    // the root are written in their place.
    for (std::uint32_t c = tree.node(0).first_child; c != kNone; c = tree.node(c).next_sibling) {
        const XmlTree::Node& n = tree.node(c);
        if (n.kind == Kind::Comment) {
            xml_comment_block(out, view, n.text);
        } else if (n.kind == Kind::Element) {
            view.plain_text += root_name;
            view.plain_text += '\n';
            out.text += "#dvx-xml-head(";
            mrl::append_str_literal(out.text, root_name);
            out.text += ", ";
            write_attribute_list(out, view, ctx, c);
            out.text += ')';
            mrl::end_block(out);
            // Depth 1 and top set: tables directly under the root get a heading and no limit on
            // their columns.
            xml_readable(ctx, out, view, c, 1, true);
        }
    }
    return parsed.problem;
}

}  // namespace dorvex_emit::formats::xml::readable
