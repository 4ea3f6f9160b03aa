#pragma once
// Data files as structure: the value tree every Readable view shows, the
// JSON and JSON Lines readers that build it without recursion, and the small
// display functions shared by the JSON, property-list and XML views.
//
// Texts are views: into the source for JSON (a string's text is copied only
// when it has escapes), else into the document's own store.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/code_langs.hpp"
#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/mrl/fragment.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit::formats::data {

// The values are fixed: 0 to 6 in this order.
enum class ScalarKind : std::uint8_t { String, Number, Bool, Null, Date, Data, XmlText };

// How a scalar is shown; the values are fixed.
enum class Look : std::uint8_t { Plain = 0, Lit = 1, Empty = 2, Link = 3 };

struct Member;

struct DataValue {
    enum class Kind : std::uint8_t { Object, List, Scalar };
    Kind kind = Kind::Scalar;
    ScalarKind scalar = ScalarKind::Null;
    std::string_view text;  // a scalar's text, escapes resolved
    std::string_view raw;   // a scalar as one-line JSON writes it back
    // An object's members in file order (repeated keys kept), or a list's
    // items (members with empty keys).
    std::vector<Member> children;

    bool is_object() const { return kind == Kind::Object; }
    bool is_list() const { return kind == Kind::List; }
    bool is_scalar() const { return kind == Kind::Scalar; }
    // A scalar, {} or []: what is shown on one line.
    bool is_leaf() const { return kind == Kind::Scalar || children.empty(); }
};

struct Member {
    std::string_view key;      // escapes resolved
    std::string_view key_raw;  // as written, quotes included
    DataValue value;
};

// Owns the texts that are not views into the source. Its strings never move.
using TextStore = std::deque<std::string>;

// The line and code of a data file's check: the XML problem codes 0 to 9
// (the value the line), 10 a JSON syntax error near the line, 11 JSON nested
// too deep, 255 none.
struct DataProblem {
    std::uint64_t value = 0;
    std::uint8_t code = 255;
    friend bool operator==(const DataProblem&, const DataProblem&) = default;
};
inline constexpr std::uint8_t kJsonSyntax = 10;
inline constexpr std::uint8_t kJsonTooDeep = 11;
inline constexpr std::uint8_t kNoProblem = 255;
// Non-empty containers a JSON text may nest.
inline constexpr unsigned kMaxJsonDepth = 512;

struct JsonDoc {
    DataValue root;
    bool has_duplicate_keys = false;
};

// The text as a value tree, every member kept as written; the strings that
// had escapes go to `store`. The tree's views need the text and the store.
morla_utils::Result<JsonDoc, DataProblem> json_check(std::string_view text, TextStore& store);

struct BadLine {
    std::uint64_t line = 0;  // counted from 1
    std::string_view text;
};

struct JsonLines {
    std::vector<DataValue> records;
    std::vector<BadLine> bad_lines;
    bool has_duplicate_keys = false;
};

// One record per line that holds one JSON value; the others are bad lines.
// Blank lines are skipped but counted. Never fails.
JsonLines read_json_lines(std::string_view text, TextStore& store);

// The value on one line: "key": value joined by ", " in braces, items in
// brackets, keys and scalars as written.
std::string compact_json(const DataValue& value);

struct Display {
    Look look = Look::Plain;
    std::string_view borrowed;
    std::string owned;
    bool owns = false;  // the text had to change
    std::string_view text() const { return owns ? std::string_view(owned) : borrowed; }
};
// The look and shown text of a scalar or empty container.
Display scalar_display(const DataValue& value);
// 9 to 8,000 bytes, http:// or https:// in any case, no white space or
// control character.
bool looks_like_url(std::string_view text);
// Tabs as four spaces, other controls as visible symbols; `out` is filled
// only when something changes, and then the result is `out`.
std::string_view visible_text(std::string_view text, std::string& out);

