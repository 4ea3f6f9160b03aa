// HTML outputs: the bound before the parser, the parse into nodes, and the
// block and inline walks.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_emit/formats/html.hpp"

namespace dorvex_emit::formats::html {
namespace {

// Reserves the exact size first, as some inputs below reach megabytes.
std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// What the tests compare, as strings of its own, so that it outlives the parsed nodes.
struct Walked {
    std::string text;
    std::string plain;
    std::vector<std::string> simplified;
};

// Runs the whole path: the prescan and parse in html_output_blocks, then the walk over its blocks.
// The parser's simplified flag is handed on so that the walk can report it. The context keeps its
// defaults; the image tests below set options and a host.
Walked walk(std::string_view html) {
    HtmlOutput parsed = html_output_blocks(html);
    HtmlContext ctx;
    HtmlWalk w = walk_html(parsed.blocks, ctx, parsed.simplified);
    return {w.fragment.text, w.plain_text, w.simplified};
}

TEST(HtmlReader, PrescanBoundsWhatTheParserHolds) {
    struct Case {
        std::string html;
        bool within;
    };
    // The first two cases fix the depth bound: 512 open elements pass, 513 do not. A self-closing
    // slash on a div counts for nothing, so those stay open too. The start tags have a bound of
    // their own: 100'000 div and p pairs are 200'000 start tags and still pass.
    const Case cases[] = {
        {repeat("<div>", 512), true},
        {repeat("<div>", 513), false},
        {repeat("<div>", 100'000), false},
        {repeat("<div/>", 100'000), false},
        // Formatting elements stay open past the end tag that closes their block.
        {repeat("<div><b id=k></div>x", 20'000), false},
        {repeat("<b id=k><div>x</b>", 20'000), false},
        // Closed elements, void elements and self-closing ones in SVG do not add up.
        {repeat("<div><p>x</p></div>", 100'000), true},
        {repeat("<br><img src=a>", 50'000), true},
        {"<svg>" + repeat("<path/>", 1'000) + "</svg>", true},
        // Comments and the text of scripts and styles hold no tags.
        {"<!--" + repeat("<div>", 1'000) + "-->", true},
        {"<script>" + repeat("<div>", 1'000) + "</SCRIPT>", true},
        {"<p title='>" + repeat("<div>", 10) + "'>x</p>", true},
        {repeat("<tr></tr>", 199'000), true},
        {repeat("<i>", 201'000), false},
        {repeat("<ul><li>a<li>b</ul>", 1'000), true},
    };
    // Only the first 60 characters go into a failure message, as the longest input is 1.9 million
    // characters.
    for (const Case& c : cases) EXPECT_EQ(prescan_html(c.html).within(), c.within) << c.html.substr(0, 60);
    // Each pair closes at once, so the depth does not grow and only the count of start tags goes
    // over. With the 200'000 that pass above, this fixes the bound at exactly 200'000.
    EXPECT_EQ(prescan_html(repeat("<i></i>", 200'001)).start_tags, HTML_MAX_START_TAGS + 1);
}

TEST(HtmlReader, Fragment) {
    HtmlOutput two = html_output_blocks("<p>a</p><p>b</p>");
    ASSERT_EQ(two.blocks.size(), 2u);
    EXPECT_EQ(two.blocks[0].name(), "p");
    EXPECT_TRUE(html_output_blocks("").blocks.empty());
    // The two escape sequences vanish whole and are not counted; the lone 0x01 is removed and
    // counted, hence one control character.
    HtmlOutput text = html_output_blocks("just \x1b[1mtext\x1b[0m\x01");
    ASSERT_EQ(text.blocks.size(), 1u);
    EXPECT_TRUE(text.blocks[0].is_text);
    EXPECT_EQ(text.blocks[0].text, "just text");
    EXPECT_EQ(text.control_chars, 1u);
    // The comment leaves no block, so two remain. Element and attribute names are lowered and the
    // value loses its outer spaces.
    HtmlOutput odd =
        html_output_blocks("<!-- gone --><My-Widget Data-X=' 1 '>w</My-Widget><template><b>t</b></template>");
    ASSERT_EQ(odd.blocks.size(), 2u);
    EXPECT_EQ(odd.blocks[0].name(), "my-widget");
    EXPECT_EQ(odd.blocks[0].attr("data-x"), "1");
    EXPECT_EQ(odd.blocks[1].name(), "template");
    // 600 open elements are past the bound of 512, so the output is marked as simplified instead
    // of being parsed as it stands.
    EXPECT_TRUE(html_output_blocks(repeat("<div>", 600)).simplified);
}

TEST(HtmlBlocks, Structures) {
    struct Case {
        std::string_view html;
        std::string_view text;
    };
    // Text is written as quoted strings, so markup characters in it need no further escaping.
    // White space between blocks gives nothing, while loose text between them becomes a block, or
    // an item inside a list. In a pre, a br turns into a newline, and one that holds only newlines
    // gives no output.
    const Case cases[] = {
        {"<p>  One   two\nthree </p>", "#\"One two three\"\n\n"},
        {"<p>a</p>  \n <p>b</p>", "#\"a\"\n\n#\"b\"\n\n"},
        {"<p>a</p>mid<div>b</div>", "#\"a\"\n\n#\"mid\"\n\n#\"b\"\n\n"},
        {"<ol start=5><li>a</li> <li>b</li></ol>", "#enum([#\"a\"], [#\"b\"])\n\n"},
        {"<ul>x<li>y</li></ul>", "#list([#\"x\"], [#\"y\"])\n\n"},
        {"<ul> </ul>", "#list()\n\n"},
        {"<ul><li><p>a</p><p>b</p></li></ul>", "#list([#\"a\"\n\n#\"b\"])\n\n"},
        {"<hr>", "#line(length: 100%)\n\n"},
        {"<pre>\n\n</pre>", ""},
        {"<pre>a<br>b</pre>", "#raw(\"a\\u{a}b\", block: true)\n\n"},
        {"<h2> Title <b>x</b></h2>", "#heading(depth: 2)[#\"Title\"#\" \"#strong[#\"x\"]]\n\n"},
        {"<blockquote></blockquote>", "#quote(block: true)[]\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(walk(c.html).text, c.text) << c.html;
    EXPECT_EQ(walk("<p>  One   two\nthree </p>").plain, "One two three\n");
}

TEST(HtmlBlocks, NestingIsSharedAndBounded) {
    // Sixteen levels are kept in full. The seventeenth is dropped with a single "(nesting)" note,
    // and the text inside it survives.
    const Walked sixteen = walk(repeat("<blockquote>", 16) + "deep" + repeat("</blockquote>", 16));
    EXPECT_TRUE(sixteen.simplified.empty());
    const Walked seventeen = walk(repeat("<blockquote>", 17) + "deep" + repeat("</blockquote>", 17));
    EXPECT_EQ(seventeen.simplified, (std::vector<std::string>{"(nesting)"}));
    EXPECT_NE(seventeen.text.find("#\"deep\""), std::string::npos);
    // Inline structures count against the same depth.
    const Walked mixed = walk(repeat("<blockquote>", 15) + "<b><i>x</i></b>" + repeat("</blockquote>", 15));
    // 15 quotes and the b make 16 levels, so the i is the seventeenth.
    EXPECT_EQ(mixed.simplified, (std::vector<std::string>{"(nesting)"}));
}

TEST(HtmlInlines, Text) {
    struct Case {
        std::string_view html;
        std::string_view text;
        std::vector<std::string> simplified;
    };
    // White space collapses across element borders: the space before b is written once, and the
    // ones around br vanish. A link whose address is not accepted keeps its text only. The names
    // of simplified elements come in alphabetical order, not in document order: u stands before
    // script in the HTML. The style element goes without a note.
    const Case cases[] = {
        {"Hello <b>bold <i>and italic</i></b> text",
         "#\"Hello\"#\" \"#strong[#\"bold\"#\" \"#emph[#\"and italic\"]]#\" text\"\n\n",
         {}},
        {"a <br> b", "#\"a\"#linebreak()#\"b\"\n\n", {}},
        {"x <code> a   b </code> y", "#\"x\"#\" \"#raw(\"a b\")#\" y\"\n\n", {}},
        {"<a href=' https://e.org/x '>e</a>", "#link(\"https://e.org/x\")[#\"e\"]\n\n", {}},
        {"<a href='javascript:x'>e</a>", "#\"e\"\n\n", {}},
        {"<sub>1</sub><sup>2</sup><span>3</span>", "#sub[#\"1\"]#super[#\"2\"]#\"3\"\n\n", {}},
        {"<u>under</u><script>bad()</script>", "#\"under\"\n\n", {"script", "u"}},
        {"<style>p{}</style>text", "#\"text\"\n\n", {}},
    };
    for (const Case& c : cases) {
        const Walked w = walk(c.html);
        EXPECT_EQ(w.text, c.text) << c.html;
        EXPECT_EQ(w.simplified, c.simplified) << c.html;
    }
    // The scheme is matched without regard to case.
    EXPECT_TRUE(is_web_url("HTTPS://a.b"));
    EXPECT_FALSE(is_web_url("https://a b"));
    // The literal is split because a hex escape takes as many hex digits as follow, and the b
    // would be read as part of it. The two bytes are a no-break space, which is refused like a
    // plain one.
    EXPECT_FALSE(
        is_web_url("https://a\xC2\xA0"
                   "b"));
    // 8008 characters are over the length limit.
    EXPECT_FALSE(is_web_url("https://" + std::string(8000, 'a')));
    EXPECT_EQ(collapse_ascii_whitespace("  a \t\n b  "), "a b");
}

class FakeHost final : public HtmlHost {
public:
    // Answers with a fixed path and size, so the expected text does not depend on image data. A
    // URI without a comma is refused, which lets a case reach the path where the host gives no
    // image.
    std::optional<RegisteredImage> register_data_image(std::string_view uri) override {
        seen.emplace_back(uri);
        if (uri.find(',') == std::string_view::npos) return std::nullopt;
        return RegisteredImage{"/inputs/7.png", std::pair<std::uint32_t, std::uint32_t>(64, 32)};
    }
    std::uint64_t heading_depth(std::uint8_t level) override { return level; }
    std::vector<std::string> seen;
};

TEST(HtmlImages, PlainImages) {
    struct Case {
        std::string_view html;
        bool ua;
        std::string_view text;
        std::vector<std::string> simplified;
    };
    // The src is trimmed and its scheme matched in any case. Without an alt text the argument is
    // left out, except under PDF/UA, where "Image" stands in. A web address and a URI the host
    // refuses both give no output and an "img" note.
    const Case cases[] = {
        {"a <img src=' data:image/png;base64,AAAA ' alt=' Plot '>",
         false,
         "#\"a\"#\" \"#dvx-image(\"/inputs/7.png\", alt: \"Plot\", px: (64, 32, ))\n\n",
         {}},
        {"<img src='DATA:image/png;base64,AAAA'>",
         true,
         "#dvx-image(\"/inputs/7.png\", alt: \"Image\", px: (64, 32, ))\n\n",
         {}},
        {"<img src='DATA:image/png;base64,AAAA'>",
         false,
         "#dvx-image(\"/inputs/7.png\", px: (64, 32, ))\n\n",
         {}},
        {"<img src='https://e.org/x.png'>", false, "", {"img"}},
        {"<img src='data:nocomma'>", false, "", {"img"}},
    };
    for (const Case& c : cases) {
        dorvex_core::options::ConvertOptions o;
        o.pdf_ua = c.ua;
        FakeHost host;
        HtmlContext ctx;
        // The context holds plain pointers, so the options and the host are declared before it and
        // live through the walk.
        ctx.options = &o;
        ctx.host = &host;
        HtmlOutput parsed = html_output_blocks(c.html);
        HtmlWalk w = walk_html(parsed.blocks, ctx, false);
        EXPECT_EQ(w.fragment.text, c.text) << c.html;
        EXPECT_EQ(w.simplified, c.simplified) << c.html;
    }
}

}  // namespace
}  // namespace dorvex_emit::formats::html
