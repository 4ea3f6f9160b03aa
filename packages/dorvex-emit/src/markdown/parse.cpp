// cmark-gfm with its table, strikethrough and task-list extensions, plus
// our own: math on '$' and on the 0x01 that the pre-pass leaves for the
// escaping backslash of \( \) \[ \]; footnote definitions kept where they
// stand (the library's own footnotes delete unreferenced and later
// duplicate definitions). The tree is copied into an MdTree, where bare
// addresses become links and footnote references, alerts and the 0x01 are
// settled.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern "C" {
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <cmark-gfm/inlines.h>
#include <cmark-gfm/node.h>
#include <cmark-gfm/parser.h>
#include <cmark-gfm/syntax_extension.h>
// Exported by the extensions library without a header of their own.
cmark_syntax_extension* create_table_extension(void);
cmark_syntax_extension* create_strikethrough_extension(void);
cmark_syntax_extension* create_tasklist_extension(void);
}

#include "markdown/tree.hpp"
#include "morla_utils/ascii.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_emit::markdown {

namespace {

constexpr char kEsc = '\x01';

// ---- the pre-pass ---------------------------------------------------------

bool is_blank_line(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r') return false;
    return true;
}

// The line without its container prefix (spaces, tabs and '>').
std::size_t prefix_end(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '>')) ++i;
    return i;
}

bool starts_fence(std::string_view s) { return s.starts_with("```") || s.starts_with("~~~"); }

// The columns of a table delimiter row holding at least one '|', else 0.
std::uint64_t delimiter_columns(std::string_view s) {
    std::size_t i = 0;
    bool pipe = false;
    std::uint64_t cols = 0;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    if (s.empty()) return 0;
    if (s[0] == '|') {
        pipe = true;
        ++i;
    }
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i == s.size()) break;
        if (s[i] == ':') ++i;
        std::size_t dashes = 0;
        while (i < s.size() && s[i] == '-') ++i, ++dashes;
        if (dashes == 0) return 0;
        if (i < s.size() && s[i] == ':') ++i;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        ++cols;
        if (i == s.size()) break;
        if (s[i] != '|') return 0;
        pipe = true;
        ++i;
    }
    return pipe ? cols : 0;
}

struct Line {
    std::size_t start, end;  // end before the line feed
};

std::vector<Line> split_lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            if (start < text.size()) lines.push_back({start, text.size()});
            break;
        }
        lines.push_back({start, nl});
        start = nl + 1;
    }
    return lines;
}

}  // namespace

Prepared prepare_markdown(std::string_view input, bool with_front_matter) {
    Prepared out;
    // 0x01 is ours from here on, and so are the formula markers of the
    // plain text, U+FDD0 to U+FDD2: each becomes U+FFFD.
    std::string text;
    text.reserve(input.size() + 16);
    std::size_t copied = 0;  // runs between replacements go in whole
    // The next 0x01 and the next 0xEF, each found by memchr.
    auto next_of = [&](char c, std::size_t from) {
        const void* p =
            from < input.size() ? std::memchr(input.data() + from, c, input.size() - from) : nullptr;
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - input.data()) : input.size();
    };
    std::size_t esc = next_of(kEsc, 0), ef = next_of('\xEF', 0);
    while (esc < input.size() || ef < input.size()) {
        const std::size_t i = std::min(esc, ef);
        std::size_t skip = 0;
        if (i == esc) {
            skip = 1;
            esc = next_of(kEsc, i + 1);
        } else {
            if (i + 2 < input.size() && input[i + 1] == '\xB7' && input[i + 2] >= '\x90' &&
                input[i + 2] <= '\x92')
                skip = 3;
            ef = next_of('\xEF', i + 1);
        }
        if (skip == 0) continue;
        text.append(input, copied, i - copied);
        text += "\xEF\xBF\xBD";
        copied = i + skip;
        if (ef < copied) ef = next_of('\xEF', copied);
        if (esc < copied) esc = next_of(kEsc, copied);
    }
    text.append(input, copied);

    // Front matter: a first line "---" up to a later line "---", replaced by
    // as many empty lines.
    if (with_front_matter) {
        std::size_t p = 0;
        while (text.compare(p, 3, "\xEF\xBB\xBF") == 0) p += 3;
        auto line_end = [&](std::size_t from) {
            const std::size_t nl = text.find('\n', from);
            return nl == std::string::npos ? text.size() : nl;
        };
        auto is_delim = [&](std::size_t from, std::size_t to) {
            std::string_view l(text.data() + from, to - from);
            if (!l.starts_with("---")) return false;
            return is_blank_line(l.substr(3));
        };
        const std::size_t first_end = line_end(p);
        if (is_delim(p, first_end) && first_end < text.size()) {
            std::size_t q = first_end + 1;
            while (q <= text.size()) {
                const std::size_t e = line_end(q);
                if (is_delim(q, e)) {
                    std::string inner = text.substr(first_end + 1, q - (first_end + 1));
                    while (!inner.empty() && (inner.back() == '\n' || inner.back() == '\r')) inner.pop_back();
                    out.front_matter = std::move(inner);
                    std::string blank;
                    const std::size_t stop = e < text.size() ? e + 1 : e;
                    for (std::size_t k = 0; k < stop; ++k)
                        if (text[k] == '\n') blank += '\n';
                    if (stop == text.size() && (blank.empty() || blank.back() != '\n')) blank += '\n';
                    text = blank + text.substr(stop);
                    break;
                }
                if (e >= text.size()) break;
                q = e + 1;
            }
        }
    }

    // Tables past the limits: their delimiter row gets an escaped first
    // character, so the table stays text.
    {
        const std::vector<Line> lines = split_lines(text);
        std::vector<std::size_t> escapes;
        bool in_fence = false;
        for (std::size_t li = 0; li < lines.size(); ++li) {
            std::string_view line(text.data() + lines[li].start, lines[li].end - lines[li].start);
            const std::size_t pe = prefix_end(line);
            std::string_view body = line.substr(pe);
            if (starts_fence(body)) {
                in_fence = !in_fence;
                continue;
            }
            if (in_fence || li == 0) continue;
            const std::uint64_t cols = delimiter_columns(body);
            if (cols < 2) continue;
            std::uint64_t rows = 1;
            std::size_t lj = li + 1;
            while (lj < lines.size() && !is_blank_line(std::string_view(text.data() + lines[lj].start,
                                                                        lines[lj].end - lines[lj].start)))
                ++rows, ++lj;
            if (cols > kMaxTableColumns || cols * rows > kMaxTableCells)
                escapes.push_back(lines[li].start + pe);
            li = lj - 1;
        }
        if (!escapes.empty()) {
            std::string t;
            t.reserve(text.size() + escapes.size());
            std::size_t from = 0;
            for (std::size_t at : escapes) {
                t.append(text, from, at - from);
                t += '\\';
                from = at;
            }
            t.append(text, from, std::string::npos);
            text = std::move(t);
        }
    }

    // The escaping backslash of \( \) \[ \]: the last of an odd run.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            const void* b = std::memchr(text.data() + i, '\\', text.size() - i);
            if (!b) break;
            i = static_cast<std::size_t>(static_cast<const char*>(b) - text.data());
        }
        std::size_t j = i;
        while (j < text.size() && text[j] == '\\') ++j;
        if (j < text.size() && ((j - i) % 2 == 1) &&
            (text[j] == '(' || text[j] == ')' || text[j] == '[' || text[j] == ']'))
            text[j - 1] = kEsc;
        i = j - 1;
    }
    out.text = std::move(text);
    return out;
}

