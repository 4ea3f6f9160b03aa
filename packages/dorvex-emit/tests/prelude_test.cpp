// The prelude and options dictionary, header and footer slots, merges.
#include <gtest/gtest.h>

#include "dorvex_emit/document.hpp"
#include "dorvex_emit/merge.hpp"
#include "dorvex_emit/mrl/hf.hpp"
#include "dorvex_emit/mrl/write.hpp"

using namespace dorvex_emit;
using namespace dorvex_emit::mrl;
using dorvex_core::SourceKind;
using dorvex_core::i18n::Lang;
using dorvex_core::options::ConvertOptions;
using dorvex_core::page::Margins;
using dorvex_core::page::Orientation;
using dorvex_core::page::PageSize;

namespace {

// The raw strings need their own delimiter because the text contains a closing parenthesis
// followed by a quote, which would end a plain raw string. The order of the labels matters, as the
// test below compares the whole prelude.
constexpr std::string_view kLabelsEn =
    R"x(labels: (note: "Note", tip: "Tip", important: "Important", warning: "Warning", caution: "Caution", )x"
    R"x(notes: "Notes", empty: "This file is empty", mermaid: "Mermaid diagram (shown as source)", )x"
    R"x(plantuml: "PlantUML diagram (shown as source)", graphviz: "Graphviz diagram (shown as source)", )x"
    R"x(d2: "D2 diagram (shown as source)"))x";

// Returns just the options text; the defaults let each test name the one argument it varies.
std::string opts(const ConvertOptions& o, SourceKind kind = SourceKind::Markdown, std::string_view title = "",
                 std::optional<std::string_view> file = std::nullopt, Lang lang = Lang::En) {
    return write_opts(o, kind, title, file, lang).text;
}

// The first range counts from the start of the body text and the second from the start of the
// plain text, so a test can tell which of them was moved.
EmittedBody body_with_mark(std::string text, std::string plain) {
    EmittedBody b;
    b.body.text = std::move(text);
    b.body.marks.push_back(Mark{"x", "#dvx-math-src(\"x\")", {0, 3}, {1, 2}});
    b.plain = std::move(plain);
    return b;
}

}  // namespace

TEST(Prelude, LetterLineByteForByte) {
    EmittedBody body;
    body.title = "Notes";
    body.body.text = "#\"Hi\"\n\n";
    const Document doc = assemble_document(std::move(body), ConvertOptions{}, std::nullopt);
    // Two lines come before the body: the import and the show rule. Options that are unset, such
    // as author, header and watermark, leave no trace, and the body follows unchanged.
    const std::string want =
        std::string("#import \"/dorvex/theme.mrl\": *\n") +
        "#show: dvx-doc.with(opts: (page-w: 612pt, page-h: 792pt, margin: (top: 72pt, right: "
        "72pt, bottom: 72pt, left: 72pt), body-font: \"sans\", body-size: 11pt, numbering: "
        "true, code-theme: \"color\", title: \"Notes\", " +
        std::string(kLabelsEn) + "))\n#\"Hi\"\n\n";
    EXPECT_EQ(doc.text, want);
    EXPECT_EQ(doc.title, "Notes");
}

TEST(Prelude, MarksMovePastThePrelude) {
    const Document doc = assemble_document(body_with_mark("#m()", "p"), ConvertOptions{}, std::nullopt);
    ASSERT_EQ(doc.marks.size(), 1u);
    // The body "#m()" is four bytes long, so whatever precedes it is the prelude. The span moves
    // by that length while the plain range stays, because the prelude adds nothing to the plain
    // text.
    const std::size_t prelude = doc.text.size() - 4;
    EXPECT_EQ(doc.marks[0].span, (Range{prelude, prelude + 3}));
    EXPECT_EQ(doc.marks[0].plain, (Range{1, 2}));
}

