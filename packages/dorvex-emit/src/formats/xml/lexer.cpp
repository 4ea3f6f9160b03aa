// The coarse XML lexer: tags, comments, CDATA, processing instructions,
// declarations and text, cut by plain forward searches. It judges nothing,
// so it takes any text, well formed or not.
#include <cstring>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/xml.hpp"
#include "formats/xml/tags.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::formats::xml::lexer {

namespace {

bool is_quote(char c) { return c == '"' || c == '\''; }

// The end of the first `term` that starts at or after `from`, or npos.
std::size_t end_of(std::string_view s, std::string_view term, std::size_t from) {
    // The result is one past the terminator, so callers can use it as a length: in "<!--a-->" the
    // search from 4 finds "-->" at 5 and gives 8.
    const std::size_t at = from <= s.size() ? s.find(term, from) : std::string_view::npos;
    return at == std::string_view::npos ? at : at + term.size();
}

// A construct that is never closed takes the whole rest of the text, so the lexer still moves on.
std::size_t end_or_all(std::string_view s, std::string_view term, std::size_t from) {
    const std::size_t e = end_of(s, term, from);
    return e == std::string_view::npos ? s.size() : e;
}

// A declaration from its "<!": quoted literals, brackets, and comments
// and processing instructions inside it don't end it.
std::size_t declaration_end(std::string_view rest) {
    if (rest.size() < 3) return rest.size();
    char quote = 0;
    std::size_t brackets = 0;
    std::size_t i = 2;
    while (i < rest.size()) {
        const char c = rest[i];
        // The quote test comes first, so a '>', '[' or "<!--" inside a literal is passed over as
        // plain text.
        if (quote) {
            if (c == quote) quote = 0;
            ++i;
            continue;
        }
        // Comments and processing instructions are jumped over whole; otherwise an apostrophe in a
        // comment would open a literal and hide the real end.
        if (c == '<') {
            const std::string_view here = rest.substr(i);
            if (here.starts_with("<!--")) {
                i = end_of(rest, "-->", i + 4);
                if (i == std::string_view::npos) return rest.size();
                continue;
            }
            if (here.starts_with("<?")) {
                i = end_of(rest, "?>", i + 2);
                if (i == std::string_view::npos) return rest.size();
                continue;
            }
        }
        if (is_quote(c)) {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            // A stray ']' leaves the unsigned count at 0 instead of wrapping it, which would keep
            // every later '>' from ending the declaration.
            if (brackets > 0) --brackets;
        } else if (c == '>' && brackets == 0) {
            // In `<!DOCTYPE a [<!ENTITY b "c">]>` the first '>' comes while `brackets` is 1, so
            // only the last one ends the declaration.
            return i + 1;
        }
        ++i;
    }
    return rest.size();
}

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// Gives the offset of the first byte of a white space character. ASCII is settled without
// decoding, and its range 0x09 to 0x0D takes in the vertical tab, which `ascii_space` leaves out.
// `from` has to be the start of a character, since the loop decodes from there.
std::size_t find_white_space(std::string_view s, std::size_t from) {
    std::size_t i = from;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return i;
            ++i;
            continue;
        }
        std::size_t len;
        if (dorvex_core::unicode_text::is_white_space(morla_utils::utf8::decode(s, i, len))) return i;
        i += len;
    }
    return std::string_view::npos;
}

std::optional<XmlToken> next_token(XmlLexer& lexer) {
    const std::string_view text = lexer.text;
    const std::size_t pos = lexer.pos;
    // At the end of the text, or at a position inside a multi-byte character, there is no token
    // and `lexer.pos` stays as it was.
    if (pos >= text.size() || is_continuation(text[pos])) return std::nullopt;
    const std::string_view rest = text.substr(pos);
    TokenKind kind;
    std::size_t len;
    if (rest[0] != '<') {
        const void* lt = std::memchr(rest.data(), '<', rest.size());
        len = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - rest.data()) : rest.size();
        kind = TokenKind::Text;
    } else if (rest.starts_with("<!--")) {
        // The search starts behind the opener, so the dashes of "<!-->" can't also serve as the
        // end. This branch and the CDATA one have to stand before the "<!" test, which would match
        // both.
        len = end_or_all(rest, "-->", 4);
        kind = TokenKind::Comment;
    } else if (rest.starts_with("<![CDATA[")) {
        len = end_or_all(rest, "]]>", 9);
        kind = TokenKind::CData;
    } else if (rest.starts_with("<?")) {
        len = end_or_all(rest, "?>", 2);
        kind = TokenKind::Pi;
    } else if (rest.starts_with("<!")) {
        len = declaration_end(rest);
        kind = TokenKind::Declaration;
    } else if (rest.starts_with("</")) {
        len = tag_end(rest);
        kind = TokenKind::EndTag;
    } else {
        len = tag_end(rest);
        // An unfinished tag can be a lone "<" with a length of 1, and `len - 2` would wrap without
        // the size test.
        kind = len >= 2 && rest.substr(len - 2, 2) == "/>" ? TokenKind::EmptyTag : TokenKind::StartTag;
    }
    // Each branch yields a length of at least 1, so repeated calls advance, and each token starts
    // where the last one ended.
    lexer.pos = pos + len;
    return XmlToken{pos, pos + len, kind};
}

