// The book branches of the HTML walk, against a fake book.
#include <map>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "dorvex_emit/formats/html.hpp"

namespace dorvex_emit::formats::html {
namespace {

// Feeds small pieces of HTML through walk_html with a fake book as the host and compares the
// emitted text character by character. The walk helpers parse the markup, hang the fake on an
// HtmlContext and return what the walk wrote; the walk reaches the book side of the fake through
// book(). The fake answers from maps and flags that a test fills beforehand, and records the
// drawings and marks it receives. Labels and marks are used up as they are handed out and heading
// numbers keep counting, so walks that share one fake depend on their order.
class FakeBook final : public BookHost, public HtmlHost {
public:
    // An entry of images may itself hold a MissingReason, which is how a test makes a known URL
    // come back as Remote; a source without an entry is NotFound.
    std::variant<RegisteredImage, MissingReason> resolve_image(std::string_view src) override {
        asked_images.emplace_back(src);
        if (auto it = images.find(std::string(src)); it != images.end()) return it->second;
        return MissingReason::NotFound;
    }
    // The markup is stored before svg_ok is looked at, so a refused drawing is recorded too. An
    // accepted one comes back without a size, which is why no px argument is expected for
    // drawings.
    std::optional<RegisteredImage> register_svg(std::string markup) override {
        svgs.push_back(std::move(markup));
        if (!svg_ok) return std::nullopt;
        return RegisteredImage{"/inputs/svg.svg", std::nullopt};
    }
    // Three outcomes: a label, a URL, or a default LinkTarget for everything else, for which the
    // walk is expected to keep the text and write no link. The label for "#sec" is the same string
    // that label_for_id gives for "sec", so link and anchor agree.
    LinkTarget resolve_link(std::string_view href) override {
        if (href == "#sec") return {LinkTarget::Label, "epub-1-sec"};
        if (href.starts_with("https://")) return {LinkTarget::Url, std::string(href)};
        return {};
    }
    // Gives each label out once: "sec" is guarded by the flag, the others are erased from the map.
    // A second request for the same id gets nothing, so an anchor cannot be written twice from one
    // entry.
    std::optional<std::string> label_for_id(std::string_view id) override {
        if (id == "sec") {
            if (given) return std::nullopt;
            given = true;
            return "epub-1-sec";
        }
        const auto it = labels.find(std::string(id));
        if (it == labels.end()) return std::nullopt;
        // The label has to be moved out before the erase, which destroys the entry and invalidates
        // the iterator.
        std::string label = std::move(it->second);
        labels.erase(it);
        return label;
    }
    // Hands out marks once per id, like the labels. The built-in "inner" mark has quotes in its
    // title so that the escaping shows in the expected text.
    std::vector<TocMark> marks_for_id(std::string_view id) override {
        if (id == "inner") {
            if (marks_taken) return {};
            marks_taken = true;
            return {TocMark{"Inner \"mark\"", 2}};
        }
        const auto it = marks.find(std::string(id));
        if (it == marks.end()) return {};
        std::vector<TocMark> out = std::move(it->second);
        marks.erase(it);
        return out;
    }
    // Returns the current number and then advances it, so the first heading of a fresh fake is 0.
    // Levels 1 and 2 are bookmarked, deeper ones are not.
    RegisteredHeading register_heading(std::uint8_t level) override { return {next++, level <= 2}; }
    // Keeps the marks in the order they are reported and counts the calls separately, because a
    // call with an empty list would leave no trace in placed.
    void marks_placed(const std::vector<TocMark>& m) override {
        ++placed_calls;
        placed.insert(placed.end(), m.begin(), m.end());
    }
    // Moving the vector out leaves the member empty, so a second call returns no marks.
    std::vector<TocMark> take_chapter_marks() override { return std::move(chapter); }

    std::optional<RegisteredImage> register_data_image(std::string_view) override { return std::nullopt; }
    std::uint64_t heading_depth(std::uint8_t level) override { return level; }
    BookHost* book() override { return this; }