// What every Readable view writes through.
struct ViewCtx {
    std::string plain_text;
    const dorvex_core::options::ConvertOptions& options;
    dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
};

// What is written ahead of a value.
struct Lead {
    enum class Kind : std::uint8_t { None, Header, Heading };
    Kind kind = Kind::None;
    std::string name, summary;  // of a Header
    std::string text;           // of a Heading
    int depth = 1;              // of a Heading

    static Lead none() { return {}; }
    static Lead header(std::string name, std::string summary) {
        Lead l;
        l.kind = Kind::Header;
        l.name = std::move(name);
        l.summary = std::move(summary);
        return l;
    }
    static Lead heading(std::string text, int depth) {
        Lead l;
        l.kind = Kind::Heading;
        l.text = std::move(text);
        l.depth = depth;
        return l;
    }
};

// Writes the value by its look and appends its shown text to the plain text.
void write_scalar(mrl::Fragment& out, const DataValue& value, ViewCtx& ctx);

// #dvx-code-header(name, summary) or #heading(depth: n)[#"text"], then the
// blank-line rule; nothing for None.
void write_data_header(const Lead& lead, mrl::Fragment& out);
// The lead as content: "[" ... "]".
mrl::Fragment lead_content(const Lead& lead);
// A value as source text: #dvx-code(text, lang:, numbers: false, group:).
void write_code_block(ViewCtx& ctx, mrl::Fragment& out, std::string_view text, std::string_view lang);
// A key made displayable: "" for an empty key, else visible_text.
std::string key_text(std::string_view key);

}  // namespace dorvex_emit::formats::data

namespace dorvex_emit::formats::records {
struct DataTable;
}

namespace dorvex_emit::formats::data {

// A records table set by dvx-csv (landscape pages and column groups), its
// group headings at `group_depth`, `before` kept with it.
void write_record_table(const records::DataTable& table, mrl::Fragment& out, ViewCtx& ctx, int group_depth,
                        const mrl::Fragment* before);

// A records table inside a member block or list: dvx-table, nested.
void write_nested_record_table(const records::DataTable& table, mrl::Fragment& out, ViewCtx& ctx);

// The Readable view of a value: fields, headings or member blocks, tables,
// inline lists and bullet lists, one-line JSON past depth 12.
void json_readable(ViewCtx& ctx, mrl::Fragment& out, const DataValue& value, std::uint32_t depth, bool top,
                   int heading_depth, Lead lead);

// What the engine tells of a data file.
struct DataSource {
    std::string_view display_name;
    std::string_view extension;  // empty without one
    const dorvex_core::options::ConvertOptions& options;
    dorvex_core::code_langs::DataFormat format;
};

enum class RootKind : std::uint8_t { Fields, Records, Items, Single };

// The display name of a data format: the listing table's, or the extension
// in capitals.
std::string format_name(std::string_view extension, dorvex_core::i18n::Lang lang);
Lead make_header(ViewCtx& ctx, std::string_view name, std::string summary);
Lead data_header(ViewCtx& ctx, const DataSource& source, RootKind kind, std::uint64_t count);

// The Readable view of a data file; the problem of a text that isn't valid
// JSON or well-formed XML, and then nothing is written.
morla_utils::Result<EmittedBody, DataProblem> emit_data(std::string_view text, const DataSource& source,
                                                        dorvex_core::i18n::Lang lang);
// The check of the Code view.
DataProblem data_problem(dorvex_core::code_langs::DataFormat format, std::string_view text);

struct ItemCount {
    bool known = false;
    std::uint64_t count = 0;  // the values, or the line the reading stopped at
    friend bool operator==(const ItemCount&, const ItemCount&) = default;
};
// Objects, arrays and scalars (JSON, JSON Lines) or start tags (XML).
ItemCount data_item_count(dorvex_core::code_langs::DataFormat format, std::string_view text);

}  // namespace dorvex_emit::formats::data
