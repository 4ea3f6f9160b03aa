#pragma once
// The Readable view of XML files and property lists: a property list that
// converts completely is shown as a JSON value is; any other document as its
// elements, with attributes, runs of fields, tables of repeated records,
// comments and text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/options.hpp"
#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/formats/xml.hpp"
#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit::formats::xml::readable {

using parse::XmlTree;

// What every piece of the view reads of the document.
struct XmlViewContext {
    std::string_view text;
    const XmlTree& tree;
    dorvex_core::options::XmlPrefixes prefixes = dorvex_core::options::XmlPrefixes::Show;
};

// Split at tab, line feed, carriage return and space, joined by one space.
std::string collapse_xml_whitespace(std::string_view text);
// Mixed content as one run: b and strong as #strong, i and em as #emph
// (while `depth` is at most 11), other elements inline, comments muted.
void xml_inline_content(mrl::Fragment& out, const XmlViewContext& ctx, std::uint32_t element,
                        std::string& plain, unsigned depth);
// xml:space="preserve" on the element or an ancestor.
bool preserves_space(const XmlTree& tree, std::uint32_t element);
// The attributes ("@" + name as written) and child elements (their first
// text collapsed) as XmlText members; their texts go to `store`.
std::vector<data::Member> element_field_entries(const XmlViewContext& ctx, std::uint32_t element,
                                                data::TextStore& store);
// The name as written in the start tag, without its prefix under Hide
// (unless the prefix is xmlns).
std::string xml_display_name(const XmlViewContext& ctx, std::uint32_t element);
// The attributes as written, namespace declarations included.
std::vector<std::string> xml_attribute_texts(const XmlViewContext& ctx, std::uint32_t element);
// Those attributes as an array of string literals, each also a line of the
// plain text; a tab in one shows as spaces, as in every shown text.
void write_attribute_list(mrl::Fragment& out, data::ViewCtx& view, const XmlViewContext& ctx,
                          std::uint32_t element);
void xml_comment_block(mrl::Fragment& out, data::ViewCtx& view, std::string_view comment);
// The content of an element (not its head).
void xml_readable(const XmlViewContext& ctx, mrl::Fragment& out, data::ViewCtx& view, std::uint32_t element,
                  std::uint64_t depth, bool top);

// The document as a property list's value; none when it isn't one or
// doesn't convert completely.
std::optional<data::DataValue> plist_root(const XmlTree& tree, data::TextStore& store);

// Writes the view; the problem of a text that can't be read, and then
// nothing is written. This thread's check entry keeps the outcome.
parse::XmlProblem emit_xml_data(mrl::Fragment& out, data::ViewCtx& view, const data::DataSource& source,
                                std::string_view text);

}  // namespace dorvex_emit::formats::xml::readable