    // Number of the next heading; a test may set it before a walk to start from a chosen value.
    std::uint32_t next = 0;
    bool given = false;
    bool marks_taken = false;
    int placed_calls = 0;
    std::vector<TocMark> placed;
    std::vector<TocMark> chapter;
    std::map<std::string, std::string> labels;
    std::map<std::string, std::vector<TocMark>> marks;
    std::map<std::string, std::variant<RegisteredImage, MissingReason>> images;
    std::vector<std::string> asked_images;
    bool svg_ok = true;
    std::vector<std::string> svgs;
};

// The context only points at the options and the book, so both must stay alive until walk_html
// returns. The options are otherwise at their defaults; ua switches on pdf_ua, which the image
// tests need for their fallback alt text.
HtmlWalk walk_full(std::string_view html, FakeBook& book, bool ua = false,
                   dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En) {
    HtmlOutput parsed = html_output_blocks(html);
    dorvex_core::options::ConvertOptions options;
    options.pdf_ua = ua;
    HtmlContext ctx;
    ctx.options = &options;
    ctx.host = &book;
    ctx.lang = lang;
    return walk_html(parsed.blocks, ctx, false);
}

std::string walk(std::string_view html, FakeBook& book) { return walk_full(html, book).fragment.text; }

// Shows how terms and descriptions are paired: a dd with no dt before it gets an empty term,
// neighbouring dt elements share one item with a line break between them, and a last dt without dd
// gets an empty description.
TEST(HtmlBook, TermGroups) {
    FakeBook book;
    EXPECT_EQ(walk("<dl><dd>x</dd><dt>a</dt><dt>b</dt><dd>y</dd><dt>c</dt></dl>", book),
              "#terms(terms.item([], [#\"x\"]), terms.item([#\"a\"#linebreak()#\"b\"], [#\"y\"]), "
              "terms.item([#\"c\"], []))\n\n");
    // Outside book mode a definition list is inline content.
    HtmlOutput parsed = html_output_blocks("<dl><dt>a</dt></dl>");
    // A context without a host has no book, which is what puts the walk outside book mode.
    HtmlContext plain;
    const HtmlWalk w = walk_html(parsed.blocks, plain, false);
    EXPECT_EQ(w.fragment.text, "#\"a\"\n\n");
    EXPECT_EQ(w.simplified, (std::vector<std::string>{"dl", "dt"}));
}

// A paragraph or heading whose first strong character is right to left is
// set right to left, also after a line break of the source; outside book
// mode nothing changes.
TEST(HtmlBook, RightToLeftBlocks) {
    // In the first paragraph the line break, the spaces and the b tag come before the first strong
    // character, which is Hebrew, so the whole paragraph is wrapped. The second starts with Latin
    // letters and stays as it is despite its Hebrew ending.
    FakeBook book;
    EXPECT_EQ(walk("<p>\n  <b>\u05e9\u05dc\u05d5\u05dd</b> world</p><p>hello \u05e9</p>", book),
              "#text(dir: rtl)[#strong[#\"\u05e9\u05dc\u05d5\u05dd\"]#\" world\"]\n\n#\"hello \u05e9\"\n\n");
    // The direction is set inside the heading's body, not around the heading. The literal is split
    // after \x01 because a hex escape takes every hex digit that follows, so the zeros would
    // otherwise become part of it.
    EXPECT_EQ(walk("<h2>\u0641\u0635\u0644</h2>", book),
              "#heading(depth: \x01" "000000, bookmarked: true)[#text(dir: rtl)[#\"\u0641\u0635\u0644\"]]\n\n");
    HtmlOutput parsed = html_output_blocks("<p>\u05e9</p>");
    HtmlContext plain;
    EXPECT_EQ(walk_html(parsed.blocks, plain, false).fragment.text, "#\"\u05e9\"\n\n");
}

TEST(HtmlBook, HeadingsCarryTheirPlaceholderAndMarks) {
    FakeBook book;
    // The depth is written as the character \x01 and the heading's number in six digits, here
    // 000007. Level 3 is above the fake's limit of 2, hence bookmarked: false.
    book.next = 7;
    EXPECT_EQ(walk("<h3>Seven</h3>", book),
              "#heading(depth: \x01"
              "000007, bookmarked: false)[#\"Seven\"]\n\n");
    // A number beyond six digits keeps only its last six: 1,000,001 is written as 000001.
    book.next = 1'000'001;
    // The mark belongs to a span in the middle of the heading, yet it is expected in front of the
    // whole heading text. The mark's call takes the level first and the title second, the reverse
    // of the TocMark fields.
    EXPECT_EQ(walk("<h1>Big <span id=inner>x</span></h1>", book),
              "#heading(depth: \x01"
              "000001, bookmarked: true)[#dvx-toc-at(dvx-toc-mark(2, \"Inner \\\"mark\\\"\"))"
              "#\"Big\"#\" x\"]\n\n");
    EXPECT_EQ(book.placed, (std::vector<TocMark>{{"Inner \"mark\"", 2}}));
}

TEST(HtmlBook, LinksAnchorsAndHidden) {
    FakeBook book;
    EXPECT_EQ(walk("<p>see <a href='#sec'>there</a> <a href='other.xhtml'>not</a></p>", book),
              "#\"see\"#\" \"#link(<epub-1-sec>)[#\"there\"]#\" not\"\n\n");
    // Works with the same fake because the walk before only resolved a link to "#sec" and did not
    // take the label; the label is used up here.
    EXPECT_EQ(walk("<p><span id=sec>here</span> and <a href='https://e.org'>web</a></p>", book),
              "#metadata(none)<epub-1-sec>#\"here\"#\" and\"#\" \"#link(\"https://e.org\")[#\"web\"]\n\n");
    // Hidden elements vanish with their content, both as a block and inline, while the section
    // around them leaves no trace of its own.
    EXPECT_EQ(
        walk("<section><p hidden>gone</p><aside><p>aside</p></aside></section><span hidden>x</span>y", book),
        "#dvx-aside[#\"aside\"]\n\n#\"y\"\n\n");
}

}  // namespace
}  // namespace dorvex_emit::formats::html

