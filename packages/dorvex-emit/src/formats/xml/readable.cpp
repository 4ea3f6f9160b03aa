// The walker of the Readable XML view and its pieces. Its recursion stops at
// 12 levels: a deeper body is its source as code.
#include <string>
#include <string_view>

#include "dorvex_core/i18n/number.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/records.hpp"
#include "dorvex_emit/formats/xml_view.hpp"
#include "dorvex_emit/mrl/write.hpp"

namespace dorvex_emit::formats::xml::readable {

namespace {

using Kind = XmlTree::Kind;
using dorvex_core::options::XmlPrefixes;
constexpr std::uint32_t kNone = XmlTree::kNone;

// Below this inline depth b, strong, i and em are emphasis; below this body
// depth elements get a head of their own.
constexpr unsigned kEmphasisDepth = 12;
constexpr std::uint64_t kBodyDepth = 12;
// A nested table of nine or more columns is refused and its elements are written one by one; eight
// columns still pass.
constexpr std::size_t kNestedTableColumns = 9;
constexpr std::string_view kCdata = "<![CDATA[";

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Empty text is blank too. Only the four XML white-space characters count, so a no-break space is
// content.
bool blank(std::string_view t) {
    for (char c : t)
        if (!is_xml_space(c)) return false;
    return true;
}

// Under Hide, the part after the first colon unless the prefix is xmlns.
std::string_view shown_name(std::string_view name, XmlPrefixes prefixes) {
    if (prefixes != XmlPrefixes::Hide) return name;
    // With Hide, a:item shows as item, while xmlns:a stays whole, since a declaration says little
    // without the prefix it declares.
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos || name.substr(0, colon) == "xmlns") return name;
    return name.substr(colon + 1);
}

std::string_view source_of(const XmlViewContext& ctx, const XmlTree::Node& n) {
    // A node without a usable range gives an empty view; substr would throw for a start past the
    // end of the text. An end past the text needs no test, as substr cuts it.
    if (n.start >= ctx.text.size() || n.end <= n.start) return {};
    return ctx.text.substr(n.start, n.end - n.start);
}

// Expanded names are stored once each.
bool same_name(const XmlTree::Node& a, const XmlTree::Node& b) { return a.name == b.name; }

// The name of an attribute as written, else its local name.
std::string_view attribute_name(const XmlViewContext& ctx, const XmlTree::Attr& a) {
    if (a.name_end > a.name_start && a.name_end <= ctx.text.size())
        return ctx.text.substr(a.name_start, a.name_end - a.name_start);
    return a.local;
}

void write_visible_text(mrl::Fragment& out, std::string_view text) {
    std::string changed;
    mrl::write_text(out, data::visible_text(text, changed));
}

// Every child of the element, in the tree, is a text node (or none).
bool only_text_children(const XmlTree& tree, const XmlTree::Node& n) {
    // A comment or processing instruction makes this false as well, so an element holding one
    // isn't shortened to its text.
    for (std::uint32_t c = n.first_child; c != kNone; c = tree.node(c).next_sibling)
        if (tree.node(c).kind != Kind::Text) return false;
    return true;
}

// write_fields shows a leaf as its name and its text with white space collapsed, so whatever that
// would lose rules an element out: attributes, children other than text, preserved space and
// CDATA. An empty element passes. CDATA is looked for in the source, not in the kinds of the
// children.
bool is_leaf_element(const XmlViewContext& ctx, std::uint32_t i) {
    const XmlTree::Node& n = ctx.tree.node(i);
    return n.kind == Kind::Element && n.attr_count == 0 && only_text_children(ctx.tree, n) &&
           !preserves_space(ctx.tree, i) && source_of(ctx, n).find(kCdata) == std::string_view::npos;
}

// A record is an element that element_field_entries can turn into keys and values: it has
// attributes, or child elements that have none themselves and hold only text. Text beside those
// children, a comment or a processing instruction disqualifies it. One attribute and no children
// is enough; an element with neither is no record.
bool is_record(const XmlTree& tree, const XmlTree::Node& n) {
    bool has_element = false;
    for (std::uint32_t c = n.first_child; c != kNone; c = tree.node(c).next_sibling) {
        const XmlTree::Node& child = tree.node(c);
        if (child.kind == Kind::Text && blank(child.text)) continue;
        if (child.kind != Kind::Element || child.attr_count != 0 || !only_text_children(tree, child))
            return false;
        has_element = true;
    }
    return has_element || n.attr_count > 0;
}

// A run of records as a table, or false when it isn't one (nothing written).
bool write_run_table(const XmlViewContext& ctx, mrl::Fragment& out, data::ViewCtx& view,
                     const std::vector<std::uint32_t>& kids, std::size_t from, std::size_t n, bool top) {
    // On false the caller writes the same elements in another form, so out and view must stay
    // untouched until the last check has passed.
    for (std::size_t k = from; k < from + n; ++k)
        if (!is_record(ctx.tree, ctx.tree.node(kids[k]))) return false;
    // One store for the whole run: it takes the keys and collapsed values made for every record,
    // and records_table works with it too.
    data::TextStore store;
    std::vector<data::DataValue> records(n);
    for (std::size_t k = 0; k < n; ++k) {
        records[k].kind = data::DataValue::Kind::Object;
        records[k].children = element_field_entries(ctx, kids[from + k], store);
    }
    std::optional<records::DataTable> table = records::records_table(records, store);
    if (!table || (!top && table->width() >= kNestedTableColumns)) return false;
    // The run was matched by expanded name, so its members may be written with different prefixes;
    // the label takes the first one's.
    const std::string name = xml_display_name(ctx, kids[from]);
    const std::string count = dorvex_core::i18n::number::format_integer(view.lang, n);
    std::string label =
        dorvex_core::i18n::t(view.lang, "pdf.data.xml_repeat", {{"name", name}, {"count", count}});
    // Has to come before the heading below, which moves the label away.
    view.plain_text += label;
    view.plain_text += '\n';
    // Directly under the root the label is a heading that the table writer gets along with the
    // table; deeper down it is a bold block of its own before the table.
    if (top) {
        const mrl::Fragment before = data::lead_content(data::Lead::heading(std::move(label), 1));
        data::write_record_table(*table, out, view, 2, &before);
    } else {
        out.text += "#strong[";
        mrl::write_text(out, label);
        out.text += ']';
        mrl::end_block(out);
        data::write_nested_record_table(*table, out, view);
    }
    return true;
}

// Writes k leaf elements as two arrays paired by position, names in one and values in the other.
// Each pass must end exactly one element in both, also for an empty value, or later names would
// stand beside the wrong values.
void write_fields(const XmlViewContext& ctx, mrl::Fragment& out, data::ViewCtx& view,
                  const std::vector<std::uint32_t>& kids, std::size_t from, std::size_t k) {
    mrl::Fragment keys, values;
    mrl::begin_array(keys);
    mrl::begin_array(values);
    for (std::size_t j = from; j < from + k; ++j) {
        const XmlTree::Node& n = ctx.tree.node(kids[j]);
        const std::string key = xml_display_name(ctx, kids[j]);
        view.plain_text += key;
        view.plain_text += ' ';
        mrl::append_str_literal(keys.text, key);
        mrl::end_element(keys);
        const std::string value = collapse_xml_whitespace(ctx.tree.first_text(n));
        data::DataValue v;
        v.scalar = data::ScalarKind::XmlText;
        v.text = v.raw = value;
        // A key is a string literal, but a value is bracketed content, so it can carry whatever
        // markup write_scalar gives it.
        const std::size_t start = mrl::open_bracket(values);
        data::write_scalar(values, v, view);
        mrl::close_bracket(values, start);
        mrl::end_element(values);
        view.plain_text += '\n';
    }
    mrl::end_array(keys);
    mrl::end_array(values);
    const mrl::Arg args[] = {{{}, &keys}, {{}, &values}};
    mrl::write_call(out, "dvx-data-fields", args);
    mrl::end_block(out);
}

// The call's arguments are the name and the attributes, and the brackets after it hold the body.
// emit_xml_data starts at depth 1, so elements at depths 1 to 11 recurse with depth + 1, and one
// at depth 12 has its source as its body, its own start tag included.
void write_full_element(const XmlViewContext& ctx, mrl::Fragment& out, data::ViewCtx& view, std::uint32_t i,
                        std::uint64_t depth) {
    const std::string name = xml_display_name(ctx, i);
    view.plain_text += name;
    view.plain_text += '\n';
    out.text += "#dvx-xml-element(";
    mrl::append_str_literal(out.text, name);
    out.text += ", ";
    write_attribute_list(out, view, ctx, i);
    out.text += ')';
    mrl::Fragment body;
    if (depth < kBodyDepth)
        xml_readable(ctx, body, view, i, depth + 1, false);
    else
        data::write_code_block(view, body, source_of(ctx, ctx.tree.node(i)), "xml");
    mrl::append_bracketed(out, std::move(body));
    mrl::end_block(out);
}

}  // namespace