namespace {

// ---- our extensions -------------------------------------------------------

struct Extensions {
    cmark_syntax_extension* table = nullptr;
    cmark_syntax_extension* strikethrough = nullptr;
    cmark_syntax_extension* tasklist = nullptr;
    cmark_syntax_extension* math = nullptr;
    cmark_syntax_extension* footnotes = nullptr;
    cmark_node_type math_inline = CMARK_NODE_NONE;
    cmark_node_type math_display = CMARK_NODE_NONE;
    cmark_node_type footnote_def = CMARK_NODE_NONE;
    cmark_node_type table_type = CMARK_NODE_NONE;
    cmark_node_type row_type = CMARK_NODE_NONE;
    cmark_node_type cell_type = CMARK_NODE_NONE;
};

const Extensions& extensions();

bool is_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Where no closer follows, per paragraph: a later opener of the same form
// fails at once, so unclosed openers cost one scan in all.
struct NoCloser {
    std::uint64_t serial = 0;
    const void* parent = nullptr;
    const unsigned char* data = nullptr;
    int len = 0;
    int from[7] = {0, 0, 0, 0, 0, 0, 0};  // $, $$, \x01(, \x01[, $` $`` $```; len+1 = unknown
};
std::atomic<std::uint64_t> g_serial{0};
thread_local std::uint64_t t_serial = 0;
thread_local NoCloser t_no_closer;

int& no_closer_from(const void* parent, const cmark_chunk* chunk, int form) {
    NoCloser& n = t_no_closer;
    if (n.serial != t_serial || n.parent != parent || n.data != chunk->data || n.len != chunk->len) {
        n.serial = t_serial;
        n.parent = parent;
        n.data = chunk->data;
        n.len = chunk->len;
        for (int& f : n.from) f = chunk->len + 1;
    }
    return n.from[form];
}

cmark_node* literal_node(cmark_parser* parser, cmark_node_type type, const unsigned char* data, int len) {
    cmark_node* node = cmark_node_new_with_mem(type, parser->mem);
    std::string s(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
    if (type == CMARK_NODE_TEXT)
        cmark_node_set_literal(node, s.c_str());
    else
        cmark_node_set_string_content(node, s.c_str());
    return node;
}

cmark_node* match_math(cmark_syntax_extension*, cmark_parser* parser, cmark_node* parent, unsigned char c,
                       cmark_inline_parser* ip) {
    // Every extension is asked at the start of every text run.
    if (c != '$' && c != static_cast<unsigned char>(kEsc)) return nullptr;
    const Extensions& ext = extensions();
    cmark_chunk* chunk = cmark_inline_parser_get_chunk(ip);
    const unsigned char* d = chunk->data;
    const int len = chunk->len;
    const int pos = cmark_inline_parser_get_offset(ip);
    if (c == static_cast<unsigned char>(kEsc)) {
        const unsigned char next = pos + 1 < len ? d[pos + 1] : 0;
        if (next == '(' || next == '[') {
            const int form = next == '(' ? 2 : 3;
            const unsigned char close = next == '(' ? ')' : ']';
            int& stop = no_closer_from(parent, chunk, form);
            if (pos < stop) {
                for (int j = pos + 2; j + 1 < len; ++j) {
                    if (d[j] == static_cast<unsigned char>(kEsc) && d[j + 1] == close) {
                        cmark_node* node =
                            literal_node(parser, next == '(' ? ext.math_inline : ext.math_display,
                                         d + pos + 2, j - (pos + 2));
                        cmark_inline_parser_set_offset(ip, j + 2);
                        return node;
                    }
                }
                stop = pos;
            }
        }
        // No formula: the escaped character is text, kept with its 0x01.
        const int n = pos + 1 < len ? 2 : 1;
        cmark_node* node = literal_node(parser, CMARK_NODE_TEXT, d + pos, n);
        cmark_inline_parser_set_offset(ip, pos + n);
        return node;
    }
    // The other extensions' characters reach every extension.
    if (c != '$') return nullptr;
    if (pos + 1 < len && d[pos + 1] == '$') {
        int& stop = no_closer_from(parent, chunk, 1);
        if (pos >= stop) return nullptr;
        for (int j = pos + 2; j + 1 < len; ++j) {
            if (d[j] == '\\') {
                ++j;
                continue;
            }
            if (d[j] == '$' && d[j + 1] == '$') {
                cmark_node* node = literal_node(parser, ext.math_display, d + pos + 2, j - (pos + 2));
                cmark_inline_parser_set_offset(ip, j + 2);
                return node;
            }
        }
        stop = pos;
        return nullptr;
    }
    if (pos + 1 < len && d[pos + 1] == '`') {
        // $`...`$: the backtick run, of one to three, must close with the
        // same length.
        int run = 0;
        while (pos + 1 + run < len && d[pos + 1 + run] == '`') ++run;
        if (run > 3) return nullptr;
        int& stop = no_closer_from(parent, chunk, 3 + run);
        if (pos >= stop) return nullptr;
        stop = pos;  // unless a closer is found below
        const int body = pos + 1 + run;
        for (int j = body; j < len; ++j) {
            if (d[j] != '`') continue;
            int r = 0;
            while (j + r < len && d[j + r] == '`') ++r;
            if (r == run && j + r < len && d[j + r] == '$') {
                stop = len + 1;
                cmark_node* node = literal_node(parser, ext.math_inline, d + body, j - body);
                cmark_inline_parser_set_offset(ip, j + r + 1);
                return node;
            }
            j += r - 1;
        }
        return nullptr;
    }
    if (pos + 1 >= len || is_space(d[pos + 1])) return nullptr;
    int& stop = no_closer_from(parent, chunk, 0);
    if (pos >= stop) return nullptr;
    for (int j = pos + 1; j < len; ++j) {
        if (d[j] == '\\') {
            ++j;
            continue;
        }
        if (d[j] != '$') continue;
        if (j == pos + 1) continue;
        if (is_space(d[j - 1])) continue;
        if (j + 1 < len && d[j + 1] >= '0' && d[j + 1] <= '9') continue;
        cmark_node* node = literal_node(parser, ext.math_inline, d + pos + 1, j - (pos + 1));
        cmark_inline_parser_set_offset(ip, j + 1);
        return node;
    }
    stop = pos;
    return nullptr;
}

// [^name]: at a block start that does not interrupt a paragraph.
cmark_node* open_footnote(cmark_syntax_extension* self, int indented, cmark_parser* parser,
                          cmark_node* parent, unsigned char* input, int len) {
    if (indented) return nullptr;
    if (cmark_node_get_type(parent) == CMARK_NODE_PARAGRAPH) return nullptr;
    const int first = cmark_parser_get_first_nonspace(parser);
    int i = first;
    if (i + 2 >= len || input[i] != '[' || input[i + 1] != '^') return nullptr;
    i += 2;
    const int name_start = i;
    while (i < len && input[i] != ']' && input[i] != '[' && !is_space(input[i]) &&
           input[i] != static_cast<unsigned char>(kEsc))
        ++i;
    if (i == name_start || i + 1 >= len || input[i] != ']' || input[i + 1] != ':') return nullptr;
    const std::string name(reinterpret_cast<const char*>(input + name_start),
                           static_cast<std::size_t>(i - name_start));
    i += 2;
    while (i < len && (input[i] == ' ' || input[i] == '\t')) ++i;
    cmark_node* node = cmark_parser_add_child(parser, parent, extensions().footnote_def,
                                              cmark_parser_get_first_nonspace_column(parser));
    cmark_node_set_syntax_extension(node, self);
    cmark_node_set_string_content(node, name.c_str());
    cmark_parser_advance_offset(parser, reinterpret_cast<const char*>(input),
                                i - cmark_parser_get_offset(parser), 0);
    return node;
}

int match_footnote(cmark_syntax_extension*, cmark_parser* parser, unsigned char* input, int, cmark_node*) {
    if (cmark_parser_is_blank(parser)) return 1;
    if (cmark_parser_get_indent(parser) >= 4) {
        cmark_parser_advance_offset(parser, reinterpret_cast<const char*>(input), 4, 1);
        return 1;
    }
    return 0;
}

int footnote_can_contain(cmark_syntax_extension*, cmark_node*, cmark_node_type child) {
    return (child & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK && child != CMARK_NODE_ITEM;
}

int footnote_contains_inlines(cmark_syntax_extension*, cmark_node*) { return 0; }

const char* footnote_type_string(cmark_syntax_extension*, cmark_node*) {
    return "dorvex_footnote_definition";
}
const char* math_type_string(cmark_syntax_extension*, cmark_node* node) {
    return cmark_node_get_type(node) == extensions().math_display ? "dorvex_math_display" : "dorvex_math";
}

// The table extension lets a cell hold only the inlines it knows of; a
// formula is an inline too (else the library drops it, and its text).
cmark_can_contain_func g_table_can_contain = nullptr;

// Asked for every node added to a table (set before the first parse).
cmark_node_type g_math_inline = CMARK_NODE_NONE, g_math_display = CMARK_NODE_NONE,
                g_cell_type = CMARK_NODE_NONE;

int table_can_contain(cmark_syntax_extension* self, cmark_node* node, cmark_node_type child) {
    if ((child == g_math_inline || child == g_math_display) && cmark_node_get_type(node) == g_cell_type)
        return 1;
    return g_table_can_contain ? g_table_can_contain(self, node, child) : 0;
}

// A cell's inline pass yields one text, its content, when no byte of it can
// start anything inline: none of the characters the library stops at
// ("\r\n\\`&_*[]<!"), none the extensions add ('~', '|', '$', 0x01), and no
// white space at its end (the pass trims it). Such a cell skips the pass
// (its parser state and a node of its own per cell) and its text is copied
// from the content.
constexpr auto kStartsInline = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("\r\n\\`&_*[]<!~|$\x01")) t[c] = true;
    return t;
}();

bool is_plain_cell_content(const cmark_strbuf& content) {
    if (content.size <= 0) return false;
    const unsigned char last = content.ptr[content.size - 1];
    if (last == ' ' || (last >= '\t' && last <= '\r')) return false;
    for (bufsize_t i = 0; i < content.size; ++i)
        if (kStartsInline[content.ptr[i]]) return false;
    return true;
}

cmark_contains_inlines_func g_table_contains_inlines = nullptr;

int table_contains_inlines(cmark_syntax_extension* self, cmark_node* node) {
    // (An empty cell, as those a short row is padded with, has no inlines.)
    if (node->type == g_cell_type && (node->content.size == 0 || is_plain_cell_content(node->content)))
        return 0;
    return g_table_contains_inlines ? g_table_contains_inlines(self, node) : 0;
}

Extensions build_extensions() {
    Extensions e;
    e.table = create_table_extension();
    e.strikethrough = create_strikethrough_extension();
    e.tasklist = create_tasklist_extension();

    e.math_inline = cmark_syntax_extension_add_node(1);
    e.math_display = cmark_syntax_extension_add_node(1);
    e.footnote_def = cmark_syntax_extension_add_node(0);

    e.math = cmark_syntax_extension_new("dorvex_math");
    cmark_syntax_extension_set_match_inline_func(e.math, match_math);
    cmark_syntax_extension_set_get_type_string_func(e.math, math_type_string);

    e.footnotes = cmark_syntax_extension_new("dorvex_footnotes");
    cmark_syntax_extension_set_open_block_func(e.footnotes, open_footnote);
    cmark_syntax_extension_set_match_block_func(e.footnotes, match_footnote);
    cmark_syntax_extension_set_can_contain_func(e.footnotes, footnote_can_contain);
    cmark_syntax_extension_set_contains_inlines_func(e.footnotes, footnote_contains_inlines);
    cmark_syntax_extension_set_get_type_string_func(e.footnotes, footnote_type_string);

    // The library adds an extension's special characters to a process-wide
    // table when a parse's inline pass starts and takes them out when it
    // ends, which races between threads. The characters of the extensions
    // that need no delimiters are set once here and never taken out; the
    // strikethrough's '~' must stay its own (its delimiters are resolved
    // through the list), so inline passes take turns (see parse_markdown).
    for (cmark_syntax_extension* x : {e.table, e.tasklist})
        cmark_syntax_extension_set_special_inline_chars(x, nullptr);
    cmark_inlines_add_special_character('|', false);
    cmark_inlines_add_special_character('$', false);
    // 0x01 stands for a backslash, so delimiter runs look past it as they
    // would past the backslash ("a*\(b*" has no emphasis).
    cmark_inlines_add_special_character(static_cast<unsigned char>(kEsc), true);

    // The table extension's node types, read off a parsed table.
    cmark_parser* p = cmark_parser_new(CMARK_OPT_DEFAULT);
    cmark_parser_attach_syntax_extension(p, e.table);
    const char probe[] = "|a|\n|-|\n|b|\n";
    cmark_parser_feed(p, probe, sizeof probe - 1);
    cmark_node* doc = cmark_parser_finish(p);
    cmark_node* table = cmark_node_first_child(doc);
    e.table_type = cmark_node_get_type(table);
    e.row_type = cmark_node_get_type(cmark_node_first_child(table));
    e.cell_type = cmark_node_get_type(cmark_node_first_child(cmark_node_first_child(table)));
    cmark_node_free(doc);
    cmark_parser_free(p);
    // Only now: the check asks for the types found above.
    g_table_can_contain = e.table->can_contain_func;
    g_table_contains_inlines = e.table->contains_inlines_func;
    g_math_inline = e.math_inline;
    g_math_display = e.math_display;
    g_cell_type = e.cell_type;
    cmark_syntax_extension_set_can_contain_func(e.table, table_can_contain);
    cmark_syntax_extension_set_contains_inlines_func(e.table, table_contains_inlines);
    return e;
}

const Extensions& extensions() {
    static const Extensions e = build_extensions();
    return e;
}

// ---- the parse's memory --------------------------------------------------

// Every node and buffer of one parse comes from one arena, dropped whole
// when the tree is copied: cmark frees node by node otherwise, which costs
// as much as a quarter of the parse. What the library frees while it parses
// (a table row's cells read twice, merged texts) is handed out again, by
// size, so that the tree stays dense: its walks are bound by memory.
class Arena {
public:
    ~Arena() {
        for (unsigned char* c : chunks_) std::free(c);
    }