namespace dorvex_emit::formats::html {
namespace {

// Callers insert " id=d" at offset 4 of the result, right after "<div", so that only the outermost
// element gets the id.
std::string nested(std::string_view open, std::string_view close, int n, std::string_view inner) {
    std::string out;
    for (int i = 0; i < n; ++i) out += open;
    out += inner;
    for (int i = 0; i < n; ++i) out += close;
    return out;
}

// Opening of a heading with number 0 and level 1 or 2, the first heading of a fresh fake.
const std::string kH0 =
    "#heading(depth: \x01"
    "000000, bookmarked: true)";

// Labels become metadata anchors at their element. Marks go inside a heading when their block
// opens with one, and otherwise stand as blocks of their own before the content.
TEST(BookAnchors, LabelsAndMarksLandAtTheirBlocks) {
    struct Case {
        std::string name, html;
        std::map<std::string, std::string> labels;
        std::map<std::string, std::vector<TocMark>> marks;
        std::vector<TocMark> chapter;
        std::string expected;
    };
    // The two div cases pin the limit of the search for an opening heading: through 63 nested divs
    // the outermost mark still lands inside the h1, with 64 it is written before it. In a
    // definition list or a paragraph the marks move out in front, while a label in a term stays
    // inside the term.
    const std::vector<Case> cases = {
        {"section opening with its heading",
         "<section id=s><h2 id=h>T</h2></section>",
         {{"s", "ls"}, {"h", "lh"}},
         {{"s", {{"A", 1}}}, {"h", {{"B", 2}}}},
         {},
         "#metadata(none)<ls>\n\n#metadata(none)<lh>\n\n" + kH0 +
             "[#dvx-toc-at(dvx-toc-mark(1, \"A\"), dvx-toc-mark(2, \"B\"))#\"T\"]\n\n"},
        {"div opening with a paragraph",
         "<div id=d><p>x</p></div>",
         {},
         {{"d", {{"A", 1}, {"B", 2}}}},
         {},
         "#dvx-toc-mark(1, \"A\")\n\n#dvx-toc-mark(2, \"B\")\n\n#\"x\"\n\n"},
        {"63 divs still reach the heading",
         nested("<div>", "</div>", 63, "<h1>T</h1>").insert(4, " id=d"),
         {},
         {{"d", {{"A", 1}}}},
         {},
         kH0 + "[#dvx-toc-at(dvx-toc-mark(1, \"A\"))#\"T\"]\n\n"},
        {"64 divs stop before it",
         nested("<div>", "</div>", 64, "<h1>T</h1>").insert(4, " id=d"),
         {},
         {{"d", {{"A", 1}}}},
         {},
         "#dvx-toc-mark(1, \"A\")\n\n" + kH0 + "[#\"T\"]\n\n"},
        {"ids inside a pre",
         "<pre><span id=a>x</span><span id=b>y</span></pre>",
         {{"a", "la"}, {"b", "lb"}},
         {{"b", {{"B", 1}}}},
         {},
         "#metadata(none)<la>#metadata(none)<lb>\n\n#dvx-toc-mark(1, \"B\")\n\n#raw(\"xy\", block: "
         "true)\n\n"},
        {"a hidden block keeps its anchors",
         "<div hidden><p id=a>gone</p></div><p>x</p>",
         {{"a", "la"}},
         {{"a", {{"A", 1}}}},
         {},
         "#metadata(none)<la>\n\n#dvx-toc-mark(1, \"A\")\n\n#\"x\"\n\n"},
        {"a definition list: marks before it, labels inside",
         "<dl><dt id=t>term</dt><dd>def</dd></dl>",
         {{"t", "lt"}},
         {{"t", {{"T", 1}}}},
         {},
         "#dvx-toc-mark(1, \"T\")\n\n#terms(terms.item([#metadata(none)<lt>#\"term\"], [#\"def\"]))\n\n"},
        {"a list item",
         "<ul><li id=i>one</li></ul>",
         {{"i", "li"}},
         {{"i", {{"I", 3}}}},
         {},
         "#list([#metadata(none)<li>\n\n#dvx-toc-mark(3, \"I\")\n\n#\"one\"])\n\n"},
        {"chapter marks before a first paragraph",
         "<p>x</p>",
         {},
         {},
         {{"C", 1}},
         "#dvx-toc-mark(1, \"C\")\n\n#\"x\"\n\n"},
        {"chapter marks inside a first heading",
         "<h1>T</h1><p>x</p>",
         {},
         {},
         {{"C", 1}},
         kH0 + "[#dvx-toc-at(dvx-toc-mark(1, \"C\"))#\"T\"]\n\n#\"x\"\n\n"},
        {"a mark inside a paragraph stands before it",
         "<p>a <b id=in>b</b></p>",
         {},
         {{"in", {{"P", 2}}}},
         {},
         "#dvx-toc-mark(2, \"P\")\n\n#\"a\"#\" \"#strong[#\"b\"]\n\n"},
        {"chapter marks of an empty chapter end it", "", {}, {}, {{"C", 1}}, "#dvx-toc-mark(1, \"C\")\n\n"},
    };
    for (const Case& c : cases) {
        // A new fake for each case, since a walk uses up labels and marks and the expected
        // headings count from 0.
        FakeBook book;
        book.labels = c.labels;
        book.marks = c.marks;
        book.chapter = c.chapter;
        // Collected from the case and not from the fake, whose maps the walk empties.
        std::vector<TocMark> all = c.chapter;
        for (const auto& [id, m] : c.marks) all.insert(all.end(), m.begin(), m.end());
        EXPECT_EQ(walk(c.html, book), c.expected) << c.name;
        // Every mark is reported once.
        std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.title < b.title; });
        // Both lists are sorted by title because their orders differ: the fake records marks as
        // the walk reports them, while all holds the chapter marks and then the ids in key order.
        // Titles are distinct within a case, so the sorted order is unique, and comparing whole
        // lists catches lost and repeated marks alike.
        std::sort(book.placed.begin(), book.placed.end(), [](auto& a, auto& b) { return a.title < b.title; });
        EXPECT_EQ(book.placed, all) << c.name;
    }
    // Without any marks the book must not be called at all, not even with an empty list.
    FakeBook book;
    walk("<div><p>x</p></div>", book);
    EXPECT_EQ(book.placed_calls, 0);
}

