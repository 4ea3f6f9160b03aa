// The inline HTML tokenizer and character references.
#include <gtest/gtest.h>

#include "dorvex_emit/markdown/html/entities.hpp"
#include "dorvex_emit/markdown/html/tokenize.hpp"
#include "markdown/html/tokenize_check.hpp"

using namespace dorvex_emit::markdown::html;

namespace {

HtmlToken text(std::string t) {
    HtmlToken k;
    k.kind = HtmlToken::Text;
    k.text = std::move(t);
    return k;
}
HtmlToken start(std::string name, std::vector<HtmlAttribute> attrs = {}, bool self_closing = false) {
    HtmlToken k;
    k.kind = HtmlToken::StartTag;
    k.name = std::move(name);
    k.attributes = std::move(attrs);
    k.self_closing = self_closing;
    return k;
}
HtmlToken end(std::string name) {
    HtmlToken k;
    k.kind = HtmlToken::EndTag;
    k.name = std::move(name);
    return k;
}
HtmlToken other() {
    HtmlToken k;
    k.kind = HtmlToken::Other;
    return k;
}

}  // namespace

TEST(Entities, References) {
    const std::pair<std::string, std::string> cases[] = {
        {"&amp;lt;", "&lt;"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#X41;&#65;&#+66;", "AAB"},
        {"&#0;", "\xEF\xBF\xBD"},
        {"&#xD800;", "&#xD800;"},
        {"&#x110000;", "&#x110000;"},
        {"&nbsp", "&nbsp"},
        {"&nbsp;", "\xC2\xA0"},
        {"&unknown;", "&unknown;"},
        {"&#0001234;", "\xD3\x92"},
        {"&#00001234;", "&#00001234;"},
        {"&#;&#+;&#-1;&#x;&#xG;", "&#;&#+;&#-1;&#x;&#xG;"},
        {"&;", "&;"},
        {"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},  // two characters
        {"a & b; c", "a & b; c"},
        {"&&amp;", "&&"},
        {"&" + std::string(32, 'a') + ";", "&" + std::string(32, 'a') + ";"},
        {"&lt", "&lt"},
        {"tail &", "tail &"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(decode_entities(in), want) << in;
    EXPECT_EQ(named_entity("amp").value_or("-"), "&");
    EXPECT_EQ(named_entity("zwnj").value_or("-"), "\xE2\x80\x8C");
    EXPECT_FALSE(named_entity("amp;"));
    EXPECT_FALSE(named_entity(""));
}

TEST(Tokenize, TextAndTags) {
    EXPECT_EQ(html_tokenize("a < b"), std::vector<HtmlToken>{text("a < b")});
    EXPECT_EQ(html_tokenize("x<"), std::vector<HtmlToken>{text("x<")});
    EXPECT_EQ(html_tokenize("<b"), std::vector<HtmlToken>{text("<b")});
    EXPECT_EQ(html_tokenize("<br/>"), std::vector<HtmlToken>{start("br", {}, true)});
    EXPECT_EQ(html_tokenize("</br>"), std::vector<HtmlToken>{end("br")});
    EXPECT_EQ(html_tokenize("<B CLASS=Big>"), std::vector<HtmlToken>{start("b", {{"class", "Big"}})});
    EXPECT_EQ(html_tokenize(R"(<img src="a.png" alt='say "hi"'>)"),
              std::vector<HtmlToken>{start("img", {{"src", "a.png"}, {"alt", "say \"hi\""}})});
    EXPECT_EQ(html_tokenize(R"(<a href="x>)"), std::vector<HtmlToken>{text(R"(<a href="x>)")});
    EXPECT_EQ(html_tokenize("<p a b=1 a=&amp; =z / c>t</p x=1>"),
              (std::vector<HtmlToken>{start("p", {{"a", ""}, {"b", "1"}, {"a", "&"}, {"c", ""}}), text("t"),
                                      end("p")}));
    EXPECT_EQ(html_tokenize("<kbd>Ctrl</kbd> &amp; <kbd>C</kbd>"),
              (std::vector<HtmlToken>{start("kbd"), text("Ctrl"), end("kbd"), text(" & "), start("kbd"),
                                      text("C"), end("kbd")}));
    EXPECT_EQ(html_tokenize("<i> </i>"), (std::vector<HtmlToken>{start("i"), text(" "), end("i")}));
    EXPECT_EQ(html_tokenize("<1a>"), std::vector<HtmlToken>{text("<1a>")});
}

TEST(Tokenize, CommentsDeclarationsRawText) {
    EXPECT_EQ(html_tokenize("a<!-- note -->b"), (std::vector<HtmlToken>{text("a"), other(), text("b")}));
    EXPECT_EQ(html_tokenize("a<!-- open <b>x</b>"), (std::vector<HtmlToken>{text("a"), other()}));
    EXPECT_EQ(html_tokenize("<!DOCTYPE html><?xml x?>z"),
              (std::vector<HtmlToken>{other(), other(), text("z")}));
    EXPECT_EQ(html_tokenize("<script>if (a<b) x = '&amp;';</SCRIPT >after"),
              (std::vector<HtmlToken>{start("script"), text("if (a<b) x = '&amp;';"), end("script"),
                                      text("after")}));
    EXPECT_EQ(html_tokenize("<style>a{}"), (std::vector<HtmlToken>{start("style"), text("a{}")}));
    EXPECT_EQ(html_tokenize("<textarea/>x"),
              (std::vector<HtmlToken>{start("textarea", {}, true), text("x")}));
}

TEST(Tokenize, FailedAttemptsKeepTheirText) {
    // A tag whose quote never closes is text; a later tag inside it still counts.
    EXPECT_EQ(html_tokenize("<a x='<b>"), (std::vector<HtmlToken>{text("<a x='"), start("b")}));
    EXPECT_EQ(html_tokenize("<a <a <a"), std::vector<HtmlToken>{text("<a <a <a")});
    EXPECT_EQ(html_tokenize("<a <b>"), (std::vector<HtmlToken>{start("a", {{"<b", ""}})}));
    EXPECT_EQ(html_tokenize("<a x=\"<b y=\"<c>"),
              (std::vector<HtmlToken>{start("a", {{"x", "<b y="}, {"<c", ""}})}));
}

TEST(Tokenize, MarksChangeNoResult) {
    // Failed attempts in every state, interleaved with tags that do end.
    const char* units[] = {"<a ", "<a x='", "<a x=\"", "<b y='<c z=\"", "<p a=1 b", "</a x='",
                           "<i>", "<a/",    "'>"};
    std::string text;
    for (int round = 0; round < 40; ++round) {
        text += units[(round * 7) % std::size(units)];
        text += units[(round * 3 + 1) % std::size(units)];
        EXPECT_EQ(html_tokenize(text), html_tokenize_rescanning(text)) << text;
    }
}

TEST(Tokenize, AdversarialShapesStayLinear) {
    // Each would rescan to the end from every '<' without the marks.
    for (std::string unit : {"<a ", "<a x='", "<a x=\"", "<a\"", "&", "<!", "</a "}) {
        std::string big;
        while (big.size() < 4'000'000) big += unit;
        const auto tokens = html_tokenize(big);
        ASSERT_FALSE(tokens.empty());
    }
}