TEST(Prelude, PagesAndMargins) {
    struct Case {
        PageSize size;
        Orientation orientation;
        std::string_view want;
    };
    // Auto puts the shorter side first, so a custom 800 x 600 page turns into 600 x 800 unless
    // landscape is asked for. The ISO sizes are converted from millimetres: 210 x 72 / 25.4 =
    // 595.276.
    const Case cases[] = {
        {PageSize::Letter, Orientation::Landscape, "page-w: 792pt, page-h: 612pt"},
        {PageSize::A4, Orientation::Portrait, "page-w: 595.276pt, page-h: 841.89pt"},
        {PageSize::A4, Orientation::Auto, "page-w: 595.276pt, page-h: 841.89pt"},
        {PageSize::A5, Orientation::Auto, "page-w: 419.528pt, page-h: 595.276pt"},
        {PageSize::B5, Orientation::Auto, "page-w: 498.898pt, page-h: 708.661pt"},
        {PageSize::custom(800, 600), Orientation::Auto, "page-w: 600pt, page-h: 800pt"},
        {PageSize::custom(800, 600), Orientation::Landscape, "page-w: 800pt, page-h: 600pt"},
    };
    for (const Case& c : cases) {
        ConvertOptions o;
        o.page_size = c.size;
        o.orientation = c.orientation;
        EXPECT_NE(opts(o).find(c.want), std::string::npos) << c.want;
    }
    ConvertOptions o;
    // Custom margins are taken in the order top, right, bottom, left; four different values would
    // show a swap.
    o.margins = Margins::custom(10, 20, 30, 40);
    EXPECT_NE(opts(o).find("margin: (top: 10pt, right: 20pt, bottom: 30pt, left: 40pt)"), std::string::npos);
    o.margins = Margins::Narrow;
    EXPECT_NE(opts(o).find("margin: (top: 36pt,"), std::string::npos);
}

TEST(Prelude, NumberingTitleAuthorWatermark) {
    ConvertOptions o;
    // A lone picture gets no page numbers, while the other kinds tried here do.
    EXPECT_NE(opts(o, SourceKind::Image).find("numbering: false"), std::string::npos);
    for (SourceKind k : {SourceKind::Pdf, SourceKind::Table, SourceKind::Code}) {
        EXPECT_NE(opts(o, k).find("numbering: true"), std::string::npos);
    }
    // A title of just spaces counts as unset and gives way to the derived one. With neither, the
    // title is still written, as an empty string.
    o.title = "   ";
    EXPECT_NE(opts(o, SourceKind::Markdown, "Derived").find(R"(title: "Derived")"), std::string::npos);
    EXPECT_NE(opts(o).find(R"(title: "")"), std::string::npos);
    // The user's title wins over the derived one, after trimming.
    o.title = "  Mine ";
    EXPECT_NE(opts(o, SourceKind::Markdown, "Derived").find(R"(title: "Mine")"), std::string::npos);

    // Unlike the title, a blank author is left out altogether, and so is a blank custom watermark.
    o.author = "  ";
    EXPECT_EQ(opts(o).find("author:"), std::string::npos);
    o.author = " Ann ";
    EXPECT_NE(opts(o).find(R"(author: "Ann")"), std::string::npos);

    o.watermark = dorvex_core::options::Watermark::custom("  ");
    EXPECT_EQ(opts(o).find("watermark"), std::string::npos);
    o.watermark = dorvex_core::options::Watermark::Draft;
    // The built-in watermark and the labels follow the document's language; a custom watermark
    // would be the user's own words.
    EXPECT_NE(opts(o, SourceKind::Markdown, "", std::nullopt, Lang::Es).find(R"(watermark: "BORRADOR")"),
              std::string::npos);
    EXPECT_NE(opts(o, SourceKind::Markdown, "", std::nullopt, Lang::Es).find(R"(note: "Nota")"),
              std::string::npos);
}

