// The inline HTML tokenizer and character references.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_emit/markdown/html/entities.hpp"
#include "dorvex_emit/markdown/html/tokenize.hpp"
#include "markdown/html/tokenize_check.hpp"

using namespace dorvex_emit::markdown::html;

namespace {

// A token with its own strings, to write expected tokens with.
struct Tok {
    HtmlToken::Kind kind = HtmlToken::Text;
    std::string name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool self_closing = false;
    // The defaulted comparison covers the attributes and the flag too, so an expected token has to
    // leave the fields its kind does not use at their empty defaults, as owned() does.
    friend bool operator==(const Tok&, const Tok&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Tok& t) {
        os << int(t.kind) << '[' << t.name << '|' << t.text;
        for (const auto& [n, v] : t.attributes) os << ' ' << n << '=' << v;
        return os << (t.self_closing ? "/]" : "]");
    }
};

// Copies the tokens into strings of their own. The kind decides which field is read: text for
// Text, a name for tags, neither for Other. A comment and a doctype therefore compare equal here,
// whatever they contain.
std::vector<Tok> owned(const HtmlTokens& tokens) {
    std::vector<Tok> out;
    for (const HtmlToken& t : tokens.tokens) {
        Tok k;
        k.kind = t.kind;
        if (t.kind == HtmlToken::Text) {
            k.text = t.text();
        } else if (t.kind != HtmlToken::Other) {
            k.name = t.name();
        }
        for (const HtmlAttribute& a : t.attributes()) k.attributes.emplace_back(a.name, a.value);
        k.self_closing = t.self_closing;
        out.push_back(std::move(k));
    }
    return out;
}

// The tokenizer's result is a temporary that ends with this statement, so the copy made by owned()
// is what a test may keep.
std::vector<Tok> tokenize(std::string_view text) { return owned(html_tokenize(text)); }

Tok text(std::string t) {
    Tok k;
    k.kind = HtmlToken::Text;
    k.text = std::move(t);
    return k;
}
// Attributes are a list and not a map, because the tests check their order and that a repeated
// name is kept twice.
Tok start(std::string name, std::vector<std::pair<std::string, std::string>> attrs = {},
          bool self_closing = false) {
    Tok k;
    k.kind = HtmlToken::StartTag;
    k.name = std::move(name);
    k.attributes = std::move(attrs);
    k.self_closing = self_closing;
    return k;
}
Tok end(std::string name) {
    Tok k;
    k.kind = HtmlToken::EndTag;
    k.name = std::move(name);
    return k;
}
Tok other() {
    Tok k;
    k.kind = HtmlToken::Other;
    return k;
}

}  // namespace

TEST(Entities, References) {
    // Each pair is an input and its decoded form; a reference that is not accepted stays in the
    // text unchanged. Decoding runs once, so "&amp;lt;" ends as "&lt;" and not as "<". Zero
    // becomes U+FFFD, while a surrogate or a number past U+10FFFF stays as written. Seven decimal
    // digits are read (0001234 is U+04D2, bytes D3 92), eight are not. The closing semicolon is
    // required.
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
    // The lookup takes the bare name: with the semicolon, or with nothing, it finds no entry.
    EXPECT_FALSE(named_entity("amp;"));
    EXPECT_FALSE(named_entity(""));
}

TEST(Tokenize, TextAndTags) {
    // A '<' opens a tag only before a suitable character; before a space, a digit or the end of
    // the input it stays text.
    EXPECT_EQ(tokenize("a < b"), std::vector<Tok>{text("a < b")});
    EXPECT_EQ(tokenize("x<"), std::vector<Tok>{text("x<")});
    EXPECT_EQ(tokenize("<b"), std::vector<Tok>{text("<b")});
    EXPECT_EQ(tokenize("<br/>"), std::vector<Tok>{start("br", {}, true)});
    EXPECT_EQ(tokenize("</br>"), std::vector<Tok>{end("br")});
    // Tag and attribute names are lowered, the value keeps its case.
    EXPECT_EQ(tokenize("<B CLASS=Big>"), std::vector<Tok>{start("b", {{"class", "Big"}})});
    EXPECT_EQ(tokenize(R"(<img src="a.png" alt='say "hi"'>)"),
              std::vector<Tok>{start("img", {{"src", "a.png"}, {"alt", "say \"hi\""}})});
    EXPECT_EQ(tokenize(R"(<a href="x>)"), std::vector<Tok>{text(R"(<a href="x>)")});
    // A bare name gets an empty value, the second "a" is kept beside the first, and its value is
    // decoded. The stray "=z" gives no attribute, and a slash that is not right before '>' does
    // not make the tag self-closing. Attributes on an end tag are dropped.
    EXPECT_EQ(
        tokenize("<p a b=1 a=&amp; =z / c>t</p x=1>"),
        (std::vector<Tok>{start("p", {{"a", ""}, {"b", "1"}, {"a", "&"}, {"c", ""}}), text("t"), end("p")}));
    EXPECT_EQ(tokenize("<kbd>Ctrl</kbd> &amp; <kbd>C</kbd>"),
              (std::vector<Tok>{start("kbd"), text("Ctrl"), end("kbd"), text(" & "), start("kbd"), text("C"),
                                end("kbd")}));
    EXPECT_EQ(tokenize("<i> </i>"), (std::vector<Tok>{start("i"), text(" "), end("i")}));
    EXPECT_EQ(tokenize("<1a>"), std::vector<Tok>{text("<1a>")});
}