    void* alloc(std::size_t size) {
        const std::size_t cap = round(size);
        if (cap < kFreeClasses * kAlign) {
            if (Free*& head = free_[cap / kAlign]; head) {
                Free* f = head;
                head = f->next;
                header(f) = size;
                return f;
            }
        }
        // The nodes apart from their buffers: the library's walks over the
        // tree read them in the order they were made.
        const bool node = size == sizeof(cmark_node);
        if (node) ++nodes_;
        Bump& b = node ? nodes_bump_ : other_;
        const std::size_t need = cap + kHeader;
        if (b.size - b.used < need) grow(b, need);
        unsigned char* p = b.data + b.used;
        b.used += need;
        *reinterpret_cast<std::size_t*>(p) = size;
        if (!node) last_ = p + kHeader;
        return p + kHeader;
    }

    void* resize(void* ptr, std::size_t size) {
        if (!ptr) return alloc(size);
        auto* p = static_cast<unsigned char*>(ptr);
        std::size_t& old = header(p);
        Bump& b = other_;
        // The latest allocation grows in place.
        if (p == last_ && p + round(size) <= b.data + b.size) {
            b.used = static_cast<std::size_t>(p - b.data) + round(size);
            old = size;
            return p;
        }
        // As does one whose block has room.
        if (round(size) <= round(old)) {
            old = size;
            return p;
        }
        void* fresh = alloc(size);
        std::memcpy(fresh, p, std::min(old, size));
        release(p);
        return fresh;
    }

