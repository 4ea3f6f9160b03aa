#pragma once
// The Markdown node tree the emitter walks: cmark-gfm's tree copied into a
// flat vector with the gaps of the packaged extensions closed (math,
// footnotes kept where they stand, alerts, front matter, the table limit).
// Nodes link to their parent, first child and next sibling by index.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dorvex_emit::markdown {

enum class MdKind : std::uint8_t {
    Document,
    BlockQuote,
    List,
    Item,
    TaskItem,
    CodeBlock,
    HtmlBlock,
    Paragraph,
    Heading,
    ThematicBreak,
    Table,
    TableRow,
    TableCell,
    FootnoteDefinition,
    Alert,
    Text,
    SoftBreak,
    LineBreak,
    Code,
    HtmlInline,
    Emph,
    Strong,
    Strikethrough,
    Link,
    Image,
    FootnoteReference,
    Math,
    Other,
};

enum class AlertKind : std::uint8_t { Note, Tip, Important, Warning, Caution };

// Column alignment of a table: none, left, center, right.
enum class ColumnAlign : std::uint8_t { None, Left, Center, Right };

inline constexpr std::uint32_t kNoNode = 0xffffffffu;

// A node's text: a range of its tree's `chars`. Nodes stay small and a
// parse makes no allocation per literal.
struct TextRef {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    bool empty() const { return size == 0; }
};

struct MdNode {
    MdKind kind = MdKind::Other;
    // Heading level; alert kind; table: unused.
    std::uint8_t level = 0;
    // List: ordered; list: tight; row: header; task: checked; math: display;
    // alert: has a title.
    bool ordered = false;
    bool flag = false;
    std::uint32_t parent = kNoNode;
    std::uint32_t first_child = kNoNode;
    std::uint32_t last_child = kNoNode;
    std::uint32_t next = kNoNode;
    // List: start number. Table: the number of columns. Row: start line
    // (from 1). Footnote reference: its number among the references to its
    // note. Definition: the references counted to its name.
    std::uint32_t number = 0;
    // Table: where its alignments start in the tree's `aligns`. Row: start
    // column (from 1). Footnote reference: the note's index (order of first
    // reference, from 1).
    std::uint32_t index = 0;
    // Text, code, HTML, math: the literal. Code block: the code. Footnote
    // reference and definition: the name. Alert: the title.
    TextRef literal;
    // Link and image: the URL. Code block: the info string.
    TextRef url;
};

struct MdTree {
    std::vector<MdNode> nodes;  // nodes[0] is the document
    // The literals and URLs of the nodes.
    std::string chars;
    // Tables: one alignment per column.
    std::vector<ColumnAlign> aligns;
    // The text the tree was parsed from, after the same-length pre-pass
    // (table rows are located in it).
    std::string text;
    // Where each line of `text` starts (filled when the tree has a table).
    std::vector<std::size_t> line_starts;
    // The footnote definitions in document order.
    std::vector<std::uint32_t> definitions;
    // The front matter between its delimiters, when the document has one.
    std::optional<std::string> front_matter;

    const MdNode& operator[](std::uint32_t i) const { return nodes[i]; }
    std::uint32_t root() const { return 0; }
    std::string_view view(TextRef r) const { return std::string_view(chars).substr(r.offset, r.size); }
    std::string_view literal(const MdNode& n) const { return view(n.literal); }
    std::string_view url(const MdNode& n) const { return view(n.url); }
    std::span<const ColumnAlign> align(const MdNode& table) const {
        return std::span<const ColumnAlign>(aligns).subspan(table.index, table.number);
    }
    // Appends to `chars` (views into it end here).
    TextRef add_chars(std::string_view s);
};

struct ParseOptions {
    bool front_matter = true;  // whole documents; fragments have none
};

// Never fails. Runs on any thread.
MdTree parse_markdown(std::string_view text, const ParseOptions& options);

// The text of a node and its descendants (literals of text, code, raw and
// math, a space per line break), without recursion.
std::string node_text(const MdTree& tree, std::uint32_t node);
void append_node_text(const MdTree& tree, std::uint32_t node, std::string& out);

// The pre-pass alone (for tests): input 0x01 becomes U+FFFD, the escaping
// backslash of \( \) \[ \] becomes 0x01, front matter becomes empty lines
// (returned apart), and a table past the limits is left as text.
struct Prepared {
    std::string text;
    std::optional<std::string> front_matter;
};
Prepared prepare_markdown(std::string_view text, bool front_matter);

// Limits of the table pre-pass.
inline constexpr std::uint64_t kMaxTableColumns = 1000;
inline constexpr std::uint64_t kMaxTableCells = 1000000;

}  // namespace dorvex_emit::markdown