TEST(Tokenize, CommentsDeclarationsRawText) {
    EXPECT_EQ(tokenize("a<!-- note -->b"), (std::vector<Tok>{text("a"), other(), text("b")}));
    // A comment that never closes takes the rest of the input, tags included.
    EXPECT_EQ(tokenize("a<!-- open <b>x</b>"), (std::vector<Tok>{text("a"), other()}));
    EXPECT_EQ(tokenize("<!DOCTYPE html><?xml x?>z"), (std::vector<Tok>{other(), other(), text("z")}));
    // Inside a script neither "<b" nor "&amp;" is interpreted; the raw text ends at the matching
    // end tag, whatever its case and with a space before '>'.
    EXPECT_EQ(
        tokenize("<script>if (a<b) x = '&amp;';</SCRIPT >after"),
        (std::vector<Tok>{start("script"), text("if (a<b) x = '&amp;';"), end("script"), text("after")}));
    EXPECT_EQ(tokenize("<style>a{}"), (std::vector<Tok>{start("style"), text("a{}")}));
    EXPECT_EQ(tokenize("<textarea/>x"), (std::vector<Tok>{start("textarea", {}, true), text("x")}));
}

TEST(Tokenize, FailedAttemptsKeepTheirText) {
    // A tag whose quote never closes is text; a later tag inside it still counts.
    EXPECT_EQ(tokenize("<a x='<b>"), (std::vector<Tok>{text("<a x='"), start("b")}));
    // Neighbouring failed attempts come back as one text token, not three.
    EXPECT_EQ(tokenize("<a <a <a"), std::vector<Tok>{text("<a <a <a")});
    EXPECT_EQ(tokenize("<a <b>"), (std::vector<Tok>{start("a", {{"<b", ""}})}));
    // The quote before "<c" closes the value of x, so "<b y=" is that value and "<c" starts the
    // next attribute without a space between them.
    EXPECT_EQ(tokenize("<a x=\"<b y=\"<c>"), (std::vector<Tok>{start("a", {{"x", "<b y="}, {"<c", ""}})}));
}

TEST(Tokenize, MarksChangeNoResult) {
    // Failed attempts in every state, interleaved with tags that do end.
    const char* units[] = {"<a ", "<a x='", "<a x=\"", "<b y='<c z=\"", "<p a=1 b", "</a x='",
                           "<i>", "<a/",    "'>"};
    std::string text;
    for (int round = 0; round < 40; ++round) {
        // There are nine units and 7 shares no factor with 9, so this index runs through all of
        // them (0, 7, 5, 3, ...), while the next line cycles through 1, 4 and 7.
        text += units[(round * 7) % std::size(units)];
        text += units[(round * 3 + 1) % std::size(units)];
        // The text keeps growing and is compared after each round, so 40 prefixes are checked
        // against the tokenizer that rescans.
        EXPECT_EQ(html_tokenize(text).tokens, html_tokenize_rescanning(text).tokens) << text;
    }
}

TEST(Tokenize, AdversarialShapesStayLinear) {
    // Each would rescan to the end from every '<' without the marks.
    for (std::string unit : {"<a ", "<a x='", "<a x=\"", "<a\"", "&", "<!", "</a "}) {
        std::string big;
        while (big.size() < 4'000'000) big += unit;
        // At about four million bytes, "<a " makes some 1.3 million tag attempts. No time is
        // asserted: a quadratic scan would show as a test that hardly ends.
        const auto tokens = html_tokenize(big);
        ASSERT_FALSE(tokens.tokens.empty());
    }
}

TEST(Tokenize, ViewsOutliveGrowthAndMoves) {
    // Appended inputs share one arena; its blocks must not move as it
    // grows past several of them, nor when the tokens move.
    std::vector<std::string> inputs;
    // The inputs are complete before the first is tokenized and live to the end of the test, since
    // a later push_back could move the strings. Capitals and references make the results differ
    // from the source bytes: input 1 gives class "a&1", id "x1" and the text "<1z".
    for (int i = 0; i < 3000; ++i)
        inputs.push_back("<P CLASS=\"a&amp;" + std::to_string(i) + "\" ID=x" + std::to_string(i) + ">&lt;" +
                         std::to_string(i) + std::string(i % 50, 'z') + "</P>");
    HtmlTokens all;
    for (const std::string& s : inputs) html_tokenize(s, all);
    const HtmlTokens moved = std::move(all);
    // One start tag, one text and one end tag per input, 9000 in all; the slices below rely on
    // this.
    ASSERT_EQ(moved.tokens.size(), 3 * inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string n = std::to_string(i);
        HtmlTokens one;
        // Copies three tokens into a list whose own arena is empty, so their views still lead into
        // the storage that `moved` owns.
        one.tokens.assign(moved.tokens.begin() + 3 * i, moved.tokens.begin() + 3 * i + 3);
        ASSERT_EQ(owned(one), (std::vector<Tok>{start("p", {{"class", "a&" + n}, {"id", "x" + n}}),
                                                text("<" + n + std::string(i % 50, 'z')), end("p")}))
            << i;
    }
}
