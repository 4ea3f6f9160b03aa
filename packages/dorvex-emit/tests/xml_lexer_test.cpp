// The XML lexer and the tag functions.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_emit/formats/xml.hpp"

using namespace dorvex_emit::formats::xml::lexer;

namespace {

using K = TokenKind;

// Lexes the whole text and pairs each token's kind with the bytes it covers. `at` holds the end of
// the previous token, so a gap or an overlap fails here, whatever list the caller expects.
std::vector<std::pair<K, std::string>> lexed(std::string_view text) {
    std::vector<std::pair<K, std::string>> out;
    std::size_t at = 0;
    for (const XmlToken& t : tokenize(text)) {
        EXPECT_EQ(t.start, at) << "tokens leave no gaps";
        at = t.end;
        out.emplace_back(t.kind, std::string(text.substr(t.start, t.end - t.start)));
    }
    // The last token must end where the text does, or a dropped tail would go unnoticed. Empty
    // text gives no tokens and `at` stays 0.
    EXPECT_EQ(at, text.size());
    return out;
}

std::vector<std::string> attributes(std::string_view tag) {
    std::vector<std::string> out;
    for (std::string_view p : tag_attributes(tag)) out.emplace_back(p);
    return out;
}

}  // namespace

TEST(XmlLexer, Tokens) {
    using L = std::vector<std::pair<K, std::string>>;
    // Neither the '>' in the quoted entity value nor the ']' and '>' in the comment may end this
    // declaration. The '>' after the last ']' does.
    const std::string doctype = "<!DOCTYPE r [<!ENTITY e \"a>b\"> <!-- ] > --> ]>";
    const struct {
        std::string text;
        L tokens;
    } cases[] = {
        {"", {}},
        {"<a b='x>y'>", {{K::StartTag, "<a b='x>y'>"}}},
        {"<a/><a /><a/ >", {{K::EmptyTag, "<a/>"}, {K::EmptyTag, "<a />"}, {K::StartTag, "<a/ >"}}},
        {"</a >x", {{K::EndTag, "</a >"}, {K::Text, "x"}}},
        // No "-->" starts at or after the fifth byte: the comment runs on.
        {"<!-->x", {{K::Comment, "<!-->x"}}},
        {"<!---->x", {{K::Comment, "<!---->"}, {K::Text, "x"}}},
        {"<![CDATA[<a>]]>]]>", {{K::CData, "<![CDATA[<a>]]>"}, {K::Text, "]]>"}}},
        {"<![CDATA[x", {{K::CData, "<![CDATA[x"}}},
        {"<![CDATA[]]>", {{K::CData, "<![CDATA[]]>"}}},
        {"<?>", {{K::Pi, "<?>"}}},
        {"<?xml version=\"1.0\"?><a>", {{K::Pi, "<?xml version=\"1.0\"?>"}, {K::StartTag, "<a>"}}},
        {doctype + "<r/>", {{K::Declaration, doctype}, {K::EmptyTag, "<r/>"}}},
        {"<!DOCTYPE a [<?p ]>?>]>x", {{K::Declaration, "<!DOCTYPE a [<?p ]>?>]>"}, {K::Text, "x"}}},
        {"<!DOCTYPE a [<!-- x", {{K::Declaration, "<!DOCTYPE a [<!-- x"}}},
        {"<!x]]]>", {{K::Declaration, "<!x]]]>"}}},
        {"<!", {{K::Declaration, "<!"}}},
        {"<a b=\"never closed>", {{K::StartTag, "<a b=\"never closed>"}}},
        {"a < b", {{K::Text, "a "}, {K::StartTag, "< b"}}},
        {"<", {{K::StartTag, "<"}}},
        {"x<", {{K::Text, "x"}, {K::StartTag, "<"}}},
        {"\xC3\xA9<\xC3\xA9/>", {{K::Text, "\xC3\xA9"}, {K::EmptyTag, "<\xC3\xA9/>"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(lexed(c.text), c.tokens) << c.text;
}

TEST(XmlLexer, NextTokenStopsOutsideTheText) {
    // Position 9 lies beyond the four bytes of text, so there is no token, as at the end.
    XmlLexer past{"<a/>", 9};
    EXPECT_FALSE(next_token(past));
    // Byte 1 is the second half of a two-byte character. The lexer gives no token from there
    // rather than splitting the character.
    XmlLexer inside{"\xC3\xA9x", 1};
    EXPECT_FALSE(next_token(inside));
    // Offsets count from the start of the text, not from where the lexer began: "b" is 1 to 2 and
    // the tag 2 to 5.
    XmlLexer from{"ab<c>", 1};
    EXPECT_EQ(next_token(from), (XmlToken{1, 2, K::Text}));
    EXPECT_EQ(next_token(from), (XmlToken{2, 5, K::StartTag}));
    EXPECT_FALSE(next_token(from));
    EXPECT_EQ(from.pos, 5u);
}

TEST(XmlLexer, TagEnd) {
    EXPECT_EQ(tag_end(""), 0u);
    EXPECT_EQ(tag_end("<"), 1u);
    EXPECT_EQ(tag_end("<a>b>"), 3u);
    // Each kind of quote hides the other kind as well as '>'. The '>' at 7 and at 14 are both
    // inside values, so the tag ends after the one at 16.
    EXPECT_EQ(tag_end("<a b=\"'>\" c='\">'>x"), 17u);
    // A quote left open takes the rest of the text, so the end is the length, 6.
    EXPECT_EQ(tag_end("<a b='"), 6u);
    // The first character is skipped whole, whatever it is.
    EXPECT_EQ(tag_end("\xC3\xA9>"), 3u);
}

TEST(XmlLexer, TagAttributes) {
    using V = std::vector<std::string>;
    EXPECT_EQ(attributes("<a b=\"1\" c='2'/>"), (V{"b=\"1\"", "c='2'"}));
    // A name without a quoted value makes no piece of its own.
    EXPECT_EQ(attributes("<a b>"), V{});
    EXPECT_EQ(attributes("<a>"), V{});
    EXPECT_EQ(attributes("<a x = \"1\">"), (V{"x = \"1\""}));
    // A piece ends at a closing quote, so the bare `b` is carried into the attribute after it. The
    // unquoted `b=1` below goes the same way.
    EXPECT_EQ(attributes("<a b c=\"1\">"), (V{"b c=\"1\""}));
    EXPECT_EQ(attributes("<a\n\tb='1'\r\n  c=\"2\" >"), (V{"b='1'", "c=\"2\""}));
    EXPECT_EQ(attributes("<a b='x\" y'>"), (V{"b='x\" y'"}));
    EXPECT_EQ(attributes("<a b=\"open"), (V{"b=\"open"}));
    EXPECT_EQ(attributes("<a b=1 c=\"2\">"), (V{"b=1 c=\"2\""}));
    // The closing quote alone ends a piece; no space is needed before the next name.
    EXPECT_EQ(attributes("<a b=\"1\"c=\"2\">"), (V{"b=\"1\"", "c=\"2\""}));
    EXPECT_EQ(attributes("<<a b='1'//>>"), (V{"b='1'"}));
    // A no-break space ends the name too; the piece starts at it.
    EXPECT_EQ(attributes("<a\xC2\xA0"
                         "b='1'>"),
              (V{"\xC2\xA0"
                 "b='1'"}));
}

TEST(XmlLexer, TagName) {
    EXPECT_EQ(tag_name("</ns:item >"), "ns:item");
    EXPECT_EQ(tag_name("<<<a>"), "a");
    // All leading '<' and '/' are skipped, in whatever order they come.
    EXPECT_EQ(tag_name("</</a>"), "a");
    EXPECT_EQ(tag_name("<"), "");
    EXPECT_EQ(tag_name("<a/>"), "a");
    EXPECT_EQ(tag_name("<a\tb='1'>"), "a");
    // The three bytes after the name are an em space, U+2003, which ends the name just as a tab
    // does.
    EXPECT_EQ(tag_name("<\xC3\xA9l\xE2\x80\x83x>"), "\xC3\xA9l");
    EXPECT_EQ(tag_name("<abc"), "abc");
}

TEST(XmlLexer, TagPreservesSpace) {
    // Spaces around '=' and the kind of quote make no difference, but the value must match byte
    // for byte: another case or a space inside the quotes does not count.
    const struct {
        const char* tag;
        bool preserves;
    } cases[] = {
        {"<p xml:space='preserve'>", true},
        {"<p xml:space = \"preserve\" >", true},
        {"<p a='1' xml:space=\"preserve\"/>", true},
        {"<p xml:space=\"Preserve\">", false},
        {"<p xml:space=\" preserve\">", false},
        {"<p xml:space=\"preserve \">", false},
        {"<p xml:space=\"default\">", false},
        {"<p space=\"preserve\">", false},
        {"<p>", false},
        {"<p xml:space>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(tag_preserves_space(c.tag), c.preserves) << c.tag;
}
