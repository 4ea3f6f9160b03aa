// Re-indenting XML for the Code view, in two walks over the tokens. The tree
// is kept flat: the first walk gives each start tag the end of its element
// and whether its children may go on lines of their own; the second prints,
// copying whole what stays as written and jumping past it.
#include <string>
#include <vector>

#include "dorvex_emit/formats/xml.hpp"

namespace dorvex_emit::formats::xml::pretty {

namespace {

using lexer::TokenKind;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Deeper elements are copied as written: well-formed text never gets here,
// and indentation would otherwise grow with the square of the depth.
constexpr std::size_t kMaxIndentDepth = 512;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool blank(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

// What the printer needs to know of the element a start tag opens. One per
// start tag, in text order; nothing else is kept between the two walks.
struct XmlItem {
    std::size_t end = kNone;  // just after its end tag; none while left open
    std::size_t next = 0;     // the item of the first start tag after it
    bool pretty = false;      // children on lines of their own
};

struct Open {
    std::size_t item;
    bool has_children = false;
    bool has_content = false;  // text or CDATA
};

void indent(std::string& out, std::size_t depth) { out.append(2 * depth, ' '); }

// Pass one: an end tag closes the innermost open element, whatever its name.
std::vector<XmlItem> items_of(std::string_view text, std::size_t from) {
    std::vector<XmlItem> items;
    std::vector<Open> open;
    lexer::XmlLexer lex{text, from};
    while (const auto t = lexer::next_token(lex)) {
        const std::string_view s = text.substr(t->start, t->end - t->start);
        if (t->kind == TokenKind::EndTag) {
            if (open.empty()) continue;
            const Open e = open.back();
            open.pop_back();
            XmlItem& item = items[e.item];
            item.end = t->end;
            item.next = items.size();
            // Whether its start tag keeps space is asked when it is printed.
            item.pretty = e.has_children && !e.has_content;
            continue;
        }
        if (!open.empty()) {
            open.back().has_children = true;
            if (t->kind == TokenKind::CData || (t->kind == TokenKind::Text && !blank(s)))
                open.back().has_content = true;
        }
        if (t->kind == TokenKind::StartTag) {
            open.push_back(Open{items.size()});
            items.emplace_back();
        }
    }
    return items;
}

}  // namespace

std::string xml_pretty_text(std::string_view text) {
    const std::size_t from = text.starts_with(kBom) ? kBom.size() : 0;
    const std::vector<XmlItem> items = items_of(text, from);

    std::string out;
    out.reserve(text.size() + text.size() / 4);
    out.append(text.substr(0, from));
    struct Printing {
        std::size_t end;  // just after its end tag
        std::size_t depth;
    };
    std::vector<Printing> printing;
    std::size_t next_item = 0;
    bool first = true;
    lexer::XmlLexer lex{text, from};
    while (const auto t = lexer::next_token(lex)) {
        const std::string_view s = text.substr(t->start, t->end - t->start);
        if (!printing.empty() && t->end == printing.back().end && t->kind == TokenKind::EndTag) {
            out += '\n';
            indent(out, printing.back().depth);
            out.append(s);
            printing.pop_back();
            continue;
        }
        if (t->kind == TokenKind::Text && blank(s)) continue;
        if (!first || !printing.empty()) out += '\n';
        first = false;
        const std::size_t depth = printing.empty() ? 0 : printing.back().depth + 1;
        indent(out, depth);
        if (t->kind != TokenKind::StartTag) {
            out.append(s);
            continue;
        }
        const XmlItem& item = items[next_item];
        if (item.pretty && depth < kMaxIndentDepth && !lexer::tag_preserves_space(s)) {
            out.append(s);
            printing.push_back(Printing{item.end, depth});
            ++next_item;
        } else if (item.end != kNone) {
            out.append(text.substr(t->start, item.end - t->start));
            lex.pos = item.end;
            next_item = item.next;
        } else {
            // Left open: its start tag and the rest as written.
            out.append(text.substr(t->start));
            return out;
        }
    }
    // The lexer stops at a byte that starts no character (text that isn't
    // UTF-8): what it left is kept as written.
    out.append(text.substr(lex.pos));
    return out;
}

}  // namespace dorvex_emit::formats::xml::pretty