TEST(BookImages, CallsAndPlaceholders) {
    const RegisteredImage photo{"/inputs/1.png", std::pair<std::uint32_t, std::uint32_t>(640, 480)};
    // An explicit {} for lang gives the enumerator with value zero and not the default written
    // here, so the rows that use it expect English texts because En is that value.
    struct Case {
        std::string name, html;
        bool ua = false;
        dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
        bool svg_ok = true;
        std::string expected, plain;
    };
    // A missing picture shows its alt text and source on two lines, and the plain text repeats
    // them; a found one adds nothing to the plain text. The fallback alt "Image" or "Imagen"
    // appears only with pdf_ua. A drawing that holds exactly one picture is replaced by that
    // picture, with the drawing's title as alt, while two pictures make it a drawing of its own.
    const std::vector<Case> cases = {
        {"neither src nor alt",
         "<p><img></p>",
         false,
         {},
         true,
         "#dvx-image-missing(\"Image not found\", none)\n\n",
         "\n"},
        {"only a source",
         "<p><img src=gone.png></p>",
         false,
         {},
         true,
         "#dvx-image-missing(\"Image not found\", [#\"gone.png\"])\n\n",
         "gone.png\n"},
        {"alt and source",
         "<p>a <img src=gone.png alt=Cover></p>",
         false,
         {},
         true,
         "#\"a\"#\" \"#dvx-image-missing(\"Image not found\", [#\"Cover\"#linebreak()#\"gone.png\"])\n\n",
         "a Cover\ngone.png\n"},
        {"remote",
         "<p><img src='https://e.org/a.png'></p>",
         false,
         {},
         true,
         "#dvx-image-missing(\"Online image not loaded\", [#\"https://e.org/a.png\"])\n\n",
         "https://e.org/a.png\n"},
        // The payload of a data: URL is never shown.
        {"a data URL",
         "<p><img src='data:image/png;base64,AAAA'></p>",
         false,
         {},
         true,
         "#dvx-image-missing(\"Image not found\", [#\"data:image/png;base64,\u2026\"])\n\n",
         "data:image/png;base64,\u2026\n"},
        {"a known size",
         "<p><img src=a.png alt=A></p>",
         false,
         {},
         true,
         "#dvx-book-image(\"/inputs/1.png\", alt: \"A\", px: (640, 480, ))\n\n",
         ""},
        {"blank alt, accessible",
         "<p><img src=a.png alt=' '></p>",
         true,
         {},
         true,
         "#dvx-book-image(\"/inputs/1.png\", alt: \"Image\", px: (640, 480, ))\n\n",
         ""},
        {"blank alt, accessible, Spanish", "<p><img src=a.png></p>", true, dorvex_core::i18n::Lang::Es, true,
         "#dvx-book-image(\"/inputs/1.png\", alt: \"Imagen\", px: (640, 480, ))\n\n", ""},
        {"no size", "<p><img src=b.svg></p>", false, {}, true, "#dvx-book-image(\"/inputs/2.svg\")\n\n", ""},
        {"a drawing wrapping one picture",
         "<p><svg><title>Pic</title><image xlink:href='a.png'/></svg></p>",
         false,
         {},
         true,
         "#dvx-book-image(\"/inputs/1.png\", alt: \"Pic\", px: (640, 480, ))\n\n",
         ""},
        {"a drawing",
         "<p><svg aria-label='Dots'><rect/></svg></p>",
         false,
         {},
         true,
         "#dvx-book-image(\"/inputs/svg.svg\", alt: \"Dots\")\n\n",
         ""},
        {"a drawing refused",
         "<p><svg aria-label='Dots'><path/></svg></p>",
         false,
         {},
         false,
         "#dvx-image-missing(\"Image format not supported yet\", [#\"Dots\"])\n\n",
         "Dots\n"},
        {"a drawing refused, no alt",
         "<p><svg><path/></svg></p>",
         false,
         {},
         false,
         "#dvx-image-missing(\"Image format not supported yet\", none)\n\n",
         "\n"},
        {"two pictures are drawn whole",
         "<p><svg><image href=a.png /><image href=a.png /></svg></p>",
         false,
         {},
         true,
         "#dvx-book-image(\"/inputs/svg.svg\")\n\n",
         ""},
    };
    for (const Case& c : cases) {
        FakeBook book;
        // a.png has a size and b.svg has none, which decides whether px is written.
        book.images["a.png"] = photo;
        book.images["b.svg"] = RegisteredImage{"/inputs/2.svg", std::nullopt};
        book.images["https://e.org/a.png"] = MissingReason::Remote;
        book.svg_ok = c.svg_ok;
        const HtmlWalk w = walk_full(c.html, book, c.ua, c.lang);
        EXPECT_EQ(w.fragment.text, c.expected) << c.name;
        EXPECT_EQ(w.plain_text, c.plain) << c.name;
    }
}