    void release(void* ptr) {
        if (!ptr) return;
        auto* p = static_cast<unsigned char*>(ptr);
        const std::size_t cap = round(header(p));
        if (p == last_) {
            // The latest allocation gives its room back.
            other_.used = static_cast<std::size_t>(p - kHeader - other_.data);
            last_ = nullptr;
            return;
        }
        if (cap < kFreeClasses * kAlign && cap >= sizeof(Free)) {
            Free* f = reinterpret_cast<Free*>(p);
            f->next = free_[cap / kAlign];
            free_[cap / kAlign] = f;
        }
    }

    // At least the number of nodes the library made (a buffer of a node's
    // size counts too).
    std::size_t nodes() const { return nodes_; }

private:
    // The library keeps no data that needs more than a pointer's alignment:
    // a node takes 176 bytes, not 192.
    static constexpr std::size_t kAlign = alignof(void*);
    static constexpr std::size_t kHeader = kAlign;
    static constexpr std::size_t kChunk = 256 * 1024;
    // Blocks below 1 KiB are handed out again, by their size in words.
    static constexpr std::size_t kFreeClasses = 1024 / kAlign;
    static std::size_t round(std::size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
    static std::size_t& header(void* p) {
        return *reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(p) - kHeader);
    }

    struct Bump {
        unsigned char* data = nullptr;
        std::size_t size = 0, used = 0;
    };
    struct Free {
        Free* next;
    };

    // Apart, so that the allocations that fit keep few registers.
    [[gnu::noinline, gnu::cold]] void grow(Bump& b, std::size_t need) {
        const std::size_t size = std::max(kChunk, need);
        auto* data = static_cast<unsigned char*>(std::malloc(size));
        if (!data) {
            std::fputs("out of memory while parsing Markdown\n", stderr);
            std::abort();
        }
        chunks_.push_back(data);
        b = {data, size, 0};
        if (&b == &other_) last_ = nullptr;
    }

    std::vector<unsigned char*> chunks_;
    Bump nodes_bump_, other_;
    unsigned char* last_ = nullptr;  // the latest allocation of `other_`
    Free* free_[kFreeClasses] = {};
    std::size_t nodes_ = 0;
};

thread_local Arena* t_arena = nullptr;

void* arena_calloc(std::size_t n, std::size_t size) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(n, size, &bytes)) {
        std::fputs("out of memory while parsing Markdown\n", stderr);
        std::abort();
    }
    // (memset answers its first argument: a tail call.)
    return std::memset(t_arena->alloc(bytes), 0, bytes);
}
void* arena_realloc(void* p, std::size_t size) { return t_arena->resize(p, size); }
void arena_free(void* p) { t_arena->release(p); }

cmark_mem g_arena_mem = {arena_calloc, arena_realloc, arena_free};

// ---- copying the tree -----------------------------------------------------

class Builder {
public:
    explicit Builder(MdTree& tree) : tree_(tree) {}

    std::uint32_t add(std::uint32_t parent, MdNode node) {
        const auto id = static_cast<std::uint32_t>(tree_.nodes.size());
        node.parent = parent;
        tree_.nodes.push_back(std::move(node));
        if (parent != kNoNode) {
            MdNode& p = tree_.nodes[parent];
            if (p.last_child == kNoNode)
                p.first_child = id;
            else
                tree_.nodes[p.last_child].next = id;
            p.last_child = id;
        }
        return id;
    }

private:
    MdTree& tree_;
};