TEST(Prelude, HeaderFooterAndDate) {
    ConvertOptions o;
    // Setting one slot writes the whole header, with empty lists for the other two, but doesn't
    // bring in a footer.
    o.header.right = "{page}";
    std::string s = opts(o);
    EXPECT_NE(s.find(R"(header: (left: (), center: (), right: ((tok: "page"), )))"), std::string::npos) << s;
    EXPECT_EQ(s.find("footer"), std::string::npos);
    // White space alone doesn't make a header, so the entry disappears again.
    o.header = {" ", "  ", "\t"};
    EXPECT_EQ(opts(o).find("header"), std::string::npos);

    o.date_style = dorvex_core::options::DateStyle::Long;
    o.footer.center = "{page}";
    // The date style on its own has no effect: the month names and pattern are written just when a
    // slot uses the date token, as the next check shows.
    EXPECT_EQ(opts(o).find("date:"), std::string::npos);
    o.footer.center = "{date}";
    o.skip_first_page_hf = true;
    s = opts(o);
    EXPECT_NE(
        s.find(
            R"(footer: (left: (), center: ((tok: "date"), ), right: ()), skip-first: true, date: (months: )"
            R"(("January", "February", "March", "April", "May", "June", "July", "August", "September", )"
            R"("October", "November", "December", ), pattern: ((tok: "month"), " ", (tok: "day"), ", ", )"
            R"((tok: "year"), )))"),
        std::string::npos)
        << s;
}