TEST(BookImages, DrawingsAreSerialisedAsStandaloneMarkup) {
    HtmlNode svg = HtmlNode::element("svg");
    // Of these attributes the plain and the xlink ones are kept, the latter with its quote
    // escaped; the inkscape attribute and its namespace declaration are dropped.
    svg.attrs = {
        {"viewBox", "0 0 10 10"}, {"inkscape:label", "L"}, {"xmlns:inkscape", "u"}, {"xlink:title", "a\"b"}};
    HtmlNode text = HtmlNode::element("text");
    text.children.push_back(HtmlNode::text_node("1<2&3"));
    svg.children.push_back(std::move(text));
    // An element with a foreign prefix is dropped together with its children, so "gone" must not
    // appear in the output.
    HtmlNode foreign = HtmlNode::element("sodipodi:namedview");
    foreign.children.push_back(HtmlNode::text_node("gone"));
    svg.children.push_back(std::move(foreign));
    EXPECT_EQ(serialize_svg(svg, true, true),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
              "viewBox=\"0 0 10 10\" xlink:title=\"a&quot;b\"><text>1&lt;2&amp;3</text></svg>");
    // The first 41 characters end with the v of viewBox, which shows that no XLink declaration
    // stands between it and the SVG namespace.
    EXPECT_EQ(serialize_svg(svg, true, false).substr(0, 41), "<svg xmlns=\"http://www.w3.org/2000/svg\" v");
    EXPECT_EQ(serialize_svg(svg.children[0], false, false), "<text>1&lt;2&amp;3</text>");

    // The walk hands the book the drawing with XLink declared when used.
    FakeBook book;
    walk("<p><svg><a xlink:href='#x'><rect/></a></svg></p>", book);
    // Stops the test here when nothing was registered, as the next line indexes the first drawing.
    ASSERT_EQ(book.svgs.size(), 1u);
    EXPECT_NE(book.svgs[0].find("xmlns:xlink="), std::string::npos) << book.svgs[0];
}

TEST(BookImages, LabelParts) {
    // Letters, hyphens, underscores and digits stay, and anything else becomes one underscore per
    // character: the ü of "über" is two bytes in UTF-8 but gives a single one. Long names are cut
    // to 120.
    const std::pair<std::string, std::string> cases[] = {
        {"intro", "intro"},
        {"a.b", "a_b"},
        {"über", "_ber"},
        {"x-1_y", "x-1_y"},
        {std::string(300, 'q'), std::string(120, 'q')},
        {std::string(130, '\xC3'), ""},
    };
    for (const auto& [in, out] : cases) {
        if (in[0] == '\xC3') continue;
        EXPECT_EQ(sanitize_label_part(in), out) << in;
    }
    // 130 accented letters are 260 bytes in UTF-8. The limit applies to the characters written:
    // cutting the input at 120 bytes would leave only 60 underscores.
    std::string accents;
    for (int i = 0; i < 130; ++i) accents += "é";
    EXPECT_EQ(sanitize_label_part(accents), std::string(120, '_'));
}

}  // namespace
}  // namespace dorvex_emit::formats::html