std::string_view chunk_view(const cmark_chunk& c) {
    return c.len > 0
               ? std::string_view(reinterpret_cast<const char*>(c.data), static_cast<std::size_t>(c.len))
               : std::string_view();
}

// The literal without the copy the API makes to end it with a NUL.
std::string_view literal_of(cmark_node* n) {
    if (cmark_node_get_type(n) == CMARK_NODE_CODE_BLOCK) return chunk_view(n->as.code.literal);
    return chunk_view(n->as.literal);
}

TextRef add_cstr(MdTree& tree, const char* s) { return s ? tree.add_chars(s) : TextRef{}; }

void give_back_backslash(MdTree& tree, TextRef r) {
    char* p = tree.chars.data() + r.offset;
    std::replace(p, p + r.size, kEsc, '\\');
}

void drop_esc(MdTree& tree, TextRef& r) {
    char* p = tree.chars.data() + r.offset;
    char* first = static_cast<char*>(std::memchr(p, kEsc, r.size));
    if (!first) return;
    r.size = static_cast<std::uint32_t>(std::remove(first, p + r.size, kEsc) - p);
}

MdNode node_from(cmark_node* n, const Extensions& ext, MdTree& tree) {
    MdNode m;
    const cmark_node_type type = cmark_node_get_type(n);
    switch (type) {
        case CMARK_NODE_DOCUMENT:
            m.kind = MdKind::Document;
            break;
        case CMARK_NODE_BLOCK_QUOTE:
            m.kind = MdKind::BlockQuote;
            break;
        case CMARK_NODE_LIST:
            m.kind = MdKind::List;
            m.ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
            m.flag = cmark_node_get_list_tight(n) != 0;
            m.number = static_cast<std::uint32_t>(std::max(0, cmark_node_get_list_start(n)));
            break;
        case CMARK_NODE_ITEM:
            if (cmark_node_get_syntax_extension(n) == ext.tasklist) {
                m.kind = MdKind::TaskItem;
                m.flag = cmark_gfm_extensions_get_tasklist_item_checked(n);
            } else {
                m.kind = MdKind::Item;
            }
            break;
        case CMARK_NODE_CODE_BLOCK:
            m.kind = MdKind::CodeBlock;
            m.literal = tree.add_chars(literal_of(n));
            give_back_backslash(tree, m.literal);
            m.url = add_cstr(tree, cmark_node_get_fence_info(n));
            give_back_backslash(tree, m.url);
            break;
        case CMARK_NODE_HTML_BLOCK:
            m.kind = MdKind::HtmlBlock;
            m.literal = tree.add_chars(literal_of(n));
            give_back_backslash(tree, m.literal);
            break;
        case CMARK_NODE_PARAGRAPH:
            m.kind = MdKind::Paragraph;
            break;
        case CMARK_NODE_HEADING:
            m.kind = MdKind::Heading;
            m.level = static_cast<std::uint8_t>(cmark_node_get_heading_level(n));
            break;
        case CMARK_NODE_THEMATIC_BREAK:
            m.kind = MdKind::ThematicBreak;
            break;
        case CMARK_NODE_TEXT:
            m.kind = MdKind::Text;
            m.literal = tree.add_chars(chunk_view(n->as.literal));
            break;
        case CMARK_NODE_SOFTBREAK:
            m.kind = MdKind::SoftBreak;
            break;
        case CMARK_NODE_LINEBREAK:
            m.kind = MdKind::LineBreak;
            break;
        case CMARK_NODE_CODE:
            m.kind = MdKind::Code;
            m.literal = tree.add_chars(literal_of(n));
            give_back_backslash(tree, m.literal);
            break;
        case CMARK_NODE_HTML_INLINE:
            m.kind = MdKind::HtmlInline;
            m.literal = tree.add_chars(literal_of(n));
            give_back_backslash(tree, m.literal);
            break;
        case CMARK_NODE_EMPH:
            m.kind = MdKind::Emph;
            break;
        case CMARK_NODE_STRONG:
            m.kind = MdKind::Strong;
            break;
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE:
            m.kind = type == CMARK_NODE_LINK ? MdKind::Link : MdKind::Image;
            m.url = add_cstr(tree, cmark_node_get_url(n));
            break;
        default:
            if (type == ext.math_inline || type == ext.math_display) {
                m.kind = MdKind::Math;
                m.flag = type == ext.math_display;
                m.literal = add_cstr(tree, cmark_node_get_string_content(n));
                give_back_backslash(tree, m.literal);
            } else if (type == ext.footnote_def) {
                m.kind = MdKind::FootnoteDefinition;
                m.literal = add_cstr(tree, cmark_node_get_string_content(n));
            } else if (type == ext.table_type) {
                m.kind = MdKind::Table;
                const std::uint16_t cols = cmark_gfm_extensions_get_table_columns(n);
                const std::uint8_t* al = cmark_gfm_extensions_get_table_alignments(n);
                m.index = static_cast<std::uint32_t>(tree.aligns.size());
                m.number = cols;
                for (std::uint16_t i = 0; i < cols; ++i) {
                    ColumnAlign a = ColumnAlign::None;
                    switch (al ? al[i] : 0) {
                        case 'l':
                            a = ColumnAlign::Left;
                            break;
                        case 'c':
                            a = ColumnAlign::Center;
                            break;
                        case 'r':
                            a = ColumnAlign::Right;
                            break;
                        default:
                            break;
                    }
                    tree.aligns.push_back(a);
                }
            } else if (type == ext.row_type) {
                m.kind = MdKind::TableRow;
                m.flag = cmark_gfm_extensions_get_table_row_is_header(n) != 0;
                m.number = static_cast<std::uint32_t>(std::max(0, cmark_node_get_start_line(n)));
                m.index = static_cast<std::uint32_t>(std::max(0, cmark_node_get_start_column(n)));
            } else if (type == ext.cell_type) {
                m.kind = MdKind::TableCell;
            } else if (cmark_node_get_syntax_extension(n) == ext.strikethrough) {
                m.kind = MdKind::Strikethrough;
            } else {
                m.kind = MdKind::Other;
                m.literal = add_cstr(tree, cmark_node_get_literal(n));
            }
            break;
    }
    return m;
}

// An autolink shows its address: its text holds the URL's tail.
bool is_autolink(const MdTree& tree, const MdNode& link) {
    if (link.first_child == kNoNode || link.first_child != link.last_child) return false;
    const MdNode& child = tree.nodes[link.first_child];
    return child.kind == MdKind::Text && !child.literal.empty() &&
           tree.url(link).ends_with(tree.literal(child));
}

