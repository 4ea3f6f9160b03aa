// The book branches of the HTML walk, against a fake book.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_emit/formats/html.hpp"

namespace dorvex_emit::formats::html {
namespace {

class FakeBook final : public BookHost, public HtmlHost {
public:
    LinkTarget resolve_link(std::string_view href) override {
        if (href == "#sec") return {LinkTarget::Label, "epub-1-sec"};
        if (href.starts_with("https://")) return {LinkTarget::Url, std::string(href)};
        return {};
    }
    std::optional<std::string> label_for_id(std::string_view id) override {
        if (id != "sec" || given) return std::nullopt;
        given = true;
        return "epub-1-sec";
    }
    std::vector<TocMark> marks_for_id(std::string_view id) override {
        if (id != "inner" || marks_taken) return {};
        marks_taken = true;
        return {TocMark{"Inner \"mark\"", 2}};
    }
    RegisteredHeading register_heading(std::uint8_t level) override { return {next++, level <= 2}; }
    void marks_placed(const std::vector<TocMark>& m) override {
        placed.insert(placed.end(), m.begin(), m.end());
    }
    std::vector<TocMark> take_chapter_marks() override { return std::move(chapter); }

    std::optional<RegisteredImage> register_data_image(std::string_view) override { return std::nullopt; }
    std::uint64_t heading_depth(std::uint8_t level) override { return level; }
    BookHost* book() override { return this; }

    std::uint32_t next = 0;
    bool given = false;
    bool marks_taken = false;
    std::vector<TocMark> placed;
    std::vector<TocMark> chapter;
};

std::string walk(std::string_view html, FakeBook& book) {
    HtmlOutput parsed = html_output_blocks(html);
    HtmlContext ctx;
    ctx.host = &book;
    return walk_html(parsed.blocks, ctx, false).fragment.text;
}

TEST(HtmlBook, TermGroups) {
    FakeBook book;
    EXPECT_EQ(walk("<dl><dd>x</dd><dt>a</dt><dt>b</dt><dd>y</dd><dt>c</dt></dl>", book),
              "#terms(terms.item([], [#\"x\"]), terms.item([#\"a\"#linebreak()#\"b\"], [#\"y\"]), "
              "terms.item([#\"c\"], []))\n\n");
    // Outside book mode a definition list is inline content.
    HtmlOutput parsed = html_output_blocks("<dl><dt>a</dt></dl>");
    HtmlContext plain;
    const HtmlWalk w = walk_html(parsed.blocks, plain, false);
    EXPECT_EQ(w.fragment.text, "#\"a\"\n\n");
    EXPECT_EQ(w.simplified, (std::vector<std::string>{"dl", "dt"}));
}

TEST(HtmlBook, HeadingsCarryTheirPlaceholderAndMarks) {
    FakeBook book;
    book.next = 7;
    EXPECT_EQ(walk("<h3>Seven</h3>", book),
              "#heading(depth: \x01"
              "000007, bookmarked: false)[#\"Seven\"]\n\n");
    book.next = 1'000'001;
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
    EXPECT_EQ(walk("<p><span id=sec>here</span> and <a href='https://e.org'>web</a></p>", book),
              "#metadata(none)<epub-1-sec>#\"here\"#\" and\"#\" \"#link(\"https://e.org\")[#\"web\"]\n\n");
    EXPECT_EQ(
        walk("<section><p hidden>gone</p><aside><p>aside</p></aside></section><span hidden>x</span>y", book),
        "#dvx-aside[#\"aside\"]\n\n#\"y\"\n\n");
}

}  // namespace
}  // namespace dorvex_emit::formats::html
