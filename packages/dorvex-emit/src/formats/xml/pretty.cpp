// Re-indenting XML for the Code view, token by token. The tree is kept flat:
// each start tag learns its end tag and whether its element is re-indented;
// printing then walks the tokens once, copying whole what stays as written.
#include <string>
#include <vector>

#include "dorvex_emit/formats/xml.hpp"

namespace dorvex_emit::formats::xml::pretty {

namespace {

using lexer::TokenKind;
using lexer::XmlToken;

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

// What the printer needs to know of the element a start tag opens.
struct XmlItem {
    std::size_t end = kNone;  // its end tag; none while left open
    bool pretty = false;      // children on lines of their own
};

struct Open {
    std::size_t start;
    bool has_children = false;
    bool has_content = false;  // text or CDATA
};

void indent(std::string& out, std::size_t depth) { out.append(2 * depth, ' '); }

}  // namespace

std::string xml_pretty_text(std::string_view text) {
    const std::size_t from = text.starts_with(kBom) ? kBom.size() : 0;
    std::vector<XmlToken> tokens;
    {
        lexer::XmlLexer lex{text, from};
        while (const auto t = lexer::next_token(lex)) tokens.push_back(*t);
    }
    auto slice = [&](const XmlToken& t) { return text.substr(t.start, t.end - t.start); };

    // An end tag closes the innermost open element, whatever its name.
    std::vector<XmlItem> items(tokens.size());
    std::vector<Open> open;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TokenKind kind = tokens[i].kind;
        if (kind == TokenKind::EndTag) {
            if (open.empty()) continue;
            const Open e = open.back();
            open.pop_back();
            items[e.start].end = i;
            items[e.start].pretty =
                e.has_children && !e.has_content && !lexer::tag_preserves_space(slice(tokens[e.start]));
            continue;
        }
        if (!open.empty()) {
            open.back().has_children = true;
            if (kind == TokenKind::CData || (kind == TokenKind::Text && !blank(slice(tokens[i]))))
                open.back().has_content = true;
        }
        if (kind == TokenKind::StartTag) open.push_back(Open{i});
    }

    std::string out;
    out.reserve(text.size() + text.size() / 4);
    out.append(text.substr(0, from));
    struct Printing {
        std::size_t end;
        std::size_t depth;
    };
    std::vector<Printing> printing;
    bool first = true;
    std::size_t i = 0;
    while (i < tokens.size()) {
        const XmlToken& t = tokens[i];
        if (!printing.empty() && i == printing.back().end) {
            out += '\n';
            indent(out, printing.back().depth);
            out.append(slice(t));
            printing.pop_back();
            ++i;
            continue;
        }
        if (t.kind == TokenKind::Text && blank(slice(t))) {
            ++i;
            continue;
        }
        if (!first || !printing.empty()) out += '\n';
        first = false;
        const std::size_t depth = printing.empty() ? 0 : printing.back().depth + 1;
        indent(out, depth);
        if (t.kind != TokenKind::StartTag) {
            out.append(slice(t));
            ++i;
            continue;
        }
        const XmlItem& item = items[i];
        if (item.pretty && depth < kMaxIndentDepth) {
            out.append(slice(t));
            printing.push_back(Printing{item.end, depth});
            ++i;
        } else if (item.end != kNone) {
            out.append(text.substr(t.start, tokens[item.end].end - t.start));
            i = item.end + 1;
        } else {
            // Left open: its start tag and the rest as written.
            out.append(text.substr(t.start));
            return out;
        }
    }
    // The lexer stops at a byte that starts no character (text that isn't
    // UTF-8): what it left is kept as written.
    out.append(text.substr(tokens.empty() ? from : tokens.back().end));
    return out;
}

}  // namespace dorvex_emit::formats::xml::pretty