void unlink_child(MdTree& tree, std::uint32_t parent, std::uint32_t child) {
    MdNode& p = tree.nodes[parent];
    std::uint32_t prev = kNoNode;
    for (std::uint32_t c = p.first_child; c != kNoNode; prev = c, c = tree.nodes[c].next) {
        if (c != child) continue;
        const std::uint32_t next = tree.nodes[c].next;
        if (prev == kNoNode)
            p.first_child = next;
        else
            tree.nodes[prev].next = next;
        if (p.last_child == c) p.last_child = prev;
        tree.nodes[c].parent = kNoNode;
        tree.nodes[c].next = kNoNode;
        return;
    }
}

// "> [!NOTE] optional title" on the first line of a block quote.
void settle_alert(MdTree& tree, std::uint32_t quote) {
    MdNode& q = tree.nodes[quote];
    if (q.first_child == kNoNode) return;
    const std::uint32_t para = q.first_child;
    if (tree.nodes[para].kind != MdKind::Paragraph) return;
    const std::uint32_t first = tree.nodes[para].first_child;
    if (first == kNoNode || tree.nodes[first].kind != MdKind::Text) return;
    const std::uint32_t after = tree.nodes[first].next;
    if (after != kNoNode && tree.nodes[after].kind != MdKind::SoftBreak &&
        tree.nodes[after].kind != MdKind::LineBreak)
        return;
    const std::string_view t = tree.literal(tree.nodes[first]);
    if (!t.starts_with("[!")) return;
    const std::size_t close = t.find(']');
    if (close == std::string::npos) return;
    const std::string_view word(t.data() + 2, close - 2);
    static constexpr std::pair<std::string_view, AlertKind> kinds[] = {{"note", AlertKind::Note},
                                                                       {"tip", AlertKind::Tip},
                                                                       {"important", AlertKind::Important},
                                                                       {"warning", AlertKind::Warning},
                                                                       {"caution", AlertKind::Caution}};
    const AlertKind* kind = nullptr;
    for (const auto& [w, k] : kinds)
        if (morla_utils::ascii_iequals(word, w)) kind = &k;
    if (!kind) return;
    std::string_view rest(t.data() + close + 1, t.size() - close - 1);
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') return;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    q.kind = MdKind::Alert;
    q.level = static_cast<std::uint8_t>(*kind);
    q.flag = !rest.empty();
    // A copy: the text it came from is left out of the tree but still
    // settled with the others.
    q.literal = tree.add_chars(std::string(rest));
    unlink_child(tree, para, first);
    if (after != kNoNode) unlink_child(tree, para, after);
    if (tree.nodes[para].first_child == kNoNode) unlink_child(tree, quote, para);
}

// ---- autolinks ------------------------------------------------------------
// Bare addresses become links here, in one pass over each text: the
// packaged extension looks back from every '@', which takes seconds on a
// long word of "a@b." and walks the whole tree twice besides.