std::vector<XmlToken> tokenize(std::string_view text) {
    std::vector<XmlToken> out;
    XmlLexer lexer{text, 0};
    while (const auto t = next_token(lexer)) out.push_back(*t);
    return out;
}

// Gives the length of the tag, or all of `tag` when no unquoted '>' follows. For `<a b="x>y">` the
// '>' at 7 is inside quotes, so the result is 11. The first byte is skipped unread.
std::size_t tag_end(std::string_view tag) {
    if (tag.empty()) return 0;
    std::size_t i = 1;
    while (i < tag.size() && is_continuation(tag[i])) ++i;
    char quote = 0;
    for (; i < tag.size(); ++i) {
        const char c = tag[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (is_quote(c)) {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return tag.size();
}

std::vector<std::string_view> tag_attributes(std::string_view tag) {
    std::vector<std::string_view> out;
    for_each_attribute(tag, [&](std::string_view piece) { out.push_back(piece); });
    return out;
}

// Cuts at white space first, then at the first '/' or '>' before it: "<br/>" gives "br" and "</a:b
// >" gives "a:b". The prefix stays on, and text without a leading '<' works too.
std::string_view tag_name(std::string_view tag) {
    while (tag.starts_with("</")) tag.remove_prefix(2);
    while (tag.starts_with('<')) tag.remove_prefix(1);
    std::size_t end = find_white_space(tag, 0);
    if (end == std::string_view::npos) end = tag.size();
    const std::size_t stop = tag.substr(0, end).find_first_of("/>");
    return tag.substr(0, stop == std::string_view::npos ? end : stop);
}

bool tag_preserves_space(std::string_view tag) {
    using dorvex_core::unicode_text::trim;
    bool found = false;
    for_each_attribute(tag, [&](std::string_view piece) {
        // Only a "preserve" ends the search; a piece with another value leaves `found` false and
        // later pieces are still looked at.
        if (found) return;
        const std::size_t eq = piece.find('=');
        const std::string_view name = trim(piece.substr(0, eq));
        if (name != "xml:space") return;
        std::string_view value =
            eq == std::string_view::npos ? std::string_view() : trim(piece.substr(eq + 1));
        while (!value.empty() && is_quote(value.front())) value.remove_prefix(1);
        while (!value.empty() && is_quote(value.back())) value.remove_suffix(1);
        found = value == "preserve";
    });
    return found;
}

// Strips the tag's ends and drops the name, keeping the white space after it: `<a b="c"/>` gives `
// b="c"`. A tag with no white space has no attributes, hence the empty view.
std::string_view attribute_area(std::string_view tag) {
    while (tag.starts_with('<')) tag.remove_prefix(1);
    while (tag.ends_with('>')) tag.remove_suffix(1);
    while (tag.ends_with('/')) tag.remove_suffix(1);
    const std::size_t ws = find_white_space(tag, 0);
    return ws == std::string_view::npos ? std::string_view() : tag.substr(ws);
}

// Returns where the next piece starts and moves `i` past its closing quote, so the piece is the
// bytes from the result up to `i`. On ` b="c" d='e'` the calls give 1 with `i` at 6, then 7 with
// `i` at 12. A name with no quoted value after it yields npos, which ends the walk.
std::size_t next_attribute(std::string_view area, std::size_t& i) {
    const std::size_t n = area.size();
    while (i < n && ascii_space(area[i])) ++i;
    if (i >= n) return std::string_view::npos;
    const std::size_t start = i;
    while (i < n && area[i] != '=' && !ascii_space(area[i])) ++i;
    if (i >= n) return std::string_view::npos;
    while (i < n && !is_quote(area[i])) ++i;
    if (i >= n) return std::string_view::npos;
    const std::size_t close = area.find(area[i], i + 1);
    // A value whose quote never closes runs to the end of the area.
    i = close == std::string_view::npos ? n : close + 1;
    return start;
}

}  // namespace dorvex_emit::formats::xml::lexer