TEST(Slots, Templates) {
    // The fields are title, author and file name; no file name is different from an empty one.
    const SlotContext ctx{"Notes", "Ann", std::nullopt};
    EXPECT_EQ(write_slot("Page {page} of {pages}", ctx).text,
              R"(("Page ", (tok: "page"), " of ", (tok: "pages"), ))");
    // Title and author are known now, so they are filled in and merge with the text around them
    // into one piece. Page numbers stay tokens.
    EXPECT_EQ(write_slot("{title} by {author}", ctx).text, R"(("Notes by Ann", ))");
    // An empty author vanishes but leaves the space before it, and a slot that ends up with no
    // text at all becomes an empty list.
    EXPECT_EQ(write_slot("{title} by {author}", SlotContext{"Notes", "", std::nullopt}).text,
              R"(("Notes by ", ))");
    EXPECT_EQ(write_slot("{title}", SlotContext{"", "", std::nullopt}).text, "()");
    // A known file name is written as text; without one the token stays, to be resolved when the
    // page is laid out.
    EXPECT_EQ(write_slot("{file}", SlotContext{"", "", "a.md"}).text, R"(("a.md", ))");
    EXPECT_EQ(write_slot("{file}", ctx).text, R"(((tok: "file"), ))");
    EXPECT_EQ(write_slot("{date}", ctx).text, R"(((tok: "date"), ))");
    // Doubled braces aren't an escape: the inner pair is still the token, and the outer braces
    // stay as text.
    EXPECT_EQ(write_slot("{{page}}", ctx).text, R"(("{", (tok: "page"), "}", ))");
    // Names are matched with case, and an unclosed or empty brace is plain text, so nothing here
    // is replaced and the result is one piece.
    EXPECT_EQ(write_slot("{Page} {page {}", ctx).text, R"(("{Page} {page {}", ))");
    EXPECT_EQ(write_slot("", ctx).text, "()");
    // The slot writer keeps spaces as they are; dropping blank headers happens in the options, not
    // here.
    EXPECT_EQ(write_slot("  ", ctx).text, R"(("  ", ))");
    EXPECT_EQ(write_slot("{page}{pages}", ctx).text, R"(((tok: "page"), (tok: "pages"), ))");
    // A long run of braces is read in one pass.
    const auto pieces = split_template(std::string(1'000'000, '{') + "page}", slot_tokens());
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text.size(), 999'999u);
    EXPECT_EQ(pieces[1], (TemplatePiece{TemplatePiece::Token, "page"}));
    EXPECT_EQ(split_template(std::string(1'000'000, '{'), slot_tokens()).front().text.size(), 1'000'000u);
    EXPECT_EQ(write_long_date(Lang::Es).text.substr(0, 22), R"((months: ("enero", "fe)");
    // Spanish puts the day first, with "de" between the parts, where English starts with the
    // month.
    EXPECT_NE(
        write_long_date(Lang::Es).text.find(R"(pattern: ((tok: "day"), " de ", (tok: "month"), " de ")"),
        std::string::npos);
}

TEST(Merge, FolderOpenings) {
    // Each file's folder path is compared with the one before it, and just the folders newly
    // entered are listed. The level is the full depth: the second A/B file opens nothing but stays
    // at 2, and moving to C opens C at 1.
    const auto o = folder_openings({{"A"}, {"A", "B"}, {"A", "B"}, {"C"}});
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(o[0], (FolderOpening{{"A"}, 1}));
    EXPECT_EQ(o[1], (FolderOpening{{"B"}, 2}));
    EXPECT_EQ(o[2], (FolderOpening{{}, 2}));
    EXPECT_EQ(o[3], (FolderOpening{{"C"}, 1}));
    // The written level is one more than the folder depth, 2 + 1 = 3. A loose file with no folders
    // is reduced to its bare name.
    EXPECT_EQ(file_mark_value("b.md", {"B"}, 2).text, R"((name: "b.md", level: 3, opens: ("B", )))");
    EXPECT_EQ(file_mark_value("a.md", {}, 0).text, R"("a.md")");
    // The level is capped at the largest signed 64-bit integer, so adding one to the maximum
    // doesn't wrap to 0.
    EXPECT_EQ(file_mark_value("a", {}, std::numeric_limits<std::uint64_t>::max()).text,
              R"((name: "a", level: 9223372036854775807, opens: ()))");
}

TEST(Merge, HeadingOffsetsAcrossFolders) {
    std::vector<MergeItem> items;
    const auto o = folder_openings({{"A"}, {"A", "B"}, {"A", "B"}, {"C"}});
    // Openings and files are paired by index, so both must be in the same order.
    for (std::size_t i = 0; i < 4; ++i) {
        EmittedBody b;
        b.body.text = "#\"body" + std::to_string(i) + "\"\n\n";
        items.push_back(MergeItem{std::move(b), "f" + std::to_string(i), o[i].opens, o[i].level});
    }
    const Document doc = emit_merge(std::move(items), ConvertOptions{}, "All");
    const std::string_view t = doc.text;
    // Skips the prelude, which other tests cover, and starts at the first heading offset of the
    // merge.
    const std::size_t body_start = t.find("#set heading(offset: 1)\n");
    ASSERT_NE(body_start, std::string::npos);
    const std::string_view rest = t.substr(body_start);
    // The offset is the folder depth plus one, and it is written just when it changes: f0 sets 2,
    // f1 sets 3, f2 shares its folder and sets none, f3 goes back to 2. Each body's headings thus
    // fall below its file and folder entries.
    const std::string want =
        "#set heading(offset: 1)\n\n#set heading(offset: 2)\n"
        "#dvx-file-start((name: \"f0\", level: 2, opens: (\"A\", )))\n\n#\"body0\"\n\n"
        "#set heading(offset: 3)\n"
        "#dvx-file-start((name: \"f1\", level: 3, opens: (\"B\", )))\n\n#\"body1\"\n\n"
        "#dvx-file-start((name: \"f2\", level: 3, opens: ()))\n\n#\"body2\"\n\n"
        "#set heading(offset: 2)\n"
        "#dvx-file-start((name: \"f3\", level: 2, opens: (\"C\", )))\n\n#\"body3\"\n\n";
    EXPECT_EQ(rest, want);
    EXPECT_NE(t.find(R"(title: "All")"), std::string::npos);
}

TEST(Merge, LooseFilesKindsWarningsAndMarks) {
    std::vector<MergeItem> items;
    EmittedBody img;
    img.kind = SourceKind::Image;
    img.body.text = "#img\n\n";
    // The two image totals are added over the files: 10 + 1 and 5 + 1 give the 11 and 6 checked at
    // the end.
    img.images = ImagesReduced{10, 5};
    img.warnings.push_back(dorvex_core::Warning::MathFallback{3});
    items.push_back({std::move(img), "a.png", {}, 0});
    EmittedBody md = body_with_mark("#m()", "second");
    md.warnings.push_back(dorvex_core::Warning::HtmlSimplified{});
    md.warnings.push_back(dorvex_core::Warning::MathFallback{2});
    md.images = ImagesReduced{1, 1};
    items.push_back({std::move(md), "b.md", {}, 0});
    // Two PDFs without text, to show that their shared notice appears once and that neither adds
    // an empty line to the plain text.
    EmittedBody pdf;
    pdf.kind = SourceKind::Pdf;
    items.push_back({std::move(pdf), "c.pdf", {}, 0});
    EmittedBody pdf2;
    pdf2.kind = SourceKind::Pdf;
    items.push_back({std::move(pdf2), "d.pdf", {}, 0});
    // Set through the list, since img has already been moved into it. This text decides how far
    // the next file's plain range shifts.
    items[0].body.plain = "first";

    const Document doc = emit_merge(std::move(items), ConvertOptions{}, "M");
    EXPECT_NE(doc.text.find("numbering: true"), std::string::npos);  // the Markdown file decides
    EXPECT_EQ(doc.text.find("dvx-file-start(\"a.png\")"), std::string::npos);
    EXPECT_NE(doc.text.find("#dvx-file-start(\"b.md\")\n\n#m()"), std::string::npos);
    // Loose files are at depth 0, so the offset of 1 set at the start holds throughout.
    EXPECT_EQ(doc.text.find("heading(offset: 2)"), std::string::npos);
    ASSERT_EQ(doc.marks.size(), 1u);
    // Checks the moved span by what it points at, so the test doesn't depend on the length of the
    // prelude.
    EXPECT_EQ(doc.text.substr(doc.marks[0].span.start, 3), "#m(");
    EXPECT_EQ(doc.marks[0].plain, (Range{1 + 6, 2 + 6}));  // "first" and a line feed before
    EXPECT_EQ(doc.plain, "first\nsecond\n");               // the PDFs after it end its line
    ASSERT_EQ(doc.warnings.size(), 3u);
    // Warnings of the same kind are merged at the place of the first one: 3 + 2 = 5 formulas,
    // ahead of the HTML notice that came between them.
    EXPECT_EQ(doc.warnings[0], dorvex_core::Warning(dorvex_core::Warning::MathFallback{5}));
    EXPECT_EQ(doc.warnings[1], dorvex_core::Warning(dorvex_core::Warning::HtmlSimplified{}));
    EXPECT_EQ(doc.warnings[2], dorvex_core::Warning(dorvex_core::Warning::PdfExtrasDropped{}));
    EXPECT_EQ(doc.images, (ImagesReduced{11, 6}));

    std::vector<MergeItem> pictures;
    EmittedBody p;
    p.kind = SourceKind::Image;
    pictures.push_back({std::move(p), "x.png", {}, 0});
    // With nothing but pictures, the merge goes without page numbers, as a single picture does.
    EXPECT_NE(emit_merge(std::move(pictures), ConvertOptions{}, "").text.find("numbering: false"),
              std::string::npos);
    // An empty list is valid and gives the prelude and the starting offset, with no file entries
    // after it.
    const Document empty = emit_merge({}, ConvertOptions{}, "");
    EXPECT_TRUE(empty.text.ends_with("#set heading(offset: 1)\n"));
}