struct AutoLink {
    std::size_t start, end;
    std::string url;
};

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_domain_char(char c) {
    return is_alnum(c) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool is_local_char(char c) { return is_alnum(c) || c == '.' || c == '-' || c == '_' || c == '+'; }
bool is_link_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The end of a valid domain at `from` (segments split by '.', at least one
// period, no underscore in the last two), or none.
std::optional<std::size_t> domain_end(std::string_view t, std::size_t from) {
    std::size_t i = from, periods = 0;
    bool underscore_last = false, underscore_before = false, segment = false;
    while (i < t.size()) {
        const char c = t[i];
        if (is_domain_char(c)) {
            segment = true;
            if (c == '_') underscore_last = true;
            ++i;
        } else if (c == '.' && segment && i + 1 < t.size() && is_domain_char(t[i + 1])) {
            ++periods;
            underscore_before = underscore_last;
            underscore_last = false;
            segment = false;
            ++i;
        } else {
            break;
        }
    }
    if (periods == 0 || underscore_last || underscore_before || i == from) return std::nullopt;
    return i;
}

// The address past its domain up to white space or '<', without trailing
// punctuation, unmatched closing parentheses and an entity-like ending.
std::size_t path_end(std::string_view t, std::size_t start, std::size_t from) {
    std::size_t end = from;
    std::int64_t open = 0, close = 0;
    while (end < t.size() && !is_link_space(t[end]) && t[end] != '<') {
        if (t[end] == '(') ++open;
        if (t[end] == ')') ++close;
        ++end;
    }
    while (end > start) {
        const char c = t[end - 1];
        if (c == '?' || c == '!' || c == '.' || c == ',' || c == ':' || c == '*' || c == '_' || c == '~' ||
            c == '\'' || c == '"') {
            --end;
        } else if (c == ')' && close > open) {
            --close;
            --end;
        } else if (c == ';') {
            std::size_t k = end - 1;
            while (k > start && is_alnum(t[k - 1])) --k;
            if (k > start && t[k - 1] == '&' && k < end - 1)
                end = k - 1;
            else
                break;
        } else {
            break;
        }
    }
    return end;
}

std::vector<AutoLink> find_autolinks(std::string_view t) {
    std::vector<AutoLink> links;
    std::size_t floor = 0;  // the end of the last link
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if ((c == 'w' || c == 'W') && t.size() - i > 4 && (t.compare(i, 4, "www.") == 0) &&
            (i == floor || i == 0 || is_link_space(t[i - 1]) || t[i - 1] == '*' || t[i - 1] == '_' ||
             t[i - 1] == '~' || t[i - 1] == '(') &&
            (i == 0 || !is_alnum(t[i - 1]))) {
            if (const auto d = domain_end(t, i)) {
                const std::size_t end = path_end(t, i, *d);
                if (end > i + 4) {
                    links.push_back({i, end, "http://" + std::string(t.substr(i, end - i))});
                    floor = end;
                    i = end - 1;
                    continue;
                }
            }
        }
        if (c == ':' && t.size() - i > 3 && t[i + 1] == '/' && t[i + 2] == '/') {
            std::size_t s = i;
            while (s > floor && i - s < 6 && is_alnum(t[s - 1])) --s;
            std::string scheme(t.substr(s, i - s));
            for (char& ch : scheme)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            if ((scheme == "http" || scheme == "https" || scheme == "ftp") &&
                (s == 0 || !is_alnum(t[s - 1]))) {
                if (const auto d = domain_end(t, i + 3)) {
                    const std::size_t end = path_end(t, s, *d);
                    links.push_back({s, end, std::string(t.substr(s, end - s))});
                    floor = end;
                    i = end - 1;
                    continue;
                }
            }
        }
        if (c == '@') {
            std::size_t s = i;
            while (s > floor && is_local_char(t[s - 1])) --s;
            if (s == i) continue;
            std::size_t j = i + 1, periods = 0, last_dot = 0;
            bool segment = false;
            while (j < t.size()) {
                if (is_alnum(t[j]) || t[j] == '-' || t[j] == '_') {
                    segment = true;
                    ++j;
                } else if (t[j] == '.' && segment && j + 1 < t.size() &&
                           (is_alnum(t[j + 1]) || t[j + 1] == '-' || t[j + 1] == '_')) {
                    ++periods;
                    last_dot = j;
                    segment = false;
                    ++j;
                } else {
                    break;
                }
            }
            (void)last_dot;
            if (periods == 0 || t[j - 1] == '-' || t[j - 1] == '_') {
                i = j - 1;
                continue;
            }
            links.push_back({s, j, "mailto:" + std::string(t.substr(s, j - s))});
            floor = j;
            i = j - 1;
        }
    }
    return links;
}

struct SplitContext {
    const std::unordered_map<std::string, std::uint64_t>& defined;
    // Per name: the references counted, the note's index (both below the
    // node count).
    std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>> seen;
    std::uint32_t next_index = 1;
};

// Footnote references in a piece of text: "[^name]" where a definition
// has exactly that name and no 0x01 stands before the '['.
void split_references(const MdTree& tree, TextRef range, SplitContext& ctx, std::vector<MdNode>& pieces) {
    const std::string_view lit = tree.view(range);
    auto sub = [&](std::size_t from, std::size_t size) {
        return TextRef{range.offset + static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(size)};
    };
    std::size_t from = 0, at = 0;
    while (!ctx.defined.empty() && (at = lit.find("[^", at)) != std::string_view::npos) {
        if (at > 0 && lit[at - 1] == kEsc) {
            at += 2;
            continue;
        }
        // A name holds no white space or brackets: look no further.
        std::size_t close = at + 2;
        while (close < lit.size() && lit[close] != ']' && lit[close] != '[' && !is_link_space(lit[close]))
            ++close;
        if (close == lit.size() || lit[close] != ']') {
            at += 2;
            continue;
        }
        std::string name(lit.substr(at + 2, close - at - 2));
        if (name.empty() || !ctx.defined.contains(name)) {
            at += 2;
            continue;
        }
        if (at > from) {
            MdNode t;
            t.kind = MdKind::Text;
            t.literal = sub(from, at - from);
            pieces.push_back(std::move(t));
        }
        auto [it, fresh] = ctx.seen.try_emplace(name, 0, 0);
        if (fresh) it->second.second = ctx.next_index++;
        MdNode r;
        r.kind = MdKind::FootnoteReference;
        r.number = ++it->second.first;
        r.index = it->second.second;
        r.literal = sub(at + 2, close - at - 2);
        pieces.push_back(std::move(r));
        from = at = close + 1;
    }
    if (from < lit.size()) {
        MdNode t;
        t.kind = MdKind::Text;
        t.literal = sub(from, lit.size() - from);
        pieces.push_back(std::move(t));
    }
}

// A text node split into texts, autolinks (outside links) and references.
void split_text(MdTree& tree, std::uint32_t text_node, bool in_link, SplitContext& ctx) {
    const TextRef lit = tree.nodes[text_node].literal;
    const std::string_view lit0 = tree.view(lit);
    const bool maybe_ref = !ctx.defined.empty() && lit0.find("[^") != std::string::npos;
    const bool maybe_link = !in_link && (lit0.find('.') != std::string::npos);
    if (!maybe_ref && !maybe_link) return;
    const std::vector<AutoLink> links = maybe_link ? find_autolinks(lit0) : std::vector<AutoLink>{};
    if (links.empty() && !maybe_ref) return;
    auto sub = [&](std::size_t from, std::size_t size) {
        return TextRef{lit.offset + static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(size)};
    };
    std::vector<MdNode> pieces;
    std::size_t from = 0;
    for (const AutoLink& l : links) {
        split_references(tree, sub(from, l.start - from), ctx, pieces);
        MdNode link;
        link.kind = MdKind::Link;
        link.url = tree.add_chars(l.url);
        link.literal = sub(l.start, l.end - l.start);  // its text, moved to a child below
        give_back_backslash(tree, link.url);
        give_back_backslash(tree, link.literal);
        pieces.push_back(std::move(link));
        from = l.end;
    }
    split_references(tree, sub(from, lit.size - from), ctx, pieces);
    if (pieces.empty()) {
        MdNode t;
        t.kind = MdKind::Text;
        pieces.push_back(std::move(t));
    }
    const std::uint32_t parent = tree.nodes[text_node].parent;
    const std::uint32_t after = tree.nodes[text_node].next;
    std::uint32_t prev = kNoNode;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::uint32_t id = text_node;
        TextRef child_text;
        const bool is_link = pieces[i].kind == MdKind::Link;
        if (is_link) std::swap(child_text, pieces[i].literal);
        if (i == 0) {
            MdNode& first = tree.nodes[text_node];
            const std::uint32_t keep_parent = first.parent;
            first = std::move(pieces[0]);
            first.parent = keep_parent;
            first.next = after;
        } else {
            id = static_cast<std::uint32_t>(tree.nodes.size());
            pieces[i].parent = parent;
            pieces[i].next = after;
            tree.nodes.push_back(std::move(pieces[i]));
            tree.nodes[prev].next = id;
        }
        if (is_link) {
            const auto child = static_cast<std::uint32_t>(tree.nodes.size());
            MdNode t;
            t.kind = MdKind::Text;
            t.literal = child_text;
            t.parent = id;
            tree.nodes.push_back(std::move(t));
            tree.nodes[id].first_child = tree.nodes[id].last_child = child;
        }
        prev = id;
    }
    if (after == kNoNode) tree.nodes[parent].last_child = prev;
}

}  // namespace

TextRef MdTree::add_chars(std::string_view s) {
    if (s.size() > 0xffffffffu - chars.size()) morla_utils::panic("Markdown text too large");
    const TextRef r{static_cast<std::uint32_t>(chars.size()), static_cast<std::uint32_t>(s.size())};
    chars.append(s);
    return r;
}