// Drops white space at both ends and turns each run inside into one space: "  a \n b " gives "a
// b".
std::string collapse_xml_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_xml_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_xml_space(text[i])) ++i;
        if (i > start) {
            // The space is added before a word, and only when another word precedes it; trailing
            // white space finds no word and so adds nothing.
            if (!out.empty()) out += ' ';
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

// Looks at the element, then at each ancestor, as the setting is inherited; the first preserve
// found ends the search. The attribute is matched by namespace and local name. Passing kNone gives
// false.
bool preserves_space(const XmlTree& tree, std::uint32_t element) {
    for (std::uint32_t i = element; i != kNone; i = tree.node(i).parent) {
        const XmlTree::Node& n = tree.node(i);
        if (n.kind != Kind::Element) continue;
        for (const XmlTree::Attr& a : tree.attributes(n))
            if (a.local == "space" && a.ns == parse::kXmlNamespace && a.value == "preserve") return true;
    }
    return false;
}

// Writes mixed content as running text, recursing through child elements. Only b, strong, i and em
// leave a mark in the markup; of other elements just the content remains, without name or
// attributes. plain collects the words of all levels, and xml_readable trims it once at the end.
void xml_inline_content(mrl::Fragment& out, const XmlViewContext& ctx, std::uint32_t element,
                        std::string& plain, unsigned depth) {
    const XmlTree& tree = ctx.tree;
    for (std::uint32_t c = tree.node(element).first_child; c != kNone; c = tree.node(c).next_sibling) {
        const XmlTree::Node& n = tree.node(c);
        switch (n.kind) {
            case Kind::Element: {
                const std::string_view local = tree.local(n);
                const bool strong = local == "b" || local == "strong";
                const bool emph = local == "i" || local == "em";
                // From depth 12 on, the text still comes out, just without emphasis. This bounds
                // the nesting of the markup, not the recursion.
                if ((strong || emph) && depth < kEmphasisDepth) {
                    out.text += strong ? "#strong" : "#emph";
                    mrl::Fragment inner;
                    xml_inline_content(inner, ctx, c, plain, depth + 1);
                    mrl::append_bracketed(out, std::move(inner));
                } else {
                    xml_inline_content(out, ctx, c, plain, depth + 1);
                }
                break;
            }
            case Kind::Comment: {
                const std::string t = collapse_xml_whitespace(n.text);
                if (t.empty()) break;
                // The space after a comment, here and in the markup, keeps the next word from
                // running into it.
                plain += t;
                plain += ' ';
                std::string changed;
                out.text += "#dvx-data-lit(";
                mrl::append_str_literal(out.text, data::visible_text(t, changed));
                out.text += ") ";
                break;
            }
            case Kind::Text: {
                if (n.text.empty()) break;
                // Collapsing also strips the ends, where white space separates this text from the
                // elements around it, so one space is put back on each side that had some: "  go
                // \n on " becomes " go on ".
                std::string t = collapse_xml_whitespace(n.text);
                // Text that is all white space has collapsed to nothing. It gets no space here,
                // only the one at the back, so it ends up as a single space and not two.
                if (is_xml_space(n.text.front()) && !t.empty()) t.insert(t.begin(), ' ');
                if (is_xml_space(n.text.back())) t += ' ';
                plain += t;
                write_visible_text(out, t);
                break;
            }
            // A processing instruction adds nothing to running text.
            default:
                break;
        }
    }
}

std::string xml_display_name(const XmlViewContext& ctx, std::uint32_t element) {
    const XmlTree::Node& n = ctx.tree.node(element);
    // Without a place in the source there is no start tag to read, so the local name from the tree
    // has to serve. Otherwise the name is taken as written and cut by shown_name.
    if (!n.in_source) return std::string(ctx.tree.local(n));
    return std::string(shown_name(lexer::tag_name(ctx.text.substr(n.start, n.tag_length)), ctx.prefixes));
}

// Pieces taken from the source keep their own quotes and spelling; for a node that isn't in the
// source they are put together from the tree, with double quotes.
std::vector<std::string> xml_attribute_texts(const XmlViewContext& ctx, std::uint32_t element) {
    const XmlTree::Node& n = ctx.tree.node(element);
    std::vector<std::string> out;
    if (!n.in_source) {
        for (const XmlTree::Attr& a : ctx.tree.attributes(n))
            out.push_back(std::string(a.local) + "=\"" + std::string(a.value) + "\"");
        return out;
    }
    for (std::string_view piece : lexer::tag_attributes(ctx.text.substr(n.start, n.tag_length))) {
        // Only the name, up to the equals sign or white space, may go through shown_name. Given
        // the whole piece, it would cut at a colon in the value: under Hide, href="a:b" would
        // become b".
        std::size_t len = 0;
        while (len < piece.size() && piece[len] != '=' && !is_xml_space(piece[len])) ++len;
        std::string text(shown_name(piece.substr(0, len), ctx.prefixes));
        text += piece.substr(len);
        out.push_back(std::move(text));
    }
    return out;
}

// The array is written even when there are no attributes, since callers have already begun a call
// that takes it as an argument.
void write_attribute_list(mrl::Fragment& out, data::ViewCtx& view, const XmlViewContext& ctx,
                          std::uint32_t element) {
    mrl::begin_array(out);
    std::string changed;
    for (const std::string& a : xml_attribute_texts(ctx, element)) {
        view.plain_text += a;
        view.plain_text += '\n';
        mrl::append_str_literal(out.text, data::visible_text(a, changed));
        mrl::end_element(out);
    }
    mrl::end_array(out);
}

// Gives one member per attribute, then one per child element in document order. Other children are
// passed over; is_record has made sure that they are blank text. A child name that occurs twice
// gives two members with the same key.
std::vector<data::Member> element_field_entries(const XmlViewContext& ctx, std::uint32_t element,
                                                data::TextStore& store) {
    const XmlTree& tree = ctx.tree;
    const XmlTree::Node& n = tree.node(element);
    std::vector<data::Member> out;
    out.reserve(std::max<std::size_t>(4, n.attr_count + 1));
    auto add = [&](std::string key, std::string_view value) {
        store.push_back(std::move(key));
        // Read back from the store, as key has just been moved from.
        const std::string_view k = store.back();
        data::Member m;
        m.key = m.key_raw = k;
        m.value.kind = data::DataValue::Kind::Scalar;
        m.value.scalar = data::ScalarKind::XmlText;
        m.value.text = m.value.raw = value;
        out.push_back(std::move(m));
    };
    for (const XmlTree::Attr& a : tree.attributes(n)) {
        // The @ keeps an attribute id and a child element id apart as two keys, @id and id.
        std::string key(1, '@');
        key += shown_name(attribute_name(ctx, a), ctx.prefixes);
        add(std::move(key), a.value);
    }
    for (std::uint32_t c = n.first_child; c != kNone; c = tree.node(c).next_sibling) {
        const XmlTree::Node& child = tree.node(c);
        if (child.kind != Kind::Element) continue;
        // add pushes the key onto the store while value still views the string pushed here, so the
        // store must not move its strings as it grows.
        store.push_back(collapse_xml_whitespace(tree.first_text(child)));
        const std::string_view value = store.back();
        add(xml_display_name(ctx, c), value);
    }
    return out;
}

void xml_comment_block(mrl::Fragment& out, data::ViewCtx& view, std::string_view comment) {
    const std::string t = collapse_xml_whitespace(comment);
    // A comment of nothing but white space leaves no trace in either output.
    if (t.empty()) return;
    view.plain_text += t;
    view.plain_text += '\n';
    std::string changed;
    out.text += "#dvx-xml-comment(";
    mrl::append_str_literal(out.text, data::visible_text(t, changed));
    out.text += ')';
    mrl::end_block(out);
}

// Tries the forms in a fixed order: mixed content as a whole, then child by child a comment or
// text, a table for same-named neighbours, fields for consecutive leaves, and a full element as
// the last resort. top matters only to write_run_table.
void xml_readable(const XmlViewContext& ctx, mrl::Fragment& out, data::ViewCtx& view, std::uint32_t element,
                  std::uint64_t depth, bool top) {
    const XmlTree& tree = ctx.tree;
    const XmlTree::Node& self = tree.node(element);
    bool text_child = false, element_child = false;
    for (std::uint32_t c = self.first_child; c != kNone; c = tree.node(c).next_sibling) {
        const XmlTree::Node& n = tree.node(c);
        // Blank text doesn't count, or the line breaks and indentation between child elements
        // would turn them into mixed content.
        text_child |= n.kind == Kind::Text && !blank(n.text);
        element_child |= n.kind == Kind::Element;
    }
    // Mixed content is written in one go: in "press OK now" with OK in a b element, the three
    // parts are one sentence and must not become separate blocks.
    if (text_child && element_child) {
        std::string plain;
        xml_inline_content(out, ctx, element, plain, 0);
        view.plain_text += dorvex_core::unicode_text::trim(plain);
        view.plain_text += '\n';
        mrl::end_block(out);
        return;
    }
    // With blank text and processing instructions left out, repeated siblings on separate lines
    // are neighbours here and can form a run. Comments stay in, so one between two siblings splits
    // the run.
    std::vector<std::uint32_t> kids;
    for (std::uint32_t c = self.first_child; c != kNone; c = tree.node(c).next_sibling) {
        const XmlTree::Node& n = tree.node(c);
        if (n.kind == Kind::Pi || (n.kind == Kind::Text && blank(n.text))) continue;
        kids.push_back(c);
    }
    // End of the last run of same-named siblings already tried. While i is before it, no new table
    // is tried, so 100 refused siblings cost one attempt and not one from each of them.
    std::size_t run_end = 0;
    for (std::size_t i = 0; i < kids.size();) {
        const XmlTree::Node& n = tree.node(kids[i]);
        if (n.kind == Kind::Comment) {
            xml_comment_block(out, view, n.text);
            ++i;
            continue;
        }
        if (n.kind == Kind::Text) {
            // The source is searched up to the next sibling, or to the parent's end after the last
            // child, as well as within the node's own range. Text with CDATA, or where space is
            // preserved, keeps its spacing in a code block; other text is collapsed.
            const std::uint64_t until = n.next_sibling != kNone ? tree.node(n.next_sibling).start : self.end;
            const std::string_view ahead = n.start < until && until <= ctx.text.size()
                                               ? ctx.text.substr(n.start, until - n.start)
                                               : std::string_view{};
            if (ahead.find(kCdata) != std::string_view::npos ||
                source_of(ctx, n).find(kCdata) != std::string_view::npos || preserves_space(tree, n.parent)) {
                data::write_code_block(view, out, n.text, {});
            } else {
                const std::string t = collapse_xml_whitespace(n.text);
                view.plain_text += t;
                view.plain_text += '\n';
                write_visible_text(out, t);
                mrl::end_block(out);
            }
            ++i;
            continue;
        }
        std::size_t candidate = run_end;
        if (i >= run_end) {
            std::size_t count = 1;
            while (i + count < kids.size() && tree.node(kids[i + count]).kind == Kind::Element &&
                   same_name(tree.node(kids[i + count]), n))
                ++count;
            candidate = i + count;
            if (count >= 2 && write_run_table(ctx, out, view, kids, i, count, top)) {
                i += count;
                run_end = i;
                continue;
            }
        }
        // The leaves may differ in name and reach past the run refused above. That costs no table,
        // because a leaf has neither attributes nor child elements and so is never a record.
        std::size_t k = 0;
        while (i + k < kids.size() && is_leaf_element(ctx, kids[i + k])) ++k;
        if (k == 0) {
            write_full_element(ctx, out, view, kids[i], depth);
            ++i;
        } else {
            write_fields(ctx, out, view, kids, i, k);
            i += k;
        }
        // For leaves a, a, b the run of a ends at 2 and is refused, then all three go out as
        // fields: i is 3 and run_end 2, so any sibling that follows would start a new run.
        run_end = candidate;
    }
}

}  // namespace dorvex_emit::formats::xml::readable