MdTree parse_markdown(std::string_view input, const ParseOptions& options) {
    const Extensions& ext = extensions();
    Prepared prepared = prepare_markdown(input, options.front_matter);
    MdTree tree;
    tree.text = std::move(prepared.text);
    tree.front_matter = std::move(prepared.front_matter);
    t_serial = ++g_serial;

    Arena arena;
    Arena* const outer = t_arena;
    t_arena = &arena;
    cmark_parser* parser = cmark_parser_new_with_mem(CMARK_OPT_DEFAULT, &g_arena_mem);
    for (cmark_syntax_extension* x : {ext.footnotes, ext.table, ext.strikethrough, ext.tasklist, ext.math})
        cmark_parser_attach_syntax_extension(parser, x);
    cmark_parser_feed(parser, tree.text.data(), tree.text.size());
    cmark_node* doc = nullptr;
    {
        // The inline pass edits the library's table of special characters.
        static std::mutex inline_pass;
        const std::lock_guard<std::mutex> lock(inline_pass);
        doc = cmark_parser_finish(parser);
    }
    cmark_parser_free(parser);

    // Copy, merging neighbouring text nodes.
    Builder builder(tree);
    struct Open {
        std::uint32_t id;
        bool link;  // a link or an image
    };
    std::vector<Open> stack;
    struct TextAt {
        std::uint32_t id;
        bool in_link;
    };
    std::vector<TextAt> texts;
    std::vector<std::uint32_t> quotes, links;
    std::size_t links_open = 0;
    std::unordered_map<std::string, std::uint64_t> defined;
    // As many as the library made, so that a dense text (a paragraph of
    // half a million nodes) copies its nodes once.
    tree.nodes.reserve(arena.nodes() + 16);
    tree.chars.reserve(tree.text.size() + 16);
    // Pre-order over the library's nodes by their links (the iterator's
    // calls cost a fifth of the parse), merging neighbouring text nodes.
    cmark_node* n = doc;
    while (n) {
        // The library's nodes are cold by now: fetch the next ones while
        // this one is copied.
        __builtin_prefetch(n->first_child);
        __builtin_prefetch(n->next);
        // And the nodes made some sixteen after this one: the arena keeps
        // the nodes in the order they were made, which is nearly the order
        // of the walk (a node takes under three cache lines).
        const char* ahead = reinterpret_cast<const char*>(n) + 3072;
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 64);
        __builtin_prefetch(ahead + 128);
        const std::uint32_t parent = stack.empty() ? kNoNode : stack.back().id;
        MdNode m = node_from(n, ext, tree);
        const MdKind kind = m.kind;
        const std::uint32_t last = parent == kNoNode ? kNoNode : tree.nodes[parent].last_child;
        std::uint32_t id = kNoNode;
        if (kind == MdKind::Text && last != kNoNode && tree.nodes[last].kind == MdKind::Text) {
            // Neighbours' literals are neighbours in `chars` but after an
            // edit of the first.
            TextRef& joined = tree.nodes[last].literal;
            if (joined.offset + joined.size == m.literal.offset)
                joined.size += m.literal.size;
            else
                joined = tree.add_chars(std::string(tree.view(joined)) + std::string(tree.view(m.literal)));
        } else {
            if (kind == MdKind::FootnoteDefinition) defined.try_emplace(std::string(tree.view(m.literal)), 0);
            id = builder.add(parent, std::move(m));
            if (kind == MdKind::Text) {
                texts.push_back({id, links_open > 0});
            }
            if (kind == MdKind::BlockQuote) quotes.push_back(id);
            if (kind == MdKind::FootnoteDefinition) tree.definitions.push_back(id);
            if (kind == MdKind::Link) links.push_back(id);
            if (kind == MdKind::TableCell && !n->first_child && is_plain_cell_content(n->content)) {
                // A cell that skipped the inline pass: its content is its text.
                MdNode t;
                t.kind = MdKind::Text;
                t.literal = tree.add_chars(std::string_view(reinterpret_cast<const char*>(n->content.ptr),
                                                            static_cast<std::size_t>(n->content.size)));
                texts.push_back({builder.add(id, std::move(t)), links_open > 0});
            }
            if (kind == MdKind::Table && tree.line_starts.empty()) {
                tree.line_starts.push_back(0);
                const char* const t = tree.text.data();
                const char* const end = t + tree.text.size();
                for (const char* nl = t; (nl = static_cast<const char*>(std::memchr(nl, '\n', end - nl)));)
                    tree.line_starts.push_back(static_cast<std::size_t>(++nl - t));
            }
        }
        if (id != kNoNode && n->first_child) {
            const bool linkish = kind == MdKind::Link || kind == MdKind::Image;
            stack.push_back({id, linkish});
            if (linkish) ++links_open;
            n = n->first_child;
            continue;
        }
        // Up to the nearest node with a next sibling, closing those left.
        while (n && !n->next) {
            n = n->parent;
            if (n && !stack.empty()) {
                if (stack.back().link) --links_open;
                stack.pop_back();
            }
        }
        if (n) n = n->next;
    }

    // The arena goes with all of the parse's memory.
    t_arena = outer;

    for (std::uint32_t l : links) {
        MdNode& link = tree.nodes[l];
        if (is_autolink(tree, link)) {
            give_back_backslash(tree, link.url);
            give_back_backslash(tree, tree.nodes[link.first_child].literal);
        } else {
            drop_esc(tree, link.url);
        }
    }
    for (std::uint32_t q : quotes) settle_alert(tree, q);

    // Autolinks and references in document order (texts were recorded in it).
    SplitContext split{defined, {}, 1};
    for (const TextAt& t : texts)
        // (A text an alert took out has no parent any more.)
        if (tree.nodes[t.id].kind == MdKind::Text && tree.nodes[t.id].parent != kNoNode)
            split_text(tree, t.id, t.in_link, split);
    const auto& seen = split.seen;
    // Most documents leave no 0x01 in any literal: no pass over the nodes.
    if (std::memchr(tree.chars.data(), kEsc, tree.chars.size()))
        for (MdNode& node : tree.nodes) {
            if (node.kind == MdKind::Text) drop_esc(tree, node.literal);
            if (node.kind == MdKind::Image) drop_esc(tree, node.url);
        }
    for (std::uint32_t d : tree.definitions) {
        MdNode& node = tree.nodes[d];
        auto it = seen.find(std::string(tree.view(node.literal)));
        node.number = it == seen.end() ? 0 : it->second.first;
    }
    return tree;
}

void append_node_text(const MdTree& tree, std::uint32_t node, std::string& out) {
    // Pre-order without recursion: down to the first child, else to the
    // next sibling of the nearest ancestor that has one.
    std::uint32_t n = node;
    while (n != kNoNode) {
        const MdNode& m = tree.nodes[n];
        switch (m.kind) {
            case MdKind::Text:
            case MdKind::Code:
            case MdKind::Math:
                out += tree.literal(m);
                break;
            case MdKind::SoftBreak:
            case MdKind::LineBreak:
                out += ' ';
                break;
            default:
                break;
        }
        if (m.first_child != kNoNode) {
            n = m.first_child;
            continue;
        }
        while (n != node && tree.nodes[n].next == kNoNode) n = tree.nodes[n].parent;
        if (n == node) break;
        n = tree.nodes[n].next;
    }
}

std::string node_text(const MdTree& tree, std::uint32_t node) {
    std::string out;
    append_node_text(tree, node, out);
    return out;
}

}  // namespace dorvex_emit::markdown
